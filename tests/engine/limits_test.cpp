// What a hostile or generated script cannot do to the process: exceptions of the
// runtime routines reach the script as run-time errors, generated source and deeply
// nested arrays need no stack in proportion to their size (the cases run on a thread
// with a small stack), and past the memory budget a script gets "Out of memory"
// instead of the machine's memory.
#include "outputhost.h"
#include "engine/rt/memorybudget.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

using namespace tw::script;
using tw::test::OutputHost;

namespace {

// AddressSanitizer surrounds every local with guard zones, which makes each frame of
// the parser's bounded nesting several times larger; such a build gives the small
// stack the same factor, so the cases still test the bound and not the instrumentation.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFrameGrowth = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kFrameGrowth = 4;
#else
constexpr size_t kFrameGrowth = 1;
#endif
#else
constexpr size_t kFrameGrowth = 1;
#endif

// Runs [fn] on a thread with a stack of [bytes], far below the 8 MB of a main thread.
void onSmallStack(const std::function<void()>& fn, size_t bytes = kFrameGrowth << 20)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Compiles and runs one unit; returns its output, with "COMPILE ERROR: msg" or
// "RUN ERROR: msg" when it failed.
QString runScript(const QString& source, Language lang)
{
    OutputHost host;
    Engine engine;
    engine.setHost(&host);
    MethodDef& print = engine.DefineGlobalMethod(QStringLiteral("Print"), 0, ResultKind::None, [&host](VirtualMachine& vm) {
        for (int i = 0; i < vm.InputArgCount(); ++i) host.output += vm.GetInputArg(i).toString();
        host.output += u'\n';
    });
    print.varArgs = true;
    if (!engine.compile({SourceUnit{QStringLiteral("Main"), source, lang}}))
        return QStringLiteral("COMPILE ERROR: ") + engine.compileErrors().at(0).message;
    if (!engine.run()) return host.output + QStringLiteral("RUN ERROR: ") + engine.lastError()->message;
    return host.output;
}

struct ScriptCase {
    const char* name;
    Language lang;
    QString source;
    QString expected;
};

void runCases(const std::vector<ScriptCase>& cases)
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runScript(c.source, c.lang), c.expected);
    }
}

TEST(EngineLimits, ExceptionsOfTheRuntimeRoutinesAreCatchableRunTimeErrors)
{
    const Language P = Language::Pascal, B = Language::Basic;
    runCases({
        {"date beyond 9999 to text, caught", P,
         "var s: string;\nbegin\n  try\n    s := Now + 3000000;\n    WriteLn('no error');\n"
         "  except on E: EConvertError do WriteLn('caught ', E.ClassName);\n  end;\n  WriteLn('goes on');\nend.",
         "caught EConvertError\ngoes on\n"},
        {"date beyond 9999 compared with text, caught", P,
         "var d: Variant;\nbegin\n  d := Now + 3000000;\n  try\n    if d = 'x' then WriteLn('equal');\n"
         "  except on E: Exception do WriteLn('caught ', E.ClassName);\n  end;\nend.",
         "caught EConvertError\n"},
        {"date beyond 9999 to text, uncaught: the message names the value", P,
         "var s: string;\nbegin\n  s := EncodeDate(9999, 12, 31) + 1;\nend.",
         "RUN ERROR: '2958466' is not a valid date and time"},
        {"date beyond 9999 joined to text, On Error", B,
         "On Error Resume Next\ns = \"x\" & CDate(2958466)\nPrint Err.Number & \" \" & Err.Description\n"
         "Err.Clear\ns = CStr(CDate(-700000))\nPrint Err.Number\nPrint \"goes on\"\n",
         "5 Invalid procedure call or argument\n5\ngoes on\n"},
        {"date beyond 9999 joined to text, uncaught", B, "s = \"x\" & CDate(2958466)\nPrint \"not here\"\n",
         "RUN ERROR: Invalid procedure call or argument"},
    });
}

