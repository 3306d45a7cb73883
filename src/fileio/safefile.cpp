#include "fileio/safefile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::fileio {

namespace {

const SystemCalls kRealCalls{::write, ::fsync, ::close};
const SystemCalls* gCalls = &kRealCalls;

// Pieces smaller than this are collected before they are handed to the system.
constexpr qsizetype kBufferSize = 64 * 1024;

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    if (slash == 0)
        return QByteArray("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The umask of the process, which a new file's permissions honour.
mode_t processUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

const SystemCalls& systemCalls() { return *gCalls; }

void setSystemCalls(const SystemCalls* calls) { gCalls = calls ? calls : &kRealCalls; }

QString SystemErrorText(int errorNumber) { return qt_error_string(errorNumber); }

int WriteAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // Linux writes at most about 2 GiB in one call.
        const size_t piece = size_t(std::min<qsizetype>(left, qsizetype(1) << 30));
        const ssize_t n = gCalls->write(fd, data, piece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

SafeFileWriter::~SafeFileWriter() { discard(); }

bool SafeFileWriter::fail(int errorNumber, QString* reason)
{
    mErrno = errorNumber;
    if (reason)
        *reason = SystemErrorText(errorNumber);
    discard();
    return false;
}

bool SafeFileWriter::open(const QString& path, QString* reason)
{
    discard();
    mErrno = 0;
    if (path.isEmpty())
        return fail(ENOENT, reason);
    // Follow symbolic links to the file they name, so that the link itself stays.
    QByteArray target = QFile::encodeName(path);
    struct stat st {};
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.constData(), &st) != 0) {
            if (errno != ENOENT)
                return fail(errno, reason);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == 40)
            return fail(ELOOP, reason);
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return fail(errno, reason);
        link.truncate(n);
        target = link.startsWith('/') ? link : folderOf(target) + '/' + link;
    }

    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR, reason);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or FIFO: written through. Replacing it would put a regular file
        // where the system expects the node.
        const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return fail(errno, reason);
        mFd = fd;
        mReplacing = false;
        mTarget = target;
        return true;
    }

    // A file the user may not write is not replaced behind its back, although the
    // folder would allow the rename.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(errno, reason);

    // A name longer than the folder allows once the suffix is added is shortened in the
    // temporary file's name only.
    QByteArray name = nameOf(target);
    if (name.size() > 200)
        name.truncate(200);
    QByteArray temporary = folderOf(target) + "/." + name + ".tw-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno, reason);
    mFd = fd;
    mReplacing = true;
    mTarget = target;
    mTemporary = temporary;
    if (exists) {
        // The replacement keeps the old file's permissions and, where allowed, owner.
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            return fail(errno, reason);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the superuser may give a file away; anyone else keeps their own.
        }
    } else if (::fchmod(fd, 0666 & ~processUmask()) != 0) {
        return fail(errno, reason);
    }
    return true;
}

bool SafeFileWriter::flushBuffer(QString* reason)
{
    if (mBuffer.isEmpty())
        return true;
    const int error = WriteAll(mFd, mBuffer);
    mBuffer.clear();
    if (error != 0)
        return fail(error, reason);
    return true;
}

bool SafeFileWriter::write(QByteArrayView bytes, QString* reason)
{
    if (mFd < 0)
        return fail(mErrno ? mErrno : EBADF, reason);
    if (mBuffer.size() + bytes.size() < kBufferSize) {
        mBuffer.append(bytes);
        return true;
    }
    if (!flushBuffer(reason))
        return false;
    if (bytes.size() < kBufferSize) {
        mBuffer.append(bytes);
        return true;
    }
    const int error = WriteAll(mFd, bytes);
    if (error != 0)
        return fail(error, reason);
    return true;
}

bool SafeFileWriter::commit(QString* reason)
{
    if (mFd < 0)
        return fail(mErrno ? mErrno : EBADF, reason);
    if (!flushBuffer(reason))
        return false;
    // A device or FIFO that cannot be synced has taken the bytes all the same.
    if (gCalls->fsync(mFd) != 0 && (mReplacing || (errno != EINVAL && errno != EROFS && errno != ENOTSUP)))
        return fail(errno, reason);
    const int fd = mFd;
    mFd = -1;
    if (gCalls->close(fd) != 0 && errno != EINTR)
        return fail(errno, reason);
    if (mReplacing) {
        if (::rename(mTemporary.constData(), mTarget.constData()) != 0)
            return fail(errno, reason);
        mTemporary.clear();
        // The new name reaches the disk with the folder; a folder that cannot be
        // synced (some network file systems) still holds it.
        const int folder = ::open(folderOf(mTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    mTarget.clear();
    mReplacing = false;
    return true;
}

void SafeFileWriter::discard()
{
    if (mFd >= 0) {
        gCalls->close(mFd);
        mFd = -1;
    }
    if (!mTemporary.isEmpty()) {
        ::unlink(mTemporary.constData());
        mTemporary.clear();
    }
    mTarget.clear();
    mBuffer.clear();
    mReplacing = false;
}

bool WriteFileSafely(const QString& path, QByteArrayView bytes, QString* reason)
{
    SafeFileWriter writer;
    return writer.open(path, reason) && writer.write(bytes, reason) && writer.commit(reason);
}

} // namespace tw::fileio
