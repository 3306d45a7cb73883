// Basic programs run end to end: each programs/NAME.bsc is compiled and run by a
// fresh engine and what it prints must equal programs/NAME.out, which was written
// from VBScript's documented behaviour. A compile error or an uncaught run-time
// error is printed as the last line, so the failure cases are programs too.
//
// pending/ holds programs of the same kind whose VBScript behaviour the engine does
// not give yet; they run only with TW_BASIC_PENDING=1 in the environment, and move
// to programs/ once they pass.
//
// The programs print with `Print`, a global routine this test defines (Basic has
// no console statement of its own): its arguments in VBScript's text form, joined
// by spaces, and a line end.
#include "engine/engine.h"
#include "engine/rt/vbscript.h"
#include "outputhost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw::script {
namespace {

using tw::test::OutputHost;

// The text VBScript's & gives a value.
QString basicText(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return QString();
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Boolean: return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer: return QString::number(v.rawInt());
    case ValueKind::Int64: return QString::number(v.rawInt64());
    case ValueKind::Double: return rt::vb::NumberToString(v.rawDouble(), v.sub() == SubType::Single ? 7 : 15);
    case ValueKind::String: return v.rawString();
    case ValueKind::Date: return rt::vb::DateToString(v.rawDouble());
    case ValueKind::Array: return QStringLiteral("<array>");
    case ValueKind::Object: return v.rawObject() ? QStringLiteral("<object>") : QStringLiteral("Nothing");
    case ValueKind::Ref: break;
    }
    return QString();
}

void definePrint(Engine& engine, OutputHost& host)
{
    MethodDef& m = engine.DefineGlobalMethod(QStringLiteral("Print"), 0, ResultKind::None, [&host](VirtualMachine& vm) {
        QStringList parts;
        for (int i = 0; i < vm.InputArgCount(); ++i) parts << basicText(vm.GetInputArg(i));
        host.output += parts.join(u' ') + u'\n';
    });
    m.varArgs = true;
}

