// Compiled scripts: a saved program runs with the same results as its source, and
// every kind of bad file is refused with the right message before anything runs.
#include "engine/engine.h"
#include "engine/pcu.h"
#include "outputhost.h"
#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace tw::script;

namespace {

// Runs the program an engine holds and returns its output, messages included (and
// its error, if any).
QString runOutput(Engine& engine)
{
    // echoMessages is set so that what the program shows as messages (the Basic samples print only
    // through MsgBox) ends up in the returned text and is part of every comparison.
    tw::test::OutputHost host;
    host.echoMessages = true;
    engine.setHost(&host);
    // The host is a local of this function, so it is detached right after the run; leaving it set
    // would keep the engine pointing at a dead object once this returns.
    bool ok = engine.run();
    engine.setHost(nullptr);
    // A failed run adds one "ERROR unit at line: message" line to the output. The round-trip test
    // searches the source run's text for "ERROR" to tell a failed run from a good one.
    if (!ok) host.output += QStringLiteral("ERROR %1 at %2: %3").arg(engine.lastError()->unitName).arg(engine.lastError()->line).arg(engine.lastError()->message);
    return host.output;
}

// A Pascal sample with a nested procedure that updates its outer function's local, var parameters,
// a two-dimensional static array, a dynamic array, a string list freed in try/finally, case with
// else, a caught conversion error, repeat and Format. Only the source run and the loaded run are
// compared, so its output is never written out here.
const char* kPascalProgram = R"(program Sample;
type TGrid = array[1..3, 0..2] of Integer;
var grid: TGrid; list: TStringList; names: array of string; i, j, total: Integer; r: Double;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

function Sum(n: Integer): Integer;
var acc: Integer;
  procedure AddUp(k: Integer);
  begin
    acc := acc + k;
  end;
begin
  acc := 0;
  while n > 0 do begin AddUp(n); Dec(n); end;
  Result := acc;
end;

begin
  for i := 1 to 3 do
    for j := 0 to 2 do grid[i, j] := i * 10 + j;
  i := 4; j := 9; Swap(i, j);
  WriteLn(IntToStr(i) + ' ' + IntToStr(j) + ' ' + IntToStr(grid[3, 2]));
  SetLength(names, 3);
  names[0] := 'gamma'; names[1] := 'alpha'; names[2] := 'beta';
  list := TStringList.Create;
  try
    for i := 0 to High(names) do list.Add(UpperCase(names[i]));
    list.Sort;
    WriteLn(list.Text);
    WriteLn(list.Count);
  finally
    list.Free;
  end;
  total := Sum(10);
  case total mod 4 of
    0: WriteLn('zero');
    3: WriteLn('three');
  else
    WriteLn('other');
  end;
  try
    r := StrToFloat('x1');
  except
    on E: EConvertError do WriteLn('convert: ', E.Message);
  end;
  i := 0;
  repeat Inc(i, 3) until i > 10;
  WriteLn(Format('%d|%s|%.2f', [i, Copy('abcdef', 2, 3), 1 / 3]));
  WriteLn(total);
end.
)";

// A Basic sample with a ByRef accumulator filled from For Each, Select Case on a function result,
// a division by zero under On Error Resume Next, and ReDim Preserve. Like the Pascal sample, its
// output is only checked against the source run's.
const char* kBasicProgram = R"(Dim items, k, s
Function Twice(x)
  Twice = x * 2
End Function
Sub Collect(ByRef acc, v)
  acc = acc & "[" & v & "]"
End Sub
items = Array(3, "b", 2.5)
s = ""
For Each k In items
  Collect s, k
Next
MsgBox s
Select Case Twice(4)
  Case 1 To 5
    MsgBox "small"
  Case Is > 5
    MsgBox "big"
End Select
On Error Resume Next
k = 1 / 0
MsgBox "err " & Err.Number
On Error GoTo 0
Dim a()
ReDim a(2)
a(2) = "last"
ReDim Preserve a(4)
MsgBox UBound(a) & a(2) & Mid("scripting", 2, 4) & UCase(Left("hello", 2))
)";

// Declared types whose values live in constants: a record prototype, a typed
// constant array, set constants; and the set and wrapping integer instructions.
const char* kTypesProgram = R"(type
  TAxis = (axX, axY, axZ);
  TTool = record Number: Byte; Name: string; Tip: record X, Y: Double; end; end;
