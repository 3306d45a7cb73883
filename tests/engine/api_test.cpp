// The engine as a host uses it: native libraries and default instances, native
// errors, compile and run-time error reports, calling routines, globals, Option
// Explicit, the interactive routines and the limits that keep a run alive.
#include "outputhost.h"
#include "qstring_print.h"

#include "engine/quote.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>

using namespace tw::script;
using tw::test::OutputHost;

namespace {

// A small library in the shape of the operations library.
class TestOpsLibrary : public ScriptLibrary {
public:
    using ScriptLibrary::ScriptLibrary;
    // Shared by every instance and every test in the process. Global1 reads and writes it, so a
    // value set in one run is still there in the next.
    static inline Value stored;
    // The name that qualifies members, as in TestOps.LineCount.
    QString LibraryName() const override { return QStringLiteral("TestOps"); }
    // Defines one class whose members the tests call both bare and qualified.
    void Init() override
    {
        ClassRecord& c = DefineClass();
        // Takes no arguments and returns the Integer 42.
        c.DefineMethod(QStringLiteral("LineCount"), 0, ResultKind::Integer, {},
                       [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(42))); });
        // Takes one argument and returns it as text, twice over. The last argument is the hint
        // text that parameterHints splits into name and type.
        c.DefineMethod(QStringLiteral("Twice_S"), 1, ResultKind::Variant, {},
                       [](VirtualMachine& vm) { vm.ReturnOutputArg(vm.GetInputArg(0).toString().repeated(2)); },
                       false, 0, QStringLiteral("Line: string"));
        // Returns nothing. A second argument that converts to zero throws std::runtime_error,
        // which scripts see as a run-time error whose message is the exception's text.
        c.DefineMethod(QStringLiteral("Scale"), 2, ResultKind::None, {},
                       [](VirtualMachine& vm) {
                           if (vm.GetInputArg(1).toDouble() == 0) throw std::runtime_error("Scale factor is zero: X");
                       },
                       false, 0, QStringLiteral("Address: string; Value: Double"));
        // Shares its name with a standard routine, with one argument. The "lib:" prefix shows
        // which of the two ran.
        c.DefineMethod(QStringLiteral("FormatNumber"), 1, ResultKind::Variant, {},
                       [](VirtualMachine& vm) { vm.ReturnOutputArg(QStringLiteral("lib:") + vm.GetInputArg(0).toString()); },
                       false, 0, QStringLiteral("Value: Double"));
        // A property whose getter and setter both work on stored.
        c.DefineProp(QStringLiteral("Global1"), ResultKind::Variant,
                     [](VirtualMachine& vm) { vm.ReturnOutputArg(stored); },
                     [](VirtualMachine& vm) { stored = vm.GetInputArg(0); });
    }
};

// Registered with true below. Under Option Explicit its Answer is found only after uses Extras.
class ExplicitLibrary : public ScriptLibrary {
public:
    using ScriptLibrary::ScriptLibrary;
    QString LibraryName() const override { return QStringLiteral("Extras"); }
    void Init() override
    {
        DefineClass().DefineMethod(QStringLiteral("Answer"), 0, ResultKind::Integer, {},
                                   [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(7))); });
    }
};

class EngineApi : public ::testing::Test {
protected:
    // The registry is process-wide. Clearing it first keeps other suites' libraries out of name
    // lookup, and clearing it at the end keeps these out of later suites.
    static void SetUpTestSuite()
    {
        LibraryRegistry::UnregisterAll();
        LibraryRegistry::RegisterLibrary<TestOpsLibrary>(false);
        LibraryRegistry::RegisterLibrary<ExplicitLibrary>(true);
    }
    static void TearDownTestSuite() { LibraryRegistry::UnregisterAll(); }

    // Compiles and runs one Pascal unit; returns the output.
    QString run(const QString& source, Language lang = Language::Pascal)
    {
        engine.setHost(&host);
        // Cleared so the result holds only this run's output.
        host.output.clear();
        // A failed compile returns the marker with no output, since nothing ran.
        if (!engine.compile({SourceUnit{QStringLiteral("Main"), source, lang}})) return QStringLiteral("COMPILE ERROR");
        // A failed run keeps what was written before the error and appends the marker, giving for
        // example "a\nRUN ERROR".
        if (!engine.run()) return host.output + QStringLiteral("RUN ERROR");
        return host.output;
    }

