// The run and debug commands of the Test menu and the toolbar, through the real
// commands: runs changing the NC program and the print buffer, the busy indicator,
// breakpoints, steps, watches, Stop and the global values.
#include "mainformfixture.h"

#include "app/busywheel.h"
#include "app/filelist.h"
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "app/settings.h"
#include "app/windowopshost.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

namespace tw::app::testing {
namespace {

using tw::script::Language;

// Runs [onPause] each time the script pauses, with the number of the pause (0, 1,
// ...), while [start] runs; returns how many pauses there were.
int whilePaused(TMainForm& w, const std::function<void(int)>& onPause, const std::function<void()>& start)
{
    // Counts the pauses seen so far, and is also the number handed to [onPause], so the first
    // pause gets 0 and the second gets 1.
    int pauses = 0;
    // Set once the current pause has been handed to [onPause], and cleared again by the engine's
    // paused signal. The timer sees one pause on many ticks, and this keeps a single pause from
    // reaching [onPause] more than once.
    bool handled = false;
    // Receiver of the paused connection. It is destroyed on return, which drops the lambda that
    // refers to this frame's locals before they go out of scope.
    QObject context;
    QObject::connect(&w.IDEEngine1(), &tw::ide::IdeEngine::paused, &context, [&] { handled = false; });
    // The timer can fire only while [start] processes events. If the command returns without doing
    // so, no pause is seen and 0 is returned.
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A tick does nothing while the script runs, and nothing for a pause that was already
        // handled.
        if (!w.IDEEngine1().isPaused() || handled)
            return;
        handled = true;
        // [onPause] is expected to resume or end the script (step, run or stop). Otherwise the
        // pause stays handled and [start] does not return.
        onPause(pauses++);
    });
    poll.start();
    start();
    // Stopped only after [start] has returned, so a pause that comes at the very end of the run is
    // still caught.
    poll.stop();
    return pauses;
}

// One menu run must change the NC program, replace the print buffer, and leave the busy wheel
// hidden and the run button visible.
TEST_F(MainFormTest, RunScriptFromTheMenuChangesMemo1PrintsAndEndsWithTheIndicatorOff)
{
    newMainUnit(QStringLiteral(
        "begin\n"
        "  SetLine(1, 'N1');\n"
        "  Print('first');\n"
        "  Print('second');\n"
        "end.\n"));
    // Output left over from before the run. The buffer is expected to hold only the run's two
    // lines afterwards, so the run empties it first.
    form().printBuffer().print(QStringLiteral("left over"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
    EXPECT_EQ(ncLines().value(0), QStringLiteral("N1"));
    // Each Print call adds one buffer line in call order, and the Print page shows the lines
    // joined by newlines.
    EXPECT_EQ(form().printBuffer().lines(), (QStringList{"first", "second"}));
    EXPECT_EQ(form().PrintMemo()->toPlainText(), QStringLiteral("first\nsecond"));
    // The wheel hidden and the run button shown again: the indicator is back in its idle pair.
    EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden());
    EXPECT_FALSE(form().RunButtonImage()->isHidden());
    EXPECT_FALSE(form().IDEEngine1().isRunning());

    // The whole run is one undo step of the NC editor.
    form().Memo1()->undo();
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
}

// The probe must see the indicator turning while the run lasts, and a failed compile must leave it
// off.
TEST_F(MainFormTest, TheIndicatorTurnsDuringARunAndStopsAfterACompileError)
{
    // Forty Wait calls keep the run going long enough for the 1 ms probe to fire while the engine
    // reports running.
    newMainUnit(QStringLiteral("var i: Integer;\nbegin\n  Note('running');\n  for i := 1 to 40 do\n    Wait(1);\nend.\n"));
    bool turnedDuringRun = false;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Turning counts only when, on the same tick, the engine runs, the wheel shows and the run
        // button is hidden.
        if (form().IDEEngine1().isRunning() && !form().AdvWiiProgressBar1()->isHidden() && form().RunButtonImage()->isHidden())
            turnedDuringRun = true;
    });
    probe.start();
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    probe.stop();
    EXPECT_TRUE(turnedDuringRun);
    // Note writes its text to the status bar, and the text stays there after the run.
    EXPECT_EQ(form().statusText(), QStringLiteral("running"));

    // The unbalanced bracket on the second source line makes the compile fail before anything
    // runs.
    form().IDEMemo1()->setText(QStringLiteral("begin\n  NoSuchRoutine(;\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_NE(form().IDEEngine1().lastError(), QString());
    EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden()) << "a project that never started must not leave the wheel turning";
    // The error line is one-based: the bad call is on the second line of the source.
    EXPECT_EQ(form().IDEMemo1()->errorLine(), 2);
}

