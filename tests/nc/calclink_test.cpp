// The Calc link against a real LibreOffice: one headless office with a throw-away
// profile and its own pipe serves every case of this program; each case works on a
// fresh hidden document. The cases run in the order written: the last one kills the
// office.
#include "calc_office.h"
#include "outputhost.h"

#include "engine/engine.h"
#include "nc/calclink/calclink.h"
#include "nc/linestore.h"
#include "nc/opshost.h"
#include "nc/spreadsheet.h"
#include "scriptlib/tapewrightops.h"
#include "words/operror.h"
#include "qstring_print.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <cstdio>
#include <cstdlib>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tw;
using namespace tw::script;
using tw::testing::CalcOffice;
using tw::testing::ScopedEnv;

QT_BEGIN_NAMESPACE
QT_END_NAMESPACE

namespace {

// The one office for the whole program, made in OfficeEnvironment::SetUp and null before that and
// after TearDown. Cases that use it check it first.
CalcOffice* gOffice = nullptr;

// Starts the office before the first case and ends it after the last, also when cases
// fail. A missing LibreOffice fails the program: the link is meant to be tested.
class OfficeEnvironment : public ::testing::Environment {
public:
    // A failed start ends the program with status 1 rather than skipping cases. The connect string
    // goes into the variable the link reads, so every Spreadsheet made afterwards connects to this
    // office.
    void SetUp() override
    {
        try {
            gOffice = new CalcOffice;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nc_calclink_test: cannot start LibreOffice: %s\n", e.what());
            std::exit(1);
        }
        qputenv(calclink::kConnectionVariable, gOffice->connection().toUtf8());
    }
    void TearDown() override
    {
        // The operations module is cleared while the office still runs, before the office is
        // deleted.
        OpsModule::instance().clearForTests();
        delete gOffice;
        gOffice = nullptr;
    }
};

// The call runs during static initialisation, before main, and gtest owns the environment from
// then on. The variable exists only to make the call happen.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

struct StatusHost : tw::HeadlessHost {
    QStringList statusLog;
    // Every status message the host receives is appended in order.
    StatusHost() { setStatusSink([this](const QString& s) { statusLog << s; }); }
};

using tw::test::OutputHost;

// Calls every cell operation twice and returns what ExcelGet gave and the status log.
std::pair<QStringList, QStringList> touchCells()
{
    // Two rounds of three cell calls give six status messages when no call can attach, and the
    // link must still be detached after each round.
    StatusHost host;
    Spreadsheet ops;  // the link of this build: the plugin
    QStringList got;
    for (int round = 0; round < 2; ++round) {
        got << ops.ExcelGet(host, 1, 1).text;
        ops.ExcelAdd(host, 1, 1, QStringLiteral("X10"));
        ops.ExcelColor(host, 1, 1, 6);
        EXPECT_FALSE(ops.attached());
    }
    return {got, host.statusLog};
}

// A socket where the office's pipe would be that accepts connections and never says
// anything: the kernel completes the connection without accept().
class SilentPeer {
public:
    // Any file left at the path from an earlier run is removed first, or bind would fail. Because
    // the socket listens, a connect completes without an accept, and the link then waits for a
    // greeting that never comes. ok is false if socket, bind or listen failed.
    explicit SilentPeer(const QString& pipeName)
    {
        mPath = QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(getuid()).arg(pipeName).toStdString();
        ::unlink(mPath.c_str());
        mFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf cuts off a path too long for sun_path instead of writing past it.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", mPath.c_str());
        ok = mFd >= 0 && ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(mFd, 8) == 0;
    }
    ~SilentPeer()
    {
        if (mFd >= 0)
            ::close(mFd);
        ::unlink(mPath.c_str());
    }
    bool ok = false;

private:
    std::string mPath;
    int mFd = -1;
};

} // namespace