    // Collects WriteLn output, and records each interactive call in messages.
    OutputHost host;
    // One engine per test, so lastError and setOptionExplicit carry over between run calls within
    // a test.
    Engine engine;
};

TEST_F(EngineApi, LibraryMethodsAreGlobalAndQualifiedAlike)
{
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(LineCount, ' ', TestOps.LineCount, ' ', Twice_S('ab')); end.")),
              QStringLiteral("42 42 abab\n"));
    // Global1 := 5; then TestOps.Global1 := Global1 + 1 sets 6 through the same property, and
    // WriteLn prints 6.
    EXPECT_EQ(run(QStringLiteral("begin Global1 := 5; TestOps.Global1 := Global1 + 1; WriteLn(Global1); end.")),
              QStringLiteral("6\n"));
}

TEST_F(EngineApi, ParameterHintsAreKeptPerMethod)
{
    // The name matches in any case, and the hint text is split at ";" into name and type pairs.
    auto hints = engine.parameterHints(QStringLiteral("scale"), Language::Pascal);
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].name, QStringLiteral("Address"));
    EXPECT_EQ(hints[0].typeName, QStringLiteral("string"));
    EXPECT_EQ(hints[1].name, QStringLiteral("Value"));
    EXPECT_EQ(hints[1].typeName, QStringLiteral("Double"));
    // The same method, found as a global member, keeps the raw hint text and its argument count.
    const MethodDef* m = engine.findGlobalMember(QStringLiteral("Scale"), Language::Pascal)->method;
    EXPECT_EQ(m->parameterHints, QStringLiteral("Address: string; Value: Double"));
    EXPECT_EQ(m->argCount, 2);
}

TEST_F(EngineApi, RegisteredLibraryWinsOverAStandardRoutine)
{
    // The Basic half runs only where Basic compiles at all.
    if (engine.compile({SourceUnit{QStringLiteral("M"), QStringLiteral("x = 1"), Language::Basic}})) {
        // MsgBox goes to host.messages, not to output, so a successful run returns an empty
        // string.
        EXPECT_EQ(run(QStringLiteral("Dim s\ns = FormatNumber(2)\nMsgBox s\n"), Language::Basic), QString());
        // The library's FormatNumber ran, not the standard one.
        EXPECT_TRUE(host.messages.last().startsWith(QStringLiteral("MsgBox:lib:2")));
    }
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(FormatNumber(2)); end.")), QStringLiteral("lib:2\n"));
}

TEST_F(EngineApi, ArgumentCountChoosesBetweenALibraryMethodAndAStandardRoutine)
{
    // The library's FormatNumber takes one argument, VBScript's up to five.
    EXPECT_EQ(run(QStringLiteral("MsgBox FormatNumber(2.5) & \"|\" & FormatNumber(2.5, 2)\n"), Language::Basic), QString());
    // Keeps the first three colon-separated fields, "MsgBox", "lib" and "2.5|2.50", and drops
    // whatever MsgBox records after them.
    EXPECT_EQ(host.messages.last().section(u':', 0, 2), QStringLiteral("MsgBox:lib:2.5|2.50"));
    // No routine of that name takes three: the library's is reported.
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(FormatNumber(1, 2, 3)); end.")), QStringLiteral("COMPILE ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Too many actual parameters"));
}