// With no unit loaded, the menu run must change nothing but the print buffer.
TEST_F(MainFormTest, RunScriptWithoutAProjectRunsNothingAndLeavesTheIndicatorOff)
{
    // The menu command does not look for an active file; the engine finds nothing to
    // compile.
    form().printBuffer().print(QStringLiteral("old"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // The buffer is emptied even though nothing compiled.
    EXPECT_EQ(form().printBuffer().lineCount(), 0);
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden());
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
}

// The toolbar run with no active file must stop after emptying the print buffer, and record no
// error.
TEST_F(MainFormTest, ToolbarRunWithoutAnActiveFileOnlyEmptiesThePrintBuffer)
{
    form().printBuffer().print(QStringLiteral("old"));
    form().RunButtonImage()->click();
    EXPECT_EQ(form().printBuffer().lineCount(), 0);
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden());
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
    // No error text: this path never reached the engine's compile.
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
}

// The menu run keeps Option Explicit as the settings left it. The toolbar run and a step switch it
// off.
TEST_F(MainFormTest, OptionExplicitFollowsTheSettingsForTheMenuRunAndIsOffForToolbarRunAndSteps)
{
    // An undeclared name compiles only with Option Explicit off.
    const QString source = QStringLiteral("begin\n  undeclared := 1;\n  SetLine(1, 'ran');\nend.\n");
    struct Case {
        const char* command;
        bool expectRan;
    };
    // Each case names the command and whether the script's SetLine must take effect.
    const Case cases[] = {
        {"menu Run Script", false},   // the flag as the settings file left it: on
        {"toolbar Run", true},        // copies the dialog's unchecked box: off
    };
    for (const Case& c : cases) {
        // Each case starts with the flag on, so the result shows what that command itself does to
        // the flag.
        form().IDEScripter1().setOptionExplicit(true);
        // Restores the sample program, so that "ran" from the previous case cannot pass for this
        // one.
        showSampleNcProgram(*form().Memo1());
        newMainUnit(source);
        if (QString::fromLatin1(c.command) == u"toolbar Run")
            form().RunButtonImage()->click();
        else
            trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_EQ(ncLines().value(0) == QStringLiteral("ran"), c.expectRan) << c.command;
    }
    // A step switches the flag off as well.
    form().IDEScripter1().setOptionExplicit(true);
    newMainUnit(source);
    // Step Into starts the script paused. The first pause stops it, and the flag is read after the
    // step command has run.
    whilePaused(form(), [&](int) { trigger(QStringLiteral("Test"), QStringLiteral("Stop Script")); },
                [&] { trigger(QStringLiteral("Test"), QStringLiteral("Step Into")); });
    EXPECT_FALSE(form().IDEScripter1().OptionExplicit());
}