// A Pascal function of [branches] else-if branches, the shape of a generated
// lookup table, and a call of it for [probe].
QString pascalTable(int branches, int probe)
{
    QString s = QStringLiteral("function Lookup(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0\n");
    for (int k = 1; k < branches; ++k) s += QStringLiteral("  else if n = %1 then Result := %2\n").arg(k).arg(k * 3);
    s += QStringLiteral("  else Result := -1;\nend;\n\nbegin\n  WriteLn(Lookup(%1), ' ', Lookup(%2));\nend.\n")
             .arg(probe)
             .arg(branches + 5);
    return s;
}

QString basicTable(int branches, int probe)
{
    QString s = QStringLiteral("Function Lookup(n)\n  If n = 0 Then\n    Lookup = 0\n");
    for (int k = 1; k < branches; ++k) s += QStringLiteral("  ElseIf n = %1 Then\n    Lookup = %2\n").arg(k).arg(k * 3);
    s += QStringLiteral("  Else\n    Lookup = -1\n  End If\nEnd Function\nPrint Lookup(%1) & \" \" & Lookup(%2)\n")
             .arg(probe)
             .arg(branches + 5);
    return s;
}

// 1 + 2 + ... + [terms] written out as one expression, [op] between the terms.
QString longSum(int terms, const char* op)
{
    QString s;
    s.reserve(terms * 8);
    for (int k = 1; k <= terms; ++k) {
        if (k > 1) s += QLatin1String(op);
        s += QString::number(k);
    }
    return s;
}

TEST(EngineLimits, GeneratedSourceCompilesWithoutDeepRecursion)
{
    const Language P = Language::Pascal, B = Language::Basic;
    const int kTerms = 262000;
    const QString sum = QString::number(int64_t(kTerms) * (kTerms + 1) / 2);
    std::vector<ScriptCase> cases = {
        {"20,000 Pascal else-if branches", P, pascalTable(20000, 19999), "59997 -1\n"},
        {"70,000 Basic ElseIf branches", B, basicTable(70000, 69999), "209997 -1\n"},
        {"262,000 terms in one Pascal expression", P,
         QStringLiteral("var x: Int64;\nbegin\n  x := Int64(0) + %1;\n  WriteLn(x);\nend.").arg(longSum(kTerms, " + ")),
         sum + u'\n'},
        {"262,000 terms in one Basic expression", B, QStringLiteral("Print %1\n").arg(longSum(kTerms, " + ")), sum + u'\n'},
        {"a long chain of short-circuit tests", P,
         QStringLiteral("var n: Integer;\nbegin\n  n := 5;\n  if (n = -1)%1 or (n = 5) then WriteLn('found');\nend.")
             .arg(QString(QStringLiteral(" or (n = -1)")).repeated(50000)),
         "found\n"},
        {"text joined from 100,000 pieces", B, QStringLiteral("s = \"\" & %1\nPrint Len(s)\n").arg(longSum(100000, " & ")),
         "488895\n"},
        // Nesting the parser does recurse on is bounded with a clean error.
        {"deeply nested parentheses", P,
         QStringLiteral("begin WriteLn(%1 1 %2); end.").arg(QString(u'(').repeated(200000), QString(u')').repeated(200000)),
         "COMPILE ERROR: Nesting too deep"},
        {"deeply nested blocks", B, QString(QStringLiteral("If 1 Then\n")).repeated(100000), "COMPILE ERROR: Nesting too deep"},
    };
    onSmallStack([&] { runCases(cases); });
}

TEST(EngineLimits, DeeplyNestedArraysAreCopiedAndFreedWithoutDeepRecursion)
{
    const Language B = Language::Basic;
    std::vector<ScriptCase> cases = {
        {"200,000 levels built, copied, changed in the copy, freed", B,
         "a = Array(1)\nFor i = 1 To 200000\n  a = Array(a)\nNext\nb = a\nb(0) = 5\n"
         "Print IsArray(a(0)) & \" \" & b(0)\nb = Empty\na = Empty\nPrint \"freed\"\n",
         "True 5\nfreed\n"},
    };
    onSmallStack([&] { runCases(cases); });
}

// Sets a small memory budget for one test and the default back after it.
class MemoryBudget : public ::testing::Test {
protected:
    void SetUp() override { tw::rt::memory::setLimit(tw::rt::memory::heapInUse() + (size_t(64) << 20)); }
    void TearDown() override { tw::rt::memory::setLimit(tw::rt::memory::defaultLimit()); }
};

