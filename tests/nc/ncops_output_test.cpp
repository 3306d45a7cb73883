// The print buffer, SavePrint, the status reports, Stop, ScriptReset, Wait and the
// machine-link operations.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>
#include <sys/stat.h>

#include "faultycalls.h"
#include "nc/opshost.h"
#include "nc/outputops.h"
#include "nc/scriptfile.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace tw;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A host whose status and stop reports are kept instead of printed.
struct QuietHost : HeadlessHost {
    QStringList statusLog;
    QStringList stopLog;
    int debugResets = 0;
    QuietHost()
    {
        setStatusSink([this](const QString& s) { statusLog << s; });
        setStopSink([this](const QString& s) { stopLog << s; });
        setDebugResetHandler([this] { ++debugResets; });
    }
};

} // namespace

TEST(PrintBuffer, PrintAddsOneLinePerPieceBetweenCrLfPairs)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"A", {"A"}},
        {"", {""}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\n", {"A", ""}},
        {"\r\n\r\n", {"", "", ""}},
        // A lone LF or CR is not a line end of the buffer.
        {"A\nB", {"A\nB"}},
        {"A\rB\r\nC", {"A\rB", "C"}},
    };
    for (const Case& c : cases) {
        QuietHost host;
        Print(host, "first");
        Print(host, c.text);
        EXPECT_EQ(host.printBuffer().lines(), QStringList{"first"} + c.lines) << c.text.toStdString();
    }
}

TEST(PrintBuffer, ClearPrintEmptiesIt)
{
    QuietHost host;
    Print(host, "A\r\nB");
    ClearPrint(host);
    EXPECT_EQ(host.printBuffer().lineCount(), 0);
    Print(host, "C");
    EXPECT_EQ(host.printBuffer().lines(), QStringList{"C"});
}

TEST(SavePrint, BareNameGoesToUserFilesFolderAsCrLfLinesWithoutBom)
{
    QTemporaryDir dir;
    QuietHost host;
    host.setUserFilesFolder(dir.path()); // no trailing separator: the host adds one
    Print(host, "A");
    Print(host, "B");
    SavePrint(host, "out.txt");
    EXPECT_EQ(ReadBytes(dir.filePath("out.txt")), QByteArray("A\r\nB\r\n"));
    EXPECT_EQ(host.printBuffer().lines(), (QStringList{"A", "B"}));
}

