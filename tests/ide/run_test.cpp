/*
 * Runs projects through IdeEngine and its debugger, with RunFixture collecting script output,
 * runningChanged values and scriptFailed reports. RunProject returns only when the script ends or
 * is reset. A pause emits IdeEngine::paused while the run waits in a nested event loop, so each
 * handler queues its reply with a zero-delay timer that fires inside that loop. The tests cover
 * which unit runs, how a compile-time or run-time error selects its unit and line, stepping,
 * pausing and resetting from the execution hook, breakpoints that follow edits and renames, and
 * watches tied to their check boxes.
 */
#include "idetestsupport.h"
#include "loopunit.h"

#include "ide/widgetscripthost.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tw::ide;
using namespace tw::ide::test;
using tw::script::DebugState;
using tw::script::Language;
using tw::script::ScriptFailure;

namespace {

// An IDE fixture whose script output is collected through the workbench host.
struct RunFixture : IdeFixture {
    // Receives the script's output; its textWritten signal feeds output.
    WidgetScriptHost host;
    QString output;
    // Each runningChanged value in order; one complete run gives true then false.
    QList<bool> running;
    QList<ScriptFailure> failures;

    RunFixture()
    {
        // The host is attached here and detached in the destructor, before host, a member, is
        // destroyed.
        engine.setHost(&host);
        QObject::connect(&host, &WidgetScriptHost::textWritten, [this](const QString& t) { output += t; });
        QObject::connect(&ide, &IdeEngine::runningChanged, [this](bool r) { running << r; });
        QObject::connect(&ide, &IdeEngine::scriptFailed, [this](const ScriptFailure& f) { failures << f; });
    }
    ~RunFixture() { engine.setHost(nullptr); }

    // Creates a unit, which becomes active, optionally makes it main, and types text into the
    // editor that now shows it.
    ProjectFile* unit(Language language, const QString& text, bool main = false)
    {
        ProjectFile* f = ide.NewUnit(language);
        if (main) ide.setMainUnit(f);
        editor.setText(text);
        return f;
    }
};

} // namespace

