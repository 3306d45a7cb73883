#include "nc/scriptfile.h"

#include "nc/ansitext.h"

#include <cerrno>

namespace tw {

IoError::IoError(int code) : IoError(code, QStringLiteral("I/O error %1").arg(code)) {}

// The error for a file the file system refused. errno is read straight after the
// failed call; [what] says what was attempted.
static IoError FileSystemError(const char* what, const QString& fileName, const QFile& file, int savedErrno)
{
    return IoError(savedErrno,
                   QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), fileName, file.errorString()));
}

ScriptTextFile::~ScriptTextFile()
{
    if (mState != State::Closed)
        mFile.close();
}

void ScriptTextFile::create(const QString& fileName)
{
    if (mState != State::Closed)
        close();
    mName = fileName;
    mFile.setFileName(fileName);
    errno = 0;
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int code = errno;
        throw FileSystemError("Cannot create file", fileName, mFile, code);
    }
    mState = State::Writing;
}

void ScriptTextFile::open(const QString& fileName)
{
    if (mState != State::Closed)
        close();
    mName = fileName;
    mFile.setFileName(fileName);
    errno = 0;
    if (!mFile.open(QIODevice::ReadOnly)) {
        const int code = errno;
        throw FileSystemError("Cannot open file", fileName, mFile, code);
    }
    mState = State::Reading;
}

void ScriptTextFile::writeLine(const QString& text)
{
    if (mState == State::Closed)
        throw IoError(IoError::FileNotOpen);
    if (mState == State::Reading)
        throw IoError(IoError::FileNotOpenForOutput);
    QByteArray bytes = ToAnsi(text);
    bytes += "\r\n";
    errno = 0;
    if (mFile.write(bytes) != bytes.size()) {
        const int code = errno;
        throw FileSystemError("Cannot write file", mName, mFile, code);
    }
}

void ScriptTextFile::close()
{
    if (mState == State::Closed)
        throw IoError(IoError::FileNotOpen);
    const bool writing = mState == State::Writing;
    mState = State::Closed;
    errno = 0;
    const bool flushed = !writing || mFile.flush();
    const int code = errno;
    if (!flushed) {
        IoError error = FileSystemError("Cannot write file", mName, mFile, code);
        mFile.close();
        throw error;
    }
    mFile.close();
}

void CreateFile(ScriptTextFile& file, const QString& fileName) { file.create(fileName); }
void OpenFile(ScriptTextFile& file, const QString& fileName) { file.open(fileName); }
void WriteToFile(ScriptTextFile& file, const QString& text) { file.writeLine(text); }
void CloseFile(ScriptTextFile& file) { file.close(); }

} // namespace tw