// The pipe name includes this process's id, so nothing listens on it. All six calls report "Cannot
// Find Excel", and both reads give empty text.
TEST(CalcLinkWithoutOffice, NothingListeningMeansCannotFindExcelOnEveryCall)
{
    ScopedEnv env(calclink::kConnectionVariable,
                  QStringLiteral("pipe,name=tw_nobody_%1;urp;").arg(getpid()));
    const auto [got, statuses] = touchCells();
    EXPECT_EQ(got, QStringList({QString(), QString()}));
    EXPECT_EQ(statuses, QStringList(6, QStringLiteral("Cannot Find Excel")));
}

TEST(CalcLinkWithoutOffice, ConnectionNoneTurnsTheLinkOff)
{
    // The setting "none" gives the same six status messages as a pipe with nothing behind it.
    ScopedEnv env(calclink::kConnectionVariable, QStringLiteral("none"));
    const auto [got, statuses] = touchCells();
    EXPECT_EQ(statuses, QStringList(6, QStringLiteral("Cannot Find Excel")));
}

TEST(CalcLinkWithoutOffice, PeerThatNeverAnswersIsGivenUp)
{
    const QString name = QStringLiteral("tw_silent_%1").arg(getpid());
    SilentPeer peer(name);
    ASSERT_TRUE(peer.ok);
    ScopedEnv env(calclink::kConnectionVariable, QStringLiteral("pipe,name=%1;urp;").arg(name));
    StatusHost host;
    Spreadsheet ops;
    const auto start = std::chrono::steady_clock::now();
    // The single read gives empty text and a single "Cannot Find Excel" once the link stops
    // waiting.
    EXPECT_EQ(ops.ExcelGet(host, 1, 1).text, QString());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(host.statusLog, QStringList{QStringLiteral("Cannot Find Excel")});
    // The watchdog gives up after a few seconds instead of waiting for ever.
    EXPECT_LT(waited, std::chrono::seconds(20));
}

TEST(CalcLinkWithoutOffice, ConnectionSettingThatIsNoUnoConnectionIsAnErrorNamingIt)
{
    // None of these is a usable connect string: a bare word, a missing ";urp;", a kind other than
    // pipe, an empty pipe part, and an extra part. The test expects an OpError naming both the
    // setting and the variable, not a status message.
    const char* bad[] = {"tapewright", "pipe,name=x", "file,name=x;urp;", ";urp;", "pipe,name=x;urp;obj;extra"};
    for (const char* setting : bad) {
        ScopedEnv env(calclink::kConnectionVariable, QString::fromLatin1(setting));
        StatusHost host;
        Spreadsheet ops;
        try {
            ops.ExcelAdd(host, 1, 1, QStringLiteral("X"));
            ADD_FAILURE() << setting << ": no error";
        } catch (const OpError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(setting))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(calclink::kConnectionVariable)));
        }
        // A rejected setting leaves the link detached.
        EXPECT_FALSE(ops.attached()) << setting;
    }
}

TEST(CalcLinkWithoutDocument, OfficeWithoutDocumentMeansWorkbookNotFound)
{
    ASSERT_NE(gOffice, nullptr);
    // The office keeps running with no document open. Both calls report "Excel Workbook Not Found"
    // instead of "Cannot Find Excel", and nothing attaches. Later fixtures call newDocument, so
    // this state does not carry over.
    gOffice->closeDocument();
    StatusHost host;
    Spreadsheet ops;
    EXPECT_EQ(ops.ExcelGet(host, 1, 1).text, QString());
    ops.ExcelAdd(host, 1, 1, QStringLiteral("X"));
    EXPECT_EQ(host.statusLog, QStringList(2, QStringLiteral("Excel Workbook Not Found")));
    EXPECT_FALSE(ops.attached());
}

