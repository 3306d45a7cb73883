// The operations of the NC program buffer, as scripts call them: lines numbered from
// 1, the current line (the caret's), the selection, appending, inserting, loading a
// file. They hold every rule of the buffer and reach it only through NcBuffer, so the
// same code runs on the workbench's editor and on a LineStore.
//
// Errors are thrown as OpError: a line number outside the lines raises
// "List index out of bounds (%d)" with the 0-based index; a file that cannot be read
// raises "Cannot open file "%s". %s" with the file name and the system's reason.
#pragma once

#include "nc/ncbuffer.h"
#include "nc/nclines.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tw {

int LineCount(const NcBuffer& buffer);
int CurrentLineNum(const NcBuffer& buffer);
// The current line's text; empty when the buffer has no lines.
QString CurrentLine(const NcBuffer& buffer);
void SetCurrentLine(NcBuffer& buffer, const QString& s);
// GetComment_S of the current line.
QString GetComment(const NcBuffer& buffer);
QString GetIOLine(const NcBuffer& buffer);
void SetIOLine(NcBuffer& buffer, const QString& line);
QString GetLine(const NcBuffer& buffer, int index);
void SetLine(NcBuffer& buffer, int index, QString line);
void GotoLine(NcBuffer& buffer, int index);
bool IsFirstLine(const NcBuffer& buffer);
bool IsLastLine(const NcBuffer& buffer);
// Inserts one line for each piece of [s] between CR LF pairs, in front of the
// current line.
void InsertLine(NcBuffer& buffer, const QString& s);
// Drops every LF of [line] and appends one line for each piece between CRs.
void AddLine(NcBuffer& buffer, const QString& line);
int SelectStart(const NcBuffer& buffer);
int SelectEnd(const NcBuffer& buffer);
void SelectLines(NcBuffer& buffer, int startLine, int endLine);
void SelectAll(NcBuffer& buffer);
// Loads a file into the buffer and makes [fileName], exactly as passed, the NC test
// file name; the buffer records the file's encoding for writing it back. A file that
// cannot be read leaves the lines, the name and the encoding as they were. Progress
// goes to the buffer's Progress (not stoppable there).
void LoadFile(NcBuffer& buffer, const QString& fileName);

// The pieces the operations above are made of, for the NC file commands.

// [text] with each tab replaced by four spaces (the editor's tab size).
QString ExpandTabs(const QString& text);
// Whether [line] holds a tab, that is whether SetLine would expand it.
bool HasTab(const QString& line);
// Expands the tabs of [line] in place, as SetLine writes every line.
inline void ExpandTabsIn(QString& line)
{
    if (HasTab(line))
        line = ExpandTabs(line);
}
// The lines of an NC file's text: split at CR LF, CR or LF, tabs expanded; a line
// break at the very end ends the last line rather than starting another; an empty
// text gives one empty line.
QStringList SplitFileText(QStringView text);
// Decodes the bytes of an NC file and splits them into lines (SplitFileText): a
// byte-order mark selects UTF-8 or UTF-16 and is not part of the text; any other file,
// and one whose text is not valid in the encoding its mark names (a stray byte in
// UTF-8, an odd length in UTF-16), is in the system code page, or, when its bytes are
// not valid there, Latin-1, one character a byte (the mark's bytes included), so that
// nothing of it is lost.
NcFileText DecodeNcFileBytes(QByteArrayView bytes);
// Reads a file and decodes it as DecodeNcFileBytes. Throws OpError "Cannot open file
// "%s". %s" when the file cannot be read, and when it begins with a UTF-16 byte-order
// mark but has an odd number of bytes (no reading of it would give the bytes back).
// With [progress], reports how far it is and throws Cancelled when asked to stop.
NcFileText ReadNcFileLines(const QString& fileName, Progress* progress = nullptr);
// The share of a load's time that ReadNcFileLines takes, for progress; the rest is the
// buffer taking the lines in (the window's editor takes about twice as long for them).
constexpr double kReadShareOfLoad = 0.35;
// Throws the line list's index error for the 0-based [index].
[[noreturn]] void ThrowIndexError(qint64 index);

} // namespace tw