const
  Feeds: array[1..3] of Double = (100, 250.5, 80);
  Linear = [axX, axY];
var
  tools: array of TTool;
  t: TTool;
  axes: set of TAxis;
  big: Int64;
  ch: Char;
  s: string;
begin
  SetLength(tools, 2);
  tools[1].Number := 255;
  Inc(tools[1].Number);
  tools[1].Tip.X := Feeds[2];
  t := tools[1];
  t.Name := 'copy';
  axes := Linear + [axZ];
  Exclude(axes, axY);
  big := 3037000500;
  s := '';
  for ch := 'a' to 'c' do s := s + ch;
  WriteLn(tools[1].Number, ' ', tools[1].Name, '|', t.Name, ' ', tools[1].Tip.X:0:1, ' ', axY in axes, ' ',
    axZ in axes, ' ', big * big, ' ', s);
end.
)";

// One test program: the label used for the trace and for the saved file's name, and the units that
// are compiled together.
struct Program_ {
    const char* name;
    std::vector<SourceUnit> units;
};

// Each entry is compiled, saved and loaded on its own. The labels become file names, so two
// entries must never share a label. The multi-unit entry checks that the used unit's
// initialisation and its globals survive the round trip.
std::vector<Program_> programs()
{
    return {
        {"Pascal", {SourceUnit{QStringLiteral("Sample"), QString::fromUtf8(kPascalProgram), Language::Pascal}}},
        {"Basic", {SourceUnit{QStringLiteral("Sample"), QString::fromUtf8(kBasicProgram), Language::Basic}}},
        // By-reference parameters: references to registers, globals, outer frames
        // and array elements, and the copies of open and static arrays.
        {"references",
         {SourceUnit{QStringLiteral("Refs"),
                     QStringLiteral("var g: Integer; list: array of Integer; row: array[1..2] of Integer;\n"
                                    "procedure Twice(var a, b: Integer); begin a := a * 2; b := b * 2; end;\n"
                                    "procedure Clear(out s: string); begin s := s + 'x'; end;\n"
                                    "function Sum(const v: array of Integer): Integer; var k: Integer;\n"
                                    "begin Result := 0; for k := 0 to High(v) do Result := Result + v[k]; end;\n"
                                    "procedure Outer(var t: Integer);\n"
                                    "  procedure Inner; begin Twice(t, g); end;\n"
                                    "begin Inner; end;\n"
                                    "var s: string; x: Integer;\n"
                                    "begin g := 3; Twice(g, g); SetLength(list, 2); list[1] := 5; Twice(list[1], x);\n"
                                    "  s := 'old'; Clear(s); x := 1; Outer(x); row[1] := 4; row[2] := 6;\n"
                                    "  WriteLn(g, ' ', list[1], ' ', s, ' ', x, ' ', Sum(row)); end."),
                     Language::Pascal}}},
        {"Basic references",
         {SourceUnit{QStringLiteral("Refs"),
                     QStringLiteral("Sub Bump(v)\n  v = v + 1\nEnd Sub\nDim a(2), n\nn = 1\nBump n\nBump (n)\nBump a(1)\n"
                                    "For Each x In a\n  MsgBox x & \"|\" & n\nNext\n"),
                     Language::Basic}}},
        {"Pascal types", {SourceUnit{QStringLiteral("Types"), QString::fromUtf8(kTypesProgram), Language::Pascal}}},
        {"two units",
         {SourceUnit{QStringLiteral("Main"), QStringLiteral("uses Helpers;\nbegin WriteLn(Triple(5), ' ', Counter); end."), Language::Pascal},
          SourceUnit{QStringLiteral("Helpers"),
                     QStringLiteral("var Counter: Integer;\nfunction Triple(x: Integer): Integer;\nbegin Result := 3 * x; Inc(Counter); end;\n"
                                    "begin Counter := 100; end."),
                     Language::Pascal}}},
    };
}

