// The TapewrightOps library as scripts see it: the method table, the argument
// conversions, the results, the errors that reach the script, and the global values.
#include "scriptlib/tapewrightops.h"
#include "outputhost.h"

#include "engine/engine.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/opshost.h"
#include "qstring_print.h"

#include <QTemporaryDir>
#include <limits>
#include <memory>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::script;

QT_BEGIN_NAMESPACE
QT_END_NAMESPACE

namespace {

using tw::test::OutputHost;

class Ops : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LibraryRegistry::UnregisterAll();
        RegisterTapewrightOpsForTests();
    }
    static void RegisterTapewrightOpsForTests()
    {
        LibraryRegistry::RegisterLibrary<TatTapewrightOpsLibrary>(false);
    }

    void SetUp() override
    {
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(&host);
        host.setStatusSink([this](const QString& s) { statuses << s; });
        host.setStopSink([](const QString&) {});
        buffer.replaceAllLines({QStringLiteral("G01 X1 Y2"), QStringLiteral("G01 X2 Y3"), QStringLiteral("G01 X3 Y4"),
                                QStringLiteral("G01 X4 Y5")});
        engine = std::make_unique<Engine>();
        engine->setHost(&out);
    }
    void TearDown() override { OpsModule::instance().setHost(nullptr); }

    // Compiles and runs [source]; returns the WriteLn output, or "ERROR: message".
    QString run(const QString& source, Language lang = Language::Pascal)
    {
        out.output.clear();
        if (!engine->compile({SourceUnit{QStringLiteral("Main"), source, lang}})) {
            const auto& d = engine->compileErrors();
            return QStringLiteral("COMPILE: ") + (d.empty() ? QString() : d.front().message);
        }
        if (!engine->run())
            return out.output + QStringLiteral("ERROR: ") + engine->lastError()->message;
        return out.output;
    }

    LineStore buffer;
    tw::HeadlessHost host{&buffer};
    OutputHost out;
    QStringList statuses;
    std::unique_ptr<Engine> engine;
};

TEST_F(Ops, TableHasEveryMethodInRegistrationOrderWithItsHints)
{
    const auto& table = OpsMethodTable();
    const QStringList first = {QStringLiteral("release_excel"), QStringLiteral("GetValue"),
                               QStringLiteral("GetValue_S"), QStringLiteral("GetMachineName"),
                               QStringLiteral("Stop"), QStringLiteral("ScriptReset"), QStringLiteral("GetLine")};
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(table[i].name), first[i]);
    EXPECT_STREQ(table.back().name, "SendFile");
    EXPECT_STREQ(table[56].name, "Rear");
    EXPECT_STREQ(table[56].hints, "r: string");
    EXPECT_STREQ(table[58].name, "Front");
    EXPECT_STREQ(table[58].hints, "f: string");
    EXPECT_STREQ(table[50].hints,
                 "Address: string; OldValue: Double; NewValue: Double; NumFormat: Integer; S: string");

    // The engine's class record holds them with the argument counts of their hints.
    ScriptLibrary* lib = engine->library(QStringLiteral("TapewrightOps"));
    ASSERT_NE(lib, nullptr);
    const MethodDef* m = lib->classRecord()->findMethod(QStringLiteral("ChangeV_S"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->argCount, 5);
    EXPECT_EQ(m->resultKind, ResultKind::Variant);
    EXPECT_EQ(lib->classRecord()->findMethod(QStringLiteral("SelectStart"))->resultKind, ResultKind::Integer);
    EXPECT_EQ(lib->classRecord()->findMethod(QStringLiteral("Scale"))->resultKind, ResultKind::None);
}

TEST_F(Ops, IntegerArgumentsRoundHalvesToEvenAndReadText)
{
    struct Case {
        const char* arg;
        const char* expected;
    } cases[] = {
        {"'3'", "G01 X3 Y4"},      // text read as a number
        {"2.5", "G01 X2 Y3"},      // halves to the even neighbour
        {"3.5", "G01 X4 Y5"},
        {"'2,5'", "G01 X2 Y3"},    // the first comma is the decimal point
        {"True", "G01 X1 Y2"},     // True is 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(QStringLiteral("begin WriteLn(GetLine(%1)); end.").arg(QLatin1String(c.arg))),
                  QString::fromLatin1(c.expected) + u'\n')
            << c.arg;
}

TEST_F(Ops, NullIsZeroForIntegersAndAnErrorForDoubles)
{
    // GotoLine(0) on a non-empty buffer is an index error naming -1.
    EXPECT_EQ(run(QStringLiteral("begin GotoLine(Null); end.")), QStringLiteral("ERROR: List index out of bounds (-1)"));
    const QString r = run(QStringLiteral("begin SelectAll; Scale('X', Null); end."));
    EXPECT_TRUE(r.startsWith(QStringLiteral("ERROR: Could not convert variant of type (Null)"))) << r.toStdString();
}

