// The NC program buffer as the operations see it: the lines of the NC test program,
// the caret and the two selection points. The workbench's NC editor implements this
// interface with its own widget; LineStore implements it in memory for the headless
// runner, the tests and the benchmarks. The operations in bufferops.h hold every rule
// (numbering from 1, index errors, tab expansion, line splitting, loading files), so
// an implementation only stores and reports what it is told.
#pragma once

#include "nc/nclines.h"

#include <QString>
#include <QStringList>

namespace tw {

// A place in the text: a 0-based line index and a column in UTF-16 code units.
struct TextPoint {
    int line = 0;
    int column = 0;
    friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

class Progress;

class NcBuffer {
public:
    virtual ~NcBuffer() = default;

    virtual int lineCount() const = 0;
    // The text of line [index]; 0 <= index < lineCount().
    virtual QString lineText(int index) const = 0;
    // Replaces line [index] (0 <= index < lineCount()) and shows the change at once.
    virtual void replaceLine(int index, QString text) = 0;
    // Inserts [lines] in front of line [index] (0 <= index <= lineCount()).
    virtual void insertLines(int index, const QStringList& lines) = 0;
    // Appends [lines] after the last line.
    virtual void appendLines(const QStringList& lines) = 0;
    // Replaces every line (the text of a loaded file). Caret and selection points are
    // kept within the new text; the caller places them afterwards.
    virtual void setLines(NcLines lines) = 0;
    void replaceAllLines(const QStringList& lines) { setLines(NcLines(lines)); }

    // The caret; its line is the current line.
    virtual TextPoint caret() const = 0;
    virtual void setCaret(TextPoint point) = 0;

    // The selection's start point (its anchor) and end point (to which it was
    // extended), in the order they were made: start may lie after end.
    virtual TextPoint selectionStart() const = 0;
    virtual TextPoint selectionEnd() const = 0;
    virtual void setSelection(TextPoint start, TextPoint end) = 0;

    virtual void clearUndo() = 0;

    // The NC test file name: the file last loaded, exactly as it was named.
    virtual QString ncTestFileName() const = 0;
    virtual void setNcTestFileName(const QString& name) = 0;

    // The encoding of the file last read into the buffer; Ansi before any.
    virtual NcFileEncoding fileEncoding() const = 0;
    virtual void setFileEncoding(NcFileEncoding encoding) = 0;

    // Where long work on the buffer reports its progress (progress.h): loading and
    // saving its program, a range operation over its selection. None by default; the
    // buffer does not own it.
    Progress* progress() const { return mProgress; }
    void setProgress(Progress* progress) { mProgress = progress; }

private:
    Progress* mProgress = nullptr;
};

} // namespace tw
