// The script text file: its closed, writing and reading states and its I/O errors.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "faultycalls.h"
#include "nc/scriptfile.h"

using namespace tw;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The code of the IoError that [op] throws, or -1 when it throws none.
int IoErrorCode(const std::function<void()>& op, QString* message = nullptr)
{
    try {
        op();
    } catch (const IoError& e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return -1;
}

} // namespace

TEST(ScriptTextFile, WritesCrLfLinesWithoutBom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.nc");
    ScriptTextFile file;
    CreateFile(file, path);
    WriteToFile(file, "G01 X1");
    WriteToFile(file, "");
    WriteToFile(file, "M30");
    CloseFile(file);
    EXPECT_EQ(ReadBytes(path), QByteArray("G01 X1\r\n\r\nM30\r\n"));
    EXPECT_EQ(file.state(), ScriptTextFile::State::Closed);
}

TEST(ScriptTextFile, CreateEmptiesAnExistingFileWhenClosed)
{
    // The old text stays until the new one is complete, so that a write that fails
    // halfway loses nothing.
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.nc");
    WriteBytes(path, "old text\r\n");
    ScriptTextFile file;
    CreateFile(file, path);
    EXPECT_EQ(ReadBytes(path), QByteArray("old text\r\n"));
    CloseFile(file);
    EXPECT_EQ(ReadBytes(path), QByteArray());
    EXPECT_EQ(tw::testing::FolderEntries(dir.path()), QStringList{"prog.nc"});
}

TEST(ScriptTextFile, FailedWriteLeavesNothingBehind)
{
    // The disk fills up on the second piece handed to the system (the text is
    // collected in 64 KiB pieces) or only when the file is synced at CloseFile.
    const struct {
        const char* what;
        tw::testing::FaultyCalls::Faults faults;
    } cases[] = {
        {"disk full while writing", {70000, ENOSPC, 0, 0}},
        {"sync fails at close", {-1, 0, EIO, 0}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString old = dir.filePath("old.nc");
        const QString fresh = dir.filePath("new.nc");
        WriteBytes(old, "keep\r\n");
        for (const QString& path : {old, fresh}) {
            ScriptTextFile file;
            QString message;
            int code;
            {
                tw::testing::FaultyCalls faults(c.faults);
                CreateFile(file, path);
                code = IoErrorCode([&] {
                    for (int i = 0; i < 20000; ++i)
                        WriteToFile(file, QString("N%1 G01 X%1").arg(i));
                    CloseFile(file);
                }, &message);
            }
            EXPECT_EQ(code, c.faults.fsyncErrno ? EIO : ENOSPC) << c.what;
            const QString reason = c.faults.fsyncErrno ? "Input/output error" : "No space left on device";
            EXPECT_EQ(message, QString("Cannot write file \"%1\". %2").arg(path, reason)) << c.what;
            EXPECT_EQ(file.state(), ScriptTextFile::State::Closed) << c.what;
            EXPECT_EQ(IoErrorCode([&] { WriteToFile(file, "x"); }), 103) << c.what;
        }
        EXPECT_EQ(ReadBytes(old), QByteArray("keep\r\n")) << c.what;
        EXPECT_EQ(tw::testing::FolderEntries(dir.path()), QStringList{"old.nc"}) << c.what;
    }
}

TEST(ScriptTextFile, StateErrorsAre103And105)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.nc");
    WriteBytes(path, "G00\r\n");

    ScriptTextFile file;
    QString message;
    EXPECT_EQ(IoErrorCode([&] { WriteToFile(file, "x"); }, &message), 103);
    EXPECT_EQ(message, "I/O error 103");
    EXPECT_EQ(IoErrorCode([&] { CloseFile(file); }), 103);

    CreateFile(file, dir.filePath("out.nc"));
    CloseFile(file);
    EXPECT_EQ(IoErrorCode([&] { CloseFile(file); }), 103) << "second CloseFile";

    OpenFile(file, path);
    EXPECT_EQ(file.state(), ScriptTextFile::State::Reading);
    EXPECT_EQ(IoErrorCode([&] { WriteToFile(file, "x"); }, &message), 105);
    EXPECT_EQ(message, "I/O error 105");
    CloseFile(file);
    EXPECT_EQ(ReadBytes(path), QByteArray("G00\r\n")) << "opening for reading changes nothing";
}

