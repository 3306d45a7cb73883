// Run control as a host drives it: halting from a native call, from the execution
// hook and from the paused callback; pause, steps and breakpoints; the call stack,
// variables and watches in both dialects; the limits that end a run cleanly.
#include "engine/debugger.h"
#include "outputhost.h"
#include "engine/engine.h"
#include "engine/vm.h"
#include "qstring_print.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace tw::script;

namespace {

// An engine with a captured host and two native routines the scripts call:
// StopScript halts the run when [haltOnStop] is set (as the NC operations Stop and
// ScriptReset do), Mark(x) records its argument.
struct Fixture {
    Engine engine;
    tw::test::OutputHost host;
    bool haltOnStop = true;
    QStringList marks;
    std::vector<Value> markValues;

    Fixture()
    {
        engine.setHost(&host);
        engine.DefineGlobalMethod(QStringLiteral("StopScript"), 0, ResultKind::None, [this](VirtualMachine& vm) {
            if (haltOnStop) vm.engine().requestHalt();
        });
        engine.DefineGlobalMethod(QStringLiteral("Mark"), 1, ResultKind::None,
                                  [this](VirtualMachine& vm) {
                                      marks << vm.GetInputArg(0).toString();
                                      markValues.push_back(vm.GetInputArg(0));
                                  });
    }
    void compile(const QString& text, Language lang = Language::Pascal)
    {
        ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Main"), text, lang}}))
            << engine.lastError()->message.toStdString() << " line " << engine.lastError()->line;
    }
};

// {===== Halt

TEST(Halt, FromANativeCallEndsTheRunCleanlyAndUncatchably)
{
    struct Case {
        const char* name;
        Language lang;
        const char* source;
    };
    const Case cases[] = {
        {"try/except and try/finally", Language::Pascal,
         "begin\n"
         "  WriteLn('before');\n"
         "  try\n"
         "    try\n"
         "      StopScript;\n"
         "      WriteLn('after stop');\n"
         "    finally\n"
         "      WriteLn('finally');\n"
         "    end;\n"
         "  except\n"
         "    WriteLn('caught');\n"
         "  end;\n"
         "  WriteLn('end');\n"
         "end.\n"},
        {"On Error Resume Next", Language::Basic,
         "On Error Resume Next\n"
         "Print \"before\"\n"
         "StopScript\n"
         "Print \"after stop\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        if (c.lang == Language::Basic) {
            // Basic has no Print statement: a native one keeps the case readable.
            fx.engine.DefineGlobalMethod(QStringLiteral("Print"), 1, ResultKind::None, [&fx](VirtualMachine& vm) {
                fx.host.WriteText(vm.GetInputArg(0).toString() + u'\n');
            });
        }
        fx.compile(QString::fromUtf8(c.source), c.lang);
        EXPECT_TRUE(fx.engine.run());
        EXPECT_TRUE(fx.engine.wasHalted());
        EXPECT_FALSE(fx.engine.lastError().has_value());
        EXPECT_EQ(fx.host.output, QStringLiteral("before\n"));
        EXPECT_FALSE(fx.engine.Running());

        // The next run is a normal one.
        fx.haltOnStop = false;
        fx.host.output.clear();
        EXPECT_TRUE(fx.engine.run());
        EXPECT_FALSE(fx.engine.wasHalted());
        EXPECT_TRUE(fx.host.output.startsWith(QStringLiteral("before\nafter stop\n")));
    }
}

TEST(Halt, InsideARoutineCalledByTheHostReturnsNoResult)
{
    Fixture fx;
    fx.compile("function F(x: Integer): Integer;\n"
               "begin\n"
               "  Result := x;\n"
               "  StopScript;\n"
               "  Result := x * 2;\n"
               "end;\n"
               "begin end.\n");
    Value r = fx.engine.callRoutine(QStringLiteral("F"), {Value(int32_t(21))});
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(fx.engine.wasHalted());
    fx.haltOnStop = false;
    EXPECT_EQ(fx.engine.callRoutine(QStringLiteral("F"), {Value(int32_t(21))}).toInt(), 42);
    EXPECT_FALSE(fx.engine.wasHalted());
}

TEST(Halt, CrossesNativeCodeThatCalledBackIntoTheScript)
{
    Fixture fx;
    fx.engine.DefineGlobalMethod(QStringLiteral("CallBack"), 1, ResultKind::None, [&fx](VirtualMachine& vm) {
        fx.engine.callRoutine(vm.GetInputArg(0).toString());
        fx.marks << QStringLiteral("native after");   // not reached: the halt unwinds through here
    });
    fx.compile("procedure Inner;\n"
               "begin\n"
               "  Mark('inner before');\n"
               "  StopScript;\n"
               "  Mark('inner after');\n"
               "end;\n"
               "begin\n"
               "  try CallBack('Inner'); except Mark('caught'); end;\n"
               "  Mark('outer after');\n"
               "end.\n");
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(fx.engine.wasHalted());
    EXPECT_EQ(fx.marks, QStringList{"inner before"});
    EXPECT_TRUE(fx.engine.vm().frames().empty());
}

TEST(Halt, RequestWithoutARunningScriptIsIgnored)
{
    Fixture fx;
    fx.compile("begin WriteLn('ran'); end.");
    fx.engine.requestHalt();
    EXPECT_TRUE(fx.engine.run());
    EXPECT_FALSE(fx.engine.wasHalted());
    EXPECT_EQ(fx.host.output, QStringLiteral("ran\n"));
}

// {===== The execution hook

TEST(ExecHook, StopsAnEndlessLoopAndReportsRunningState)
{
    Fixture fx;
    fx.compile("var i: Integer;\n"
               "begin\n"
               "  i := 0;\n"
               "  while True do\n"
               "    i := (i + 1) mod 1000;\n"
               "end.\n");
    std::vector<bool> runningChanges;
    fx.engine.setOnRunningChanged([&](bool running) { runningChanges.push_back(running); });
    int calls = 0;
    bool runningInHook = false;
    fx.engine.setExecHookInterval(1);
    fx.engine.setOnExecHook([&] {
        runningInHook = fx.engine.Running();
        if (++calls == 3) fx.engine.requestHalt();
    });
    fx.engine.setCallExecHookEvent(true);
    EXPECT_TRUE(fx.engine.CallExecHookEvent());
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(fx.engine.wasHalted());
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(runningInHook);
    EXPECT_EQ(runningChanges, (std::vector<bool>{true, false}));

    // Loops with no statement inside stop as well.
    for (const char* endless : {"begin while True do ; end.", "begin repeat until False; end.",
                                "var i: Integer; begin i := 0; while i >= 0 do i := (i + 1) mod 5; end."}) {
        SCOPED_TRACE(endless);
        fx.compile(QString::fromUtf8(endless));
        calls = 0;
        EXPECT_TRUE(fx.engine.run());
        EXPECT_TRUE(fx.engine.wasHalted());
        EXPECT_EQ(calls, 3);
    }

    // Off: the hook is never called again, and a finite run completes.
    fx.engine.setCallExecHookEvent(false);
    fx.compile("var i: Integer; begin for i := 1 to 200000 do ; WriteLn(i); end.");
    EXPECT_TRUE(fx.engine.run());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(fx.host.output, QStringLiteral("200000\n"));
}

// {===== Breakpoints, steps, pause

const char* kStepProgram =
    "var a: Integer;\n"                     // 1
    "\n"                                    // 2
    "procedure AddTwo(var x: Integer);\n"   // 3
    "var t: Integer;\n"                     // 4
    "begin\n"                               // 5
    "  t := 2;\n"                           // 6
    "  x := x + t;\n"                       // 7
    "end;\n"                                // 8
    "\n"                                    // 9
    "begin\n"                               // 10
    "  a := 1;\n"                           // 11
    "  AddTwo(a);\n"                        // 12
    "  a := a + 10;\n"                      // 13
    "\n"                                    // 14
    "  WriteLn(a);\n"                       // 15
    "end.\n";                               // 16

TEST(RunControl, StepsFromIdleStartInTheMainUnit)
{
    enum class Do { Into, Over, Out, Run };
    struct Case {
        const char* name;
        Do first;
        std::vector<Do> then;   // one action per stop
        std::vector<int> stops;
    };
    const Case cases[] = {
        {"step over", Do::Over, {Do::Over, Do::Over, Do::Over, Do::Over}, {11, 12, 13, 15}},
        {"step into", Do::Into, {Do::Into, Do::Into, Do::Into, Do::Into, Do::Into, Do::Into}, {11, 12, 6, 7, 13, 15}},
        {"step out", Do::Into, {Do::Into, Do::Into, Do::Out, Do::Run}, {11, 12, 6, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.compile(kStepProgram);
        Debugger& dbg = fx.engine.debugger();
        std::vector<int> stops;
        dbg.OnPaused = [&] {
            EXPECT_EQ(dbg.state(), DebugState::Paused);
            EXPECT_TRUE(dbg.can(DebugAction::Inspect));
            stops.push_back(dbg.currentLocation().line);
            Do next = stops.size() <= c.then.size() ? c.then[stops.size() - 1] : Do::Run;
            switch (next) {
            case Do::Into: dbg.StepInto(); break;
            case Do::Over: dbg.StepOver(); break;
            case Do::Out: dbg.StepOut(); break;
            case Do::Run: dbg.Run(); break;
            }
        };
        EXPECT_TRUE(c.first == Do::Into ? dbg.StepInto() : dbg.StepOver());
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(fx.host.output, QStringLiteral("13\n"));
        EXPECT_EQ(dbg.state(), DebugState::Idle);
    }
}

TEST(RunControl, BreakpointsStopEveryTurnAndMoveToTheNextStatement)
{
    Fixture fx;
    fx.compile("var i, s: Integer;\n"   // 1
               "begin\n"                // 2
               "  s := 0;\n"            // 3
               "\n"                     // 4
               "  for i := 1 to 3 do\n" // 5
               "    s := s + i;\n"      // 6
               "  for i := 1 to 2 do s := s * 2;\n"   // 7: a one-line loop
               "  WriteLn(s);\n"        // 8
               "end.\n");               // 9
    Debugger& dbg = fx.engine.debugger();
    // Table: placed line -> line where the breakpoint lands (-1 refused).
    const std::pair<int, int> toggles[] = {{4, 5}, {6, 6}, {7, 7}, {9, -1}, {100, -1}};
    for (auto [placed, landed] : toggles) EXPECT_EQ(dbg.ToggleBreakpoint(QStringLiteral("main"), placed), landed) << placed;
    EXPECT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 5), 0);   // toggles the moved one off
    ASSERT_EQ(dbg.BreakPoints().size(), 2u);
    EXPECT_TRUE(dbg.hasBreakpoint(QStringLiteral("MAIN"), 6));

    QStringList seen;
    dbg.OnPaused = [&] {
        SourceLocation at = dbg.currentLocation();
        seen << QStringLiteral("%1:%2 i=%3 s=%4")
                    .arg(at.unit)
                    .arg(at.line)
                    .arg(dbg.variable(QStringLiteral("i"))->toInt())
                    .arg(dbg.variable(QStringLiteral("s"))->toInt());
    };   // returning without a request continues
    EXPECT_TRUE(fx.engine.run());
    // Line 7 stops once as the line is entered (before its loop starts) and then on
    // every later turn: one stop per turn of a one-line loop.
    EXPECT_EQ(seen, (QStringList{"Main:6 i=1 s=0", "Main:6 i=2 s=1", "Main:6 i=3 s=3", "Main:7 i=3 s=6",
                                 "Main:7 i=2 s=12"}));
    EXPECT_EQ(fx.host.output, QStringLiteral("24\n"));

    dbg.ClearBreakpoints();
    seen.clear();
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(seen.isEmpty());
}

TEST(RunControl, PauseFromTheHookAndResetWhilePaused)
{
    Fixture fx;
    fx.compile("var i: Integer;\n"
               "begin\n"
               "  i := 0;\n"
               "  while True do\n"
               "  begin\n"
               "    i := i + 1;\n"
               "    Mark(i);\n"
               "  end;\n"
               "end.\n");
    Debugger& dbg = fx.engine.debugger();
    std::vector<DebugState> states;
    dbg.OnStateChanged = [&](DebugState s) { states.push_back(s); };
    fx.engine.setExecHookInterval(1);
    fx.engine.setOnExecHook([&] {
        EXPECT_TRUE(dbg.can(DebugAction::Pause));
        dbg.Pause();   // the pause button, pressed while the host processed its events
    });
    fx.engine.setCallExecHookEvent(true);
    int pauses = 0;
    QString marksAtReset;
    dbg.OnPaused = [&] {
        ++pauses;
        int line = dbg.currentLocation().line;
        EXPECT_TRUE(line == 4 || line == 6 || line == 7) << line;
        if (pauses < 3) return dbg.Run();   // continue; the hook pauses again
        marksAtReset = fx.marks.join(u',');
        dbg.Reset();
        EXPECT_EQ(dbg.state(), DebugState::Stopping);
        EXPECT_EQ(dbg.allowedActions(), 0u);
        return true;
    };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(fx.engine.wasHalted());
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(fx.marks.join(u','), marksAtReset);   // nothing ran after the reset
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states.front(), DebugState::Running);
    EXPECT_EQ(states.back(), DebugState::Idle);
    EXPECT_EQ(std::count(states.begin(), states.end(), DebugState::Paused), 3);
}

