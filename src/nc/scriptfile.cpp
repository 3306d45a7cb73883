#include "nc/scriptfile.h"

#include "nc/ansitext.h"

#include <cerrno>

namespace tw {

IoError::IoError(int code) : IoError(code, QStringLiteral("I/O error %1").arg(code)) {}

// The error for a file the file system refused; [reason] is the system's text.
static IoError FileSystemError(const char* what, const QString& fileName, const QString& reason, int code)
{
    return IoError(code, QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), fileName, reason));
}

ScriptTextFile::~ScriptTextFile()
{
    if (mState == State::Writing)
        mWriter.commit(nullptr);
    else if (mState == State::Reading)
        mFile.close();
}

void ScriptTextFile::create(const QString& fileName)
{
    if (mState != State::Closed)
        close();
    mName = fileName;
    QString reason;
    if (!mWriter.open(fileName, &reason))
        throw FileSystemError("Cannot create file", fileName, reason, mWriter.lastErrorNumber());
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
        throw FileSystemError("Cannot open file", fileName, mFile.errorString(), code);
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
    QString reason;
    if (!mWriter.write(bytes, &reason)) {
        mState = State::Closed;
        throw FileSystemError("Cannot write file", mName, reason, mWriter.lastErrorNumber());
    }
}

void ScriptTextFile::close()
{
    if (mState == State::Closed)
        throw IoError(IoError::FileNotOpen);
    const bool writing = mState == State::Writing;
    mState = State::Closed;
    if (!writing) {
        mFile.close();
        return;
    }
    QString reason;
    if (!mWriter.commit(&reason))
        throw FileSystemError("Cannot write file", mName, reason, mWriter.lastErrorNumber());
}

void CreateFile(ScriptTextFile& file, const QString& fileName) { file.create(fileName); }
void OpenFile(ScriptTextFile& file, const QString& fileName) { file.open(fileName); }
void WriteToFile(ScriptTextFile& file, const QString& text) { file.writeLine(text); }
void CloseFile(ScriptTextFile& file) { file.close(); }

} // namespace tw