namespace {

// Scripts run through the engine and the operations module, whose spreadsheet state
// uses the plugin, against a fresh document.
class CalcScripts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registry is emptied and only the tapewright operations library is registered, once
        // per suite. CalcOfficeGone inherits this, so it runs again for that suite.
        LibraryRegistry::UnregisterAll();
        LibraryRegistry::RegisterLibrary<TatTapewrightOpsLibrary>(false);
    }
    void SetUp() override
    {
        // A fresh document is made before the module is cleared and given the host. The status
        // sink is set on the host, and the engine writes to the output host.
        ASSERT_NE(gOffice, nullptr);
        ASSERT_TRUE(gOffice->running());
        gOffice->newDocument();
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(&host);
        host.setStatusSink([this](const QString& s) { statuses << s; });
        engine = std::make_unique<Engine>();
        engine->setHost(&out);
    }
    void TearDown() override
    {
        OpsModule::instance().clearForTests();
        // The module is a singleton, so its host pointer is reset before the fixture's host member
        // is destroyed.
        OpsModule::instance().setHost(nullptr);
    }

    // Runs [source]; returns its WriteLn output, or that and "ERROR: message".
    QString run(const QString& source, Language lang = Language::Pascal)
    {
        // Output is cleared for each run, so the result holds only that run's lines. When
        // compiling fails, only the first error message is returned.
        out.output.clear();
        if (!engine->compile({SourceUnit{QStringLiteral("Main"), source, lang}}))
            return QStringLiteral("COMPILE: ") + engine->compileErrors().front().message;
        if (!engine->run())
            return out.output + QStringLiteral("ERROR: ") + engine->lastError()->message;
        return out.output;
    }

    // buffer is declared before host because host is built with its address, and members are
    // initialised in declaration order.
    LineStore buffer;
    tw::HeadlessHost host{&buffer};
    OutputHost out;
    QStringList statuses;
    std::unique_ptr<Engine> engine;
};

} // namespace

TEST_F(CalcScripts, ScriptWritesReadsAndColoursTheActiveSheet)
{
    // "12.5" is stored as a number and "=A2*2" works out to 25. Calls with row or column 0 write
    // and colour nothing, and reading one gives empty text. The whole run attaches once, so only
    // one "Excel Start" appears.
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  ExcelAdd(1, 1, 'X10');\n"
                                 "  WriteLn(ExcelGet(1, 1));\n"
                                 "  WriteLn('[', ExcelGet(2, 3), ']');\n"
                                 "  ExcelAdd(2, 1, '12.5');\n"
                                 "  ExcelAdd(3, 1, '=A2*2');\n"
                                 "  WriteLn(ExcelGet(2, 1), ' ', ExcelGet(3, 1));\n"
                                 "  ExcelColor(1, 1, 6);\n"
                                 "  ExcelAdd(0, 5, 'A'); ExcelAdd(5, 0, 'A'); ExcelColor(0, 2, 3);\n"
                                 "  WriteLn('[', ExcelGet(0, 1), ']');\n"
                                 "end.")),
              QStringLiteral("X10\n[]\n12.5 25\n[]\n"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Excel Start")});
    EXPECT_EQ(gOffice->string(0, 1, 1), QStringLiteral("X10"));
    EXPECT_TRUE(gOffice->isNumber(0, 2, 1)) << "written like typing: a number";
    EXPECT_EQ(gOffice->value(0, 2, 1), 12.5);
    EXPECT_EQ(gOffice->backColor(0, 1, 1), 0xFFFF00);
    EXPECT_EQ(gOffice->usedEnd(0), std::make_pair(3, 1)) << "row or column 0 wrote nothing";

    // The attachment lasts from one run to the next.
    EXPECT_EQ(run(QStringLiteral("ExcelAdd 1, 2, \"Y5\"\nPrint ExcelGet(1, 2)\n"), Language::Basic), QString());
    EXPECT_EQ(host.printBuffer().lines(), QStringList{QStringLiteral("Y5")});
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Excel Start")});
}