// {===== Inspection and watches

TEST(Inspection, CallStackLocalsAndGlobalsOfEveryFrame)
{
    Fixture fx;
    fx.compile(kStepProgram);
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 7), 7);
    bool paused = false;
    dbg.OnPaused = [&] {
        paused = true;
        std::vector<StackEntry> st = dbg.callStack();
        ASSERT_EQ(st.size(), 2u);
        EXPECT_EQ(st[0].routine, QStringLiteral("AddTwo"));
        EXPECT_EQ(st[0].line, 7);
        EXPECT_EQ(st[1].routine, QStringLiteral("Main"));
        EXPECT_EQ(st[1].line, 12);
        EXPECT_EQ(st[1].unit, QStringLiteral("Main"));
        QStringList locals;
        for (const Variable& v : dbg.locals(0)) locals << v.name + u'=' + v.value.toString();
        EXPECT_EQ(locals, (QStringList{"x=1", "t=2"}));
        ASSERT_EQ(dbg.globals().size(), 1u);
        EXPECT_EQ(dbg.globals()[0].name, QStringLiteral("a"));
        EXPECT_EQ(dbg.variable(QStringLiteral("A"), 1)->toInt(), 1);
        EXPECT_FALSE(dbg.variable(QStringLiteral("t"), 1).has_value());
        // The paused program stays in place: no compile or load replaces it.
        EXPECT_FALSE(fx.engine.compile({SourceUnit{QStringLiteral("Other"), QStringLiteral("begin end."), Language::Pascal}}));
        EXPECT_FALSE(fx.engine.loadCode(fx.engine.saveCode(), QStringLiteral("again")));
    };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(paused);
}

