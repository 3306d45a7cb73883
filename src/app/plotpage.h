// The "Plot" page of the NC pane: the toolpath of the NC program in the editor
// (Memo1), linked to it both ways, and what the last script run changed.
//
// Linking: the moves of the caret's line are drawn highlighted and those of the
// selected lines too; a click on a move puts the caret on its line (Shift+click
// selects from the caret's line to it). The page reads the program when it is shown
// and after each script run; while it is hidden nothing is read.
//
// Before and after: beginRun() keeps the program's lines as they are, endRun() sets
// them beside the lines after the run. The path before the run is drawn faint beneath
// (the "Before" box), the page says how many lines changed, and "Changes" shows the
// changed lines side by side, with the next and previous change.
#pragma once

#include "app/linediff.h"
#include "motion/motionreader.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;
class QTimer;
class QToolButton;

namespace tw::app {

class NcEditor;
class PlotCanvas;
class ChangesModel;

class PlotPage : public QWidget {
    Q_OBJECT

public:
    explicit PlotPage(NcEditor* editor, QWidget* parent = nullptr);
    ~PlotPage() override;

    // Reads the program again now when the page is shown, else when it is next shown.
    void refresh();
    // Around a script run: see the top.
    void beginRun();
    void endRun();

    void setNumbersWithoutPoint(tw::motion::NumbersWithoutPoint rule);
    tw::motion::NumbersWithoutPoint numbersWithoutPoint() const { return mOptions.numbersWithoutPoint; }

    const tw::motion::Toolpath& toolpath() const { return mPath; }
    // The path before the last run, or null before the first run.
    const tw::motion::Toolpath* beforeToolpath() const { return mBefore ? &*mBefore : nullptr; }
    const std::vector<ChangedLine>& changes() const { return mChanges; }
    PlotCanvas* canvas() const { return mCanvas; }
    QTableView* changesView() const { return mChangesView; }
    QCheckBox* beforeBox() const { return mBeforeBox; }
    QLabel* changesLabel() const { return mChangesLabel; }
    // Moves the current row of the changes to the next (or previous) change and the
    // caret to its line; returns false when there is none.
    bool nextChange();
    bool previousChange();

signals:
    void numbersWithoutPointChanged(tw::motion::NumbersWithoutPoint rule);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readProgram();
    QStringList programLines() const;
    void followEditor();
    void showLegend();
    void showChanges();
    bool goToChange(int row);
    void onLineClicked(int line, bool extend);

    NcEditor* mEditor;
    tw::motion::ReaderOptions mOptions;
    tw::motion::Toolpath mPath;
    std::optional<tw::motion::Toolpath> mBefore;
    QStringList mBeforeLines;        // the lines when the last run began
    QStringList mAfterLines;         // and when it ended
    QString mRunFileName;            // the NC file the last run worked on
    std::vector<ChangedLine> mChanges;
    bool mStale = true;
    bool mInRun = false;

    PlotCanvas* mCanvas = nullptr;
    QButtonGroup* mViews = nullptr;
    QCheckBox* mBeforeBox = nullptr;
    QComboBox* mNumbersBox = nullptr;
    QLabel* mChangesLabel = nullptr;
    QToolButton* mChangesButton = nullptr;
    QToolButton* mPreviousButton = nullptr;
    QToolButton* mNextButton = nullptr;
    QLabel* mLegend = nullptr;
    QTableView* mChangesView = nullptr;
    ChangesModel* mChangesModel = nullptr;
    QTimer* mFollowTimer = nullptr;
};

} // namespace tw::app