TEST_F(CalcScripts, OperationErrorsReachTheScriptAndKeepTheAttachment)
{
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"ExcelColor(1, 1, 57)", "colour index 57 is not in the palette"},
        {"ExcelColor(1, 1, 0)", "colour index 0 is not in the palette"},
        {"ExcelAdd(1048577, 1, 'x')", "Cannot write cell (1048577, 1): the cell is outside the sheet"},
        {"ExcelGet(1, 100000)", "Cannot read cell (1, 100000): the cell is outside the sheet"},
    };
    for (const Case& c : cases) {
        // Each bad call must stop the script with a run-time error whose message names the reason.
        const QString r = run(QStringLiteral("begin %1; end.").arg(QLatin1String(c.call)));
        EXPECT_TRUE(r.startsWith(QStringLiteral("ERROR: ")) && r.contains(QLatin1String(c.message)))
            << c.call << ": " << r.toStdString();
    }
    // After all those errors, a write still works on the same attachment, with no second "Excel
    // Start".
    EXPECT_EQ(run(QStringLiteral("begin ExcelAdd(1, 1, 'still'); end.")), QString());
    EXPECT_EQ(gOffice->string(0, 1, 1), QStringLiteral("still"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Excel Start")});
}

namespace {

// The spreadsheet state with the plugin, on a fresh document.
class CalcCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gOffice, nullptr);
        ASSERT_TRUE(gOffice->running());
        gOffice->newDocument();
    }
    StatusHost host;
    Spreadsheet ops;
};

} // namespace

// The link reads a number as the number (the operations turn it into text with the
// engine's conversion), whatever the locale; text and error results as text.
TEST_F(CalcCells, ReadGivesEmptyTextNumbersAndFormulaResults)
{
    struct Case {
        std::function<void(int row)> put;
        std::optional<double> number;
        const char* text;
    };
    // The empty cell gives neither number nor text. "12.5" entered as text stays text with no
    // number. Text and error results, such as "#DIV/0!", come back as text.
    const Case cases[] = {
        {[](int) {}, std::nullopt, ""},
        {[](int r) { gOffice->setValue(0, r, 1, 12.5); }, 12.5, ""},
        {[](int r) { gOffice->setValue(0, r, 1, 42); }, 42, ""},
        {[](int r) { gOffice->setValue(0, r, 1, -0.000001); }, -0.000001, ""},
        {[](int r) { gOffice->setValue(0, r, 1, 1.5e20); }, 1.5e20, ""},
        {[](int r) { gOffice->setValue(0, r, 1, 123456789012345.0); }, 123456789012345.0, ""},
        {[](int r) { gOffice->setFormula(0, r, 1, QStringLiteral("=0.1+0.2")); }, 0.1 + 0.2, ""},
        {[](int r) { gOffice->setString(0, r, 1, QStringLiteral("G01 X-4.65")); }, std::nullopt, "G01 X-4.65"},
        {[](int r) { gOffice->setString(0, r, 1, QStringLiteral("12.5")); }, std::nullopt, "12.5"},  // text stays text
        {[](int r) { gOffice->setFormula(0, r, 1, QStringLiteral("=\"a\"&\"b\"")); }, std::nullopt, "ab"},
        {[](int r) { gOffice->setFormula(0, r, 1, QStringLiteral("=1/0")); }, std::nullopt, "#DIV/0!"},
    };
    // Case i fills row i + 1 of column 1 before anything is read.
    for (size_t i = 0; i < std::size(cases); ++i)
        cases[i].put(int(i) + 1);
    // The German locale uses a decimal comma, so any number that passed through text would read
    // differently. Every case must give the same result under both locales.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const CellContent cell = ops.ExcelGet(host, int(i) + 1, 1);
            EXPECT_EQ(cell.number, cases[i].number) << "row " << i + 1;
            EXPECT_EQ(cell.text, QString::fromLatin1(cases[i].text)) << "row " << i + 1;
        }
    }
    // The default locale is set back to C so later cases are not affected.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(host.statusLog, QStringList{QStringLiteral("Excel Start")});
}