TEST(Inspection, WatchesInThePausedFrame)
{
    Fixture fx;
    fx.compile("var g: Integer; names: array of string;\n"   // 1
               "function Twice(n: Integer): Integer;\n"       // 2
               "begin\n"                                      // 3
               "  g := g + 100;\n"                            // 4
               "  Result := n * 2;\n"                         // 5
               "end;\n"                                       // 6
               "procedure Work(x: Integer; s: string);\n"     // 7
               "var d: Double;\n"                             // 8
               "begin\n"                                      // 9
               "  d := x / 4;\n"                              // 10
               "  WriteLn(s);\n"                              // 11
               "end;\n"                                       // 12
               "begin\n"                                      // 13
               "  g := 7;\n"                                  // 14
               "  SetLength(names, 2); names[0] := 'ab'; names[1] := 'cd';\n"   // 15
               "  Work(10, 'hello');\n"                       // 16
               "end.\n");
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 11), 11);
    struct Case {
        const char* expr;
        const char* text;    // expected value text, or the error when [error]
        bool error = false;
    };
    const Case cases[] = {
        {"x", "10"},
        {"x * 2 + Length(s)", "25"},
        {"d", "2.5"},
        {"s + '!'", "'hello!'"},
        {"Copy(s, 2, 3)", "'ell'"},
        {"s[1]", "'h'"},
        {"names[1]", "'cd'"},
        {"(x > 5) and (g = 7)", "True"},
        {"x div 3, 1", "", true},
        {"nosuch + 1", "Undeclared identifier: 'nosuch'", true},
        {"names[5]", "Index 5 out of bounds (0..1)", true},
        {"x div 0", "Division by zero", true},
        // A routine that writes a global is not called: a watch only reads.
        {"Twice(x)", "A watch only reads: 'Twice' could change the script's state", true},
    };
    std::vector<Watch> lastWatches;
    dbg.OnPaused = [&] {
        for (const Case& c : cases) {
            WatchResult r = dbg.Evaluate(QString::fromUtf8(c.expr), 0, Language::Pascal);
            if (c.error) {
                EXPECT_FALSE(r.ok) << c.expr;
                if (*c.text) {
                    EXPECT_EQ(r.error, QString::fromUtf8(c.text)) << c.expr;
                }
            } else {
                EXPECT_TRUE(r.ok) << c.expr << ": " << r.error.toStdString();
                EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.expr;
            }
        }
        // Nothing changed.
        EXPECT_EQ(dbg.variable(QStringLiteral("x"))->toInt(), 10);
        EXPECT_EQ(dbg.variable(QStringLiteral("g"))->toInt(), 7);
        // In the caller's frame the parameters are not visible.
        EXPECT_FALSE(dbg.Evaluate(QStringLiteral("x"), 1, Language::Pascal).ok);
        // The watch list: disabled entries are not evaluated.
        dbg.addWatch(QStringLiteral("d * 2"), Language::Pascal);
        int off = dbg.addWatch(QStringLiteral("Twice(1)"), Language::Pascal);
        dbg.watches()[size_t(off)].Enabled = false;
        dbg.EvaluateWatches();
        lastWatches = dbg.watches();
    };
    EXPECT_TRUE(fx.engine.run());
    ASSERT_EQ(lastWatches.size(), 2u);
    EXPECT_EQ(lastWatches[0].result.text, QStringLiteral("5"));
    EXPECT_FALSE(lastWatches[1].result.ok);
    EXPECT_EQ(fx.engine.global(QStringLiteral("g"))->toInt(), 7);
    EXPECT_EQ(fx.host.output, QStringLiteral("hello\n"));
}