TEST_F(EngineApi, CallsOfUnknownNamesAreCompileErrorsWithSuggestions)
{
    struct Case {
        const char* source;
        Language lang;
        const char* message;
    };
    // Suggestions come from library methods (Twice_S, LineCount), the script's own procedure
    // (SetTool) and a declared variable (total). Qwzzk is close to nothing, so no suggestion is
    // added. A Basic name followed by arguments is a call, even without Option Explicit.
    const Case cases[] = {
        {"begin\n  WriteLn('first');\n  Twice_Z('x');\nend.", Language::Pascal,
         "Undeclared identifier: 'Twice_Z'; did you mean Twice_S?"},
        {"procedure SetTool(n: Integer); begin end;\nbegin SetTol(1); end.", Language::Pascal,
         "Undeclared identifier: 'SetTol'; did you mean SetTool?"},
        {"MsgBox \"first\"\nLineCont\n", Language::Basic, "Undeclared identifier: 'LineCont'; did you mean LineCount?"},
        {"Dim total\ntotl = Totals(3)\n", Language::Basic, "Undeclared identifier: 'Totals'; did you mean total?"},
        {"x = Qwzzk(1)\n", Language::Basic, "Undeclared identifier: 'Qwzzk'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(run(QString::fromUtf8(c.source), c.lang), QStringLiteral("COMPILE ERROR"));
        EXPECT_EQ(engine.lastError()->message, QString::fromUtf8(c.message));
        // A compile error means nothing runs, so even the statement before the bad name prints
        // nothing.
        EXPECT_TRUE(host.output.isEmpty());
    }
    // Without Option Explicit a Basic name read without arguments is still a new variable.
    EXPECT_EQ(run(QStringLiteral("MsgBox \"[\" & undeclared & \"]\"\n"), Language::Basic), QString());
}

TEST_F(EngineApi, ElementReferencesOutliveChangesToTheirArray)
{
    // The callee empties or replaces the array its parameter is an element of:
    // the reference keeps the element storage of the call alive (the array the
    // caller holds afterwards is a new one), it never touches freed memory.
    EXPECT_EQ(run(QStringLiteral("var list: array of Integer;\n"
                                 "procedure Shrink(var x: Integer); begin SetLength(list, 0); x := 5; end;\n"
                                 "begin SetLength(list, 3); Shrink(list[2]); WriteLn(Length(list)); end.")),
              QStringLiteral("0\n"));
    // Inside Swap, list is a new one-element array, so list[0] prints 0. x prints 5, because it
    // still refers to the old array's element. Afterwards Length(list) is 1.
    EXPECT_EQ(run(QStringLiteral("var list: array of Integer;\n"
                                 "procedure Swap(var x: Integer); begin list := nil; SetLength(list, 1); x := 5; WriteLn(list[0], ' ', x); end;\n"
                                 "begin SetLength(list, 3); Swap(list[2]); WriteLn(Length(list)); end.")),
              QStringLiteral("0 5\n1\n"));
    // Setting a to Empty inside Drop leaves v usable: v = 7 shows 7, and afterwards a is still
    // Empty.
    EXPECT_EQ(run(QStringLiteral("Dim a\nSub Drop(v)\n  a = Empty\n  v = 7\n  MsgBox v\nEnd Sub\na = Array(1, 2)\nDrop a(1)\nMsgBox IsEmpty(a)\n"),
                  Language::Basic),
              QString());
    // The second-to-last message comes from inside Drop; the last comes from the main code.
    ASSERT_GE(host.messages.size(), 2);
    EXPECT_TRUE(host.messages[host.messages.size() - 2].startsWith(QStringLiteral("MsgBox:7:")));
    EXPECT_TRUE(host.messages.last().startsWith(QStringLiteral("MsgBox:True:")));
}

TEST_F(EngineApi, VarParametersTakeVariablesOfTheirOwnType)
{
    // A var parameter needs a variable of exactly its type. An Integer variable for a var Double
    // is refused, and a literal is not a variable at all.
    EXPECT_EQ(run(QStringLiteral("procedure P(var d: Double); begin end;\nvar i: Integer;\nbegin P(i); end.")),
              QStringLiteral("COMPILE ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Types of actual and formal var parameters must be identical"));
    EXPECT_EQ(run(QStringLiteral("procedure P(var d: Double); begin end;\nbegin P(2.5); end.")), QStringLiteral("COMPILE ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Variable identifier expected"));
}

TEST_F(EngineApi, ExplicitLoadLibraryNeedsUses)
{
    // Under Option Explicit, Answer from Extras is undeclared until uses Extras names the library.
    engine.setOptionExplicit(true);
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(Answer); end.")), QStringLiteral("COMPILE ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Undeclared identifier: 'Answer'"));
    EXPECT_EQ(run(QStringLiteral("uses Extras;\nbegin WriteLn(Answer); end.")), QStringLiteral("7\n"));
}

TEST_F(EngineApi, NativeExceptionsAreCatchableRunTimeErrors)
{
    // Caught by try/except as an Exception whose Message is the native exception's text.
    EXPECT_EQ(run(QStringLiteral("begin\n  try Scale('X', 0); except on E: Exception do WriteLn('caught ', E.Message); end;\nend.")),
              QStringLiteral("caught Scale factor is zero: X\n"));
    // Uncaught: 'a' was written and 'b' never is.
    EXPECT_EQ(run(QStringLiteral("begin\n  WriteLn('a');\n  Scale('X', 0);\n  WriteLn('b');\nend.")),
              QStringLiteral("a\nRUN ERROR"));
    ASSERT_TRUE(engine.lastError());
    EXPECT_FALSE(engine.lastError()->compileTime);
    EXPECT_EQ(engine.lastError()->unitName, QStringLiteral("Main"));
    // The line of the Scale call in Main, not a line inside the native handler.
    EXPECT_EQ(engine.lastError()->line, 3);
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Scale factor is zero: X"));
    // A conversion the handler asks for fails the same way.
    EXPECT_EQ(run(QStringLiteral("begin\n  Scale('X', 'abc');\nend.")), QStringLiteral("RUN ERROR"));
    // The conversion failure points at the call's own line.
    EXPECT_EQ(engine.lastError()->line, 2);
}

TEST_F(EngineApi, CompileErrorsNameUnitLineColumnAndProblem)
{
    struct Row {
        const char* source;
        int line;
        int column;
        const char* message;
    };
    // Lines and columns are 1-based. In "  Foo := 1;" Foo is at column 3; in "  WriteLn((1 + 2);"
    // the ';' is the 18th character. A missing ';' is reported where the next token starts, on the
    // following line.
    const Row rows[] = {
        {"begin\n  Foo := 1;\nend.", 2, 3, "Undeclared identifier: 'Foo'"},
        {"const A = 1\nend.", 2, 1, "';' expected but 'end' found"},
        {"begin\n  WriteLn(1)\n  WriteLn(2);\nend.", 3, 3, "';' expected but identifier 'WriteLn' found"},
        {"uses Nowhere;\nbegin end.", 1, 6, "Unit not found: 'Nowhere'"},
        {"begin\n  x := 'abc;\nend.", 2, 8, "String exceeds line"},
        {"procedure P(var a: Integer); begin end;\nbegin P(1 + 2); end.", 2, 9, "Variable identifier expected"},
        {"function F(a: Integer): Integer; begin Result := a; end;\nbegin F(1, 2); end.", 2, 7, "Too many actual parameters"},
        {"begin\n  WriteLn((1 + 2);\nend.", 2, 18, "')' expected but ';' found"},
        {"begin\n  Break;\nend.", 2, 3, "BREAK not allowed"},
    };
    // Explicit declarations are on, so Foo is an undeclared identifier rather than an implicit
    // variable.
    engine.setOptionExplicit(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        // Compiled directly: nothing runs, and lastError holds the compile error.
        EXPECT_FALSE(engine.compile({SourceUnit{QStringLiteral("Unit1"), QString::fromUtf8(r.source), Language::Pascal}}));
        ASSERT_TRUE(engine.lastError());
        EXPECT_TRUE(engine.lastError()->compileTime);
        EXPECT_EQ(engine.lastError()->unitName, QStringLiteral("Unit1"));
        EXPECT_EQ(engine.lastError()->message.toStdString(), r.message);
        EXPECT_EQ(engine.lastError()->line, r.line);
        EXPECT_EQ(engine.lastError()->column, r.column);
    }
}

TEST(QuoteText, CutsLongTextAndEscapesWhatCannotBeShown)
{
    // Exactly 60 characters is the longest text shown whole.
    const QString sixty(60, u'a');
    const struct {
        QString text;
        QString shown;
    } rows[] = {
        {"Foo", "Foo"},
        {sixty, sixty},
        {sixty + "b", sixty + QChar(0x2026)},
        {QString(1000000, u'x'), QString(60, u'x') + QChar(0x2026)},
        {QString(59, u'a') + QString::fromUtf16(u"\U0001F600"), QString(59, u'a') + QChar(0x2026)},
        {QString::fromUtf16(u"a\U0001F600b"), QString::fromUtf16(u"a\U0001F600b")},
        {QString::fromLatin1("x\0y", 3), "x\\x00y"},
        {"\x1b[2J\r\n\t\x7f", "\\x1b[2J\\x0d\\x0a\\x09\\x7f"},
        {QString::fromUtf16(u"\u00e4\u202e\u2028\ufeff"), QString::fromUtf16(u"\u00e4") + "\\u202e\\u2028\\ufeff"},
        {QString(QChar(0xD800)) + "z", "\\ud800z"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(quoteText(r.text), r.shown) << r.text.left(80).toStdString();
}

// A message quotes a little of the source, whatever the source holds: a token a
// megabyte long, a NUL, a terminal escape.
TEST_F(EngineApi, CompileErrorsQuoteSourceTextCutAndEscaped)
{
    // Tokens of 1 << 20 characters, far beyond the 60 that are shown.
    const QString huge(1 << 20, u'q');
    const QString hugeNumber(1 << 20, u'7');
    const struct {
        Language language;
        QString source;
        QString fragment;   // the message holds this
    } rows[] = {
        {Language::Pascal, "begin\n  " + huge + " := 1;\nend.", "Undeclared identifier: '" + huge.left(60) + QChar(0x2026) + "'"},
        {Language::Pascal, "begin\n  WriteLn(1)\n  " + hugeNumber + ";\nend.", "number '" + hugeNumber.left(60) + QChar(0x2026) + "'"},
        {Language::Pascal, "begin\n  WriteLn(1)\n  " + huge + ";\nend.", "identifier '" + huge.left(60) + QChar(0x2026) + "'"},
        {Language::Pascal, QString::fromLatin1("begin\n  x\0;\nend.", 16), "\\x00"},
        {Language::Pascal, "begin\n  \x1b[2J;\nend.", "\\x1b"},
        {Language::Basic, "Option Explicit\n" + huge + " = 1\n", "'" + huge.left(60) + QChar(0x2026) + "'"},
        {Language::Basic, "x = " + hugeNumber + hugeNumber + "\n", QChar(0x2026)},
        {Language::Basic, QString::fromLatin1("x = 1\0\n", 7), "\\x00"},
        {Language::Basic, "x = \x1b[2J\n", "\\x1b"},
    };
    // Explicit declarations are on, so the huge names are undeclared identifiers in both
    // languages.
    engine.setOptionExplicit(true);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source.left(40).toStdString());
        EXPECT_FALSE(engine.compile({SourceUnit{QStringLiteral("Unit1"), r.source, r.language}}));
        ASSERT_TRUE(engine.lastError());
        const QString message = engine.lastError()->message;
        EXPECT_TRUE(message.contains(r.fragment)) << message.toStdString();
        // The whole message stays under 200 characters, although each token is 1 << 20 long.
        EXPECT_LT(message.size(), 200) << message.left(300).toStdString();
        // No raw control character gets through: the NUL and ESC from the source appear only
        // escaped.
        EXPECT_FALSE(std::any_of(message.begin(), message.end(), [](QChar c) { return c.unicode() < 0x20; }))
            << message.toStdString();
    }
}

TEST_F(EngineApi, DeclaredTypesMisusedAreCompileErrorsNamingTheLine)
{
    struct Row {
        const char* source;
        int line;
        const char* message;
    };
    // A set may hold 256 elements. 0..300 holds 301, and Integer's full range far more, so both
    // are refused with the range in the message. A constant array must give exactly the declared
    // count, so 2 values for [1..3] is an error.
    const Row rows[] = {
        {"type TT = record A: Integer; end;\nvar t: TT;\nbegin\n  t.B := 1;\nend.", 4, "Unknown record field 'B'"},
        {"type TT = record A: Integer; end;\nvar t: TT;\nbegin\n  WriteLn(t.A);\n  WriteLn(t.Diameter);\nend.", 5,
         "Unknown record field 'Diameter'"},
        {"type\n  TBig = set of Integer;\nbegin end.", 2,
         "Sets may have at most 256 elements: the base type's range -2147483648..2147483647 is too large"},
        {"var s: set of 0..300;\nbegin end.", 1, "Sets may have at most 256 elements: the base type's range 0..300 is too large"},
        {"const\n  A: array[1..3] of Integer = (1, 2);\nbegin end.", 2, "Number of elements (2) differs from declaration (3)"},
        {"const\n  A: array[1..2] of Integer = (1, 2);\nbegin\n  A[1] := 5;\nend.", 4, "Cannot assign to the constant 'A'"},
        {"type TR = record X: Integer; end;\nconst\n  C: TR = (Y: 1);\nbegin end.", 3, "Unknown record field 'Y'"},
        {"procedure P(a: Integer); overload; begin end;\nprocedure P(a: Boolean); overload; begin end;\nbegin\n  P('x');\nend.", 4,
         "There is no overloaded version of 'P' that can be called with these arguments"},
        {"procedure P(a: Integer); overload; begin end;\nprocedure P(b: Integer); overload; begin end;\nbegin end.", 2,
         "Overloaded routine 'P' declared twice with the same parameters"},
        {"var i: Integer;\nbegin\n  with i do i := 1;\nend.", 3, "Record expected in 'with'"},
        {"type TR = record A, B: Integer; A: Double; end;\nbegin end.", 1, "Duplicate identifier 'A'"},
        {"var a: array[1..N] of Integer;\nbegin end.", 1, "Constant expression expected"},
    };
    engine.setOptionExplicit(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        EXPECT_FALSE(engine.compile({SourceUnit{QStringLiteral("Unit1"), QString::fromUtf8(r.source), Language::Pascal}}));
        ASSERT_TRUE(engine.lastError());
        EXPECT_TRUE(engine.lastError()->compileTime);
        EXPECT_EQ(engine.lastError()->message.toStdString(), r.message);
        EXPECT_EQ(engine.lastError()->line, r.line);
    }
}

TEST_F(EngineApi, OptionExplicitDecidesAboutUndeclaredNames)
{
    // Without Option Explicit, x comes into being at its first assignment, and 2 * 3 prints 6.
    engine.setOptionExplicit(false);
    EXPECT_EQ(run(QStringLiteral("begin x := 2; x := x * 3; WriteLn(x); end.")), QStringLiteral("6\n"));
    engine.setOptionExplicit(true);
    // With it, the same assignment is a compile error naming x.
    EXPECT_EQ(run(QStringLiteral("begin x := 2; end.")), QStringLiteral("COMPILE ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Undeclared identifier: 'x'"));
}

TEST_F(EngineApi, RunTimeErrorsReportTheLineWhereTheyHappen)
{
    EXPECT_EQ(run(QStringLiteral("function D(a, b: Integer): Integer;\nbegin\n  Result := a div b;\nend;\n"
                                 "begin\n  WriteLn(D(4, 2));\n  WriteLn(D(1, 0));\nend.")),
              QStringLiteral("2\nRUN ERROR"));
    EXPECT_EQ(engine.lastError()->line, 3);
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Division by zero"));
    // The error also carries the exception's class name.
    EXPECT_EQ(engine.lastError()->className, QStringLiteral("EDivByZero"));
    // A script-raised exception reports its own message and the line of the raise.
    EXPECT_EQ(run(QStringLiteral("begin\n  raise Exception.Create('custom');\nend.")), QStringLiteral("RUN ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("custom"));
    EXPECT_EQ(engine.lastError()->line, 2);
}

TEST_F(EngineApi, RoutinesAndGlobalsAreReachableFromTheHost)
{
    // Compiled and run first, so the main block has set Count to 100 before the host calls in.
    ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Main"),
                                           QStringLiteral("var Count: Integer; Name: string;\n"
                                                          "function Add(a, b: Integer): Integer; begin Result := a + b + Count; end;\n"
                                                          "procedure SetName(const s: string); begin Name := s; end;\n"
                                                          "begin Count := 100; end."),
                                           Language::Pascal}}));
    ASSERT_TRUE(engine.run());
    // Global names match in any case.
    EXPECT_EQ(engine.global(QStringLiteral("count"))->toInt(), 100);
    // Add returns 1 + 2 + Count = 103.
    EXPECT_EQ(engine.callRoutine(QStringLiteral("ADD"), {Value(int32_t(1)), Value(int32_t(2))}).toInt(), 103);
    // The string "7" is converted to Count's declared Integer type, so Add then returns 1 + 2 + 7
    // = 10.
    EXPECT_TRUE(engine.setGlobal(QStringLiteral("Count"), Value(QStringLiteral("7"))));
    EXPECT_EQ(engine.global(QStringLiteral("Count"))->kind(), ValueKind::Integer);
    EXPECT_EQ(engine.callRoutine(QStringLiteral("Add"), {Value(int32_t(1)), Value(int32_t(2))}).toInt(), 10);
    engine.callRoutine(QStringLiteral("SetName"), {Value(QStringLiteral("x"))});
    EXPECT_EQ(engine.global(QStringLiteral("Name"))->toString(), QStringLiteral("x"));
    // An unknown global gives an empty optional, and an unknown routine throws ScriptError.
    EXPECT_FALSE(engine.global(QStringLiteral("Missing")).has_value());
    EXPECT_THROW(engine.callRoutine(QStringLiteral("Missing")), ScriptError);
}