TEST(IdeRun, AProjectOfUnitsRunsWithItsMainUnitInEitherPlace)
{
    struct Case { const char* name; Language helperLanguage; QString helper; bool mainFirst; };
    const Case cases[] = {
        {"pascal helper", Language::Pascal,
         QStringLiteral("function Twice(x: Integer): Integer;\nbegin\n  Result := 2 * x;\nend;\n"), true},
        {"basic helper", Language::Basic, QStringLiteral("Function Twice(ByVal x)\n  Twice = 2 * x\nEnd Function\n"), true},
        {"main unit listed last", Language::Pascal,
         QStringLiteral("function Twice(x: Integer): Integer;\nbegin\n  Result := 2 * x;\nend;\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture fx;
        // The main unit uses the helper by name and prints Twice(21), that is 42.
        const QString mainText = QStringLiteral("uses %1;\nbegin\n  WriteLn(Twice(21));\nend.\n");
        ProjectFile* main = nullptr;
        ProjectFile* helper = nullptr;
        if (c.mainFirst) {
            main = fx.unit(Language::Pascal, QString(), true);
            helper = fx.unit(c.helperLanguage, c.helper);
        } else {
            // The helper is made main first and main is set afterwards, so the main unit is listed
            // last.
            helper = fx.unit(c.helperLanguage, c.helper, true);
            main = fx.unit(Language::Pascal, QString());
            fx.ide.setMainUnit(main);
        }
        fx.ide.setActiveFile(main);
        fx.editor.setText(mainText.arg(helper->UnitName));
        fx.ide.setActiveFile(helper);   // the active file does not decide what runs
        EXPECT_TRUE(fx.ide.RunProject()) << fx.ide.lastError().toStdString();
        EXPECT_EQ(fx.output, QStringLiteral("42\n"));
        // One run: running goes true, then false.
        EXPECT_EQ(fx.running, (QList<bool>{true, false}));
        EXPECT_TRUE(fx.failures.isEmpty());
        EXPECT_FALSE(fx.ide.isRunning());
        EXPECT_TRUE(fx.ide.lastError().isEmpty());
    }
}

TEST(IdeRun, ErrorsMakeTheirUnitActiveAndShowTheLineWithTheMessage)
{
    struct Case { const char* name; QString mainText; QString helperText; bool inHelper; int line; bool compileTime; };
    const Case cases[] = {
        {"compile error in the main unit", QStringLiteral("begin\n  WriteLn(1);\n  WriteLn(;\nend.\n"), QString(), false, 3, true},
        {"compile error in a used unit", QStringLiteral("uses Unit2;\nbegin\nend.\n"),
         QStringLiteral("function F: Integer;\nbegin\n  Result := ;\nend;\n"), true, 3, true},
        {"run-time error", QStringLiteral("var x: Integer;\nbegin\n  x := 0;\n  WriteLn(10 div x);\nend.\n"), QString(), false, 4,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture fx;
        ProjectFile* main = fx.unit(Language::Pascal, c.mainText, true);
        // A case with no helper text gets a single line break as the helper.
        ProjectFile* helper = fx.unit(Language::Pascal, c.helperText.isEmpty() ? QStringLiteral("\n") : c.helperText);
        ProjectFile* culprit = c.inHelper ? helper : main;
        // The other unit is made active, so the test sees the failure switch the active file to
        // the culprit.
        fx.ide.setActiveFile(c.inHelper ? main : helper);
        EXPECT_FALSE(fx.ide.RunProject());
        ASSERT_EQ(fx.failures.size(), 1);
        EXPECT_EQ(fx.failures[0].compileTime, c.compileTime);
        EXPECT_EQ(fx.failures[0].line, c.line);
        EXPECT_EQ(fx.ide.ActiveFile(), culprit);
        EXPECT_EQ(fx.editor.text(), culprit->text);
        EXPECT_EQ(fx.editor.errorLine(), c.line);
        EXPECT_EQ(fx.editor.errorMessage(), fx.failures[0].message);
        EXPECT_FALSE(fx.editor.errorMessage().isEmpty());
        EXPECT_TRUE(fx.editor.markersAtLine(c.line - 1) & (1 << ScriptEditor::ErrorMarker));
        EXPECT_TRUE(fx.ide.lastError().contains(culprit->UnitName)) << fx.ide.lastError().toStdString();
        EXPECT_FALSE(fx.ide.isRunning());

        // Mended, the project runs and the error marking is gone.
        fx.editor.setText(QStringLiteral("begin\nend.\n"));
        if (c.inHelper) fx.editor.setText(QStringLiteral("function F: Integer;\nbegin\n  Result := 1;\nend;\n"));
        EXPECT_TRUE(fx.ide.RunProject()) << fx.ide.lastError().toStdString();
        EXPECT_EQ(fx.editor.errorLine(), 0);
        EXPECT_FALSE(fx.editor.markersAtLine(c.line - 1) & (1 << ScriptEditor::ErrorMarker));
    }
}

// With no units nothing starts: one failure, a last error, and no runningChanged signal.
TEST(IdeRun, AnEmptyProjectReportsThatNothingCanRun)
{
    RunFixture fx;
    EXPECT_FALSE(fx.ide.RunProject());
    ASSERT_EQ(fx.failures.size(), 1);
    EXPECT_FALSE(fx.ide.lastError().isEmpty());
    EXPECT_TRUE(fx.running.isEmpty());
}

// Each pause is answered from inside the nested event loop (a timer fires there), as
// the window's commands would be.
TEST(IdeRun, BreakpointsStepsAndWatchesThroughTheIdeEngine)
{
    RunFixture fx;
    fx.unit(Language::Pascal, kLoop, true);
    EXPECT_EQ(fx.ide.DebugToggleBreak(5), 5);
    EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{5});
    EXPECT_EQ(fx.watches.AddWatch(QStringLiteral("s")), 0);
    EXPECT_EQ(fx.watches.AddWatch(QStringLiteral("i * 10")), 1);

    QStringList seen;
    int pauses = 0;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        ++pauses;
        // Execution lines count from 1 while ActiveLine counts from 0, hence 5 beside 4.
        seen << QStringLiteral("%1 s=%2 i*10=%3 active=%4")
                    .arg(fx.editor.executionLine())
                    .arg(fx.watches.valueText(0), fx.watches.valueText(1))
                    .arg(fx.editor.ActiveLine());
        EXPECT_EQ(fx.ide.debugger().state(), DebugState::Paused);
        EXPECT_TRUE(fx.editor.markersAtLine(fx.editor.ActiveLine()) & (1 << ScriptEditor::ExecutionArrowMarker));
        // Queued so it runs inside the nested loop the pause is waiting in; n keeps which pause
        // this is, so only the first steps over.
        QTimer::singleShot(0, [&, n = pauses] {
            EXPECT_EQ(fx.ide.debugger().state(), DebugState::Paused);   // still waiting in the nested loop
            if (n == 1) fx.ide.DebugStepOver();
            else fx.ide.RunProject();   // continues to the next breakpoint or the end
        });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    // The step over goes from one turn of the loop to the next; the run continues to
    // the breakpoint on the last turn.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("5 s=0 i*10=10 active=4"), QStringLiteral("5 s=1 i*10=20 active=4"),
                                 QStringLiteral("5 s=3 i*10=30 active=4")}));
    EXPECT_EQ(fx.output, QStringLiteral("6\n"));
    // After the run no execution line or active line is marked.
    EXPECT_EQ(fx.editor.executionLine(), 0);
    EXPECT_EQ(fx.editor.ActiveLine(), -1);
    EXPECT_EQ(fx.running, (QList<bool>{true, false}));
}

