// The same programs through the engine's different ways of running them: plain, and
// debugged (stepping into every statement, stepping over, breakpoints on every line or
// on some lines, the execution hook ticking). A debugged run must print exactly what
// the plain run prints, and the breakpoint runs must stop exactly where stepping into
// every statement stops on those lines: the trap and the breakpoint marks are two
// ways of finding the same line events.
#include "outputhost.h"

#include "engine/debugger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tw::script {
namespace {

struct Script {
    QString name;
    QString source;
    Language language;
};

std::vector<Script> programs()
{
    std::vector<Script> out;
    const std::pair<const char*, Language> folders[] = {
        {TW_ENGINE_TEST_DIR "/pascal", Language::Pascal},
        {TW_ENGINE_TEST_DIR "/basic/programs", Language::Basic},
    };
    for (const auto& [folder, language] : folders) {
        QDir dir(QString::fromUtf8(folder));
        const QString pattern = language == Language::Pascal ? QStringLiteral("*.psc") : QStringLiteral("*.bsc");
        for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly)) continue;
            out.push_back(Script{fi.completeBaseName(), QString::fromUtf8(f.readAll()), language});
        }
    }
    return out;
}

// What a run gave: its output (with a failure as the last line) and where it stopped.
struct Outcome {
    QString output;
    std::vector<int> stops;   // main-unit lines, in order
    size_t stopCount = 0;     // every stop, in any unit
};

// Runs [p] once; [prepare] sets up the debugger before the run and [onPaused] (when
// set) decides how each stop goes on. [start] starts the run (Run, StepInto, ...).
Outcome runOnce(const Script& p, const std::function<void(Engine&)>& prepare,
                const std::function<void(Debugger&)>& onPaused, const std::function<bool(Engine&)>& start,
                const std::function<void(Engine&)>& define = nullptr)
{
    Outcome out;
    tw::test::OutputHost host;
    host.echoMessages = true;
    Engine engine;
    engine.setHost(&host);
    MethodDef& print = engine.DefineGlobalMethod(QStringLiteral("Print"), 0, ResultKind::None, [&host](VirtualMachine& vm) {
        QStringList parts;
        for (int i = 0; i < vm.InputArgCount(); ++i) parts << vm.GetInputArg(i).toString();
        host.output += parts.join(u' ') + u'\n';
    });
    print.varArgs = true;
    if (define) define(engine);
    if (!engine.compile({SourceUnit{p.name, p.source, p.language}})) {
        out.output = QStringLiteral("compile error: ") + engine.lastError()->message;
        return out;
    }
    Debugger& d = engine.debugger();
    d.OnPaused = [&] {
        ++out.stopCount;
        SourceLocation at = d.currentLocation();
        if (at.unit.compare(p.name, Qt::CaseInsensitive) == 0) out.stops.push_back(at.line);
        if (onPaused) onPaused(d);
    };
    if (prepare) prepare(engine);
    if (!(start ? start(engine) : engine.run()))
        host.output += QStringLiteral("\nrun-time error at line %1: %2").arg(engine.lastError()->line).arg(engine.lastError()->message);
    out.output = host.output;
    engine.setHost(nullptr);
    return out;
}

// Breakpoints on those of [lines] that hold a statement (a toggle on any other line
// would move to the next statement's line, and a second toggle there would remove it).
void placeBreakpoints(Debugger& d, const QString& unit, const std::set<int>& lines)
{
    for (int l : lines) {
        if (d.hasBreakpoint(unit, l)) continue;
        int at = d.ToggleBreakpoint(unit, l);
        if (at > 0 && at != l) d.ToggleBreakpoint(unit, at);
    }
}

std::vector<int> onLines(const std::vector<int>& stops, const std::set<int>& lines)
{
    std::vector<int> out;
    for (int l : stops)
        if (lines.count(l)) out.push_back(l);
    return out;
}

