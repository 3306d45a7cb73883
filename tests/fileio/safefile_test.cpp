// Safe file writing: what a full disk, a failing sync or close, a device, a FIFO and a
// symbolic link do to the target and its folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "faultycalls.h"
#include "fileio/safefile.h"

using namespace tw;
using tw::testing::FaultyCalls;
using tw::testing::FolderEntries;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct stat Lstat(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

TEST(SafeFile, WritesNewAndReplacesOldFilesLeavingNothingElseBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.nc");
    QString reason;
    ASSERT_TRUE(fileio::WriteFileSafely(path, "G01 X1\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(path), "G01 X1\r\n");
    EXPECT_EQ(Lstat(path).st_mode & 0777, 0666u & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());

    // A replaced file keeps its permissions.
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(fileio::WriteFileSafely(path, "M30\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(path), "M30\r\n");
    EXPECT_EQ(Lstat(path).st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"prog.nc"});

    // Larger than the writer's buffer, in pieces of every size.
    QByteArray big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 997) + "\r\n";
    fileio::SafeFileWriter writer;
    ASSERT_TRUE(writer.open(path, &reason));
    for (qsizetype at = 0, piece = 1; at < big.size(); at += piece, piece = piece * 3 % 100003 + 1)
        ASSERT_TRUE(writer.write(QByteArrayView(big).sliced(at, std::min(piece, big.size() - at)), &reason));
    EXPECT_EQ(ReadBytes(path), "M30\r\n") << "the target changes only at commit";
    ASSERT_TRUE(writer.commit(&reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(path), big);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"prog.nc"});
}

TEST(SafeFile, WriterDroppedWithoutCommitLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString old = dir.filePath("old.nc");
    const QString fresh = dir.filePath("new.nc");
    WriteBytes(old, "keep\r\n");
    {
        fileio::SafeFileWriter a, b;
        ASSERT_TRUE(a.open(old, nullptr));
        ASSERT_TRUE(b.open(fresh, nullptr));
        ASSERT_TRUE(a.write(QByteArray(100000, 'x'), nullptr));
        ASSERT_TRUE(b.write("x", nullptr));
    }
    EXPECT_EQ(ReadBytes(old), "keep\r\n");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"old.nc"});
}

// Every step that can fail, failing: the reason is the system's text, the old file is
// untouched and no temporary file is left.
TEST(SafeFile, FailuresKeepTheOldFileAndReportTheSystemsReason)
{
    struct Case {
        const char* what;
        FaultyCalls::Faults faults;
        qsizetype size;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full at once", {0, ENOSPC, 0, 0}, 100, "No space left on device"},
        {"disk full in the last piece", {70000, ENOSPC, 0, 0}, 70001, "No space left on device"},
        {"disk full in a large write", {1000, ENOSPC, 0, 0}, 1 << 20, "No space left on device"},
        {"quota", {10, EDQUOT, 0, 0}, 20, "Disk quota exceeded"},
        {"sync fails", {-1, 0, EIO, 0}, 100, "Input/output error"},
        {"close fails", {-1, 0, 0, ENOSPC}, 100, "No space left on device"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("prog.nc");
        WriteBytes(path, "old program\r\n");
        QString reason;
        bool ok;
        {
            FaultyCalls faults(c.faults);
            ok = fileio::WriteFileSafely(path, QByteArray(c.size, 'G'), &reason);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(ReadBytes(path), "old program\r\n") << c.what;
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{"prog.nc"}) << c.what;

        // A new file that fails is not created at all.
        const QString fresh = dir.filePath("fresh.nc");
        {
            FaultyCalls faults(c.faults);
            ok = fileio::WriteFileSafely(fresh, QByteArray(c.size, 'G'), &reason);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{"prog.nc"}) << c.what;
    }
}

TEST(SafeFile, RefusalsNameTheSystemsReason)
{
    QTemporaryDir dir;
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.filePath("no/such/folder/a.nc"), "No such file or directory"},
        {dir.path(), "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_FALSE(fileio::WriteFileSafely(c.path, "x", &reason)) << c.path.toStdString();
        EXPECT_EQ(reason, c.reason) << c.path.toStdString();
    }
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());

    // A file the user may not write stays, although its folder would allow a rename.
    // (The superuser may write any file.)
    if (::geteuid() != 0) {
        const QString locked = dir.filePath("locked.nc");
        WriteBytes(locked, "keep\r\n");
        ::chmod(QFile::encodeName(locked).constData(), 0444);
        QString reason;
        EXPECT_FALSE(fileio::WriteFileSafely(locked, "x", &reason));
        EXPECT_EQ(reason, "Permission denied");
        EXPECT_EQ(ReadBytes(locked), "keep\r\n");
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{"locked.nc"});
    }
}