TEST(Inspection, ByReferenceParametersShowTheCallersVariable)
{
    Fixture fx;
    fx.compile("var g: Integer; list: array of string;\n"           // 1
               "procedure Work(var n: Integer; var s: string);\n"   // 2
               "begin\n"                                            // 3
               "  n := n + 1;\n"                                    // 4
               "  WriteLn(s);\n"                                    // 5
               "end;\n"                                             // 6
               "begin\n"                                            // 7
               "  g := 5; SetLength(list, 2); list[1] := 'hi';\n"   // 8
               "  Work(g, list[1]);\n"                              // 9
               "end.\n");
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 5), 5);
    bool paused = false;
    dbg.OnPaused = [&] {
        paused = true;
        QStringList locals;
        for (const Variable& v : dbg.locals(0)) locals << v.name + u'=' + v.value.toString();
        EXPECT_EQ(locals, (QStringList{"n=6", "s=hi"}));
        WatchResult r = dbg.Evaluate(QStringLiteral("n * 2 + g"), 0, Language::Pascal);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.text, QStringLiteral("18"));
        r = dbg.Evaluate(QStringLiteral("s + '!'"), 0, Language::Pascal);
        EXPECT_EQ(r.text, QStringLiteral("'hi!'"));
    };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(paused);
    EXPECT_EQ(fx.engine.global(QStringLiteral("g"))->toInt(), 6);
}