TEST_F(Ops, ScaleWithTextThatIsNoNumberStopsBeforeTheBufferChanges)
{
    const QString r = run(QStringLiteral("begin SelectAll; Scale('X', 'abc'); WriteLn('after'); end."));
    EXPECT_TRUE(r.startsWith(QStringLiteral("ERROR: "))) << r.toStdString();
    EXPECT_FALSE(r.contains(QStringLiteral("after")));
    EXPECT_EQ(GetLine(buffer, 1), QStringLiteral("G01 X1 Y2"));
}

TEST_F(Ops, RangeOperationsRewriteTheSelection)
{
    EXPECT_EQ(run(QStringLiteral("begin SelectLines(2, 3); Scale('X', 2); WriteLn(ReplaceValue('Y', 9) = ''); end.")),
              QStringLiteral("TRUE\n"));
    EXPECT_EQ(GetLine(buffer, 1), QStringLiteral("G01 X1 Y2"));
    EXPECT_EQ(GetLine(buffer, 2), QStringLiteral("G01 X4. Y9.0"));
    EXPECT_EQ(GetLine(buffer, 3), QStringLiteral("G01 X6. Y9.0"));
    EXPECT_EQ(GetLine(buffer, 4), QStringLiteral("G01 X4 Y5"));
}

TEST_F(Ops, PlainAndQualifiedCallsAreTheSameInBothDialects)
{
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(LineCount, ' ', TapewrightOps.LineCount); end.")),
              QStringLiteral("4 4\n"));
    EXPECT_EQ(run(QStringLiteral("Print LineCount & \" \" & TapewrightOps.LineCount\n"), Language::Basic), QString());
    EXPECT_EQ(host.printBuffer().lines(), QStringList{QStringLiteral("4 4")});
}

TEST_F(Ops, ResultsHaveTheirKinds)
{
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(GetValue_S('X', 'G01 X-4.65'):0:2, ' ', HasAddress_S('Y', 'G01 Y1'), ' ', "
                                 "GetMachineName, ' ', SendFile('job.nc'), ' ', FormatNumber(100)); end.")),
              QStringLiteral("-4.65 TRUE Default TRUE 100.0\n"));
    EXPECT_EQ(statuses.last(), QStringLiteral("Sent file: job.nc"));
}

TEST_F(Ops, GlobalsKeepAnyValueAcrossRunsAndEnginesUntilStopSetsThemToZero)
{
    EXPECT_EQ(run(QStringLiteral("var a: array of Integer; begin WriteLn(VarIsEmpty(Global1)); SetLength(a, 2); a[1] := 7; "
                                 "Global3 := a; Global1 := 'kept'; end.")),
              QStringLiteral("TRUE\n"));
    engine = std::make_unique<Engine>();
    engine->setHost(&out);
    EXPECT_EQ(run(QStringLiteral("Dim a\na = Global3\nPrint Global1 & \" \" & a(1) & \" \" & UBound(a)\n"), Language::Basic),
              QString());
    EXPECT_EQ(host.printBuffer().lines(), QStringList{QStringLiteral("kept 7 1")});
    OpsModule::instance().resetGlobalsToZero();
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(Global1, ' ', Global9); end.")), QStringLiteral("0 0\n"));
}

TEST_F(Ops, OperationErrorsReachTheScriptAndCanBeCaught)
{
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(GetLine(0)); end.")), QStringLiteral("ERROR: List index out of bounds (-1)"));
    EXPECT_EQ(run(QStringLiteral("begin try CloseFile; except on E: Exception do WriteLn(E.Message); end; end.")),
              QStringLiteral("I/O error 103\n"));
    EXPECT_EQ(run(QStringLiteral("On Error Resume Next\nGetLine 99\nPrint Err.Description\n"), Language::Basic), QString());
    EXPECT_EQ(host.printBuffer().lines().last(), QStringLiteral("List index out of bounds (98)"));
}

TEST_F(Ops, DetachedSpreadsheetReportsOnEveryCall)
{
    EXPECT_EQ(run(QStringLiteral("begin ExcelAdd(1, 1, 'x'); WriteLn('[', ExcelGet(1, 1), ']'); ExcelColor(1, 1, 6); "
                                 "release_excel; end.")),
              QStringLiteral("[]\n"));
    EXPECT_EQ(statuses, QStringList({QStringLiteral("Cannot Find Excel"), QStringLiteral("Cannot Find Excel"),
                                     QStringLiteral("Cannot Find Excel")}));
}