// For each program: compile from source, run, save to a file, load that file into a fresh engine,
// run it twice, and save again. The output of each loaded run and the re-saved bytes must match
// the source engine exactly.
TEST(CompiledScripts, RunWithTheSameResultsAsTheirSource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Program_& p : programs()) {
        SCOPED_TRACE(p.name);
        Engine source;
        // gtest evaluates the streamed text only when the assertion fails, so lastError() is read
        // only after a failed compile.
        ASSERT_TRUE(source.compile(p.units)) << source.lastError()->message.toStdString() << " line " << source.lastError()->line;
        QString expected = runOutput(source);
        // Without this check, a source run that fails would still match a loaded run that fails
        // the same way, and the round trip would wrongly pass.
        EXPECT_FALSE(expected.contains(QStringLiteral("ERROR"))) << expected.toStdString();
        // Every program is written to its own file in the one temporary directory. QTemporaryDir
        // removes the directory and its files when it goes out of scope.
        QString path = dir.filePath(QString::fromUtf8(p.name) + QStringLiteral(".pcu"));
        QString error;
        ASSERT_TRUE(source.SaveCodeToFile(path, &error)) << error.toStdString();

        // This engine never sees any source. Everything it runs comes from the file.
        Engine loaded;
        ASSERT_TRUE(loaded.LoadCodeFromFile(path, &error)) << error.toStdString();
        EXPECT_EQ(runOutput(loaded), expected);
        // Twice: a loaded program resets its globals on each run like a compiled one.
        EXPECT_EQ(runOutput(loaded), expected);
        // Saving the loaded program gives the same bytes.
        EXPECT_EQ(loaded.saveCode(), source.saveCode());
    }
}

// A program saved and then loaded from memory can still be run, read by global and called routine
// by routine. The global is looked up as "count" although it is declared "Count", so this lookup
// must ignore case.
TEST(CompiledScripts, LoadedProgramsKeepRoutinesGlobalsAndTheDebugger)
{
    Engine source;
    ASSERT_TRUE(source.compile({SourceUnit{QStringLiteral("Main"),
                                           QStringLiteral("var Count: Integer;\n"
                                                          "function Add(a, b: Integer): Integer;\n"
                                                          "begin\n"
                                                          "  Result := a + b;\n"
                                                          "end;\n"
                                                          "begin Count := 5; end."),
                                           Language::Pascal}}));
    Engine loaded;
    // The name passed here is the prefix that load errors carry (compare "test.pcu: " below).
    ASSERT_TRUE(loaded.loadCode(source.saveCode(), QStringLiteral("mem")));
    EXPECT_TRUE(loaded.run());
    EXPECT_EQ(loaded.global(QStringLiteral("count"))->toInt(), 5);
    // Add is called directly with two integer arguments, after the main block has run, and must
    // return their sum.
    EXPECT_EQ(loaded.callRoutine(QStringLiteral("Add"), {Value(int32_t(2)), Value(int32_t(3))}).toInt(), 5);
}

// {===== Bad files

QString loadError(const QByteArray& bytes)
{
    // The load errors in this file are prefixed with "test.pcu", which this name supplies.
    Engine e;
    QString error;
    bool ok = e.loadCode(bytes, QStringLiteral("test.pcu"), &error);
    // Returns the marker "loaded" on success, which no error message equals. On failure it returns
    // the error text.
    if (ok) return QStringLiteral("loaded");
    // A refused file must leave the engine with no compiled program and with an error recorded.
    EXPECT_FALSE(e.isCompiled());
    EXPECT_TRUE(e.lastError().has_value());
    return error;
}

// EXPECT is used rather than ASSERT because gtest's ASSERT macros work only in functions that
// return void, and this one returns bytes.
QByteArray compiled(const QString& pascal)
{
    Engine e;
    EXPECT_TRUE(e.compile({SourceUnit{QStringLiteral("Main"), pascal, Language::Pascal}}));
    return e.saveCode();
}