// Breakpoint, Add Watch, Step Over and Stop are driven through the Test menu. The test checks
// where each pause lands and what Stop resets.
TEST_F(MainFormTest, BreakpointStepWatchAndStopThroughTheCommands)
{
    newMainUnit(QStringLiteral(
        "var\n"                        // 1
        "  i: Integer;\n"              // 2
        "begin\n"                      // 3
        "  Global1 := 7;\n"            // 4
        "  i := 41;\n"                 // 5
        "  i := i + 1;\n"              // 6
        "  SetLine(1, IntToStr(i));\n" // 7
        "end.\n"));
    tw::ide::ScriptEditor* editor = form().IDEMemo1();
    // The cursor row is zero-based, so row 5 is the sixth line (i := i + 1). The breakpoint list
    // reports lines one-based.
    editor->setCursorPosition(5, 0);   // line 6
    trigger(QStringLiteral("Test"), QStringLiteral("ToggleBreakpoint"));
    EXPECT_EQ(editor->breakpointLines(), QList<int>{6});

    // Filled inside the pause callback and checked after the run has returned.
    QList<int> pausedAt;
    bool wheelOnAtBreakpoint = false;
    QString watchValue;
    bool watchTickedAfterAdd = false;
    const int pauses = whilePaused(form(), [&](int n) {
        pausedAt << editor->executionLine();
        if (n == 0) {
            wheelOnAtBreakpoint = !form().AdvWiiProgressBar1()->isHidden();
            // Select "i" in line 7 and add it as a watch.
            editor->setSelection(6, 22, 6, 23);
            // Row 6 is "  SetLine(1, IntToStr(i));". Columns 0–1 are spaces, "SetLine(" is 2–9,
            // "1," is 10–11, a space is 12 and "IntToStr(" is 13–21, so columns 22 to 23 select
            // just "i".
            trigger(QStringLiteral("Test"), QStringLiteral("Add Watch"));
            // The watch just added is the last row and must be ticked at once.
            watchTickedAfterAdd = form().IDEWatchListView1()->isRowChecked(form().IDEWatchListView1()->watchCount() - 1);
            trigger(QStringLiteral("Test"), QStringLiteral("Step Over"));
        } else {
            // Values are read after an explicit refresh of the list.
            form().IDEWatchListView1()->refreshValues();
            watchValue = form().IDEWatchListView1()->valueText(0);
            EXPECT_EQ(OpsModule::instance().global(0).toString(), QStringLiteral("7"));
            trigger(QStringLiteral("Test"), QStringLiteral("Stop Script"));
        }
    }, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Run Script")); });

    // Exactly two pauses: the second ends in Stop, so the script never reaches its end.
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(pausedAt, (QList<int>{6, 7}));
    EXPECT_TRUE(wheelOnAtBreakpoint) << "a breakpoint reached during a run leaves the indicator on";
    EXPECT_TRUE(watchTickedAfterAdd);
    EXPECT_EQ(watchValue, QStringLiteral("42"));
    // Stop: the script ended before line 7, every watch is unticked, the indicator is
    // off and the globals are 0.
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
    ASSERT_EQ(form().IDEWatchListView1()->watchCount(), 1);
    EXPECT_FALSE(form().IDEWatchListView1()->isRowChecked(0));
    EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden());
    EXPECT_EQ(editor->executionLine(), 0);
    // Nine globals, indices 0 to 8, reported as Global1 to Global9.
    for (int g = 0; g < 9; ++g)
        EXPECT_EQ(OpsModule::instance().global(g).toString(), QStringLiteral("0")) << "Global" << g + 1;

    trigger(QStringLiteral("Test"), QStringLiteral("Clear All Breakpoints"));
    EXPECT_TRUE(editor->breakpointLines().isEmpty());
    // Clearing must empty both the editor's markers and the debugger's own breakpoint list.
    EXPECT_TRUE(form().IDEScripter1().debugger().BreakPoints().empty());
}

// A margin click adds a breakpoint on that line, and a second click on the same line removes it.
TEST_F(MainFormTest, AClickInTheBreakpointMarginTogglesThatLine)
{
    newMainUnit(QStringLiteral("begin\n  SetLine(1, 'a');\n  SetLine(2, 'b');\nend.\n"));
    emit form().IDEMemo1()->breakpointMarginClicked(3);
    EXPECT_EQ(form().IDEMemo1()->breakpointLines(), QList<int>{3});
    emit form().IDEMemo1()->breakpointMarginClicked(3);
    EXPECT_TRUE(form().IDEMemo1()->breakpointLines().isEmpty());
}