TEST(Inspection, WatchesInBasic)
{
    Fixture fx;
    fx.compile("Dim total, word\n"                 // 1
               "Sub Work(n)\n"                     // 2
               "  Dim k\n"                         // 3
               "  k = n & \"-\" & word\n"          // 4
               "  Mark k\n"                        // 5
               "End Sub\n"                         // 6
               "total = 3\n"                       // 7
               "word = \"ab\"\n"                   // 8
               "Work 4\n",                         // 9
               Language::Basic);
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 5), 5);
    const std::pair<const char*, const char*> cases[] = {
        {"k", "\"4-ab\""},
        {"n * total", "12"},
        {"UCase(word) & n", "\"AB4\""},
        {"Len(k) = 4 And total <> 2", "True"},
        {"n \\ 3", "1"},
        {"IsEmpty(nothing_here)", ""},
    };
    bool paused = false;
    dbg.OnPaused = [&] {
        paused = true;
        for (auto [expr, text] : cases) {
            WatchResult r = dbg.Evaluate(QString::fromUtf8(expr), 0, Language::Basic);
            if (!*text) {
                EXPECT_FALSE(r.ok) << expr;
                continue;
            }
            EXPECT_TRUE(r.ok) << expr << ": " << r.error.toStdString();
            EXPECT_EQ(r.text, QString::fromUtf8(text)) << expr;
        }
    };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(paused);
    EXPECT_EQ(fx.marks, QStringList{"4-ab"});
}