TEST(ScriptTextFile, FileSystemRefusalNamesTheFileAndLeavesTheHandleClosed)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<void(ScriptTextFile&)> op;
        QString prefix;
    };
    const QString missingFile = dir.filePath("missing.nc");
    const QString missingFolder = dir.filePath("no/such/folder/out.nc");
    const Case cases[] = {
        {"OpenFile of a missing file", [&](ScriptTextFile& f) { OpenFile(f, missingFile); },
         QString("Cannot open file \"%1\". ").arg(missingFile)},
        {"CreateFile in a missing folder", [&](ScriptTextFile& f) { CreateFile(f, missingFolder); },
         QString("Cannot create file \"%1\". ").arg(missingFolder)},
        {"CreateFile on a folder", [&](ScriptTextFile& f) { CreateFile(f, dir.path()); },
         QString("Cannot create file \"%1\". ").arg(dir.path())},
    };
    for (const Case& c : cases) {
        ScriptTextFile file;
        QString message;
        EXPECT_GE(IoErrorCode([&] { c.op(file); }, &message), 0) << c.what;
        EXPECT_TRUE(message.startsWith(c.prefix)) << c.what << ": " << message.toStdString();
        EXPECT_EQ(file.state(), ScriptTextFile::State::Closed) << c.what;
        EXPECT_EQ(IoErrorCode([&] { WriteToFile(file, "x"); }), 103) << c.what;
    }
}

TEST(ScriptTextFile, FileThatCannotBeCreatedLeavesItClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.nc");
    WriteBytes(path, "keep\r\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QString target = path;
    // With rights that ignore file permissions (root), a name below a plain file
    // cannot be created either, for anybody.
    if (QFile probe(path); probe.open(QIODevice::WriteOnly | QIODevice::Append))
        target = path + "/inner.nc";
    ScriptTextFile file;
    EXPECT_GE(IoErrorCode([&] { CreateFile(file, target); }), 0);
    EXPECT_EQ(file.state(), ScriptTextFile::State::Closed);
    EXPECT_EQ(ReadBytes(path), QByteArray("keep\r\n"));
}

TEST(ScriptTextFile, RebindingWritesOutAndClosesTheOpenFileFirst)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.nc");
    const QString second = dir.filePath("second.nc");
    ScriptTextFile file;
    CreateFile(file, first);
    WriteToFile(file, "N10 G00");
    CreateFile(file, second); // no CloseFile in between
    EXPECT_EQ(ReadBytes(first), QByteArray("N10 G00\r\n"));
    WriteToFile(file, "N20 G01");
    OpenFile(file, first); // again without CloseFile
    EXPECT_EQ(ReadBytes(second), QByteArray("N20 G01\r\n"));
    EXPECT_EQ(file.state(), ScriptTextFile::State::Reading);
    EXPECT_EQ(file.fileName(), first);
    CloseFile(file);
}

TEST(ScriptTextFile, DestroyingTheHandleWritesOutTheOpenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("left-open.nc");
    {
        ScriptTextFile file;
        CreateFile(file, path);
        WriteToFile(file, "M30");
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("M30\r\n"));
}

TEST(ScriptTextFile, TextThatCannotBeWrittenOutRaisesAndClosesTheFile)
{
    // Writing to /dev/full fails for want of space when the buffered text goes out.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    ScriptTextFile file;
    CreateFile(file, "/dev/full");
    QString message;
    int code = IoErrorCode([&] {
        WriteToFile(file, "G01 X1");
        CloseFile(file);
    }, &message);
    EXPECT_GE(code, 0) << "a lost write was reported as success";
    EXPECT_TRUE(message.startsWith("Cannot write file \"/dev/full\". ")) << message.toStdString();
    EXPECT_EQ(file.state(), ScriptTextFile::State::Closed);
    EXPECT_EQ(IoErrorCode([&] { CloseFile(file); }), 103);
}
