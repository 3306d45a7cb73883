// The script text file: the one text file that scripts write line by line. It is
// shared by all scripts and runs and stays open from one run to the next until a
// script closes it.
#pragma once

#include <QFile>

#include "fileio/safefile.h"
#include <QString>

#include "words/operror.h"

namespace tw {

// An I/O error of the script text file. Its message names the cause, or reads
// "I/O error CODE" where the code has no text of its own.
class IoError : public OpError {
public:
    // The codes that arise from the file's state rather than from the file system.
    static constexpr int FileNotOpen = 103;
    static constexpr int FileNotOpenForOutput = 105;

    IoError(int code, const QString& message) : OpError(message), mCode(code) {}
    explicit IoError(int code);
    int code() const { return mCode; }

private:
    int mCode;
};

class ScriptTextFile {
public:
    enum class State { Closed, Writing, Reading };

    ScriptTextFile() = default;
    // Writes out any buffered text and closes the file.
    ~ScriptTextFile();
    ScriptTextFile(const ScriptTextFile&) = delete;
    ScriptTextFile& operator=(const ScriptTextFile&) = delete;

    State state() const { return mState; }
    // The name the file was last bound to.
    QString fileName() const { return mName; }

    // Opens [fileName] for writing. The text goes to a temporary file beside it that
    // replaces it at close() (a device or FIFO is written through instead): until then
    // an existing file keeps its old text, and a write that fails removes the
    // temporary file, so a failure leaves neither a cut file nor a stray one behind.
    // A file that is still open is written out and closed first, so nothing written
    // to it is lost; when that fails, its error is thrown and [fileName] is not
    // touched. Throws IoError when the file cannot be created; the file then stays
    // closed.
    void create(const QString& fileName);

    // Opens the existing [fileName] for reading, at its start. A file that is still
    // open is written out and closed first. Throws IoError when the file cannot be
    // opened; the file then stays closed.
    void open(const QString& fileName);

    // Writes [text] in the system ANSI code page followed by CR LF. The text is
    // buffered and complete in the file only after close(). Throws IoError 103 when
    // the file is closed and 105 when it is open for reading; a write the file system
    // refuses (a full disk) throws its error, discards what was written and closes
    // the file.
    void writeLine(const QString& text);

    // Writes out the buffered text, syncs it and puts the file in place. Throws
    // IoError 103 when the file is already closed. When the text cannot be written out
    // the file is closed all the same, the temporary file removed (an existing file
    // keeps its old text) and the error is thrown.
    void close();

private:
    QFile mFile;                  // read from
    fileio::SafeFileWriter mWriter;  // written to
    QString mName;
    State mState = State::Closed;
};

// The script-library operations on the script text file.
void CreateFile(ScriptTextFile& file, const QString& fileName);
void OpenFile(ScriptTextFile& file, const QString& fileName);
void WriteToFile(ScriptTextFile& file, const QString& text);
void CloseFile(ScriptTextFile& file);

} // namespace tw