TEST(SavePrint, OnlyABareNameIsPutIntoTheUserFilesFolder)
{
    const QString uf = "/users/files/";
    struct Case {
        QString name;
        QString path;
    };
    const Case cases[] = {
        {"out.txt", "/users/files/out.txt"},
        {"", "/users/files/"},
        {"C:\\temp\\out.txt", "C:\\temp\\out.txt"},
        {"sub\\out.txt", "sub\\out.txt"},
        {"sub/out.txt", "sub/out.txt"},
        {"C:out.txt", "C:out.txt"},
        {"/tmp/out.txt", "/tmp/out.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SavePrintPath(c.name, uf), c.path) << c.name.toStdString();
}

TEST(SavePrint, NameWithFolderPartIsUsedAsGiven)
{
    QTemporaryDir users, other;
    QuietHost host;
    host.setUserFilesFolder(users.path());
    Print(host, "G01 X1");
    const QString target = other.filePath("out.txt");
    SavePrint(host, target);
    EXPECT_EQ(ReadBytes(target), QByteArray("G01 X1\r\n"));
    EXPECT_FALSE(QFile::exists(users.filePath("out.txt")));
}

TEST(SavePrint, EmptyBufferWritesEmptyFileAndReplacesOldContent)
{
    QTemporaryDir dir;
    QuietHost host;
    host.setUserFilesFolder(dir.path());
    {
        QFile old(dir.filePath("out.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer\r\n");
    }
    SavePrint(host, "out.txt");
    EXPECT_TRUE(QFile::exists(dir.filePath("out.txt")));
    EXPECT_EQ(ReadBytes(dir.filePath("out.txt")), QByteArray());
}

TEST(SavePrint, FileThatCannotBeCreatedRaisesCannotCreateFile)
{
    QTemporaryDir dir;
    QuietHost host;
    host.setUserFilesFolder(dir.path());
    Print(host, "A");
    const QString targets[] = {dir.filePath("missing/out.txt"), dir.path()};
    for (const QString& target : targets) {
        try {
            SavePrint(host, target);
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const OpError& e) {
            const QString prefix = QString("Cannot create file \"%1\". ").arg(target);
            EXPECT_TRUE(e.message().startsWith(prefix)) << e.message().toStdString();
            EXPECT_GT(e.message().size(), prefix.size()) << "no reason given";
        }
    }
    EXPECT_EQ(host.printBuffer().lines(), QStringList{"A"});
}

TEST(SavePrint, FullDiskKeepsTheOldFileAndNamesTheReason)
{
    QTemporaryDir dir;
    QuietHost host;
    host.setUserFilesFolder(dir.path());
    {
        QFile old(dir.filePath("out.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    for (int i = 0; i < 100; ++i)
        Print(host, QString("line %1").arg(i));
    QString message;
    {
        tw::testing::FaultyCalls faults({100, ENOSPC, 0, 0});
        try {
            SavePrint(host, "out.txt");
        } catch (const OpError& e) {
            message = e.message();
        }
    }
    EXPECT_EQ(message, QString("Cannot create file \"%1\". No space left on device").arg(dir.filePath("out.txt")));
    EXPECT_EQ(ReadBytes(dir.filePath("out.txt")), "old\r\n");
    EXPECT_EQ(tw::testing::FolderEntries(dir.path()), QStringList{"out.txt"});
}

TEST(SavePrint, DeviceAndFifoAreWrittenThroughNotReplaced)
{
    struct stat st {};
    if (::stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "/dev/null on this machine is not a device (something replaced it)";
    QTemporaryDir dir;
    QuietHost host;
    Print(host, "G01 X1");
    SavePrint(host, "/dev/null");
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const QString fifo = dir.filePath("print.fifo");
    tw::testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.made());
    SavePrint(host, fifo);
    EXPECT_EQ(reader.bytes(), "G01 X1\r\n");
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(StatusReports, EachReplacesTheStatusText)
{
    QuietHost host;
    Note(host, "Checking");
    EXPECT_EQ(host.statusText(), "Checking");
    TriggerAutoSave(host, "job.nc");
    EXPECT_EQ(host.statusText(), "AutoSave:job.nc");
    EXPECT_TRUE(SendFile(host, "job.nc"));
    EXPECT_EQ(host.statusText(), "Sent file: job.nc");
    Note(host, "");
    EXPECT_EQ(host.statusText(), "");
    EXPECT_EQ(host.statusLog, (QStringList{"Checking", "AutoSave:job.nc", "Sent file: job.nc", ""}));
}

TEST(Stop, AbortRequestsDebugResetIgnoreDoesNot)
{
    QuietHost host;
    host.setStopAnswer(StopAnswer::Ignore);
    Stop(host, "Check tool");
    EXPECT_EQ(host.debugResets, 0);
    host.setStopAnswer(StopAnswer::Abort);
    Stop(host, "Check tool again");
    EXPECT_EQ(host.debugResets, 1);
    EXPECT_EQ(host.stopLog, (QStringList{"Check tool", "Check tool again"}));
}

TEST(ScriptReset, HaltsThenClosesTheScriptFileWritingItOut)
{
    QTemporaryDir dir;
    QuietHost host;
    ScriptTextFile file;
    CreateFile(file, dir.filePath("log.txt"));
    WriteToFile(file, "M30");
    ScriptReset(host, file);
    EXPECT_EQ(host.debugResets, 1);
    EXPECT_EQ(file.state(), ScriptTextFile::State::Closed);
    EXPECT_EQ(ReadBytes(dir.filePath("log.txt")), QByteArray("M30\r\n"));
}

TEST(ScriptReset, WithNoFileOpenHaltsAndRaisesIoError103)
{
    QuietHost host;
    ScriptTextFile file;
    try {
        ScriptReset(host, file);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), 103);
        EXPECT_EQ(e.message(), "I/O error 103");
    }
    EXPECT_EQ(host.debugResets, 1);
}

TEST(Wait, ZeroOrNegativeCountReturnsAtOnce)
{
    // A negative count handed on as unsigned would block for weeks.
    QElapsedTimer timer;
    timer.start();
    Wait(0);
    Wait(-1);
    Wait(std::numeric_limits<int>::min());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(LinkOperations, ChangeNothing)
{
    QuietHost host;
    Print(host, "kept");
    Note(host, "status kept");
    Output("x");
    Cancel();
    Punch();
    PunchLeader(12);
    PunchManRead("x");
    SendXon();
    SendXoff();
    EXPECT_EQ(host.printBuffer().lines(), QStringList{"kept"});
    EXPECT_EQ(host.statusText(), "status kept");
    EXPECT_EQ(host.statusLog.size(), 1);
    EXPECT_EQ(GetMachineName(), "Default");
}

#ifdef Q_OS_UNIX
TEST(HeadlessHost, ReportsStatusAndStopOnStandardErrorByDefault)
{
    QTemporaryDir dir;
    const QString capture = dir.filePath("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* to = std::fopen(QFile::encodeName(capture).constData(), "wb");
    ASSERT_NE(to, nullptr);
    dup2(fileno(to), 2);
    {
        HeadlessHost host;
        host.setStopAnswer(StopAnswer::Ignore);
        Note(host, "Sent 3 lines");
        Stop(host, "Check tool");
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(to);
    EXPECT_EQ(ReadBytes(capture), QByteArray("status: Sent 3 lines\nstop: Check tool\n"));
}
#endif