// A value given to a global in one run is still there in the next run, until Stop resets every
// global to 0.
TEST_F(MainFormTest, GlobalsLiveFromRunToRunUntilStop)
{
    newMainUnit(QStringLiteral("begin\n  Global3 := 'kept';\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // A different unit reads Global3. The value comes only from the earlier run, not from this
    // source.
    newMainUnit(QStringLiteral("begin\n  SetLine(1, Global3);\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(ncLines().value(0), QStringLiteral("kept"));

    trigger(QStringLiteral("Test"), QStringLiteral("Stop Script"));
    // The same unit runs again after Stop, and SetLine now writes Global3's reset value "0".
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(ncLines().value(0), QStringLiteral("0"));
}

// Step Into starts the script paused. Each step reports the execution line while the indicator
// stays off.
TEST_F(MainFormTest, StepIntoStartsPausedAndStepsLineByLine)
{
    newMainUnit(QStringLiteral("begin\n  SetLine(1, 'a');\n  SetLine(2, 'b');\nend.\n"));
    QList<int> lines;
    whilePaused(form(), [&](int) {
        lines << form().IDEMemo1()->executionLine();
        EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden()) << "steps turn the indicator off";
        trigger(QStringLiteral("Test"), QStringLiteral("Step Into"));
    }, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Step Into")); });
    EXPECT_EQ(lines.value(0), 2);
    EXPECT_TRUE(lines.contains(3));
    // Stepping on to the end has run both SetLine calls.
    EXPECT_EQ(ncLines().mid(0, 2), (QStringList{"a", "b"}));
}

TEST_F(MainFormTest, PauseStopsARunningScriptAndRunContinuesIt)
{
    // The loop ends only when Global1 becomes non-zero, and only the pause callback sets it. The
    // run can therefore finish only after a pause.
    newMainUnit(QStringLiteral(
        "var n: Integer;\n"
        "begin\n"
        "  n := 0;\n"
        "  while Global1 = 0 do\n"
        "    n := n + 1;\n"
        "  SetLine(1, 'done');\n"
        "end.\n"));
    bool paused = false;
    // Fires 20 ms later, while the running script processes events, and pauses it from outside.
    QTimer::singleShot(20, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Pause Script")); });
    whilePaused(form(), [&](int) {
        paused = true;
        EXPECT_TRUE(form().AdvWiiProgressBar1()->isHidden());
        // Setting Global1 to 1 while paused lets Run resume the loop, which ends, and SetLine
        // writes "done".
        OpsModule::instance().global(0) = tw::script::Value(1);
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    }, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Run Script")); });
    EXPECT_TRUE(paused);
    EXPECT_EQ(ncLines().value(0), QStringLiteral("done"));
}

// Add Watch takes a selection of up to 29 characters directly and opens the dialog for anything
// longer or empty. A drop takes the same selection but never opens the dialog.
TEST_F(MainFormTest, AddWatchTakesUpTo29SelectedCharactersAndAsksForLonger)
{
    const QString name29 = QString(29, u'a');
    const QString name30 = QString(30, u'b');
    // The unit is never run: its two lines only give the 29- and 30-character selections.
    newMainUnit(name29 + u'\n' + name30 + u'\n');
    tw::ide::WatchListView* watches = form().IDEWatchListView1();
    struct Case {
        int line;
        int length;
        bool viaDrop;
        int addedRows;
        int dialogs;
    };
    // Fields: row, selection length, drop instead of command, expected new rows, expected dialogs.
    const Case cases[] = {
        {0, 29, false, 1, 0},   // added directly, ticked
        {1, 30, false, 0, 1},   // the add-watch dialog (cancelled here)
        {0, 0, false, 0, 1},    // nothing selected: the dialog
        {0, 29, true, 1, 0},    // dropped: added as by Add Watch
        {1, 30, true, 0, 0},    // dropped: nothing, no dialog
    };
    for (const Case& c : cases) {
        const int rowsBefore = watches->watchCount();
        // The fixture's dialog stub counts the add-watch dialogs it was asked to show.
        const int dialogsBefore = dialogs.watchDialogs;
        // The selection runs from column 0 to the case's length, so length 0 selects nothing.
        form().IDEMemo1()->setSelection(c.line, 0, c.line, c.length);
        if (c.viaDrop)
            emit watches->textDropped(form().IDEMemo1()->selectedText());
        else
            trigger(QStringLiteral("Test"), QStringLiteral("Add Watch"));
        EXPECT_EQ(watches->watchCount() - rowsBefore, c.addedRows) << c.line << "/" << c.length << "/" << c.viaDrop;
        EXPECT_EQ(dialogs.watchDialogs - dialogsBefore, c.dialogs) << c.line << "/" << c.length << "/" << c.viaDrop;
        // Only the 29-character name is ever added directly, so the new row must hold it, ticked.
        if (c.addedRows) {
            EXPECT_EQ(watches->expression(watches->watchCount() - 1), name29);
            EXPECT_TRUE(watches->isRowChecked(watches->watchCount() - 1));
        }
    }
    // The dialog's answer becomes a ticked watch.
    dialogs.watchAnswer = QStringLiteral("Global1");
    form().IDEMemo1()->setSelection(0, 0, 0, 0);
    // The toolbar button with an empty selection goes through the dialog, and the answer becomes
    // the watch.
    toolAction(QStringLiteral("Add Watch"))->trigger();
    EXPECT_EQ(watches->expression(watches->watchCount() - 1), QStringLiteral("Global1"));
    EXPECT_TRUE(watches->isRowChecked(watches->watchCount() - 1));
}

// One script loads an NC file, scales it, sets the status text and lists a folder. Each operation
// must reach the window's own objects.
TEST_F(MainFormTest, ScriptOperationsReachTheWindowsObjects)
{
    const QString nc = tempDir.filePath(QStringLiteral("loaded.nc"));
    {
        QFile f(nc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF line ends are written, and the lines read back after the run carry none.
        f.write("N10 G01 X1.\r\nN20 X2.\r\n");
    }
    // A second .nc file, so the filtered list has two matching files.
    QFile(nc).copy(tempDir.filePath(QStringLiteral("other.nc")));
    newMainUnit(QStringLiteral(
        "begin\n"
        "  LoadFile('%1');\n"
        "  SelectAll;\n"
        "  Scale('X', 2);\n"
        "  Note('scaled');\n"
        "  SetListFolder('%2');\n"
        "  ListFileFilter('*.nc');\n"
        "  Print(IntToStr(ListFileCount));\n"
        "end.\n").arg(nc, tempDir.path()));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
    // Scaling X by 2 turns X1. into X2. and X2. into X4. The N and G words are kept.
    EXPECT_EQ(ncLines(), (QStringList{"N10 G01 X2.", "N20 X4."}));
    EXPECT_EQ(form().FilenameDisplayBox()->text(), nc);
    // LoadFile sets the shown file name and the NC test file name alike.
    EXPECT_EQ(form().ncTestFileName(), nc);
    EXPECT_EQ(form().statusText(), QStringLiteral("scaled"));
    EXPECT_EQ(QDir(form().FileList()->folder()), QDir(tempDir.path()));
    // The parent entry and the two NC files.
    EXPECT_EQ(form().printBuffer().lines(), QStringList{QStringLiteral("3")});
}

// Stop asks its question through the ops host. Abort ends the script there, and Ignore lets it go
// on.
TEST_F(MainFormTest, StopInsideAScriptAsksAndAbortHalts)
{
    newMainUnit(QStringLiteral("begin\n  Stop('Halt here?');\n  SetLine(1, 'after');\nend.\n"));
    QStringList asked;
    // The stub records each question and answers Abort, so the SetLine after Stop never runs.
    form().opsHost().setStopQuestion([&](const QString& message) {
        asked << message;
        return tw::StopAnswer::Abort;
    });
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Halt here?")});
    EXPECT_EQ(ncLines(), sampleNcProgramLines());

    form().opsHost().setStopQuestion([](const QString&) { return tw::StopAnswer::Ignore; });
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(ncLines().value(0), QStringLiteral("after"));
}

} // namespace
} // namespace tw::app::testing
