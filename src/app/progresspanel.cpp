#include "app/progresspanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tw::app {

namespace {

// The steps of the bar: a tenth of a percent.
constexpr int kBarSteps = 1000;
// How often the window is let to show the state, at most, in milliseconds.
constexpr int kRefreshInterval = 40;

// Whether [event] is the user's input: a click, a key, the wheel, a drop.
bool isInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

ProgressPanel::ProgressPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(6);
    mLabel = new QLabel;
    mLabel->setObjectName(QStringLiteral("ProgressTask"));
    layout->addWidget(mLabel);
    mBar = new QProgressBar;
    mBar->setObjectName(QStringLiteral("ProgressBar"));
    mBar->setRange(0, kBarSteps);
    mBar->setFixedSize(160, 16);
    mBar->setTextVisible(true);
    mBar->setFormat(QStringLiteral("%p%"));
    layout->addWidget(mBar);
    mCancel = new QPushButton(QStringLiteral("Cancel"));
    mCancel->setObjectName(QStringLiteral("ProgressCancel"));
    mCancel->setToolTip(QStringLiteral("Stop the work; the NC program stays as it was (Esc)"));
    mCancel->setFixedHeight(19);
    mCancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(mCancel);
    connect(mCancel, &QPushButton::clicked, this, &ProgressPanel::requestStop);
    mElapsed.start();
    mClock = [this] { return mElapsed.elapsed(); };
    hide();
}

ProgressPanel::~ProgressPanel()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ProgressPanel::started(const QString& task, bool stoppable)
{
    mStartedAt = mClock();
    mRefreshedAt = mStartedAt;
    mStoppable = stoppable;
    mShown = false;
    mStopRequested = false;
    mLabel->setText(task);
    mBar->setValue(0);
    mCancel->setVisible(stoppable);
}

bool ProgressPanel::reached(double fraction)
{
    const qint64 now = mClock();
    bool appearing = false;
    if (!mShown) {
        if (now - mStartedAt < mShowDelay)
            return !mStopRequested;
        appear();
        appearing = true;
    }
    const int value = int(fraction * kBarSteps);
    if (value != mBar->value()) {
        mBar->setValue(value);
        emit moved(value);
    }
    if (appearing || now - mRefreshedAt >= kRefreshInterval) {
        mRefreshedAt = now;
        refresh();
    }
    return !mStopRequested;
}

void ProgressPanel::appear()
{
    mShown = true;
    if (mStoppable)
        qApp->installEventFilter(this);
    mStandInWasVisible = mStandIn && !mStandIn->isHidden();
    if (mStandInWasVisible)
        mStandIn->hide();
    show();
    emit appeared();
}

void ProgressPanel::refresh()
{
    if (mStoppable) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kRefreshInterval);
        return;
    }
    // Inside a script statement: the layout and the paint of the status bar, nothing
    // else.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QWidget* bar = parentWidget())
        bar->repaint();
    else
        repaint();
}

void ProgressPanel::finished()
{
    if (mShown) {
        qApp->removeEventFilter(this);
        hide();
        if (mStandInWasVisible)
            mStandIn->show();
    }
    mShown = false;
    mStoppable = false;
}

bool ProgressPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        // No menu command or shortcut while the work goes on.
        return true;
    case QEvent::ShortcutOverride:
        // Taken as the widget's own key, so no shortcut fires; the key press that
        // follows is dropped below.
        event->accept();
        return true;
    case QEvent::Close:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    default:
        break;
    }
    // Input reaches the window first and then the widget under it: it is judged at
    // the widget.
    if (!isInput(event) || !watched->isWidgetType() || watched == mCancel)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        requestStop();
    return true;
}

} // namespace tw::app
