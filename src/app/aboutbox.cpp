#include "app/aboutbox.h"

#include "app/behaviorlabel.h"
#include "app/starfield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tw::app {

QString makerWebAddress()
{
    return QStringLiteral(TW_HOMEPAGE);
}

namespace {

QWidget* blackPanel(QWidget* parent, const char* name, const QRect& place)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(place);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    panel->setPalette(pal);
    panel->setStyleSheet(QStringLiteral("#%1 { background: black; border: none; }").arg(QString::fromLatin1(name)));
    return panel;
}

// The label's own colour and font, set on the label itself so that no style of the
// application can change them.
BehaviorLabel* slidingLabel(QWidget* panel, const char* name, const QRect& place, int pixelSize, bool bold,
                            const char* colour)
{
    auto* label = new BehaviorLabel(panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; "
                                        "font-size: %2px; font-weight: %3; }")
                             .arg(QString::fromLatin1(colour))
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal")));
    label->hide();
    return label;
}

// The label sized to its text, as a label sizes itself; a text wider than [maxWidth]
// wraps at that width instead of running off both sides of the box.
void fitToText(BehaviorLabel* label, int maxWidth)
{
    label->setWordWrap(false);
    QSize size = label->sizeHint();
    if (size.width() > maxWidth) {
        label->setWordWrap(true);
        size = QSize(maxWidth, label->heightForWidth(maxWidth));
    }
    label->resize(size);
}

// The widest a label may be: the box's client width less a margin on each side.
constexpr int kLabelMargin = 5;
constexpr int kPanel1Height = 61;

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(269, 218);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // Black under any look of the application.
    setStyleSheet(QStringLiteral("#AboutBox { background: black; }"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);

    JvStarfield1 = new Starfield(this);
    JvStarfield1->setGeometry(rect());

    Panel1 = blackPanel(this, "Panel1", QRect(36, 28, 205, kPanel1Height));
    JvBehaviorLabel1 = slidingLabel(Panel1, "JvBehaviorLabel1", QRect(4, 0, 142, 20), 16, true, "red");
    Panel2 = blackPanel(this, "Panel2", QRect(83, 104, 97, 52));
    JvBehaviorLabel2 = slidingLabel(Panel2, "JvBehaviorLabel2", QRect(8, 0, 85, 13), 11, false, "aqua");
    connect(JvBehaviorLabel1, &BehaviorLabel::stopped, this, &TAboutBox::JvBehaviorLabel1Stop);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(97, 174, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

bool TAboutBox::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TAboutBox::FormActivate()
{
    const AppData& data = shownData();
    JvStarfield1->start();
    JvBehaviorLabel2->hide();
    JvBehaviorLabel2->clear();
    JvBehaviorLabel1->setText(QStringLiteral("%1\nBy %2\n%3").arg(data.ProductName, data.CompanyName, data.TrademarkLine));
    if (!JvBehaviorLabel1->isRunning())
        fitToText(JvBehaviorLabel1, width() - 2 * kLabelMargin);
    JvBehaviorLabel1->start();
    const int w = JvBehaviorLabel1->width();
    // A wrapped text may need more than the panel's own height.
    Panel1->setGeometry(width() / 2 - w / 2, Panel1->y(), w + 5,
                        std::max(kPanel1Height, JvBehaviorLabel1->height()));
}

void TAboutBox::JvBehaviorLabel1Stop()
{
    JvBehaviorLabel2->setText(QStringLiteral("Ver. %1\n%2").arg(shownData().FileVersion, makerWebAddress()));
    JvBehaviorLabel2->hide();
    if (!JvBehaviorLabel2->isRunning())
        fitToText(JvBehaviorLabel2, width() - 2 * kLabelMargin - 20);
    JvBehaviorLabel2->start();
    const int w = JvBehaviorLabel2->width();
    Panel2->setGeometry(width() / 2 - w / 2 - 10, Panel2->y(), w + 10, Panel2->height());
}

void TAboutBox::done(int result)
{
    // Closing by OK, Enter, Escape or the close box: the starfield stops and both
    // texts go, so the next opening starts from an empty field.
    QCoreApplication::processEvents();
    JvStarfield1->stop();
    JvBehaviorLabel1->hide();
    JvBehaviorLabel2->hide();
    QDialog::done(result);
}

} // namespace tw::app