// A stand-in spreadsheet whose cells hold the contents a link reads.
struct CellsLink : SpreadsheetLink, SpreadsheetApplication, SpreadsheetWorkbook, SpreadsheetSheet,
                   std::enable_shared_from_this<CellsLink> {
    std::vector<CellContent> cells;   // row 1, column k + 1
    void setCellValue(int, int, const QString&) override {}
    CellContent cellValue(int row, int col) override
    {
        return row == 1 && col >= 1 && size_t(col) <= cells.size() ? cells[size_t(col - 1)] : CellContent{};
    }
    void setCellColorIndex(int, int, int) override {}
    std::shared_ptr<SpreadsheetSheet> activeSheet() override { return shared_from_this(); }
    std::shared_ptr<SpreadsheetWorkbook> activeWorkbook() override { return shared_from_this(); }
    std::shared_ptr<SpreadsheetApplication> findRunningApplication() override { return shared_from_this(); }
};

// A number read from a cell becomes text by the engine's own conversion, the one a
// script's FloatToStr and string conversions make, in both dialects.
TEST_F(Ops, SpreadsheetNumbersReadAsTheEngineWritesNumbers)
{
    auto cells = std::make_shared<CellsLink>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    cells->cells = {{0.1 + 0.2, {}}, {1e20, {}}, {-2.5, {}}, {12, {}}, {nan, {}}, {inf, {}}, {-inf, {}},
                    {std::nullopt, QStringLiteral("#DIV/0!")}, {}};
    struct Forward : SpreadsheetLink {
        std::shared_ptr<CellsLink> to;
        std::shared_ptr<SpreadsheetApplication> findRunningApplication() override { return to; }
    };
    auto link = std::make_unique<Forward>();
    link->to = cells;
    OpsModule::instance().setSpreadsheet(std::make_unique<Spreadsheet>(std::move(link)));
    const QString expected = QStringLiteral("[0.3][1E20][-2.5][12][Nan][+Inf][-Inf][#DIV/0!][]");
    EXPECT_EQ(run(QStringLiteral("var k: Integer; begin for k := 1 to 9 do Write('[', ExcelGet(1, k), ']'); "
                                 "WriteLn; end.")),
              expected + u'\n');
    // The same texts as the engine gives the numbers themselves.
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(FloatToStr(0.1 + 0.2), ' ', FloatToStr(1e20), ' ', FloatToStr(-2.5)); end.")),
              QStringLiteral("0.3 1E20 -2.5\n"));
    EXPECT_EQ(run(QStringLiteral("For k = 1 To 4\nPrint \"[\" & ExcelGet(1, k) & \"]\"\nNext\n"), Language::Basic), QString());
    EXPECT_EQ(host.printBuffer().lines(), (QStringList{"[0.3]", "[1E20]", "[-2.5]", "[12]"}));
    OpsModule::instance().setSpreadsheet(nullptr);
}

TEST_F(Ops, ScriptFileAndPrintBufferWriteCrLfFiles)
{
    QTemporaryDir dir;
    host.setUserFilesFolder(dir.path());
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    EXPECT_EQ(run(QStringLiteral("begin CreateFile('%1'); WriteToFile('A'); WriteToFile('B'); CloseFile; "
                                 "Print('P1'); Print('P2'); SavePrint('print.txt'); end.").arg(path)),
              QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A\r\nB\r\n"));
    QFile p(dir.filePath(QStringLiteral("print.txt")));
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.readAll(), QByteArray("P1\r\nP2\r\n"));
}

TEST_F(Ops, StringListFilesWithBareNamesLiveInTheUserFilesFolder)
{
    QTemporaryDir dir;
    QTemporaryDir other;
    host.setUserFilesFolder(dir.path());
    const QString elsewhere = other.filePath(QStringLiteral("tools.txt"));
    EXPECT_EQ(run(QStringLiteral("var l: TStringList; begin l := TStringList.Create; l.Add('T1'); l.Add('T2'); "
                                 "l.SaveToFile('tools.txt'); l.SaveToFile('%1'); l.Clear; l.LoadFromFile('tools.txt'); "
                                 "WriteLn(l.Count, ' ', FileExists('tools.txt'), ' ', DeleteFile('tools.txt'), ' ', "
                                 "FileExists('tools.txt')); l.Free; end.")
                      .arg(elsewhere)),
              QStringLiteral("2 TRUE TRUE FALSE\n"));
    // Saved into the user files folder (and deleted from there), and at the
    // path given when it has a folder part; never in the current folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tools.txt"))));
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_FALSE(QFile::exists(QStringLiteral("tools.txt")));
    EXPECT_EQ(run(QStringLiteral("var l: TStringList; begin l := TStringList.Create; l.Add('x'); "
                                 "l.SaveToFile('kept.txt'); end.")),
              QString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kept.txt"))));
}

} // namespace