// A watch gives what the same expression gives compiled into the program at that
// point: each expression is evaluated as a watch at the breakpoint and then passed
// to Mark by the program itself, and the two values must match in kind and text.
struct WatchAgreement {
    const char* program;   // %1 stands for the Mark lines
    const char* markLine;  // %1 stands for the expression
    std::vector<const char*> exprs;
    Language lang;
};

void expectWatchesAgreeWithTheProgram(const WatchAgreement& w)
{
    Fixture fx;
    QString marks;
    for (const char* e : w.exprs) marks += QString::fromUtf8(w.markLine).arg(QString::fromUtf8(e));
    const QString text = QString::fromUtf8(w.program).arg(marks);
    fx.compile(text, w.lang);
    // The breakpoint goes on the first Mark line.
    const int line = int(text.left(text.indexOf(QStringLiteral("Mark"))).count(u'\n')) + 1;
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), line), line);
    std::vector<WatchResult> watched;
    dbg.OnPaused = [&] {
        if (!watched.empty()) return;
        for (const char* e : w.exprs) watched.push_back(dbg.Evaluate(QString::fromUtf8(e), 0, w.lang));
        dbg.ClearBreakpoints();
    };
    ASSERT_TRUE(fx.engine.run()) << fx.engine.lastError()->message.toStdString();
    ASSERT_EQ(watched.size(), w.exprs.size());
    ASSERT_EQ(fx.markValues.size(), w.exprs.size());
    for (size_t i = 0; i < w.exprs.size(); ++i) {
        SCOPED_TRACE(w.exprs[i]);
        ASSERT_TRUE(watched[i].ok) << watched[i].error.toStdString();
        const Value& program = fx.markValues[i];
        EXPECT_EQ(watched[i].value.kind(), program.kind());
        EXPECT_EQ(watched[i].value.sub(), program.sub());
        EXPECT_EQ(watched[i].text, Debugger::displayText(program, w.lang));
    }
}