// Runs [units] (the last is the main unit) and returns what they printed, with a
// failure as the last line.
QString runUnits(const std::vector<SourceUnit>& units, bool explicitByDefault = false)
{
    Engine engine;
    OutputHost host;
    host.echoMessages = true;
    engine.setHost(&host);
    engine.setDefaultLanguage(Language::Basic);
    engine.setOptionExplicit(explicitByDefault);
    definePrint(engine, host);
    if (!engine.compile(units, int(units.size()) - 1)) {
        const Diagnostic& d = engine.compileErrors().at(0);
        host.output += QStringLiteral("Compile error in %1 (%2:%3): %4\n").arg(d.unitName).arg(d.line).arg(d.column).arg(d.message);
        engine.setHost(nullptr);
        return host.output;
    }
    if (!engine.run()) {
        const ScriptFailure& f = *engine.lastError();
        host.output += QStringLiteral("Run-time error in %1 line %2: %3\n").arg(f.unitName).arg(f.line).arg(f.message);
    }
    engine.setHost(nullptr);
    return host.output;
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

// Program paths without the extension, relative to the test's folder.
std::vector<std::string> programNames()
{
    std::vector<std::string> names;
    QStringList folders{QStringLiteral("programs")};
    if (qEnvironmentVariableIntValue("TW_BASIC_PENDING") == 1) folders << QStringLiteral("pending");
    for (const QString& folder : folders) {
        QDir dir(QStringLiteral(TW_BASIC_TESTS_DIR "/") + folder);
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.bsc")}, QDir::Files, QDir::Name))
            names.push_back((folder + u'/' + fi.completeBaseName()).toStdString());
    }
    return names;
}

class BasicProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(BasicProgram, PrintsItsExpectedOutput)
{
    const QString base = QStringLiteral(TW_BASIC_TESTS_DIR "/") + QString::fromStdString(GetParam());
    QString source = readText(base + QStringLiteral(".bsc"));
    QString expected = readText(base + QStringLiteral(".out"));
    QString unitName = QFileInfo(base).fileName();
    QString actual = runUnits({SourceUnit{unitName, source, Language::Basic}});
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Programs, BasicProgram, ::testing::ValuesIn(programNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

TEST(BasicEngine, OptionExplicitOfTheEngineAppliesToBasicUnits)
{
    const SourceUnit unit{QStringLiteral("Main"), QStringLiteral("Dim a\na = 1\nb = a + 1\nPrint b\n"), Language::Basic};
    EXPECT_EQ(runUnits({unit}, false), QStringLiteral("2\n"));
    EXPECT_EQ(runUnits({unit}, true), QStringLiteral("Compile error in Main (3:1): Undeclared identifier: 'b'\n"));
}

TEST(BasicEngine, DialectsCallEachOthersRoutinesAcrossUnits)
{
    const SourceUnit basicLib{QStringLiteral("Shapes"),
                              QStringLiteral("Function Area(w, h)\n  Area = w * h\nEnd Function\n"
                                             "Sub Grow(ByRef v)\n  v = v * 2\nEnd Sub\n"),
                              Language::Basic};
    const SourceUnit pascalLib{QStringLiteral("Texts"),
                               QStringLiteral("function Shout(const s: string): string;\n"
                                              "begin\n  Result := UpperCase(s) + '!';\nend;\n"),
                               Language::Pascal};
    const SourceUnit main{QStringLiteral("Main"),
                          QStringLiteral("uses Shapes, Texts\nx = 5\nGrow x\nPrint Area(x, 3), Shout(\"done\")\n"),
                          Language::Basic};
    EXPECT_EQ(runUnits({basicLib, pascalLib, main}), QStringLiteral("30 DONE!\n"));
}

TEST(BasicEngine, RunTimeErrorsKeepTheDialectOfTheRoutineThatRaisedThem)
{
    const SourceUnit pascalLib{QStringLiteral("Ratios"),
                               QStringLiteral("function Ratio(n: Integer): Double;\n"
                                              "begin\n  Result := 1 / n;\nend;\n"),
                               Language::Pascal};
    const SourceUnit trapped{QStringLiteral("Main"),
                             QStringLiteral("uses Ratios\nOn Error Resume Next\nx = Ratio(0)\n"
                                            "Print Err.Number & \" \" & Err.Description\n"
                                            "Err.Clear\nx = 1 / 0\nPrint Err.Number & \" \" & Err.Description\n"),
                             Language::Basic};
    EXPECT_EQ(runUnits({pascalLib, trapped}),
              QStringLiteral("1000 Floating point division by zero\n11 Division by zero\n"));
    const SourceUnit uncaught{QStringLiteral("Main"), QStringLiteral("uses Ratios\nx = Ratio(0)\n"), Language::Basic};
    EXPECT_EQ(runUnits({pascalLib, uncaught}),
              QStringLiteral("Run-time error in Ratios line 3: Floating point division by zero\n"));
}

TEST(BasicEngine, HostCallsBasicRoutinesAndReadsGlobals)
{
    Engine engine;
    OutputHost host;
    host.echoMessages = true;
    engine.setHost(&host);
    definePrint(engine, host);
    ASSERT_TRUE(engine.compile({SourceUnit{QStringLiteral("Main"),
                                           QStringLiteral("Dim total\ntotal = 40\n"
                                                          "Function AddTo(n)\n  total = total + n\n  AddTo = total\nEnd Function\n"),
                                           Language::Basic}}));
    ASSERT_TRUE(engine.run());
    EXPECT_EQ(engine.callRoutine(QStringLiteral("addto"), {Value(int32_t(2))}).toInt(), 42);
    EXPECT_EQ(engine.global(QStringLiteral("TOTAL"))->toInt(), 42);
    engine.setHost(nullptr);
}

} // namespace
} // namespace tw::script