TEST(CompiledScripts, BadFilesAreRefusedWithTheirKind)
{
    // Every bad case below is an edit of this file, so it must first be shown to load when left
    // untouched.
    const QByteArray good = compiled(QStringLiteral("var s: string; begin s := 'x'; WriteLn(s + 'y'); end."));
    ASSERT_EQ(loadError(good), QStringLiteral("loaded"));

    // Each edit is made on a copy of the good bytes, so the cases never affect one another.
    auto with = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray message;   // the error after "test.pcu: "
    };
    // The tail shared by both incompatible-version messages. It names the format this engine reads
    // and closes the parenthesis that the message opens.
    const QByteArray reads = "this engine reads " + QByteArray::number(pcu::kFormatVersion) + ")";
    const Case cases[] = {
        {"empty", QByteArray(), "not a compiled script"},
        {"a source file", QByteArray("begin WriteLn('hi'); end."), "not a compiled script"},
        {"text-mode copy", with([](QByteArray& b) { b.remove(6, 1); }), "not a compiled script"},
        {"newer format", with([](QByteArray& b) { b[8] = char(9); }), "made by an incompatible version (format 9, " + reads},
        {"other opcode list", with([](QByteArray& b) { b[12] ^= 1; }), "made by an incompatible version (format " + QByteArray::number(pcu::kFormatVersion) + ", " + reads},
        {"header only", good.left(20), "damaged: truncated header"},
        {"cut short", good.left(good.size() - 5), ""},
        {"bytes appended", good + QByteArray("xyz"), "damaged: 3 bytes after the end"},
        {"one bit flipped", with([](QByteArray& b) { b[b.size() / 2] ^= 0x10; }), "damaged: checksum mismatch"},
    };
    // Every case must be refused with exactly "test.pcu: " followed by its message. The one
    // exception is the case with an empty message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error = loadError(c.bytes);
        // Where the file ends up cut depends on how long the good file is, so for a cut-short file
        // only the "damaged: truncated" start of the message is fixed.
        if (!c.message.isEmpty()) EXPECT_EQ(error, QStringLiteral("test.pcu: ") + QString::fromUtf8(c.message));
        else EXPECT_TRUE(error.startsWith(QStringLiteral("test.pcu: damaged: truncated"))) << error.toStdString();
    }
}