TEST(Inspection, WatchesAgreeWithTheCompiledProgramInPascal)
{
    expectWatchesAgreeWithTheProgram({
        "type TPoint = record X, Y: Integer; Name: string; end;\n"
        "  TAxis = (axX, axY, axZ);\n"
        "  TAxes = set of TAxis;\n"
        "const Limit = 12; Greeting = 'hi'; Scale = 2.5;\n"
        "var g: Integer; pts: array[1..3] of TPoint; names: array of string; axes: TAxes;\n"
        "function Twice(n: Integer): Integer;\n"
        "begin Result := n * 2; end;\n"
        "procedure Work(var count: Integer; x: Integer; s: string; p: TPoint);\n"
        "const Local = 7;\n"
        "var d: Double; c: Char; small: Byte; big: Int64; flags: set of Byte;\n"
        "begin\n"
        "  d := x / 4; c := 'q'; small := 200; big := 5000000000; flags := [1, 3, 40];\n"
        "%1"
        "end;\n"
        "begin\n"
        "  g := 3; pts[2].X := 5; pts[2].Name := 'two'; SetLength(names, 2); names[1] := 'cd';\n"
        "  axes := [axX, axZ];\n"
        "  Work(g, 10, 'hello', pts[2]);\n"
        "end.\n",
        "  Mark(%1);\n",
        {"x in [1..5]", "x in [1..10, 20]", "axY in axes", "axZ in axes", "g in [3]", "3 in flags",
         "40 in flags", "p.X + 1", "pts[2].Name", "p.Name + '!'", "names[1]", "s[2]", "Copy(s, 2, 3)",
         "Length(s) * Limit", "Limit", "Greeting + s", "Scale * x", "Local", "count * 2 + g", "count", "d",
         "x div 3", "x mod 3", "x / 4", "small + small", "big * 2", "c", "Ord(c)", "Twice(x)",
         "(x > 5) and (g = 3)", "not (x > 5)", "IntToStr(x) + s", "High(names)", "-x", "x shl 2"},
        Language::Pascal,
    });
}

TEST(Inspection, WatchesAgreeWithTheCompiledProgramInBasic)
{
    expectWatchesAgreeWithTheProgram({
        "Const Limit = 12\n"
        "Dim total, word, arr(3)\n"
        "Sub Work(n, ByRef acc)\n"
        "  Dim k, b, i\n"
        "  k = n & \"-\" & word\n"
        "  b = CByte(200)\n"
        "  i = CInt(7)\n"
        "%1"
        "End Sub\n"
        "total = 3\n"
        "word = \"ab\"\n"
        "arr(2) = 2.5\n"
        "Work 4, total\n",
        "  Mark %1\n",
        {"n \\ 3", "n / 4", "7 \\ 2", "b + b", "TypeName(b + b)", "i * 5000", "TypeName(i * 5000)",
         "CLng(n) * 3", "TypeName(n / 4)", "arr(2)", "arr(2) * n", "acc", "acc + 1", "Limit * 2",
         "UCase(word) & n", "Len(k) = 4 And total <> 2", "Mid(k, 2, 2)", "n Mod 3", "2 ^ 10", "IsEmpty(arr(0))",
         "n & Null", "-n", "Not (n > 3)"},
        Language::Basic,
    });
}

// A watch never changes the script's state: what could is refused before anything
// runs, with the reason.
TEST(Inspection, WatchesThatCouldChangeStateAreRefused)
{
    Fixture fx;
    fx.compile("var g: Integer; list: TStringList;\n"     // 1
               "function Bump(n: Integer): Integer;\n"    // 2
               "begin g := g + n; Result := g; end;\n"    // 3
               "function Outer(n: Integer): Integer;\n"   // 4
               "begin Result := Bump(n) * 2; end;\n"      // 5
               "function Fill(var n: Integer): Integer;\n" // 6
               "begin n := 99; Result := n; end;\n"       // 7
               "begin\n"                                  // 8
               "  g := 1; list := TStringList.Create; if g = 0 then Fill(g);\n"  // 9
               "  WriteLn(g);\n"                          // 10
               "end.\n");
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 10), 10);
    const std::pair<const char*, const char*> cases[] = {
        {"Bump(1)", "A watch only reads: 'Bump' could change the script's state"},
        {"Outer(1) + 1", "A watch only reads: 'Bump' could change the script's state"},
        {"list.Add('x')", "A watch only reads: it does not call the method 'Add'"},
        {"Random(10)", "A watch only reads: it does not call 'Random'"},
        {"InputBox('a', 'b', 'c')", "A watch only reads: it does not call 'InputBox'"},
        {"Mark(1)", "A watch only reads: it does not call 'Mark'"},
        // A variable passed by reference could be written through.
        {"Fill(g)", "A watch only reads: it cannot change a variable"},
    };
    bool paused = false;
    dbg.OnPaused = [&] {
        paused = true;
        for (auto [expr, why] : cases) {
            WatchResult r = dbg.Evaluate(QString::fromUtf8(expr), 0, Language::Pascal);
            EXPECT_FALSE(r.ok) << expr;
            EXPECT_EQ(r.error, QString::fromUtf8(why)) << expr;
        }
        // Property reads are fine.
        WatchResult count = dbg.Evaluate(QStringLiteral("list.Count"), 0, Language::Pascal);
        EXPECT_TRUE(count.ok) << count.error.toStdString();
        EXPECT_EQ(count.text, QStringLiteral("0"));
    };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_TRUE(paused);
    EXPECT_EQ(fx.host.output, QStringLiteral("1\n"));
    EXPECT_TRUE(fx.host.messages.isEmpty());
    EXPECT_TRUE(fx.marks.isEmpty());
}