TEST_F(EngineApi, ARoutineReferenceNamesItsUnitAndTheHostCallsThroughIt)
{
    // @Hello and a bare procedure name assigned are references, not calls; a function
    // that can be called without arguments is still called. Both units have a Hello.
    engine.setHost(&host);
    ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Helpers"),
                                           QStringLiteral("var Who: string;\nprocedure Hello(s: string); begin Who := 'helpers ' + s; end;\n"),
                                           Language::Pascal},
                                SourceUnit{QStringLiteral("Main"),
                                           QStringLiteral("uses Helpers;\nvar Ref, Ref2: string;\n"
                                                          "procedure Hello(s: string); begin Who := 'main ' + s; end;\n"
                                                          "function Twice(x: Integer = 2): Integer; begin Result := 2 * x; end;\n"
                                                          "begin Ref := @Hello; Ref2 := Hello; WriteLn(Ref, ' ', Ref2, ' ', Twice); end."),
                                           Language::Pascal}},
                               1));
    ASSERT_TRUE(engine.run()) << engine.lastError()->message.toStdString();
    // @Hello and the bare Hello both become the text "Main.Hello", the unit-qualified name. Twice,
    // callable without arguments, is called with its default 2 and prints 4.
    EXPECT_EQ(host.output, QStringLiteral("Main.Hello Main.Hello 4\n"));
    // A unit-qualified name, in any case, reaches Helpers' Hello rather than Main's.
    engine.callRoutine(QStringLiteral("helpers.hello"), {Value(QStringLiteral("a"))});
    EXPECT_EQ(engine.global(QStringLiteral("Who"))->toString(), QStringLiteral("helpers a"));
    // The text held in Ref is itself a name that callRoutine accepts.
    engine.callRoutine(engine.global(QStringLiteral("Ref"))->toString(), {Value(QStringLiteral("b"))});
    EXPECT_EQ(engine.global(QStringLiteral("Who"))->toString(), QStringLiteral("main b"));
    // When a name is not found, routineParamCount returns the default it is given, here -1. That
    // covers an unknown unit, and a known unit that lacks the routine.
    EXPECT_EQ(engine.routineParamCount(QStringLiteral("Nowhere.Hello"), -1), -1);
    EXPECT_EQ(engine.routineParamCount(QStringLiteral("Helpers.Twice"), -1), -1) << "Twice is not in Helpers";
    EXPECT_THROW(engine.callRoutine(QStringLiteral("Nowhere.Hello"), {Value(QStringLiteral("c"))}), ScriptError);
}