TEST_F(CalcCells, WrittenTextReadsBackAsTyped)
{
    struct Case {
        QString written;
        QString read;
    };
    // "-7" is stored as a number and read back through the engine's conversion. "'12", with its
    // leading quote, is stored as the text "12". An empty string empties the cell.
    const Case cases[] = {
        {QStringLiteral("\u00D812 \u2013 \u00B5m"), QStringLiteral("\u00D812 \u2013 \u00B5m")},
        {QStringLiteral("\u65E5\u672C"), QStringLiteral("\u65E5\u672C")},
        {QStringLiteral("G01 X-4.65 (TOOL 3)"), QStringLiteral("G01 X-4.65 (TOOL 3)")},
        {QStringLiteral("-7"), QStringLiteral("-7")},
        {QStringLiteral("'12"), QStringLiteral("12")},  // typed with a quote: text 12
        {QString(), QString()},                        // empties the cell
    };
    int row = 1;
    for (const Case& c : cases) {
        // Each row gets "old" first, so the second write must replace an existing value.
        ops.ExcelAdd(host, row, 1, QStringLiteral("old"));
        ops.ExcelAdd(host, row, 1, c.written);
        const CellContent cell = ops.ExcelGet(host, row, 1);
        // A number as the operations show it: the engine's conversion.
        EXPECT_EQ(cell.number ? tw::script::Value(*cell.number).toString() : cell.text, c.read) << "row " << row;
        ++row;
    }
    // Row 5 holds the quoted "'12" case and row 4 holds "-7".
    EXPECT_FALSE(gOffice->isNumber(0, 5, 1)) << "a quote makes text";
    EXPECT_TRUE(gOffice->isNumber(0, 4, 1));
}

TEST_F(CalcCells, ColourIndexesAreEntriesOfTheClassicPalette)
{
    // Each palette index is written to its own row in column 2 and must read back as the RGB value
    // paired with it here.
    const std::pair<int, int> cases[] = {{1, 0x000000}, {2, 0xFFFFFF}, {3, 0xFF0000}, {6, 0xFFFF00},
                                         {10, 0x008000}, {46, 0xFF6600}, {56, 0x333333}};
    int row = 1;
    for (const auto& [index, rgb] : cases) {
        ops.ExcelColor(host, row, 2, index);
        EXPECT_EQ(gOffice->backColor(0, row, 2), rgb) << "index " << index;
        ++row;
    }
    // "No fill" takes the colour away again.
    ops.ExcelColor(host, 1, 3, 6);
    // -4142 clears the fill, so the background must read as transparent.
    ops.ExcelColor(host, 1, 3, -4142);
    EXPECT_TRUE(gOffice->backgroundTransparent(0, 1, 3));
}

TEST_F(CalcCells, CachedSheetIsKeptUntilReleaseThenTheActiveSheetIsTaken)
{
    // The first write attaches and caches sheet 0. After Sheet2 becomes active, writes still go to
    // sheet 0 and Sheet2 stays empty. Once release_excel runs, the next write attaches again, with
    // a second "Excel Start", and takes the active sheet, Sheet2.
    ops.ExcelAdd(host, 1, 1, QStringLiteral("one"));
    gOffice->addSheetAndActivate(QStringLiteral("Sheet2"));
    ops.ExcelAdd(host, 2, 1, QStringLiteral("still one"));
    EXPECT_EQ(gOffice->string(0, 2, 1), QStringLiteral("still one"));
    EXPECT_EQ(gOffice->usedEnd(1), std::make_pair(0, 0));

    ops.release_excel();
    EXPECT_FALSE(ops.attached());
    ops.ExcelAdd(host, 1, 1, QStringLiteral("two"));
    EXPECT_EQ(gOffice->string(1, 1, 1), QStringLiteral("two"));
    EXPECT_EQ(gOffice->string(0, 1, 1), QStringLiteral("one"));
    EXPECT_EQ(host.statusLog, QStringList(2, QStringLiteral("Excel Start")));
}

