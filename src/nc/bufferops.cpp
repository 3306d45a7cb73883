#include "nc/bufferops.h"

#include "linetext/linetext.h"
#include "nc/progress.h"
#include "words/operror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

// Whether [line] holds a tab. SetLine asks this of every line a range operation
// writes back, so eight characters are compared at a time where the processor offers
// it, the last eight of a line overlapping those before, without a library call.
bool HasTab(const QString& line)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i tab = _mm_set1_epi16(u'\t');
        const auto any = [&](qsizetype at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, tab)) != 0;
        };
        for (; i + 8 <= n; i += 8) {
            if (any(i))
                return true;
        }
        return i < n && any(n - 8);
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == u'\t')
            return true;
    }
    return false;
}

namespace {

// The 0-based index of a script's 1-based line number, checked against the lines.
int CheckedIndex(const NcBuffer& buffer, int number)
{
    const qint64 index = qint64(number) - 1;
    if (index < 0 || index >= buffer.lineCount())
        ThrowIndexError(index);
    return static_cast<int>(index);
}

QStringList ExpandedPieces(QStringList pieces)
{
    for (QString& piece : pieces)
        piece = ExpandTabs(piece);
    return pieces;
}

int LineLength(const NcBuffer& buffer, int index)
{
    return static_cast<int>(buffer.lineText(index).size());
}

} // namespace

