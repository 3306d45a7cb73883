/*
 * Shows the editor's program as a plot beside what the last script run changed. readProgram reads
 * every editor line through a MotionReader into mPath and hands it to the canvas; refresh defers
 * that read to showEvent while the page is hidden. beginRun and endRun snapshot the lines before
 * and after a run, diff them into mChanges for ChangesModel, and keep the before lines' toolpath
 * for the faint drawing. followEditor mirrors the editor's caret and selection onto the canvas.
 * Clicks on the canvas or on a row of the changes table move the editor's caret.
 */
#include "app/plotpage.h"

#include "app/nceditor.h"
#include "app/plotcanvas.h"
#include "motion/plotpicture.h"
#include "nc/bufferops.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tw::app {

using namespace tw::motion;

// The changed lines side by side: the line number and text before, then after.
class ChangesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps pointers to the page's vector and lists, not copies; the page calls this
    // again after replacing them.
    void setChanges(const std::vector<ChangedLine>* changes, const QStringList* before, const QStringList* after)
    {
        beginResetModel();
        mChanges = changes;
        mBefore = before;
        mAfter = after;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !mChanges ? 0 : int(mChanges->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!mChanges || !index.isValid())
            return {};
        const ChangedLine& change = (*mChanges)[size_t(index.row())];
        // Columns 0 and 1 are the number and text before the run, and 2 and 3 after it. Even
        // columns hold the number and odd ones the text.
        const bool beforeSide = index.column() < 2;
        const int line = beforeSide ? change.before : change.after;
        const QStringList& lines = beforeSide ? *mBefore : *mAfter;
        if (role == Qt::DisplayRole) {
            // A side with no line shows an empty number and a placeholder. No before line means
            // the run added the line, and no after line means the run removed it.
            if (line < 0)
                return index.column() % 2 == 0 ? QString() : (beforeSide ? QStringLiteral("(new line)") : QStringLiteral("(removed)"));
            // Numbers are shown 1-based.
            return index.column() % 2 == 0 ? QVariant(line + 1) : QVariant(lines.value(line));
        }
        // Numbers and placeholders are grey; only real text gets the red before or green after
        // background.
        if (role == Qt::ForegroundRole && (line < 0 || index.column() % 2 == 0))
            return QColor(0x80, 0x88, 0x94);
        if (role == Qt::BackgroundRole && index.column() % 2 == 1 && line >= 0)
            return beforeSide ? QColor(0xfd, 0xec, 0xec) : QColor(0xe9, 0xf7, 0xec);
        if (role == Qt::TextAlignmentRole && index.column() % 2 == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Indexed by section directly, with one title for each of the four columns.
        static const char* const kTitles[] = {"Line", "Before the run", "Line", "After the run"};
        return QString::fromLatin1(kTitles[section]);
    }

private:
    const std::vector<ChangedLine>* mChanges = nullptr;
    const QStringList* mBefore = nullptr;
    const QStringList* mAfter = nullptr;
};