TEST(IdeRun, StepsStartTheMainUnitPausedAndResetEndsTheRun)
{
    struct Case { const char* name; bool stepInto; QStringList actions; QList<int> lines; QString output; bool halted; };
    const Case cases[] = {
        {"step over to the end", false, {"over", "over", "over", "run"}, {3, 4, 5, 5}, QStringLiteral("6\n"), false},
        {"step into then reset", true, {"into", "reset"}, {3, 4}, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture fx;
        fx.unit(Language::Pascal, kLoop, true);
        QList<int> lines;
        QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
            lines << fx.editor.executionLine();
            // Each pause takes the next action in the list and continues with run once the list is
            // used up.
            const QString action = lines.size() <= c.actions.size() ? c.actions[lines.size() - 1] : QStringLiteral("run");
            QTimer::singleShot(0, [&fx, action] {
                if (action == u"over") fx.ide.DebugStepOver();
                else if (action == u"into") fx.ide.DebugTraceInto();
                else if (action == u"reset") fx.ide.DebugReset();
                else fx.ide.RunProject();
            });
        });
        EXPECT_TRUE(c.stepInto ? fx.ide.DebugTraceInto() : fx.ide.DebugStepOver());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(fx.output, c.output);
        EXPECT_EQ(fx.engine.wasHalted(), c.halted);
        EXPECT_EQ(fx.editor.executionLine(), 0);
        EXPECT_EQ(fx.ide.debugger().state(), DebugState::Idle);
        EXPECT_TRUE(fx.failures.isEmpty());
    }
}

TEST(IdeRun, TheExecutionHookCanPauseAndResetARunningScript)
{
    RunFixture fx;
    // The loop never ends by itself, since n stays between 0 and 999, so only a pause or reset can
    // stop it.
    fx.unit(Language::Pascal, QStringLiteral("var n: Integer;\nbegin\n  n := 0;\n  while n >= 0 do\n    n := (n + 1) mod 1000;\nend.\n"),
            true);
    // The hook is called from inside the running script, which lets it issue IDE commands.
    fx.engine.setExecHookInterval(1);
    fx.engine.setCallExecHookEvent(true);
    int hooks = 0;
    bool nestedRunRefused = false;
    fx.engine.setOnExecHook([&] {
        ++hooks;
        if (hooks == 2) {
            // RunProject while a run is going returns false and starts nothing.
            nestedRunRefused = !fx.ide.RunProject();   // already running: nothing
            fx.ide.DebugPause();
        }
    });
    int pausedAt = 0;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        pausedAt = fx.editor.executionLine();
        QTimer::singleShot(0, [&] { fx.ide.DebugReset(); });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_TRUE(nestedRunRefused);
    // The pause lands on one of the loop's two lines, 4 or 5.
    EXPECT_GE(pausedAt, 4);
    EXPECT_LE(pausedAt, 5);
    EXPECT_TRUE(fx.engine.wasHalted());
    EXPECT_TRUE(fx.failures.isEmpty());
    EXPECT_EQ(fx.editor.executionLine(), 0);
    EXPECT_EQ(fx.running, (QList<bool>{true, false}));

    // Reset straight from the hook, without a pause.
    hooks = 0;
    fx.engine.setOnExecHook([&] {
        // A reset from the third hook call ends the run without a pause, and the hook is not
        // called again.
        if (++hooks == 3) fx.ide.DebugReset();
    });
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(hooks, 3);
    EXPECT_TRUE(fx.engine.wasHalted());
    // Turns the hook event off again.
    fx.engine.setCallExecHookEvent(false);
}