namespace {

struct RunResult {
    // The exit code stays -1 when the script file could not be written, or when the runner crashed
    // or was killed after the 60 s wait.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the headless runner on a Pascal script, in its own process.
RunResult runRunner(const QByteArray& source)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("cells.psc"));
    QFile f(script);
    // If the script cannot be written in full, a default RunResult with exit code -1 is returned
    // without starting the runner.
    if (!f.open(QIODevice::WriteOnly) || f.write(source) != source.size())
        return {};
    f.close();
    QProcess run;
    run.start(QStringLiteral(TW_RUNNER), {script});
    if (!run.waitForFinished(60000))
        run.kill();
    RunResult r;
    // A runner that crashed or was killed counts as -1 rather than reporting whatever exitCode
    // holds.
    r.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    r.out = QString::fromUtf8(run.readAllStandardOutput());
    r.err = QString::fromUtf8(run.readAllStandardError());
    return r;
}

} // namespace

// The real program in its own process, where no other bridge to the office exists:
// it finds the plugin beside it, attaches again over the bridge of the objects it
// still holds, releases, attaches over a fresh bridge, and exits while attached.
TEST(CalcProgram, HeadlessRunnerAttachesReleasesAttachesAgainAndExitsCleanly)
{
    ASSERT_NE(gOffice, nullptr);
    // With no document open, the read prints "[]" and each of the two calls prints "status: Excel
    // Workbook Not Found" on stderr, yet the runner still exits with 0.
    gOffice->closeDocument();
    RunResult r = runRunner("begin WriteLn('[', ExcelGet(1, 1), ']'); ExcelAdd(1, 1, 'x'); end.\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("[]\n"));
    EXPECT_EQ(r.err.count(QStringLiteral("status: Excel Workbook Not Found")), 2) << r.err.toStdString();

    // With a document open, release_excel in the middle makes the second write attach again, so
    // "Excel Start" appears twice. Both values written must be in the office afterwards.
    gOffice->newDocument();
    r = runRunner("begin\n"
                  "  ExcelAdd(1, 1, 'X10'); WriteLn(ExcelGet(1, 1));\n"
                  "  release_excel;\n"
                  "  ExcelAdd(2, 1, '12.5'); WriteLn(ExcelGet(2, 1));\n"
                  "end.\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("X10\n12.5\n"));
    EXPECT_EQ(r.err.count(QStringLiteral("status: Excel Start")), 2) << r.err.toStdString();
    EXPECT_EQ(gOffice->string(0, 1, 1), QStringLiteral("X10"));
    EXPECT_EQ(gOffice->value(0, 2, 1), 12.5);
}

// Last (its own suite, since suites run in the order they first appear): the office
// does not survive it.
class CalcOfficeGone : public CalcScripts {};

TEST_F(CalcOfficeGone, OfficeKilledAfterAttachingIsARunTimeErrorThenReleaseDetaches)
{
    // Once the office is killed, the write fails as a run-time error that stops the script before
    // WriteLn. The attachment is kept, so a read fails the same way. Only after release_excel does
    // the next read find no office, log "Cannot Find Excel" and return empty text without an
    // error.
    EXPECT_EQ(run(QStringLiteral("begin ExcelAdd(1, 1, 'before'); end.")), QString());
    gOffice->kill();
    const QString r = run(QStringLiteral("begin ExcelAdd(1, 1, 'after'); WriteLn('not reached'); end."));
    EXPECT_TRUE(r.startsWith(QStringLiteral("ERROR: Cannot write cell (1, 1): LibreOffice Calc is no longer reachable")))
        << r.toStdString();
    EXPECT_TRUE(OpsModule::instance().spreadsheet().attached()) << "kept until release_excel";
    const QString again = run(QStringLiteral("begin WriteLn(ExcelGet(1, 1)); end."));
    EXPECT_TRUE(again.startsWith(QStringLiteral("ERROR: Cannot read cell (1, 1)"))) << again.toStdString();

    EXPECT_EQ(run(QStringLiteral("begin release_excel; WriteLn('[', ExcelGet(1, 1), ']'); end.")),
              QStringLiteral("[]\n"));
    EXPECT_FALSE(OpsModule::instance().spreadsheet().attached());
    EXPECT_EQ(statuses, QStringList({QStringLiteral("Excel Start"), QStringLiteral("Cannot Find Excel")}));
}