// A program loaded from a compiled file has no source to compile watches against.
TEST(Inspection, WatchesNeedTheSource)
{
    Fixture source;
    source.compile("var g: Integer;\nbegin\n  g := 4;\n  WriteLn(g);\nend.\n");
    Fixture fx;
    ASSERT_TRUE(fx.engine.loadCode(source.engine.saveCode(), QStringLiteral("saved.pcu")));
    Debugger& dbg = fx.engine.debugger();
    ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Main"), 4), 4);
    QString error;
    dbg.OnPaused = [&] { error = dbg.Evaluate(QStringLiteral("g"), 0, Language::Pascal).error; };
    EXPECT_TRUE(fx.engine.run());
    EXPECT_EQ(error, QStringLiteral("Watches need the script's source; this program was loaded compiled"));
}

// {===== Limits

TEST(Limits, EndTheRunWithAnErrorAndTheNextRunWorks)
{
    struct Case {
        const char* name;
        Language lang;
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"endless recursion", Language::Pascal,
         "function Down(n: Integer): Integer; begin Result := Down(n + 1) + 1; end;\n"
         "begin WriteLn(Down(0)); end.\n",
         "Stack overflow"},
        {"recursion with many locals", Language::Pascal,
         "procedure Deep(n: Integer); var a, b, c, d, e, f, g, h: string; begin a := 'x'; Deep(n + 1); end;\n"
         "begin Deep(0); end.\n",
         "Stack overflow"},
        {"huge dynamic array", Language::Pascal,
         "var a: array of Integer; begin SetLength(a, 3000000000); WriteLn(Length(a)); end.\n", "Out of memory"},
        {"huge Basic array", Language::Basic, "Dim a()\nReDim a(4000000000)\n", "Out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.compile(QString::fromUtf8(c.source), c.lang);
        EXPECT_FALSE(fx.engine.run());
        ASSERT_TRUE(fx.engine.lastError().has_value());
        EXPECT_EQ(fx.engine.lastError()->message, QString::fromUtf8(c.message));
        EXPECT_GT(fx.engine.lastError()->line, 0);
        EXPECT_FALSE(fx.engine.Running());
        EXPECT_TRUE(fx.engine.vm().frames().empty());
        // The same engine runs a program afterwards.
        fx.compile("begin WriteLn('alive'); end.");
        fx.host.output.clear();
        EXPECT_TRUE(fx.engine.run());
        EXPECT_EQ(fx.host.output, QStringLiteral("alive\n"));
    }
}

TEST(Limits, StackOverflowCanBeCaughtByTheScript)
{
    Fixture fx;
    fx.compile("function Down(n: Integer): Integer; begin Result := Down(n + 1); end;\n"
               "begin\n"
               "  try Down(0); except on E: Exception do WriteLn('caught: ', E.Message); end;\n"
               "  WriteLn('after');\n"
               "end.\n");
    EXPECT_TRUE(fx.engine.run());
    EXPECT_EQ(fx.host.output, QStringLiteral("caught: Stack overflow\nafter\n"));
}

} // namespace