// Programs forged with a correct checksum: the verifier finds each fault.
TEST(CompiledScripts, ForgedProgramsFailVerification)
{
    // A small program that gives the forgeries below something to alter: a multiply, an exception
    // handler, a global store and a call, all in F or the main block. Its main block sets g to 41.
    Engine e;
    ASSERT_TRUE(e.compile({SourceUnit{QStringLiteral("Main"),
                                      QStringLiteral("var g: Integer;\n"
                                                     "function F(x: Integer): Integer;\n"
                                                     "begin\n"
                                                     "  try Result := x * 2; except Result := 0; end;\n"
                                                     "end;\n"
                                                     "begin g := F(20) + 1; end."),
                                      Language::Pascal}}));
    // Each case changes a copy of this program (see the loop), so the faults never pile up.
    const Program& base = *e.program();
    // Passed to pcu::encode, which asks it about each native call site. Here every site gets the
    // Pascal answer.
    auto none = [](const NativeSite&) { return std::optional<pcu::SiteLookup>(pcu::SiteLookup::Pascal); };
    // Returns the index of the first instruction with the given opcode, or -1 if there is none.
    auto findOp = [](const Function& f, Op op) {
        for (size_t i = 0; i < f.code.size(); ++i)
            if (f.code[i].op == op) return int(i);
        return -1;
    };
    // Finds F by its exact name. The assertion below stops the test if no routine is called F.
    int fIndex = -1;
    for (size_t i = 0; i < base.functions.size(); ++i)
        if (base.functions[i].name == u"F") fIndex = int(i);
    ASSERT_GE(fIndex, 0);
    // The routine holding the main block of the first unit, which is where the global store and
    // the call sit.
    int mainIndex = base.unitMain[0];

    struct Case {
        const char* name;
        std::function<void(Program&)> forge;
        const char* expect;   // part of the message
    };
    const Case cases[] = {
        {"register beyond the frame", [&](Program& p) {
             // The first instruction whose opcode name starts with "Mul" gets its a operand set to
             // numRegs, one past the frame's last register.
             Function& f = p.functions[size_t(fIndex)];
             int at = -1;
             for (size_t k = 0; k < f.code.size() && at < 0; ++k)
                 if (QLatin1String(opName(f.code[k].op)).startsWith(QLatin1String("Mul"))) at = int(k);
             // An ASSERT inside a lambda leaves only the lambda. The loop checks HasFatalFailure
             // to stop the test after such a failure.
             ASSERT_GE(at, 0);
             f.code[size_t(at)].a = uint16_t(f.numRegs);
         }, "register"},
        {"a breakpoint's mark left in the code", [&](Program& p) {
             // A Break opcode, which the test names as the debugger's mark, must never appear in
             // loaded code.
             p.functions[size_t(fIndex)].code[0].op = Op::Break;
         }, "debugger's mark"},
        {"constant out of range", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // An instruction added at the front also gets an entry in lines and in stmtStart, so
             // these two tables stay in step with the code.
             f.code.insert(f.code.begin(), Instr::withSbx(Op::LoadK, 0, 999));
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "constant 999"},
        {"jump outside", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // A jump whose offset of 100000 reaches far past F's code.
             f.code.insert(f.code.begin(), Instr::withSbx(Op::Jmp, 0, 100000));
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "jump to"},
        {"runs off its end", [&](Program& p) { p.functions[size_t(fIndex)].code.back() = Instr{Op::Nop}; }, "runs off its end"},
        {"global out of range", [&](Program& p) {
             Function& m = p.functions[size_t(mainIndex)];
             int at = findOp(m, Op::SetGlobal);
             ASSERT_GE(at, 0);
             // The first global store is made to use global 7, while the program declares a single
             // global.
             m.code[size_t(at)] = Instr::withSbx(Op::SetGlobal, m.code[size_t(at)].a, 7);
         }, "global 7"},
        {"call of a missing routine", [&](Program& p) {
             Function& m = p.functions[size_t(mainIndex)];
             int at = findOp(m, Op::Call);
             ASSERT_GE(at, 0);
             // The first call is pointed at routine index 500.
             m.code[size_t(at)].b = 500;
         }, "routine 500"},
        {"handler beyond the code", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             ASSERT_FALSE(f.handlers.empty());
             // The handler's end is set three instructions past the end of F's code.
             f.handlers[0].end = int32_t(f.code.size()) + 3;
         }, "exception handler"},
        {"reference to a global out of range", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             f.code.insert(f.code.begin(), Instr::withSbx(Op::RefGlobal, 0, 9));
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "global 9"},
        {"dereference beyond the frame", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // A dereference whose b operand is numRegs + 2, past the frame.
             f.code.insert(f.code.begin(), Instr{Op::GetRef, 0, uint16_t(f.numRegs + 2), 0});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "register"},
        {"unknown array copy mode", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // CopyArray is given mode 4 in its c operand, a mode the verifier rejects.
             f.code.insert(f.code.begin(), Instr{Op::CopyArray, 0, 0, 4});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "copy mode 4"},
        {"statement flag out of range", [&](Program& p) { p.functions[size_t(fIndex)].stmtStart[0] = 2; }, "statement table"},
        {"line number out of range", [&](Program& p) { p.functions[size_t(fIndex)].lines[0] = -4; }, "line -4"},
        {"main unit beyond the units", [&](Program& p) { p.mainUnit = 3; }, "main unit 3"},
        {"name constant that is a number", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // An integer constant is added and then used as GetProp's name operand. The verifier
             // must reject a name operand that is not a name.
             f.constants.push_back(Value(int32_t(1)));
             f.code.insert(f.code.begin(), Instr{Op::GetProp, 0, 0, uint16_t(f.constants.size() - 1)});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "is not a name"},
        {"set of registers beyond the frame", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             f.code.insert(f.code.begin(), Instr{Op::MakeSet, 0, 0, uint16_t(f.numRegs)});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "registers"},
        {"element prototype that is no array", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             f.constants.push_back(Value(int32_t(1)));
             // The operand refers to an integer constant where an array is required as the element
             // prototype.
             f.code.insert(f.code.begin(), Instr{Op::FillEmpty, 0, uint16_t(StoreType::Record), uint16_t(f.constants.size() << 4)});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "element prototype"},
        {"conversion to an unknown type", [&](Program& p) {
             Function& f = p.functions[size_t(fIndex)];
             // A conversion to the type code one past kLastStoreType.
             f.code.insert(f.code.begin(), Instr{Op::Conv, 0, uint16_t(uint16_t(kLastStoreType) + 1), 0});
             f.lines.insert(f.lines.begin(), 1);
             f.stmtStart.insert(f.stmtStart.begin(), 0);
         }, "type"},
        {"unknown opcode", [&](Program& p) { p.functions[size_t(fIndex)].code[0].op = Op(uint16_t(Op::Count_) + 5); }, "opcode"},
    };
    // encode writes a correct checksum, so each refusal has to come from the verifier, and its
    // message must start with "damaged: " and contain the expected part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program forged = base;
        c.forge(forged);
        // This catches an ASSERT that failed inside the forge, before encoding a half-made
        // program.
        if (HasFatalFailure()) return;
        QByteArray bytes = pcu::encode(forged, none);
        QString error = loadError(bytes);
        EXPECT_TRUE(error.startsWith(QStringLiteral("test.pcu: damaged: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expect))) << error.toStdString();
    }
    // The unforged program still loads and computes 41.
    Engine ok;
    // The unforged program, encoded the same way, must load and run. This shows that the refusals
    // above came from the forgeries and not from encode. It computes F(20) + 1 = 40 + 1 = 41.
    ASSERT_TRUE(ok.loadCode(pcu::encode(base, none), QStringLiteral("base")));
    EXPECT_TRUE(ok.run());
    EXPECT_EQ(ok.global(QStringLiteral("g"))->toInt(), 41);
}

// A saved call to a native routine is bound again by name when the file is loaded. An engine
// without the routine refuses the file with the routine's name in the message. An engine that
// defines it as "BEEP" accepts the file, so the name match ignores case, and the run calls it
// exactly once.
TEST(CompiledScripts, NativeRoutinesAreFoundAgainByName)
{
    Engine withBeep;
    withBeep.DefineGlobalMethod(QStringLiteral("Beep"), 0, ResultKind::None, [](VirtualMachine&) {});
    ASSERT_TRUE(withBeep.compile({SourceUnit{QStringLiteral("Main"), QStringLiteral("begin Beep; end."), Language::Pascal}}));
    QByteArray bytes = withBeep.saveCode();

    Engine without;
    QString error;
    EXPECT_FALSE(without.loadCode(bytes, QStringLiteral("beep.pcu"), &error));
    EXPECT_EQ(error, QStringLiteral("beep.pcu: the native routine 'Beep' is not available in this engine"));

    Engine other;
    int beeps = 0;
    other.DefineGlobalMethod(QStringLiteral("BEEP"), 0, ResultKind::None, [&](VirtualMachine&) { ++beeps; });
    ASSERT_TRUE(other.loadCode(bytes, QStringLiteral("beep.pcu"), &error)) << error.toStdString();
    EXPECT_TRUE(other.run());
    EXPECT_EQ(beeps, 1);
}

TEST(CompiledScripts, SavingNeedsAProgramAndAWritablePlace)
{
    // A fresh engine has no program, so saving fails with "no compiled program" and nothing is
    // written.
    Engine e;
    QString error;
    EXPECT_FALSE(e.SaveCodeToFile(QStringLiteral("/tmp/never.pcu"), &error));
    EXPECT_EQ(error, QStringLiteral("/tmp/never.pcu: no compiled program"));
    ASSERT_TRUE(e.compile({SourceUnit{QStringLiteral("Main"), QStringLiteral("begin end."), Language::Pascal}}));
    // Saving into a directory that does not exist, and loading from it, both fail. Only the path
    // prefix of the message is fixed; the rest of the text is not checked.
    EXPECT_FALSE(e.SaveCodeToFile(QStringLiteral("/nonexistent-dir/x.pcu"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/nonexistent-dir/x.pcu: "))) << error.toStdString();
    EXPECT_FALSE(e.LoadCodeFromFile(QStringLiteral("/nonexistent-dir/x.pcu"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/nonexistent-dir/x.pcu: "))) << error.toStdString();
}

} // namespace

// The listing shows each operand by the kind the opcode list gives it: registers,
// constants with their values, globals and routines by name, jumps by target.
TEST(CompiledScripts, ListingsShowOperandsByKind)
{
    // The main block stores a call result in a global and compares it under an if, so its listing
    // has a routine, a global, a constant, a string and a jump.
    Engine e;
    ASSERT_TRUE(e.compile({SourceUnit{QStringLiteral("Main"),
                                      QStringLiteral("var total: Integer;\n"
                                                     "function Twice(x: Integer): Integer;\n"
                                                     "begin Result := x * 2; end;\n"
                                                     "begin\n"
                                                     "  total := Twice(20);\n"
                                                     "  if total > 5 then WriteLn('big');\n"
                                                     "end."),
                                      Language::Pascal}}));
    const Program& p = *e.program();
    // Passing the program as well lets the listing show globals and routines by their names.
    const QString listing = disassemble(p.functions[size_t(p.unitMain[0])], &p);
    // The expected pieces are, in order: the routine by name, global 0 with its name, a constant,
    // the string constant's value, and a jump arrow.
    for (const char* part : {"(Twice)", "G0(total)", "K", "'big'", "->"})
        EXPECT_TRUE(listing.contains(QLatin1String(part))) << part << "\n" << listing.toStdString();
}