TEST_F(EngineApi, TheHostsReferenceToAVarParameterGetsTheRoutinesValue)
{
    // An event handler's var parameter (CanClose) that no call of the script fills:
    // the host passes a reference and reads the answer.
    const std::pair<Language, const char*> cases[] = {
        {Language::Pascal, "procedure Ask(Sender: Integer; var CanClose: Boolean); begin CanClose := CanClose and (Sender > 1); end;\nbegin end."},
        {Language::Basic, "Sub Ask(Sender, CanClose)\n  CanClose = CanClose And Sender > 1\nEnd Sub\n"},
    };
    for (const auto& [lang, code] : cases) {
        ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Main"), QString::fromLatin1(code), lang}}));
        ASSERT_TRUE(engine.run());
        for (int sender : {1, 2}) {
            // canClose starts true, and Value::refTo passes a reference, so the routine's
            // assignment lands in this variable. Sender 1 gives true and (1 > 1), which is false;
            // sender 2 gives true.
            Value canClose(true);
            engine.callRoutine(QStringLiteral("Ask"), {Value(int32_t(sender)), Value::refTo(canClose)});
            EXPECT_EQ(canClose.toBool(), sender > 1) << (lang == Language::Pascal ? "Pascal " : "Basic ") << sender;
        }
    }
}