TEST(EnginePaths, DebuggedRunsPrintWhatPlainRunsPrintAndBreakpointsStopWhereStepsDo)
{
    const auto all = programs();
    ASSERT_GT(all.size(), 20u);
    for (const Script& p : all) {
        SCOPED_TRACE(p.name.toStdString());
        const Outcome plain = runOnce(p, nullptr, nullptr, nullptr);

        // Every line event, found by the trap.
        const Outcome stepped = runOnce(p, nullptr, [](Debugger& d) { d.StepInto(); },
                                        [](Engine& e) { return e.debugger().StepInto(); });
        EXPECT_EQ(stepped.output.toStdString(), plain.output.toStdString()) << "stepping into every statement";
        std::set<int> lines(stepped.stops.begin(), stepped.stops.end());
        const int lineCount = int(p.source.count(u'\n')) + 2;

        // Breakpoints on all lines, then on every third line from three starts: the
        // stops are the stepped run's events on those lines.
        for (int every : {1, 3}) {
            for (int from = 0; from < every; ++from) {
                std::set<int> chosen;
                for (int l = 1; l <= lineCount; ++l)
                    if (l % every == from) chosen.insert(l);
                const Outcome broken = runOnce(
                    p,
                    [&](Engine& e) { placeBreakpoints(e.debugger(), p.name, chosen); },
                    [](Debugger& d) { d.Run(); }, nullptr);
                SCOPED_TRACE(QStringLiteral("breakpoints on every line %1 of %2").arg(from).arg(every).toStdString());
                EXPECT_EQ(broken.output.toStdString(), plain.output.toStdString());
                EXPECT_EQ(broken.stops, onLines(stepped.stops, chosen));
            }
        }

        // Stepping over every statement, and stepping out of every routine from a
        // breakpoint on each of its lines: the output stays the plain run's.
        const Outcome over = runOnce(p, nullptr, [](Debugger& d) { d.StepOver(); },
                                     [](Engine& e) { return e.debugger().StepOver(); });
        EXPECT_EQ(over.output.toStdString(), plain.output.toStdString()) << "stepping over every statement";
        EXPECT_LE(over.stops.size(), stepped.stops.size());
        const Outcome out = runOnce(
            p,
            [&](Engine& e) { placeBreakpoints(e.debugger(), p.name, lines); },
            [](Debugger& d) { d.StepOut(); }, nullptr);
        EXPECT_EQ(out.output.toStdString(), plain.output.toStdString()) << "stepping out from breakpoints";

        // The execution hook called every millisecond.
        int hooks = 0;
        const Outcome hooked = runOnce(
            p,
            [&](Engine& e) {
                e.setOnExecHook([&] { ++hooks; });
                e.setExecHookInterval(1);
                e.setCallExecHookEvent(true);
            },
            nullptr, nullptr);
        EXPECT_EQ(hooked.output.toStdString(), plain.output.toStdString()) << "with the execution hook";
    }
}

