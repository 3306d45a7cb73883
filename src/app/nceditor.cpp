#include "app/nceditor.h"

#include "app/gcodelexer.h"
#include "nc/progress.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <future>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tw::app {

namespace {

using Sci = QsciScintillaBase;

// The length of the longest common start of [a] and [b] that ends on a character
// boundary of both. Compared a block at a time first: a script run over a long
// program is compared with the text before it.
qsizetype commonPrefix(const char* a, qsizetype aLen, const char* b, qsizetype bLen)
{
    constexpr qsizetype kBlock = 4096;
    const qsizetype limit = std::min(aLen, bLen);
    qsizetype n = 0;
    while (n + kBlock <= limit && std::memcmp(a + n, b + n, kBlock) == 0)
        n += kBlock;
    while (n < limit && a[n] == b[n])
        ++n;
    // Back off from the middle of a multi-byte character.
    while (n > 0 && n < aLen && (uchar(a[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// The length of the longest common end of [a] and [b] (not overlapping [skip] bytes at
// their start) that starts on a character boundary.
qsizetype commonSuffix(const char* a, qsizetype aLen, const char* b, qsizetype bLen, qsizetype skip)
{
    constexpr qsizetype kBlock = 4096;
    const qsizetype limit = std::min(aLen, bLen) - skip;
    qsizetype n = 0;
    while (n + kBlock <= limit && std::memcmp(a + aLen - n - kBlock, b + bLen - n - kBlock, kBlock) == 0)
        n += kBlock;
    while (n < limit && a[aLen - 1 - n] == b[bLen - 1 - n])
        ++n;
    while (n > 0 && (uchar(a[aLen - n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Bytes whose pages can be given back from the end while the front is still in use
// (where the system allows; elsewhere they stay until the whole is freed).
class ShrinkingBytes {
public:
    explicit ShrinkingBytes(size_t size)
        : mMapped(std::max<size_t>(size, 1))
    {
#if defined(__linux__)
        void* data = mmap(nullptr, mMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        mData = static_cast<char*>(data);
#else
        mData = static_cast<char*>(std::malloc(mMapped));
        if (!mData)
            throw std::bad_alloc();
#endif
    }
    ShrinkingBytes(const ShrinkingBytes&) = delete;
    ShrinkingBytes& operator=(const ShrinkingBytes&) = delete;
    ~ShrinkingBytes()
    {
#if defined(__linux__)
        if (mMapped > 0)
            munmap(mData, mMapped);
#else
        std::free(mData);
#endif
    }
    char* data() const { return mData; }
    // Gives back the pages wholly behind the first [size] bytes.
    void shrink(size_t size)
    {
#if defined(__linux__)
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t keep = (size + page - 1) / page * page;
        if (keep < mMapped) {
            munmap(mData + keep, mMapped - keep);
            mMapped = keep;
        }
#else
        Q_UNUSED(size);
#endif
    }

private:
    char* mData = nullptr;
    size_t mMapped = 0;
};

// [lines] as UTF-8 with LF between them, written into [out] (which has room for
// Utf8Size bytes); returns the bytes written.
qsizetype Utf8Size(const tw::NcLines& lines)
{
    qsizetype size = 0;
    for (int i = 0; i < lines.size(); ++i) {
        size += 1 + (lines.isWide(i) ? 3 : 1) * lines.length(i);
        if (!lines.isWide(i)) {
            for (const char c : lines.latin1(i))
                size += uchar(c) >= 0x80;
        }
    }
    return size;
}

qsizetype WriteUtf8(const tw::NcLines& lines, char* const begin)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* out = begin;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *out++ = '\n';
        if (lines.isWide(i)) {
            out = encoder.appendToBuffer(out, lines.utf16(i));
            continue;
        }
        for (const char c : lines.latin1(i)) {
            const uchar u = uchar(c);
            if (u < 0x80) {
                *out++ = c;
            } else {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
            }
        }
    }
    return out - begin;
}

void PutCount(QByteArray& out, size_t n)
{
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

size_t TakeCount(const char*& in, const char* end)
{
    size_t n = 0;
    for (int shift = 0; in < end; shift += 7) {
        const uchar b = uchar(*in++);
        n |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return n;
}

// The next line of [text] from [at] (lines end at LF), moving [at] past its LF; an
// empty line once the text is used up.
QByteArrayView NextLine(QByteArrayView text, qsizetype& at)
{
    if (at > text.size())
        return {};
    const char* begin = text.data() + at;
    const void* lf = std::memchr(begin, '\n', size_t(text.size() - at));
    const qsizetype length = lf ? static_cast<const char*>(lf) - begin : text.size() - at;
    at += length + 1;
    return QByteArrayView(begin, length);
}

// [older] as its differences from [newer], line by line: each line of [older] beside
// the line of [newer] with the same number (an empty one past its end), written as the
// lengths of their common start and common end and the bytes between. A script that
// changes a value in every line of a program leaves a few bytes a line.
QByteArray LineDelta(QByteArrayView older, QByteArrayView newer)
{
    QByteArray delta;
    delta.reserve(older.size() / 4 + 16);
    qsizetype oldAt = 0;
    qsizetype newAt = 0;
    while (oldAt <= older.size()) {
        const QByteArrayView o = NextLine(older, oldAt);
        const QByteArrayView n = NextLine(newer, newAt);
        const qsizetype limit = std::min(o.size(), n.size());
        qsizetype prefix = 0;
        while (prefix < limit && o[prefix] == n[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < limit - prefix && o[o.size() - 1 - suffix] == n[n.size() - 1 - suffix])
            ++suffix;
        PutCount(delta, size_t(prefix));
        PutCount(delta, size_t(suffix));
        PutCount(delta, size_t(o.size() - prefix - suffix));
        delta.append(o.data() + prefix, o.size() - prefix - suffix);
    }
    return delta;
}

// The [older] text that LineDelta(older, newer) describes.
QByteArray ApplyLineDelta(QByteArrayView newer, QByteArrayView delta)
{
    QByteArray older;
    older.reserve(newer.size());
    const char* in = delta.data();
    const char* const end = in + delta.size();
    qsizetype newAt = 0;
    bool first = true;
    while (in < end) {
        const QByteArrayView n = NextLine(newer, newAt);
        const size_t prefix = TakeCount(in, end);
        const size_t suffix = TakeCount(in, end);
        const size_t middle = std::min(TakeCount(in, end), size_t(end - in));
        if (!first)
            older.append('\n');
        first = false;
        older.append(n.data(), qsizetype(std::min(prefix, size_t(n.size()))));
        older.append(in, qsizetype(middle));
        in += middle;
        const qsizetype tail = qsizetype(std::min(suffix, size_t(n.size())));
        older.append(n.data() + n.size() - tail, tail);
    }
    return older;
}

// Compresses [bytes] on another thread; the text is freed as soon as it is packed.
std::future<QByteArray> Pack(QByteArray bytes)
{
    return std::async(std::launch::async, [data = std::move(bytes)]() mutable {
        const QByteArray text = std::move(data);
        return qCompress(text, 1);
    });
}

// [lines] as UTF-8 with LF between them (and in front of the first when [leadingBreak],
// after the last when [trailingBreak]), encoded in place without a joined copy.
QByteArray Utf8Lines(const QStringList& lines, bool leadingBreak, bool trailingBreak)
{
    qsizetype units = 0;
    for (const QString& line : lines)
        units += line.size() + 1;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes(encoder.requiredSpace(units) + 1, Qt::Uninitialized);
    char* out = bytes.data();
    if (leadingBreak)
        *out++ = '\n';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *out++ = '\n';
        out = encoder.appendToBuffer(out, lines[i]);
    }
    if (trailingBreak)
        *out++ = '\n';
    bytes.truncate(out - bytes.constData());
    return bytes;
}

// The accessibility object of the NC editor: a plain editable-text widget. The
// widget's own one converts the caret position into a character offset by counting
// from the start of the text on every caret move and every change, which at the end
// of a program of a million lines takes a quarter of a second a key press.
QAccessibleInterface* PlainEditorAccessible(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && className == QLatin1String(NcEditor::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

// A script run's change: the range of the document it covers now, and the range's
// other text (the text before the run while the run is in effect, the run's own text
// once it was undone) as its differences from the text in the range, compressed.
struct NcEditor::RunUndo {
    int token = 0;
    long pos = 0;
    long length = 0;
    bool undone = false;
    std::future<QByteArray> packing;
    QByteArray packed;

    const QByteArray& other()
    {
        if (packing.valid())
            packed = packing.get();
        return packed;
    }
};

NcEditor::NcEditor(QWidget* parent)
    : QsciScintilla(parent)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(PlainEditorAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    setUtf8(true);
    // Lines end with LF inside the document; files get CR LF when they are written.
    setEolMode(EolUnix);
    setWrapMode(WrapNone);
    setCaretLineVisible(false);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setAutoIndent(false);
    setBraceMatching(NoBraceMatch);

    QFont font(QStringLiteral("Courier New"));
    // Scintilla takes sizes in points: 13 pixels on a 96 dpi screen.
    font.setPointSizeF(13 * 72.0 / 96.0);
    font.setStyleHint(QFont::TypeWriter);
    mLexer = new GCodeLexer(this);
    // The lexer's fonts win over the editor's own, so the font is set there for
    // every style.
    mLexer->setFont(font, -1);
    setLexer(mLexer);
    setFont(font);
    setMarginsFont(font);

    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
    SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);

    // No notification for each insertion or deletion: the widget answers each one with
    // an accessibility event whose offset it counts from the start of the text, which
    // makes a script rewriting every line of a long program (or the undo of it) take
    // time in the square of the program's length. So textChanged and linesChanged are
    // not emitted; the margin follows the line count when the view updates. (The mask
    // lets a notification through when any of its bits match, and text changes carry
    // the bits of who made them, so only markers and folding are asked for.)
    // The undo and redo of a script run (SC_MOD_CONTAINER) come through as well.
    SendScintilla(Sci::SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(Sci::SC_MOD_CHANGEMARKER | Sci::SC_MOD_CHANGEFOLD | Sci::SC_MOD_CONTAINER));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &NcEditor::updateMarginWidth);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &NcEditor::onModified);

    mCommitTimer = new QTimer(this);
    mCommitTimer->setSingleShot(true);
    mCommitTimer->setInterval(0);
    connect(mCommitTimer, &QTimer::timeout, this, &NcEditor::syncWidget);
    updateMarginWidth();
}

NcEditor::~NcEditor() = default;

void NcEditor::updateMarginWidth()
{
    int digits = 1;
    for (long n = SendScintilla(Sci::SCI_GETLINECOUNT); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 3);
    if (digits == mMarginDigits)
        return;
    mMarginDigits = digits;
    setMarginWidth(0, QString(digits + 1, u'9'));
}

// --- positions -------------------------------------------------------------------

long NcEditor::lineStartPos(int line) const
{
    return SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

long NcEditor::lineEndPos(int line) const
{
    return SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
}

long NcEditor::anchorPos() const
{
    return SendScintilla(Sci::SCI_GETANCHOR);
}

long NcEditor::caretPos() const
{
    return SendScintilla(Sci::SCI_GETCURRENTPOS);
}

tw::TextPoint NcEditor::clampedPoint(tw::TextPoint point) const
{
    const int count = lineCount();
    if (count == 0)
        return {};
    const int line = std::clamp(point.line, 0, count - 1);
    if (point.column <= 0)
        return {line, 0};
    const long start = lineStartPos(line);
    const long end = lineEndPos(line);
    // The line's length in UTF-16 units: its byte length is more than that as soon as
    // it holds a character beyond ASCII.
    const int units = int(SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end));
    return {line, std::min(point.column, units)};
}

long NcEditor::posOf(tw::TextPoint point) const
{
    if (lineCount() == 0)
        return 0;
    const tw::TextPoint p = clampedPoint(point);
    const long start = lineStartPos(p.line);
    if (p.column == 0)
        return start;
    const long end = lineEndPos(p.line);
    const long units = SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end);
    if (p.column >= units)
        return end;
    if (units == end - start)
        return start + p.column;  // one byte a unit: ASCII
    const auto relative = [&](int column) {
        return SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), long(column));
    };
    long pos = relative(p.column);
    // A column between the two units of a surrogate pair names no place in the
    // document; the place in front of the character is taken.
    if (pos <= start)
        pos = relative(p.column - 1);
    return std::clamp(pos, start, end);
}

tw::TextPoint NcEditor::pointOf(long pos) const
{
    if (lineCount() == 0)
        return {};
    const int line = int(SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
    const long start = lineStartPos(line);
    pos = std::min(pos, lineEndPos(line));
    if (pos <= start)
        return {line, 0};
    return {line, int(SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), pos))};
}

void NcEditor::setDocSelection(long anchor, long caret) const
{
    SendScintilla(Sci::SCI_SETSELECTION, static_cast<unsigned long>(caret), anchor);
}

const char* NcEditor::bytesAt(long from, long length) const
{
    return reinterpret_cast<const char*>(
        SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), length));
}

void NcEditor::replaceRange(long from, long to, const QByteArray& bytes) const
{
    replaceRange(from, to, bytes.constData(), bytes.size());
}

void NcEditor::replaceRange(long from, long to, const char* bytes, qsizetype length) const
{
    if (mScriptRunDepth > 0 && !mRunChanged) {
        // The first change of a run: the text as it was, for the run's undo.
        const long size = SendScintilla(Sci::SCI_GETLENGTH);
        const auto* all = reinterpret_cast<const char*>(SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        mRunBefore = QByteArray(all, size);
        mRunChanged = true;
    }
    replaceRaw(from, to, bytes, length);
}

void NcEditor::replaceRaw(long from, long to, const char* bytes, qsizetype length) const
{
    ++mVersion;
    SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(length), length > 0 ? bytes : "");
}

void NcEditor::insertText(long pos, const QByteArray& bytes) const
{
    replaceRange(pos, pos, bytes);
}

// --- lines -------------------------------------------------------------------------

int NcEditor::lineCount() const
{
    if (mScriptRunDepth > 0 && mCountVersion == mVersion)
        return mCachedCount;
    const int count = mNoLines && SendScintilla(Sci::SCI_GETLENGTH) == 0 ? 0 : int(SendScintilla(Sci::SCI_GETLINECOUNT));
    if (mScriptRunDepth > 0) {
        mCountVersion = mVersion;
        mCachedCount = count;
    }
    return count;
}

void NcEditor::lineSpan(int index, long& start, long& end) const
{
    if (mScriptRunDepth > 0 && mSpanVersion == mVersion && mSpanLine == index) {
        start = mSpanStart;
        end = mSpanEnd;
        return;
    }
    start = lineStartPos(index);
    end = lineEndPos(index);
    if (mScriptRunDepth > 0) {
        mSpanVersion = mVersion;
        mSpanLine = index;
        mSpanStart = start;
        mSpanEnd = end;
    }
}

QString NcEditor::lineText(int index) const
{
    if (!mPending.empty() && index >= mPending.front().index && index <= mPending.back().index) {
        const auto it = std::lower_bound(mPending.begin(), mPending.end(), index,
                                         [](const PendingLine& p, int i) { return p.index < i; });
        if (it != mPending.end() && it->index == index)
            return QString::fromUtf8(mPendingBytes.constData() + it->offset, it->length);
    }
    long start = 0;
    long end = 0;
    lineSpan(index, start, end);
    const long length = end - start;
    if (length <= 0)
        return QString();
    return QString::fromUtf8(bytesAt(start, length), length);
}

QStringList NcEditor::lines() const
{
    commitPendingLines();
    QStringList result;
    const int count = lineCount();
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(lineText(i));
    return result;
}

void NcEditor::replaceLine(int index, QString text)
{
    if (lineCount() == 0) {
        replaceAllLines({std::move(text)});
        return;
    }
    const bool breaks = text.contains(u'\n') || text.contains(u'\r');
    // Collected lines stay in ascending order, each once.
    if (!mPending.empty() && (breaks || index <= mPending.back().index))
        commitPendingLines();
    long start = 0;
    long end = 0;
    lineSpan(index, start, end);
    const qsizetype oldLen = end - start;
    const char* old = bytesAt(start, oldLen);

    // The new text is encoded straight behind the bytes collected so far.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype offset = mPendingBytes.size();
    const qsizetype room = offset + encoder.requiredSpace(text.size());
    if (room > mPendingBytes.capacity())
        mPendingBytes.reserve(std::max(room, 2 * mPendingBytes.capacity()));
    mPendingBytes.resize(room);
    char* const at = mPendingBytes.data() + offset;
    const qsizetype length = encoder.appendToBuffer(at, text) - at;
    mPendingBytes.resize(offset + length);
    if (oldLen == length && (oldLen == 0 || std::memcmp(old, mPendingBytes.constData() + offset, size_t(oldLen)) == 0)) {
        mPendingBytes.resize(offset);
        return;
    }
    if (!breaks) {
        mPending.push_back({index, offset, length});
        scheduleSync();
        return;
    }
    const QByteArray bytes = mPendingBytes.sliced(offset);
    mPendingBytes.resize(offset);

    // A text with line breaks becomes several lines at once. Points on this line keep
    // their columns (as far as the new text reaches); the document would otherwise
    // move a point at the line's end to where the change starts.
    const long anchor = anchorPos();
    const long caret = caretPos();
    const bool anchorHere = anchor >= start && anchor <= end;
    const bool caretHere = caret >= start && caret <= end;
    tw::TextPoint anchorPoint, caretPoint;
    if (anchorHere)
        anchorPoint = pointOf(anchor);
    if (caretHere)
        caretPoint = pointOf(caret);
    replaceRange(start, end, bytes);
    if (anchorHere || caretHere) {
        const long newAnchor = anchorHere ? posOf(anchorPoint) : anchorPos();
        const long newCaret = caretHere ? posOf(caretPoint) : caretPos();
        setDocSelection(newAnchor, newCaret);
    }
}

void NcEditor::commitPendingLines() const
{
    if (mPending.empty())
        return;
    // The editor's points keep their lines and columns, as the points of the
    // in-memory buffer do; a replacement would move those inside it to its start.
    const tw::TextPoint anchor = pointOf(anchorPos());
    const tw::TextPoint caret = pointOf(caretPos());
    const long length = SendScintilla(Sci::SCI_GETLENGTH);
    const long spanned = lineEndPos(mPending.back().index) - lineStartPos(mPending.front().index);
    if (spanned > length / 2) {
        // Changes over most of the program replace the whole text: the document drops
        // all its lines at once, where a range of them goes a line and a byte at a time
        // (three times slower over a long program). The view stays where it was.
        const long top = SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
        const long x = SendScintilla(Sci::SCI_GETXOFFSET);
        writePendingSegment(0, mPending.size() - 1, 0, lineCount() - 1);
        mPending.clear();
        mPendingBytes.clear();
        setDocSelection(posOf(anchor), posOf(caret));
        SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
        SendScintilla(Sci::SCI_SETXOFFSET, static_cast<unsigned long>(x));
        return;
    }
    // Lines close together go in one replacement with the unchanged lines between
    // them; a longer run of unchanged lines starts another.
    constexpr int kLargestGap = 64;
    size_t first = 0;
    for (size_t i = 1; i <= mPending.size(); ++i) {
        if (i == mPending.size() || mPending[i].index - mPending[i - 1].index > kLargestGap) {
            writePendingSegment(first, i - 1, mPending[first].index, mPending[i - 1].index);
            first = i;
        }
    }
    mPending.clear();
    mPendingBytes.clear();
    setDocSelection(posOf(anchor), posOf(caret));
}

void NcEditor::writePendingSegment(size_t first, size_t last, int firstLine, int lastLine) const
{
    const long start = lineStartPos(firstLine);
    const long end = lineEndPos(lastLine);
    const char* old = bytesAt(start, end - start);

    // The old lines are walked in the bytes themselves: a line ends at LF, CR or CR LF.
    // The new text is written into one block of its final size at most.
    const qsizetype oldLen = end - start;
    qsizetype newBytes = 0;
    for (size_t i = first; i <= last; ++i)
        newBytes += mPending[i].length;
    QByteArray bytes(oldLen + newBytes, Qt::Uninitialized);
    char* out = bytes.data();
    size_t next = first;
    qsizetype at = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        // The line's end: the first LF, or a CR before it.
        const auto* lf = static_cast<const char*>(std::memchr(old + at, '\n', size_t(oldLen - at)));
        qsizetype lineEnd = lf ? lf - old : oldLen;
        if (const void* cr = std::memchr(old + at, '\r', size_t(lineEnd - at)))
            lineEnd = static_cast<const char*>(cr) - old;
        if (next <= last && mPending[next].index == line) {
            std::memcpy(out, mPendingBytes.constData() + mPending[next].offset, size_t(mPending[next].length));
            out += mPending[next].length;
            ++next;
        } else {
            std::memcpy(out, old + at, size_t(lineEnd - at));
            out += lineEnd - at;
        }
        at = lineEnd;
        if (line < lastLine) {
            // The line end as the document has it.
            const qsizetype breakLength = old[at] == '\r' && at + 1 < oldLen && old[at + 1] == '\n' ? 2 : 1;
            std::memcpy(out, old + at, size_t(breakLength));
            out += breakLength;
            at += breakLength;
        }
    }
    bytes.truncate(out - bytes.constData());

    if (start == 0 && end == SendScintilla(Sci::SCI_GETLENGTH)) {
        // The whole text (see commitPendingLines).
        replaceRange(0, end, bytes);
        return;
    }
    // Only the bytes that differ are replaced: a scaled value in the middle of a block
    // costs the undo history the value, not the block.
    const qsizetype prefix = commonPrefix(old, oldLen, bytes.constData(), bytes.size());
    const qsizetype suffix = commonSuffix(old, oldLen, bytes.constData(), bytes.size(), prefix);
    replaceRange(start + prefix, end - suffix, bytes.constData() + prefix, bytes.size() - prefix - suffix);
}

void NcEditor::insertLines(int index, const QStringList& lines)
{
    commitPendingLines();
    if (lines.isEmpty())
        return;
    const int count = lineCount();
    if (count == 0) {
        mNoLines = false;
        insertText(0, Utf8Lines(lines, false, false));
        return;
    }
    if (index >= count) {
        appendLines(lines);
        return;
    }
    insertText(lineStartPos(index), Utf8Lines(lines, false, true));
}

void NcEditor::appendLines(const QStringList& lines)
{
    commitPendingLines();
    if (lines.isEmpty())
        return;
    const bool none = lineCount() == 0;
    mNoLines = false;
    insertText(SendScintilla(Sci::SCI_GETLENGTH), Utf8Lines(lines, !none, false));
}

void NcEditor::setLines(tw::NcLines lines)
{
    // Lines waiting to be written go into the old text first: it is kept whole until
    // the new text is in (see below).
    commitPendingLines();
    const tw::TextPoint anchor = pointOf(anchorPos());
    const tw::TextPoint caret = pointOf(caretPos());
    const bool none = lines.isEmpty();
    ShrinkingBytes text(size_t(Utf8Size(lines)));
    const qsizetype size = WriteUtf8(lines, text.data());
    // The lines are given up before the document takes the text, and the text goes
    // in a piece at a time from its end, each piece's pages given back at once: the
    // program is never held whole beside the document.
    lines = tw::NcLines();

    // The new text goes in behind the old, which goes only when all of it is in: work
    // stopped on the way takes the new text out again and leaves the old program as
    // it was, its undo history included. The widget does not show the two together.
    const long oldSize = SendScintilla(Sci::SCI_GETLENGTH);
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    setUndoCollection(false);
    SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(oldSize + size + 1));
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    tw::Progress* const progress = this->progress();
    for (qsizetype end = size; end > 0;) {
        qsizetype begin = std::max<qsizetype>(end - kPiece, 0);
        // Not inside a character.
        while (begin > 0 && (uchar(text.data()[begin]) & 0xC0) == 0x80)
            --begin;
        replaceRaw(oldSize, oldSize, text.data() + begin, end - begin);
        text.shrink(size_t(begin));
        end = begin;
        if (progress && !progress->advance(size - end, size)) {
            replaceRaw(oldSize, SendScintilla(Sci::SCI_GETLENGTH), "", 0);
            setUndoCollection(mScriptRunDepth == 0);
            setDocSelection(posOf(anchor), posOf(caret));
            setUpdatesEnabled(updates);
            throw tw::Cancelled();
        }
    }
    // The earlier history, a run's included, refers to text that is gone.
    replaceRaw(0, oldSize, "", 0);
    setUndoCollection(mScriptRunDepth == 0);
    SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    forgetRunUndo();
    mNoLines = none;
    ++mVersion;
    setUpdatesEnabled(updates);

    setDocSelection(posOf(anchor), posOf(caret));
    if (mApart != Apart::None)
        mApartPoint = clampedPoint(mApartPoint);
    if (mHeld) {
        // Held points stay within the new text, as the editor's own do.
        mHeldCaret = clampedPoint(mHeldCaret);
        mHeldStart = clampedPoint(mHeldStart);
        mHeldEnd = clampedPoint(mHeldEnd);
        mHeldChanged = true;
        scheduleSync();
    }
}

void NcEditor::setUndoCollection(bool on)
{
    SendScintilla(Sci::SCI_SETUNDOCOLLECTION, on ? 1UL : 0UL);
}

void NcEditor::forgetRunUndo()
{
    mRunUndos.clear();
    mRunUndoDue.clear();
    mRunBefore = QByteArray();
    mRunChanged = false;
}

qsizetype NcEditor::runUndoBytes() const
{
    qsizetype bytes = mRunBefore.capacity();
    for (const auto& run : mRunUndos)
        bytes += run->other().capacity();
    return bytes;
}

// The run's change reduced to the range that differs, its old text compressed behind
// one undo action of the document.
void NcEditor::finishRunUndo()
{
    if (!mRunChanged)
        return;
    mRunChanged = false;
    QByteArray before = std::move(mRunBefore);
    mRunBefore = QByteArray();
    const long size = SendScintilla(Sci::SCI_GETLENGTH);
    const auto* now = reinterpret_cast<const char*>(SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    const qsizetype prefix = commonPrefix(before.constData(), before.size(), now, size);
    const qsizetype suffix = commonSuffix(before.constData(), before.size(), now, size, prefix);
    if (prefix + suffix == before.size() && before.size() == size)
        return;
    // The old text of the range, kept as its differences from the new.
    QByteArray delta = LineDelta(QByteArrayView(before).sliced(prefix, before.size() - prefix - suffix),
                                 QByteArrayView(now + prefix, size - prefix - suffix));
    before = QByteArray();

    // A new action ends every redo: runs that were undone cannot come back.
    std::erase_if(mRunUndos, [](const std::unique_ptr<RunUndo>& run) { return run->undone; });
    auto run = std::make_unique<RunUndo>();
    run->token = mNextRunToken++;
    run->pos = long(prefix);
    run->length = long(size - prefix - suffix);
    run->packing = Pack(std::move(delta));
    SendScintilla(Sci::SCI_ADDUNDOACTION, static_cast<unsigned long>(run->token), 0L);
    mRunUndos.push_back(std::move(run));
}

void NcEditor::onModified(int, int type, const char*, int, int, int, int, int, int token, int)
{
    if (!(type & Sci::SC_MOD_CONTAINER))
        return;
    // The document takes no change while it undoes: the run's text is put back
    // when the undo is over.
    mRunUndoDue.emplace_back(token, (type & Sci::SC_PERFORMED_REDO) != 0);
    scheduleSync();
}

void NcEditor::applyRunUndo()
{
    if (mRunUndoDue.empty())
        return;
    const auto due = std::exchange(mRunUndoDue, {});
    for (const auto& [token, redo] : due) {
        const auto it = std::find_if(mRunUndos.begin(), mRunUndos.end(),
                                     [&](const std::unique_ptr<RunUndo>& run) { return run->token == token; });
        if (it == mRunUndos.end() || (*it)->undone != redo)
            continue;
        RunUndo& run = **it;
        const QByteArrayView current(bytesAt(run.pos, run.length), run.length);
        const QByteArray text = ApplyLineDelta(current, qUncompress(run.other()));
        // The text that goes, as its differences from the text that comes back.
        QByteArray delta = LineDelta(current, text);
        setUndoCollection(false);
        replaceRaw(run.pos, run.pos + run.length, text.constData(), text.size());
        setUndoCollection(true);
        run.length = long(text.size());
        run.packed = QByteArray();
        run.packing = Pack(std::move(delta));
        run.undone = !redo;
        setDocSelection(run.pos, run.pos);
        SendScintilla(Sci::SCI_SCROLLCARET);
    }
    releaseCaret();
}


// --- caret and selection -------------------------------------------------------------

tw::TextPoint NcEditor::caret() const
{
    if (mHeld)
        return mHeldCaret;
    commitPendingLines();
    if (mApart == Apart::Caret)
        return clampedPoint(mApartPoint);
    return pointOf(caretPos());
}

tw::TextPoint NcEditor::selectionStart() const
{
    if (mHeld)
        return mHeldStart;
    commitPendingLines();
    if (mApart == Apart::Selection)
        return clampedPoint(mApartPoint);
    return pointOf(anchorPos());
}

tw::TextPoint NcEditor::selectionEnd() const
{
    if (mHeld)
        return mHeldEnd;
    commitPendingLines();
    if (mApart == Apart::Selection)
        return clampedPoint(mApartPoint);
    return pointOf(caretPos());
}

void NcEditor::setCaret(tw::TextPoint point)
{
    if (mScriptRunDepth > 0) {
        holdPoints();
        mHeldCaret = point;
        mHeldChanged = true;
        scheduleSync();
        return;
    }
    commitPendingLines();
    showPoints(point, selectionStart(), selectionEnd());
    SendScintilla(Sci::SCI_SCROLLCARET);
}

void NcEditor::setSelection(tw::TextPoint start, tw::TextPoint end)
{
    if (mScriptRunDepth > 0) {
        holdPoints();
        mHeldStart = start;
        mHeldEnd = end;
        mHeldChanged = true;
        scheduleSync();
        return;
    }
    commitPendingLines();
    showPoints(caret(), start, end);
}

void NcEditor::holdPoints()
{
    if (mHeld)
        return;
    mHeldCaret = caret();
    mHeldStart = selectionStart();
    mHeldEnd = selectionEnd();
    mHeld = true;
}

void NcEditor::showHeldPoints()
{
    if (!mHeld || !mHeldChanged)
        return;
    commitPendingLines();
    mHeldChanged = false;
    showPoints(mHeldCaret, mHeldStart, mHeldEnd);
}

void NcEditor::syncWidget()
{
    commitPendingLines();
    applyRunUndo();
    showHeldPoints();
}

void NcEditor::scheduleSync()
{
    if (!mCommitTimer->isActive())
        mCommitTimer->start();
}

void NcEditor::showPoints(tw::TextPoint caret, tw::TextPoint start, tw::TextPoint end)
{
    const long caretAt = posOf(caret);
    const long from = posOf(start);
    const long to = posOf(end);
    mApart = Apart::None;
    if (from == to) {
        // An empty selection would show as a caret: the editor shows the caret, and
        // keeps the empty selection's place apart when it differs.
        setDocSelection(caretAt, caretAt);
        if (caretAt != from) {
            mApart = Apart::Selection;
            mApartPoint = clampedPoint(start);
        }
    } else {
        // The editor shows the selection, its caret at the selection's end; a current
        // line elsewhere is kept apart.
        setDocSelection(from, to);
        if (caretAt != to) {
            mApart = Apart::Caret;
            mApartPoint = clampedPoint(caret);
        }
    }
}

void NcEditor::clearUndo()
{
    commitPendingLines();
    SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    forgetRunUndo();
}

void NcEditor::beginScriptRun()
{
    commitPendingLines();
    applyRunUndo();
    if (mScriptRunDepth++ == 0) {
        // The document records nothing while the run goes on (see the top).
        setUndoCollection(false);
        mRunChanged = false;
    }
}

void NcEditor::endScriptRun()
{
    commitPendingLines();
    if (mScriptRunDepth > 0 && --mScriptRunDepth == 0) {
        setUndoCollection(true);
        finishRunUndo();
#if defined(__GLIBC__)
        // A run over a long program frees large blocks; give their pages back to
        // the system rather than keep them in the heap.
        malloc_trim(0);
#endif
        if (mHeld) {
            showHeldPoints();
            // The view follows the current line once, now that the run is over (not
            // the widget's caret, which may be the end of a selection far away).
            const long current = posOf(mHeldCaret);
            mHeld = false;
            SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(current), current);
        }
    }
}

// --- the user --------------------------------------------------------------------------

void NcEditor::undo()
{
    ++mVersion;
    commitPendingLines();
    QsciScintilla::undo();
    applyRunUndo();
}

void NcEditor::redo()
{
    ++mVersion;
    commitPendingLines();
    QsciScintilla::redo();
    applyRunUndo();
}

bool NcEditor::event(QEvent* event)
{
    ++mVersion; // whatever the event does to the text
    syncWidget();
    return QsciScintilla::event(event);
}

bool NcEditor::viewportEvent(QEvent* event)
{
    ++mVersion;
    syncWidget();
    return QsciScintilla::viewportEvent(event);
}

void NcEditor::keyPressEvent(QKeyEvent* event)
{
    releaseCaret();
    // Ctrl+Shift+Z redoes, as Ctrl+Y does.
    if (event->key() == Qt::Key_Z
        && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == (Qt::ControlModifier | Qt::ShiftModifier)) {
        redo();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    applyRunUndo();
}

void NcEditor::mousePressEvent(QMouseEvent* event)
{
    releaseCaret();
    QsciScintilla::mousePressEvent(event);
}

void NcEditor::inputMethodEvent(QInputMethodEvent* event)
{
    releaseCaret();
    QsciScintilla::inputMethodEvent(event);
}

} // namespace tw::app