TEST(SafeFile, SymbolicLinksKeepPointingAtTheReplacedFile)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.nc");
    const QString link = dir.filePath("link.nc");
    const QString chain = dir.filePath("chain.nc");
    const QString dangling = dir.filePath("dangling.nc");
    WriteBytes(real, "old\r\n");
    ASSERT_EQ(::symlink("real.nc", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(chain).constData()), 0);
    ASSERT_EQ(::symlink("made.nc", QFile::encodeName(dangling).constData()), 0);

    QString reason;
    ASSERT_TRUE(fileio::WriteFileSafely(chain, "new\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(real), "new\r\n");
    EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat(chain).st_mode));
    ASSERT_TRUE(fileio::WriteFileSafely(dangling, "made\r\n", &reason)) << reason.toStdString();
    EXPECT_TRUE(S_ISLNK(Lstat(dangling).st_mode));
    EXPECT_EQ(ReadBytes(dir.filePath("made.nc")), "made\r\n");

    const QString loop = dir.filePath("loop.nc");
    ASSERT_EQ(::symlink("loop.nc", QFile::encodeName(loop).constData()), 0);
    EXPECT_FALSE(fileio::WriteFileSafely(loop, "x", &reason));
    EXPECT_EQ(reason, "Too many levels of symbolic links");
}

TEST(SafeFile, DevicesAndFifosAreWrittenThroughNotReplaced)
{
    if (!S_ISCHR(Lstat("/dev/null").st_mode))
        GTEST_SKIP() << "/dev/null on this machine is not a device (something replaced it)";
    QString reason;
    ASSERT_TRUE(fileio::WriteFileSafely("/dev/null", "G01 X1\r\n", &reason)) << reason.toStdString();
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));
    if (QFile::exists("/dev/full")) {
        EXPECT_FALSE(fileio::WriteFileSafely("/dev/full", "G01 X1\r\n", &reason));
        EXPECT_EQ(reason, "No space left on device");
        EXPECT_TRUE(S_ISCHR(Lstat("/dev/full").st_mode));
    }

    QTemporaryDir dir;
    const QString fifo = dir.filePath("out.fifo");
    tw::testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.made());
    const QByteArray text(200000, 'N');
    EXPECT_TRUE(fileio::WriteFileSafely(fifo, text, &reason)) << reason.toStdString();
    EXPECT_EQ(reader.bytes(), text);
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"out.fifo"});
}

// A real file system that fills up: the small outputs that a flush at close would
// lose are the ones to watch. Needs the rights to mount; skipped without them.
TEST(SafeFile, FullFileSystemKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("small");
    tw::testing::SmallFileSystem fs(mountPoint, 64);
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = mountPoint + "/prog.nc";
    WriteBytes(path, "old program\r\n");
    // Fill the file system up to a few KiB.
    QFile filler(mountPoint + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    filler.resize(filler.size() - 8 * 1024);

    for (qsizetype size : {qsizetype(12 * 1024), qsizetype(100 * 1024)}) {
        QString reason;
        EXPECT_FALSE(fileio::WriteFileSafely(path, QByteArray(size, 'G'), &reason)) << size;
        EXPECT_EQ(reason, "No space left on device") << size;
        EXPECT_EQ(ReadBytes(path), "old program\r\n") << size;
        EXPECT_EQ(FolderEntries(mountPoint), (QStringList{"filler", "prog.nc"})) << size;
    }
    QString reason;
    EXPECT_TRUE(fileio::WriteFileSafely(path, QByteArray(2 * 1024, 'G'), &reason)) << reason.toStdString();
    EXPECT_EQ(ReadBytes(path), QByteArray(2 * 1024, 'G'));
}