TEST_F(MemoryBudget, PastTheBudgetAScriptGetsOutOfMemoryAndTheRunGoesOn)
{
    const Language P = Language::Pascal, B = Language::Basic;
    runCases({
        {"ReDim of a billion elements, refused before allocating", B,
         "On Error Resume Next\nReDim a(1000000000)\nPrint Err.Number & \" \" & Err.Description\n", "7 Out of memory\n"},
        {"two dimensions each small enough, together too large", B,
         "On Error Resume Next\nReDim a(100000, 100000)\nPrint Err.Number\nErr.Clear\n"
         "ReDim a(4294967295, 4294967295)\nPrint Err.Number\nReDim a(10, 10)\nPrint UBound(a, 2)\n",
         "7\n7\n10\n"},
        {"SetLength of two dimensions together too large", P,
         "var a: array of array of Integer;\nbegin\n  try\n    SetLength(a, 100000, 100000);\n"
         "  except on E: EOutOfMemory do WriteLn('caught');\n  end;\n  SetLength(a, 3, 4);\n"
         "  WriteLn(Length(a), ' ', Length(a[2]));\nend.",
         "caught\n3 4\n"},
        {"text growing without end", B,
         "On Error Resume Next\ns = \"x\"\nDo\n  s = s & s\nLoop Until Err.Number <> 0\nPrint Err.Number\n"
         "s = \"\"\nPrint \"goes on\"\n",
         "7\ngoes on\n"},
        {"text appended in place without end", P,
         "var s: string;\nbegin\n  s := 'x';\n  try\n    while True do s := s + s;\n"
         "  except on E: EOutOfMemory do WriteLn('caught ', E.Message);\n  end;\n  s := '';\n  WriteLn('goes on');\nend.",
         "caught Out of memory\ngoes on\n"},
        {"an array growing without end", P,
         "var a: array of Integer;\n  n: Integer;\nbegin\n  n := 1;\n  try\n    while True do begin\n"
         "      SetLength(a, n);\n      n := n * 2;\n    end;\n"
         "  except on E: EOutOfMemory do WriteLn('caught');\n  end;\n  SetLength(a, 0);\n  WriteLn('goes on');\nend.",
         "caught\ngoes on\n"},
        {"a string list growing without end", P,
         "var L: TStringList;\n  s: string;\n  i: Integer;\nbegin\n  L := TStringList.Create;\n  s := 'x';\n"
         "  for i := 1 to 10 do s := s + s;\n"
         "  try\n    while True do L.Add(s + IntToStr(L.Count));\n"
         "  except on E: EOutOfMemory do WriteLn('caught');\n  end;\n  L.Free;\n  WriteLn('goes on');\nend.",
         "caught\ngoes on\n"},
        {"uncaught, the run ends with the message", B, "ReDim a(1000000000)\nPrint \"not here\"\n",
         "RUN ERROR: Out of memory"},
    });
    // The budget concerns the run, not the engine: the next run has its memory back.
    EXPECT_EQ(runScript(QStringLiteral("begin WriteLn('again'); end."), Language::Pascal), QStringLiteral("again\n"));
}

TEST(EngineLimits, MemorySizesAreReadAsPeopleWriteThem)
{
    struct SizeCase {
        const char* text;
        size_t bytes;   // 0: refused
    };
    const SizeCase cases[] = {
        {"1000000", 1000000},        {"64k", 64 * 1024},          {"512M", size_t(512) << 20},
        {"2G", size_t(2) << 30},     {"1.5G", size_t(3) << 29},   {"2GB", size_t(2) << 30},
        {"2GiB", size_t(2) << 30},   {" 8 M ", size_t(8) << 20},  {"0", 0},
        {"", 0},                     {"M", 0},                    {"-1G", 0},
        {"12Q", 0},                  {"1e3", 0},                  {"99999999999T", 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        size_t bytes = 0;
        const bool ok = tw::rt::memory::parseSize(QString::fromLatin1(c.text), bytes);
        EXPECT_EQ(ok, c.bytes != 0);
        if (ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

} // namespace