TEST_F(EngineApi, UnitsOfOneProjectCallEachOther)
{
    engine.setHost(&host);
    // Helpers has no main block. Main uses it, and Twice's Inc(Calls) is visible to Main, which
    // prints "42 1".
    ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Helpers"),
                                           QStringLiteral("var Calls: Integer;\nfunction Twice(x: Integer): Integer; begin Inc(Calls); Result := 2 * x; end;\n"),
                                           Language::Pascal},
                                SourceUnit{QStringLiteral("Main"),
                                           QStringLiteral("uses Helpers;\nbegin WriteLn(Twice(21), ' ', Calls); end."),
                                           Language::Pascal}},
                               1));
    ASSERT_TRUE(engine.run());
    EXPECT_EQ(host.output, QStringLiteral("42 1\n"));
}

TEST_F(EngineApi, InteractiveRoutinesAskTheHost)
{
    // Both input routines get this answer.
    host.inputAnswer = QStringLiteral("answer");
    // InputBox returns the answer. InputQuery gets s's current value 'start' as its default, puts
    // the answer into s and returns true, so 'answer' prints twice. ShowMessage writes nothing to
    // output.
    EXPECT_EQ(run(QStringLiteral("var s: string;\nbegin\n  ShowMessage('hi');\n  WriteLn(InputBox('C', 'P', 'def'));\n"
                                 "  s := 'start';\n  if InputQuery('C2', 'P2', s) then WriteLn(s);\nend.")),
              QStringLiteral("answer\nanswer\n"));
    // Each call is recorded as the routine's name followed by its arguments, separated by colons.
    EXPECT_EQ(host.messages, QStringList({QStringLiteral("ShowMessage:hi"), QStringLiteral("InputBox:C:P:def"),
                                          QStringLiteral("InputQuery:C2:P2:start")}));
}

TEST_F(EngineApi, RunawayRecursionEndsTheRunAndTheEngineStaysUsable)
{
    // Unbounded recursion ends the run with a run-time error rather than taking the process down.
    EXPECT_EQ(run(QStringLiteral("procedure R(n: Integer); begin R(n + 1); end;\nbegin R(0); end.")),
              QStringLiteral("RUN ERROR"));
    EXPECT_EQ(engine.lastError()->message, QStringLiteral("Stack overflow"));
    // The next run on the same engine works normally.
    EXPECT_EQ(run(QStringLiteral("begin WriteLn('again'); end.")), QStringLiteral("again\n"));
}

TEST_F(EngineApi, ArrayAndStringIndexErrorsAreRunTimeErrors)
{
    EXPECT_EQ(run(QStringLiteral("var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend.")), QStringLiteral("RUN ERROR"));
    EXPECT_EQ(engine.lastError()->line, 3);
    EXPECT_EQ(run(QStringLiteral("var s: string;\nbegin\n  s := 'ab';\n  WriteLn(s[3]);\nend.")), QStringLiteral("RUN ERROR"));
    EXPECT_EQ(engine.lastError()->line, 4);
}

} // namespace
