// Writing files safely. One routine for every file the program writes on the user's
// behalf: every write, the flush to the disk and the close are checked, a failure
// reports the system's reason, and the file that was there before stays as it was.
//
// How a target is written depends on what is there:
//  - nothing, or a regular file: the bytes go to a temporary file beside it, which is
//    synced and then renamed over the target. The old file is never cut; a failure
//    removes the temporary file and leaves nothing else behind. A new file gets the
//    permissions the umask allows, a replaced one keeps its own; a file the user may
//    not write is refused.
//  - a symbolic link: the file it points to is written as above; the link stays.
//  - anything else that exists (a character device such as /dev/null, a FIFO): it is
//    opened and written through, never replaced.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace tw::fileio {

// The system calls behind the writes. Tests put in calls that fail to show what a
// full disk or a failing sync does to a file.
struct SystemCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
};
// The calls in use; the real ones unless a test replaced them.
const SystemCalls& systemCalls();
// Replaces the calls; nullptr puts the real ones back.
void setSystemCalls(const SystemCalls* calls);

// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int errorNumber);

// Writes all of [bytes] to the open descriptor [fd], repeating after short writes and
// interruptions. Returns 0, or the errno of the write that failed (EPIPE for a pipe
// whose reader has gone when SIGPIPE is ignored).
int WriteAll(int fd, QByteArrayView bytes);

// A file written in pieces and put in place by commit(). Until commit() succeeds the
// target is not touched (a device or FIFO excepted, which takes the bytes as they
// come). Writes are collected and handed to the system in large pieces. After a
// failure the writer is closed, its temporary file removed, and every further call
// fails. A writer dropped without commit() discards what it wrote.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Prepares to write [path]. On failure returns false with the system's reason in
    // [reason].
    bool open(const QString& path, QString* reason);
    bool isOpen() const { return mFd >= 0; }
    bool write(QByteArrayView bytes, QString* reason);
    // Hands over what is collected, syncs, closes and, for a regular target, renames
    // the temporary file over it.
    bool commit(QString* reason);
    // Closes and removes the temporary file; the target stays as it was.
    void discard();
    // The errno of the last failure, 0 when none.
    int lastErrorNumber() const { return mErrno; }

private:
    bool fail(int errorNumber, QString* reason);
    bool flushBuffer(QString* reason);

    int mFd = -1;
    bool mReplacing = false;   // writing a temporary file that replaces mTarget
    QByteArray mTarget;        // the file that is replaced (symbolic links followed)
    QByteArray mTemporary;
    QByteArray mBuffer;
    int mErrno = 0;
};

// Writes [bytes] to [path] as SafeFileWriter does. Returns false with the system's
// reason in [reason] when the file could not be written.
bool WriteFileSafely(const QString& path, QByteArrayView bytes, QString* reason);

} // namespace tw::fileio
