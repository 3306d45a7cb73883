// The NC file commands of the main window (Load NC, Reload NC, Save NC As) and the
// sample program the NC editor holds at start. Reading and writing follow the same
// rules as the script operations (bufferops.h and ncfile.h): a byte-order mark selects
// the encoding, tabs become four spaces, lines are written with CR LF in the encoding
// of the file last read, trailing blanks are removed from the editor's lines first.
//
// A failure returns false with the reason in [error] (naming the file) and leaves the
// editor's lines, file name and encoding as they were; no half-written file is left.
//
// The commands report their progress to the editor's Progress and may be stopped
// there by the user: they then return false with [cancelled] set (when given) and a
// message saying what was not done, leaving everything as it was.
#pragma once

#include <QString>
#include <QStringList>

namespace tw::app {

class NcEditor;

// Replaces the editor's lines with the file's, clears the undo history and the
// modified flag, puts the caret and an empty selection on line 1 and records [path]
// as the NC test file name and the file's encoding.
bool loadNcFile(NcEditor& editor, const QString& path, QString* error, bool* cancelled = nullptr);

// Why the start of a file ([head], its first bytes) does not look like an NC program
// but like binary data: a NUL byte, or more than one byte in a hundred a control
// character other than tab, line ends, form feed and end-of-file. Empty for text,
// and for a file that starts with a UTF-16 byte-order mark.
QString binaryContentReason(const QByteArray& head);
// The first bytes of [path] that binaryContentReason looks at; empty when unreadable.
QByteArray fileHead(const QString& path);

// loadNcFile of the editor's NC test file name; with no name recorded yet it fails
// with "Cannot open file """.
bool reloadNcFile(NcEditor& editor, QString* error, bool* cancelled = nullptr);

// Writes the editor's lines to [path] and records [path] as the NC test file name;
// the modified flag is cleared.
bool saveNcFileAs(NcEditor& editor, const QString& path, QString* error, bool* cancelled = nullptr);

// The sample program (the same text as examples/sample.nc): its lines, and the
// lines joined by "\n" without a line break at the end.
QStringList sampleNcProgramLines();
QString sampleNcProgram();

// The editor's initial contents: the sample program, caret on line 1, no undo
// history, not modified, no NC test file name.
void showSampleNcProgram(NcEditor& editor);

} // namespace tw::app