// A breakpoint inside a loop's body stops on every turn, also when the body shares
// the loop's line or the breakpoint's statement is reached again only after others;
// a breakpoint on a line never reached does not stop the loop around it.
TEST(EnginePaths, BreakpointsInLoopsStopOnEveryTurn)
{
    struct Case {
        const char* source;
        int line;
        std::vector<int> stops;
    };
    const Case cases[] = {
        {"program P;\nvar i, s: Integer;\nbegin\n  for i := 1 to 3 do s := s + i;\n  WriteLn(s);\nend.\n", 4, {4, 4, 4}},
        {"program P;\nvar i, s: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n    s := s + i;\n    if s > 100 then\n      WriteLn('never');\n  end;\n  WriteLn(s);\nend.\n",
         8, {}},
        {"program P;\nvar i, s: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n    s := s + i;\n    if s > 100 then\n      WriteLn('never');\n  end;\n  WriteLn(s);\nend.\n",
         6, {6, 6, 6}},
        {"program P;\nvar i: Integer;\nbegin\n  i := 0;\n  repeat i := i + 1; if i = 2 then\n    WriteLn(i); until i = 3;\nend.\n", 5, {5, 5, 5}},
        {"program P;\nvar i: Integer;\nbegin\n  i := 0;\n  while i < 3 do begin i := i + 1;\n    WriteLn(i); end;\nend.\n", 5, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Script p{QStringLiteral("P"), QString::fromUtf8(c.source), Language::Pascal};
        const Outcome plain = runOnce(p, nullptr, nullptr, nullptr);
        const Outcome stepped = runOnce(p, nullptr, [](Debugger& d) { d.StepInto(); },
                                        [](Engine& e) { return e.debugger().StepInto(); });
        const Outcome broken = runOnce(
            p, [&](Engine& e) { e.debugger().ToggleBreakpoint(p.name, c.line); }, [](Debugger& d) { d.Run(); }, nullptr);
        EXPECT_EQ(broken.output.toStdString(), plain.output.toStdString());
        EXPECT_EQ(broken.stops, onLines(stepped.stops, {c.line}));
        EXPECT_EQ(broken.stops, c.stops);
    }
}

// Three native classes with the same member names, a member a property in one and a
// method in another, and a derived class that overrides one: a member instruction
// that meets them in turn must reach each object's own member, plain and debugged
// (a debugged instruction runs from the debugger's copy of it).
struct Box final : ScriptObject {
    explicit Box(const ClassRecord* cls) : ScriptObject(cls) {}
    int size = 0;
};

void defineBoxes(Engine& engine)
{
    auto box = [](VirtualMachine& vm) { return static_cast<Box*>(vm.CurrentObject()); };
    auto text = [](const char* t) { return [t](VirtualMachine& vm) { vm.ReturnOutputArg(Value(QString::fromLatin1(t))); }; };
    ClassRecord& alpha = engine.DefineClass(QStringLiteral("TAlpha"));
    alpha.DefineMethod(QStringLiteral("Name"), 0, ResultKind::Variant, {}, text("alpha"));
    alpha.DefineProp(QStringLiteral("Size"), ResultKind::Integer,
                     [box](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(box(vm)->size))); },
                     [box](VirtualMachine& vm) { box(vm)->size = vm.GetInputArg(0).toInt(); });
    alpha.DefineProp(QStringLiteral("Items"), ResultKind::Variant,
                     [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(vm.GetInputArg(0).toInt() * 10)); }, nullptr, {},
                     false, 1, true);
    ClassRecord& beta = engine.DefineClass(QStringLiteral("TBeta"));
    beta.DefineProp(QStringLiteral("Name"), ResultKind::Variant, text("beta"), nullptr);
    beta.DefineProp(QStringLiteral("Size"), ResultKind::Integer,
                    [box](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(-box(vm)->size))); },
                    [box](VirtualMachine& vm) { box(vm)->size = 2 * vm.GetInputArg(0).toInt(); });
    beta.DefineProp(QStringLiteral("Items"), ResultKind::Variant,
                    [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(vm.GetInputArg(0).toInt() * 100)); }, nullptr, {},
                    false, 1, true);
    ClassRecord& gamma = engine.DefineClass(QStringLiteral("TGamma"), QStringLiteral("TAlpha"));
    gamma.DefineMethod(QStringLiteral("Name"), 0, ResultKind::Variant, {}, text("gamma"));
    const ClassRecord* classes[] = {&alpha, &beta, &gamma};
    engine.DefineGlobalMethod(QStringLiteral("MakeBox"), 1, ResultKind::Variant, [classes](VirtualMachine& vm) {
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(new Box(classes[vm.GetInputArg(0).toInt() % 3]))));
    });
}

TEST(EnginePaths, MemberInstructionsReachTheMemberOfEachObjectsClass)
{
    const Script programs[] = {
        {QStringLiteral("P"), QStringLiteral("program P;\nvar o: Variant; i: Integer;\nbegin\n"
                                             "  for i := 0 to 5 do\n  begin\n    o := MakeBox(i);\n"
                                             "    o.Size := i;\n    WriteLn(o.Name, ' ', o.Size, ' ', o[i]);\n  end;\nend.\n"),
         Language::Pascal},
        {QStringLiteral("B"), QStringLiteral("Dim o, i\nFor i = 0 To 5\n  Set o = MakeBox(i)\n  o.Size = i\n"
                                             "  Print o.Name, o.Size, o(i)\nNext\n"),
         Language::Basic},
    };
    const char* const expected[] = {"alpha 0 0", "beta -2 100", "gamma 2 20", "alpha 3 30", "beta -8 400", "gamma 5 50"};
    for (const Script& p : programs) {
        SCOPED_TRACE(p.name.toStdString());
        QString want;
        for (const char* line : expected)
            want += QString::fromLatin1(line) + u'\n';
        const Outcome plain = runOnce(p, nullptr, nullptr, nullptr, defineBoxes);
        EXPECT_EQ(plain.output.toStdString(), want.toStdString());
        const Outcome stepped = runOnce(p, nullptr, [](Debugger& d) { d.StepInto(); },
                                        [](Engine& e) { return e.debugger().StepInto(); }, defineBoxes);
        EXPECT_EQ(stepped.output.toStdString(), want.toStdString()) << "stepping into every statement";
        std::set<int> lines(stepped.stops.begin(), stepped.stops.end());
        const Outcome broken = runOnce(
            p, [&](Engine& e) { placeBreakpoints(e.debugger(), p.name, lines); }, [](Debugger& d) { d.Run(); },
            nullptr, defineBoxes);
        EXPECT_EQ(broken.output.toStdString(), want.toStdString()) << "breakpoints on every line";
    }
}

} // namespace
} // namespace tw::script
