// File-system faults on demand for tests of code that writes files: a full disk after
// so many bytes, a sync or a close that fails, and a small real file system where the
// machine allows mounting one.
#pragma once

#include "fileio/safefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tw::testing {

// While alive, the safe writer's system calls fail as configured: writes past
// [bytesAllowed] bytes fail with [writeErrno], and a sync or close fails with the
// given errno when that is not 0. Only descriptors the writer uses see the faults.
class FaultyCalls {
public:
    struct Faults {
        qint64 bytesAllowed = -1;   // -1: no limit
        int writeErrno = ENOSPC;
        int fsyncErrno = 0;
        int closeErrno = 0;
    };
    explicit FaultyCalls(Faults faults)
    {
        state() = faults;
        written() = 0;
        static const fileio::SystemCalls calls{&faultyWrite, &faultyFsync, &faultyClose};
        fileio::setSystemCalls(&calls);
    }
    ~FaultyCalls() { fileio::setSystemCalls(nullptr); }
    FaultyCalls(const FaultyCalls&) = delete;
    FaultyCalls& operator=(const FaultyCalls&) = delete;

private:
    static Faults& state()
    {
        static Faults faults;
        return faults;
    }
    static qint64& written()
    {
        static qint64 count = 0;
        return count;
    }
    static ssize_t faultyWrite(int fd, const void* data, size_t size)
    {
        const Faults& f = state();
        if (f.bytesAllowed >= 0) {
            const qint64 left = f.bytesAllowed - written();
            if (left <= 0) {
                errno = f.writeErrno;
                return -1;
            }
            size = std::min<size_t>(size, size_t(left));   // a short write, as a filling disk gives
        }
        const ssize_t n = ::write(fd, data, size);
        if (n > 0)
            written() += n;
        return n;
    }
    static int faultyFsync(int fd)
    {
        if (state().fsyncErrno) {
            errno = state().fsyncErrno;
            return -1;
        }
        return ::fsync(fd);
    }
    static int faultyClose(int fd)
    {
        ::close(fd);
        if (state().closeErrno) {
            errno = state().closeErrno;
            return -1;
        }
        return 0;
    }
};

// A tmpfs of [kib] KiB mounted on a fresh folder for the object's life. Mounting
// needs the rights to do so; when they are missing, mounted() is false and the test
// should skip.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int kib) : mFolder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
        mMounted = ::mount("tapewright-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                           options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mMounted)
            ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mMounted; }

private:
    QString mFolder;
    bool mMounted = false;
};

// A FIFO at [path] with a reader on another thread that takes everything written to
// it until the writer closes it.
class FifoReader {
public:
    explicit FifoReader(const QString& path) : mPath(QFile::encodeName(path))
    {
        mMade = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (mMade)
            mThread = std::thread([this, path] {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    mBytes = f.readAll();
            });
    }
    ~FifoReader()
    {
        if (mThread.joinable()) {
            // A writer that never came (the test failed) would leave the reader
            // waiting for ever: open and close the FIFO once to let it go.
            const int fd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            mThread.join();
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    bool made() const { return mMade; }
    // Waits for the writer to close the FIFO; what it wrote.
    QByteArray bytes()
    {
        if (mThread.joinable())
            mThread.join();
        return mBytes;
    }

private:
    QByteArray mPath;
    bool mMade = false;
    std::thread mThread;
    QByteArray mBytes;
};

// The names in [folder] apart from . and .., hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace tw::testing