namespace {

QToolButton* ToolButton(const QString& text, const QString& name, const QString& tip)
{
    // Created without a parent; the layout it is added to gives it one.
    auto* button = new QToolButton;
    button->setText(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PlotPage::PlotPage(NcEditor* editor, QWidget* parent) : QWidget(parent), mEditor(editor)
{
    setObjectName(QStringLiteral("PlotPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // Two rows of controls: the view, then what the last run changed.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    mViews = new QButtonGroup(this);
    const struct {
        Projection projection;
        const char* text;
        const char* tip;
    } kViews[] = {{Projection::XY, "XY", "The XY plane, seen from above"},
                  {Projection::XZ, "XZ", "The XZ plane, seen from the front"},
                  {Projection::YZ, "YZ", "The YZ plane, seen from the side"},
                  {Projection::Iso, "Iso", "An isometric view"}};
    for (const auto& view : kViews) {
        QToolButton* button = ToolButton(QString::fromLatin1(view.text), QStringLiteral("PlotView%1").arg(QLatin1String(view.text)),
                                         QString::fromLatin1(view.tip));
        button->setCheckable(true);
        // The button id is the Projection value, so idClicked can cast it straight back.
        mViews->addButton(button, int(view.projection));
        bar->addWidget(button);
    }
    mViews->button(int(Projection::XY))->setChecked(true);
    QToolButton* fit = ToolButton(QStringLiteral("Fit"), QStringLiteral("PlotFit"), QStringLiteral("Show the whole path (or double-click)"));
    bar->addSpacing(6);
    bar->addWidget(fit);
    bar->addStretch(1);
    auto* numbersCaption = new QLabel(QStringLiteral("X10 is"));
    mNumbersBox = new QComboBox;
    mNumbersBox->setObjectName(QStringLiteral("PlotNumbers"));
    mNumbersBox->setToolTip(QStringLiteral("How a dimension written without a point is read, as the control is set"));
    mNumbersBox->addItem(QStringLiteral("10"));
    mNumbersBox->addItem(QStringLiteral("0.010 mm"));
    mNumbersBox->setItemData(0, QStringLiteral("Whole units: X10 is 10 mm or 10 in"), Qt::ToolTipRole);
    // Index 0 means whole units and index 1 implied decimals; the slot below maps the index back
    // to the rule.
    mNumbersBox->setItemData(1, QStringLiteral("Implied decimals: X10 is 0.010 mm (G21) or 0.0010 in (G20)"), Qt::ToolTipRole);
    bar->addWidget(numbersCaption);
    bar->addWidget(mNumbersBox);
    layout->addLayout(bar);

    auto* runBar = new QHBoxLayout;
    runBar->setSpacing(2);
    mBeforeBox = new QCheckBox(QStringLiteral("Before"));
    mBeforeBox->setObjectName(QStringLiteral("PlotBefore"));
    mBeforeBox->setToolTip(QStringLiteral("Draw the path as it was before the last script run, faint, beneath"));
    mBeforeBox->setChecked(true);
    // Stays disabled until endRun, since there is no before path to draw until a run ends.
    mBeforeBox->setEnabled(false);
    runBar->addWidget(mBeforeBox);
    mChangesLabel = new QLabel;
    mChangesLabel->setObjectName(QStringLiteral("PlotChangedLines"));
    runBar->addSpacing(8);
    runBar->addWidget(mChangesLabel);
    runBar->addSpacing(4);
    mChangesButton = ToolButton(QStringLiteral("Changes"), QStringLiteral("PlotChanges"),
                                QStringLiteral("Show the changed lines side by side"));
    mChangesButton->setCheckable(true);
    mPreviousButton = ToolButton(QStringLiteral("\u25B2"), QStringLiteral("PlotPreviousChange"), QStringLiteral("Previous change"));
    mNextButton = ToolButton(QStringLiteral("\u25BC"), QStringLiteral("PlotNextChange"), QStringLiteral("Next change"));
    runBar->addWidget(mChangesButton);
    runBar->addWidget(mPreviousButton);
    runBar->addWidget(mNextButton);
    runBar->addStretch(1);
    layout->addLayout(runBar);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    mCanvas = new PlotCanvas;
    splitter->addWidget(mCanvas);
    mChangesView = new QTableView;
    mChangesView->setObjectName(QStringLiteral("PlotChangesView"));
    mChangesModel = new ChangesModel(mChangesView);
    mChangesView->setModel(mChangesModel);
    mChangesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mChangesView->setSelectionMode(QAbstractItemView::SingleSelection);
    mChangesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mChangesView->verticalHeader()->hide();
    mChangesView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    mChangesView->setWordWrap(false);
    mChangesView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mChangesView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mChangesView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    mChangesView->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mChangesView->setFont(mono);
    // Hidden until the Changes button is toggled on.
    mChangesView->hide();
    splitter->addWidget(mChangesView);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    mLegend = new QLabel;
    mLegend->setObjectName(QStringLiteral("PlotLegend"));
    mLegend->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mLegend->setWordWrap(true);
    layout->addWidget(mLegend);

    connect(mViews, &QButtonGroup::idClicked, this, [this](int id) { mCanvas->setProjection(Projection(id)); });
    connect(fit, &QToolButton::clicked, mCanvas, &PlotCanvas::fit);
    connect(mBeforeBox, &QCheckBox::toggled, this, [this](bool on) {
        mCanvas->setShowBefore(on);
        showLegend();
    });
    connect(mChangesButton, &QToolButton::toggled, mChangesView, &QWidget::setVisible);
    connect(mPreviousButton, &QToolButton::clicked, this, [this] { previousChange(); });
    connect(mNextButton, &QToolButton::clicked, this, [this] { nextChange(); });
    connect(mNumbersBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const NumbersWithoutPoint rule = index == 1 ? NumbersWithoutPoint::ImpliedDecimals : NumbersWithoutPoint::WholeUnits;
        // setNumbersWithoutPoint sets this index first, which fires this slot while mOptions still
        // holds the old rule. The slot then applies the rule and emits the signal, and the outer
        // call returns at its own check.
        if (rule == mOptions.numbersWithoutPoint)
            return;
        setNumbersWithoutPoint(rule);
        emit numbersWithoutPointChanged(rule);
    });
    connect(mChangesView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Choosing a row, by click, nextChange or previousChange, moves the editor to that
                // change.
                if (current.isValid())
                    goToChange(current.row());
            });
    connect(mCanvas, &PlotCanvas::lineClicked, this, &PlotPage::onLineClicked);
    if (mEditor) {
        connect(mEditor, &QsciScintilla::cursorPositionChanged, this, [this] { followEditor(); });
        connect(mEditor, &QsciScintilla::selectionChanged, this, [this] { followEditor(); });
        // The editor tells of the caret when it shows it; a caret that scripts or
        // commands set while the editor's page is hidden is caught here.
        mFollowTimer = new QTimer(this);
        // Runs only while the page is shown, because showEvent starts it and hideEvent stops it,
        // polling the caret every 150 ms.
        mFollowTimer->setInterval(150);
        connect(mFollowTimer, &QTimer::timeout, this, [this] { followEditor(); });
    }
    showChanges();
}

PlotPage::~PlotPage() = default;

void PlotPage::setNumbersWithoutPoint(NumbersWithoutPoint rule)
{
    // The box is set first, even when the rule is unchanged, so it always shows the present rule.
    mNumbersBox->setCurrentIndex(rule == NumbersWithoutPoint::ImpliedDecimals ? 1 : 0);
    if (rule == mOptions.numbersWithoutPoint)
        return;
    mOptions.numbersWithoutPoint = rule;
    // The before path is read again under the new rule so both paths are drawn the same way.
    if (mBefore)
        mBefore = readToolpath(mBeforeLines, mOptions);
    refresh();
}

void PlotPage::refresh()
{
    mStale = true;
    // A hidden page only marks itself stale; the program is not read until showEvent.
    if (isVisible())
        readProgram();
}

void PlotPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (mStale)
        readProgram();
    if (mFollowTimer)
        mFollowTimer->start();
}

void PlotPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (mFollowTimer)
        mFollowTimer->stop();
}

QStringList PlotPage::programLines() const
{
    QStringList lines;
    if (!mEditor)
        return lines;
    const int count = mEditor->lineCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(mEditor->lineText(i));
    return lines;
}

void PlotPage::readProgram()
{
    // mStale is cleared first so the followEditor call at the end is not skipped.
    mStale = false;
    if (!mEditor)
        return;
    // A run's before path belongs to the program it ran on: another file loaded since
    // makes it meaningless.
    if (mBefore && mEditor->ncTestFileName() != mRunFileName) {
        mBefore.reset();
        mBeforeLines.clear();
        mAfterLines.clear();
        mChanges.clear();
        showChanges();
    }
    MotionReader reader(mOptions);
    const int count = mEditor->lineCount();
    reader.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        reader.readLine(mEditor->lineText(i));
    mPath = reader.take();
    // The canvas keeps these pointers, not copies; mPath is assigned in place, so its address
    // stays the same.
    mCanvas->setPaths(&mPath, beforeToolpath());
    followEditor();
    showLegend();
}

void PlotPage::beginRun()
{
    mInRun = true;
    // mInRun makes followEditor ignore caret moves until endRun.
    mBeforeLines = programLines();
}

void PlotPage::endRun()
{
    mInRun = false;
    mAfterLines = programLines();
    mRunFileName = mEditor ? mEditor->ncTestFileName() : QString();
    // The run's changes are the diff of the lines before and after it, and the before toolpath is
    // read from the before lines with the present options.
    mChanges = changedLines(mBeforeLines, mAfterLines);
    mBefore = readToolpath(mBeforeLines, mOptions);
    mBeforeBox->setEnabled(true);
    showChanges();
    // refresh reads the new program only when the page is visible. Otherwise the canvas is given
    // the new before path here, and the program waits for showEvent.
    refresh();
    if (!isVisible())
        mCanvas->setPaths(&mPath, beforeToolpath());
}

void PlotPage::showChanges()
{
    mChangesModel->setChanges(&mChanges, &mBeforeLines, &mAfterLines);
    const bool ran = mBefore.has_value();
    const size_t n = mChanges.size();
    // A run with no changes reads "0 lines changed".
    mChangesLabel->setText(!ran ? QStringLiteral("No script run yet")
                           : n == 1 ? QStringLiteral("1 line changed")
                                    : QStringLiteral("%1 lines changed").arg(n));
    mChangesButton->setEnabled(n > 0);
    mPreviousButton->setEnabled(n > 0);
    mNextButton->setEnabled(n > 0);
    // Unchecking the Changes button also hides the table through its toggled connection.
    if (n == 0)
        mChangesButton->setChecked(false);
}

void PlotPage::showLegend()
{
    PlotPicture picture = mCanvas->picture();
    mLegend->setText(legendLines(picture).join(u'\n'));
}

void PlotPage::followEditor()
{
    // During a run, or while the program is stale, the canvas's path may not match the editor's
    // lines, so nothing is mirrored.
    if (!mEditor || mInRun || mStale)
        return;
    mCanvas->setCaretLine(mEditor->caret().line);
    TextPoint first = mEditor->selectionStart();
    TextPoint last = mEditor->selectionEnd();
    if (first == last) {
        mCanvas->setSelection(-1, -1);
        return;
    }
    // The selection is put in order so that first comes at or before last, whichever way it was
    // dragged.
    if (last.line < first.line || (last.line == first.line && last.column < first.column))
        std::swap(first, last);
    // A selection that ends at the start of a line does not take that line.
    const int lastLine = last.column == 0 && last.line > first.line ? last.line - 1 : last.line;
    mCanvas->setSelection(first.line, lastLine);
}

void PlotPage::onLineClicked(int line, bool extend)
{
    // line is 0-based from the canvas and may be past the editor's last line; GotoLine and
    // SelectLines take 1-based lines.
    if (!mEditor || line >= mEditor->lineCount())
        return;
    if (extend) {
        // Shift extends the selection from the caret's line to the clicked one.
        SelectLines(*mEditor, mEditor->caret().line + 1, line + 1);
    } else {
        GotoLine(*mEditor, line + 1);
        SelectLines(*mEditor, line + 1, line + 1);
    }
    mEditor->ensureLineVisible(line);
    followEditor();
}

bool PlotPage::goToChange(int row)
{
    if (row < 0 || row >= int(mChanges.size()))
        return false;
    const ChangedLine& change = mChanges[size_t(row)];
    // A removed line has no line after the run: the caret goes to the line that took
    // its place.
    int line = change.after;
    if (line < 0) {
        for (int r = row; r < int(mChanges.size()) && line < 0; ++r)
            line = mChanges[size_t(r)].after;
        if (line < 0)
            line = mEditor ? mEditor->lineCount() - 1 : -1;
    }
    if (mEditor && line >= 0 && line < mEditor->lineCount()) {
        GotoLine(*mEditor, line + 1);
        mEditor->ensureLineVisible(line);
        followEditor();
    }
    // Returns true for any row in range, even when the editor could not be moved.
    return true;
}

bool PlotPage::nextChange()
{
    // With no current row, the first change is next; past the last change, the call fails.
    const int row = mChangesView->currentIndex().isValid() ? mChangesView->currentIndex().row() + 1 : 0;
    if (row >= int(mChanges.size()))
        return false;
    // Setting the current index fires currentRowChanged, which calls goToChange.
    mChangesView->setCurrentIndex(mChangesModel->index(row, 1));
    return true;
}

bool PlotPage::previousChange()
{
    // With no current row, the last change is previous; at row 0 or with no changes, the call
    // fails.
    const int row = mChangesView->currentIndex().isValid() ? mChangesView->currentIndex().row() - 1 : int(mChanges.size()) - 1;
    if (row < 0 || mChanges.empty())
        return false;
    mChangesView->setCurrentIndex(mChangesModel->index(row, 1));
    return true;
}

} // namespace tw::app