void ThrowIndexError(qint64 index)
{
    throw OpError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString ExpandTabs(const QString& text)
{
    if (!text.contains(u'\t'))
        return text;
    QString result = text;
    result.replace(u'\t', QLatin1String("    "));
    return result;
}

int LineCount(const NcBuffer& buffer)
{
    return buffer.lineCount();
}

int CurrentLineNum(const NcBuffer& buffer)
{
    return buffer.caret().line + 1;
}

QString CurrentLine(const NcBuffer& buffer)
{
    if (buffer.lineCount() == 0)
        return QString();
    return buffer.lineText(buffer.caret().line);
}

void SetCurrentLine(NcBuffer& buffer, const QString& s)
{
    SetLine(buffer, CurrentLineNum(buffer), s);
}

QString GetComment(const NcBuffer& buffer)
{
    return GetComment_S(CurrentLine(buffer));
}

QString GetIOLine(const NcBuffer& buffer)
{
    return CurrentLine(buffer);
}

void SetIOLine(NcBuffer& buffer, const QString& line)
{
    SetLine(buffer, CurrentLineNum(buffer), line);
}

QString GetLine(const NcBuffer& buffer, int index)
{
    return buffer.lineText(CheckedIndex(buffer, index));
}

void SetLine(NcBuffer& buffer, int index, QString line)
{
    const int at = CheckedIndex(buffer, index);
    ExpandTabsIn(line);
    buffer.replaceLine(at, std::move(line));
}

void GotoLine(NcBuffer& buffer, int index)
{
    const int count = buffer.lineCount();
    if (count == 0)
        return;
    if (index > count)
        index = count;
    const int target = CheckedIndex(buffer, index);
    const TextPoint start{target, 0};
    buffer.setCaret(start);
    buffer.setSelection(start, start);
}

bool IsFirstLine(const NcBuffer& buffer)
{
    return buffer.caret().line == 0;
}

bool IsLastLine(const NcBuffer& buffer)
{
    return buffer.lineCount() - 1 == buffer.caret().line;
}

void InsertLine(NcBuffer& buffer, const QString& s)
{
    const TextPoint caret = buffer.caret();
    // An insertion point past the lines would be the line list's index error.
    if (caret.line < 0 || caret.line > buffer.lineCount())
        ThrowIndexError(caret.line);
    buffer.insertLines(caret.line, ExpandedPieces(s.split(QStringLiteral("\r\n"))));
    // The caret keeps its line number, which now holds the first inserted line.
    const TextPoint at{caret.line, std::min(caret.column, LineLength(buffer, caret.line))};
    buffer.setCaret(at);
    buffer.setSelection(at, at);
}

void AddLine(NcBuffer& buffer, const QString& line)
{
    QString text = line;
    text.remove(u'\n');
    buffer.appendLines(ExpandedPieces(text.split(u'\r')));
}

int SelectStart(const NcBuffer& buffer)
{
    return buffer.selectionStart().line + 1;
}

int SelectEnd(const NcBuffer& buffer)
{
    return buffer.selectionEnd().line + 1;
}

void SelectLines(NcBuffer& buffer, int startLine, int endLine)
{
    // Both numbers are checked before the selection changes, so a failing call
    // leaves the selection as it was.
    if (startLine < 1)
        ThrowIndexError(qint64(startLine) - 1);
    const int last = CheckedIndex(buffer, endLine);
    TextPoint start{startLine - 1, 0};
    if (start.line >= buffer.lineCount()) {
        // A start beyond the last line lands at the end of the text.
        const int lastLine = buffer.lineCount() - 1;
        start = {lastLine, LineLength(buffer, lastLine)};
    }
    buffer.setSelection(start, TextPoint{last, LineLength(buffer, last)});
}

void SelectAll(NcBuffer& buffer)
{
    const int count = buffer.lineCount();
    TextPoint end;
    if (count > 0)
        end = {count - 1, LineLength(buffer, count - 1)};
    buffer.setSelection(TextPoint{0, 0}, end);
}

QStringList SplitFileText(QStringView text)
{
    return NcLines::splitText(text).toStringList();
}

NcFileText DecodeNcFileBytes(QByteArrayView bytes)
{
    return NcLines::decodeFile(NcLines::rawBytes(bytes));
}

NcFileText ReadNcFileLines(const QString& fileName, Progress* progress)
{
    QFile file(fileName);
    const auto fail = [&] {
        throw OpError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        fail();
    // The file's bytes go straight into the block the lines are kept in: its plain
    // ASCII lines are not copied again.
    NcLines raw;
    {
        // Reading takes the smaller share of the time, splitting into lines the rest.
        const ProgressPart reading(progress, 0, 0.2);
        if (!NcLines::readRaw(file, raw, progress) || file.error() != QFileDevice::NoError)
            fail();
    }
    const QByteArrayView bytes = raw.rawView();
    // Read as a file without a mark, a cut UTF-16 file would have its line ends and
    // characters split apart, and written back it would not be the same file.
    if ((bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) && bytes.size() % 2 != 0)
        throw OpError(QStringLiteral("Cannot open file \"%1\". It begins with a UTF-16 byte-order mark but "
                                     "has an odd number of bytes (%2): it is cut short or not UTF-16")
                          .arg(fileName)
                          .arg(bytes.size()));
    const ProgressPart splitting(progress, 0.2, 1);
    return NcLines::decodeFile(std::move(raw), progress);
}

void LoadFile(NcBuffer& buffer, const QString& fileName)
{
    const ProgressTask task(buffer.progress(), QStringLiteral("Loading %1").arg(QFileInfo(fileName).fileName()));
    const TextPoint caret = buffer.caret();
    buffer.setSelection(caret, caret);
    buffer.clearUndo();
    buffer.setCaret(TextPoint{0, 0});
    NcFileText file;
    {
        // The window's editor takes about twice as long to take the lines in as the
        // file takes to read.
        const ProgressPart reading(buffer.progress(), 0, kReadShareOfLoad);
        file = ReadNcFileLines(fileName, buffer.progress());
    }
    {
        const ProgressPart taking(buffer.progress(), kReadShareOfLoad, 1);
        buffer.setLines(std::move(file.lines));
    }
    buffer.setCaret(TextPoint{0, 0});
    buffer.setNcTestFileName(fileName);
    buffer.setFileEncoding(file.encoding);
}

} // namespace tw