TEST(IdeRun, APauseInAnotherUnitMakesItActiveAndMarksItsLine)
{
    RunFixture fx;
    ProjectFile* main = fx.unit(Language::Pascal, QStringLiteral("uses Unit2;\nbegin\n  WriteLn(Twice(4));\nend.\n"), true);
    ProjectFile* helper = fx.unit(Language::Basic, QStringLiteral("Function Twice(ByVal x)\n  Twice = 2 * x\nEnd Function\n"));
    EXPECT_EQ(fx.ide.DebugToggleBreak(2), 2);
    fx.ide.setActiveFile(main);
    EXPECT_TRUE(fx.editor.breakpointLines().isEmpty());   // the breakpoint belongs to Unit2

    QString shown;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        // At the pause Unit2 has become active; Twice(4) was called, so x is 4.
        shown = QStringLiteral("%1:%2 x=%3").arg(fx.ide.ActiveFile()->UnitName).arg(fx.editor.executionLine()).arg(fx.watches.valueText(0));
        EXPECT_EQ(fx.editor.text(), helper->text);
        EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{2});
        QTimer::singleShot(0, [&] { fx.ide.RunProject(); });
    });
    fx.watches.AddWatch(QStringLiteral("x"));   // evaluated in the paused unit's dialect
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(shown, QStringLiteral("Unit2:2 x=4"));
    EXPECT_EQ(fx.output, QStringLiteral("8\n"));
}

TEST(IdeRun, BreakpointsFollowEditsAndMoveToStatementsWhenARunStarts)
{
    RunFixture fx;
    fx.unit(Language::Pascal, kLoop, true);
    // Placed between runs, lines are kept as given; past the end is refused.
    struct Toggle { int line; int result; };
    const Toggle toggles[] = {{2, 2}, {1, 1}, {1, 0}, {99, -1}, {0, -1}};
    for (const Toggle& t : toggles) EXPECT_EQ(fx.ide.DebugToggleBreak(t.line), t.result) << t.line;
    EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{2});

    // A line inserted above moves the marker, and the debugger follows the marker.
    fx.editor.insertAt(QStringLiteral("// a comment\n"), 0, 0);
    EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{3});
    fx.editor.setCursorPosition(5, 0);              // line 6: "s := s + i"
    EXPECT_EQ(fx.ide.DebugToggleBreak(-1), 6);      // -1: the caret line

    QList<int> stops;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        stops << fx.editor.executionLine();
        if (stops.size() == 1) {
            // Line 3 ("begin") has no statement: the run moved it to line 4.
            EXPECT_EQ(fx.editor.breakpointLines(), (QList<int>{4, 6}));
            // While paused the running program decides: the toggle lands on a statement.
            EXPECT_EQ(fx.ide.DebugToggleBreak(6), 0);
        }
        QTimer::singleShot(0, [&] { fx.ide.RunProject(); });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(stops, QList<int>{4});
    EXPECT_EQ(fx.engine.debugger().BreakPoints().size(), 1u);

    fx.ide.ClearBreakpoints();
    EXPECT_TRUE(fx.editor.breakpointLines().isEmpty());
    EXPECT_TRUE(fx.engine.debugger().BreakPoints().empty());
    stops.clear();
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_TRUE(stops.isEmpty());
    // Output accumulates over both runs, each printing 6.
    EXPECT_EQ(fx.output, QStringLiteral("6\n6\n"));
}

TEST(IdeRun, AClickInTheBreakpointMarginTogglesABreakpoint)
{
    RunFixture fx;
    fx.unit(Language::Pascal, kLoop, true);
    fx.editor.resize(400, 300);
    fx.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fx.editor));
    // Works out where to click for a 1-based line: the top y of its first position plus half the
    // line's height, and x in the middle of the breakpoint margin, which follows the number
    // margin.
    auto marginPoint = [&](int line1) {
        const long pos = fx.editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, (unsigned long)(line1 - 1));
        const int y = int(fx.editor.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
        const int x = fx.editor.marginWidth(ScriptEditor::kNumberMargin) + fx.editor.marginWidth(ScriptEditor::kBreakpointMargin) / 2;
        return QPoint(x, y + fx.editor.textHeight(line1 - 1) / 2);
    };
    // Wired as the window wires it.
    QObject::connect(&fx.editor, &ScriptEditor::breakpointMarginClicked, &fx.ide,
                     [&](int line1) { fx.ide.DebugToggleBreak(line1); });
    QSignalSpy clicks(&fx.editor, &ScriptEditor::breakpointMarginClicked);
    QTest::mouseClick(fx.editor.viewport(), Qt::LeftButton, {}, marginPoint(5));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 5);
    EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{5});
    // The second click, 400 ms later, toggles the breakpoint off.
    QTest::mouseClick(fx.editor.viewport(), Qt::LeftButton, {}, marginPoint(5), 400);   // not a double click
    EXPECT_TRUE(fx.editor.breakpointLines().isEmpty());
}

TEST(IdeRun, WatchRowsFollowTheirCheckBoxes)
{
    RunFixture fx;
    fx.unit(Language::Pascal, kLoop, true);
    // The text the Add Watch dialog answers with.
    fx.dialogs.watch = QStringLiteral("s + 1");
    EXPECT_EQ(fx.watches.AddWatch(QStringLiteral("i")), 0);
    EXPECT_TRUE(fx.ide.DlgAddWatch());
    ASSERT_EQ(fx.watches.watchCount(), 2);
    EXPECT_EQ(fx.watches.expression(1), QStringLiteral("s + 1"));
    // Each row's check box matches Enabled on the debugger's watch at the same index.
    auto& list = fx.engine.debugger().watches();
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(fx.watches.isRowChecked(row));
        EXPECT_TRUE(list[size_t(row)].Enabled);
    }
    fx.watches.setRowChecked(0, false);
    EXPECT_FALSE(list[0].Enabled);
    EXPECT_TRUE(list[1].Enabled);

    // A disabled watch is not evaluated at a pause; an enabled one is.
    QStringList values;
    fx.ide.DebugToggleBreak(6);
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        values << fx.watches.valueText(0) << fx.watches.valueText(1);
        QTimer::singleShot(0, [&] { fx.ide.RunProject(); });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    // The unchecked row shows <disabled>, while s + 1 is evaluated to 7.
    EXPECT_EQ(values, (QStringList{QStringLiteral("<disabled>"), QStringLiteral("7")}));

    fx.watches.uncheckAll();
    for (int row = 0; row < 2; ++row) {
        EXPECT_FALSE(fx.watches.isRowChecked(row));
        EXPECT_FALSE(list[size_t(row)].Enabled);
    }
    // A second view on the same debugger shows the same rows.
    WatchListView other;
    other.setIdeEngine(&fx.ide);
    ASSERT_EQ(other.watchCount(), 2);
    EXPECT_EQ(other.expression(0), QStringLiteral("i"));
    EXPECT_FALSE(other.isRowChecked(1));
}

TEST(IdeRun, ARenamedUnitKeepsItsBreakpoints)
{
    QTemporaryDir tmp;
    RunFixture fx;
    fx.unit(Language::Pascal, kLoop, true);
    ASSERT_EQ(fx.ide.DebugToggleBreak(6), 6);
    ASSERT_TRUE(fx.ide.saveActiveFileAs(tmp.filePath(QStringLiteral("Summing.psc"))));
    EXPECT_EQ(fx.editor.breakpointLines(), QList<int>{6});
    QString stop;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        stop = QStringLiteral("%1:%2").arg(fx.ide.ActiveFile()->UnitName).arg(fx.editor.executionLine());
        QTimer::singleShot(0, [&] { fx.ide.RunProject(); });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(stop, QStringLiteral("Summing:6"));
}
