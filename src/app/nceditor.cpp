#include "app/nceditor.h"

#include "app/gcodelexer.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTimer>

#include <algorithm>

namespace tw::app {

namespace {

using Sci = QsciScintillaBase;

// The length of the longest common start of [a] and [b] that ends on a character
// boundary of both.
qsizetype commonPrefix(const char* a, qsizetype aLen, const char* b, qsizetype bLen)
{
    const qsizetype limit = std::min(aLen, bLen);
    qsizetype n = 0;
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
    const qsizetype limit = std::min(aLen, bLen) - skip;
    qsizetype n = 0;
    while (n < limit && a[aLen - 1 - n] == b[bLen - 1 - n])
        ++n;
    while (n > 0 && (uchar(a[aLen - n]) & 0xC0) == 0x80)
        --n;
    return n;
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
    SendScintilla(Sci::SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(Sci::SC_MOD_CHANGEMARKER | Sci::SC_MOD_CHANGEFOLD));
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &NcEditor::updateMarginWidth);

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
    if (mNoLines && SendScintilla(Sci::SCI_GETLENGTH) == 0)
        return 0;
    return int(SendScintilla(Sci::SCI_GETLINECOUNT));
}

QString NcEditor::lineText(int index) const
{
    if (!mPending.empty() && index >= mPending.front().index && index <= mPending.back().index) {
        const auto it = std::lower_bound(mPending.begin(), mPending.end(), index,
                                         [](const PendingLine& p, int i) { return p.index < i; });
        if (it != mPending.end() && it->index == index)
            return QString::fromUtf8(mPendingBytes.constData() + it->offset, it->length);
    }
    const long start = lineStartPos(index);
    const long length = lineEndPos(index) - start;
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
    const long start = lineStartPos(index);
    const long end = lineEndPos(index);
    const qsizetype oldLen = end - start;
    const char* old = bytesAt(start, oldLen);

    // The new text is encoded straight behind the bytes collected so far.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype offset = mPendingBytes.size();
    mPendingBytes.resize(offset + encoder.requiredSpace(text.size()));
    char* const at = mPendingBytes.data() + offset;
    const qsizetype length = encoder.appendToBuffer(at, text) - at;
    mPendingBytes.resize(offset + length);
    if (oldLen == length && (oldLen == 0 || std::equal(old, old + oldLen, mPendingBytes.constData() + offset))) {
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
    // Lines close together go in one replacement with the unchanged lines between
    // them; a longer run of unchanged lines starts another.
    constexpr int kLargestGap = 64;
    size_t first = 0;
    for (size_t i = 1; i <= mPending.size(); ++i) {
        if (i == mPending.size() || mPending[i].index - mPending[i - 1].index > kLargestGap) {
            writePendingSegment(first, i - 1);
            first = i;
        }
    }
    mPending.clear();
    mPendingBytes.clear();
    setDocSelection(posOf(anchor), posOf(caret));
}

void NcEditor::writePendingSegment(size_t first, size_t last) const
{
    const int firstLine = mPending[first].index;
    const int lastLine = mPending[last].index;
    const long start = lineStartPos(firstLine);
    const long end = lineEndPos(lastLine);
    const char* old = bytesAt(start, end - start);

    // The old lines are walked in the bytes themselves: a line ends at LF, CR or CR LF.
    const qsizetype oldLen = end - start;
    QByteArray bytes;
    bytes.reserve(oldLen + oldLen / 8 + 64);
    size_t next = first;
    qsizetype at = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        qsizetype lineEnd = at;
        while (lineEnd < oldLen && old[lineEnd] != '\n' && old[lineEnd] != '\r')
            ++lineEnd;
        if (next <= last && mPending[next].index == line) {
            bytes.append(mPendingBytes.constData() + mPending[next].offset, mPending[next].length);
            ++next;
        } else
            bytes.append(old + at, lineEnd - at);
        at = lineEnd;
        if (line < lastLine) {
            // The line end as the document has it.
            const qsizetype breakLength = old[at] == '\r' && at + 1 < oldLen && old[at + 1] == '\n' ? 2 : 1;
            bytes.append(old + at, breakLength);
            at += breakLength;
        }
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

void NcEditor::replaceAllLines(QStringList lines)
{
    // Lines waiting to be written are replaced as well.
    mPending.clear();
    mPendingBytes.clear();
    const tw::TextPoint anchor = pointOf(anchorPos());
    const tw::TextPoint caret = pointOf(caretPos());
    const bool none = lines.isEmpty();
    const QByteArray bytes = Utf8Lines(lines, false, false);
    lines.clear();

    // Switching undo collection off and emptying the history both forget an open
    // undo group, and closing it afterwards would fail Scintilla's own check: a
    // script run's group (a script that loads a file) is closed first and opened
    // again after.
    const bool inGroup = mScriptRunDepth > 0;
    if (inGroup)
        SendScintilla(Sci::SCI_ENDUNDOACTION);
    SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    replaceRange(0, SendScintilla(Sci::SCI_GETLENGTH), bytes);
    SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    if (inGroup)
        SendScintilla(Sci::SCI_BEGINUNDOACTION);
    mNoLines = none;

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
    // As in replaceAllLines, a script run's open undo group survives.
    const bool inGroup = mScriptRunDepth > 0;
    if (inGroup)
        SendScintilla(Sci::SCI_ENDUNDOACTION);
    SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    if (inGroup)
        SendScintilla(Sci::SCI_BEGINUNDOACTION);
}

void NcEditor::beginScriptRun()
{
    commitPendingLines();
    if (mScriptRunDepth++ == 0)
        SendScintilla(Sci::SCI_BEGINUNDOACTION);
}

void NcEditor::endScriptRun()
{
    commitPendingLines();
    if (mScriptRunDepth > 0 && --mScriptRunDepth == 0) {
        SendScintilla(Sci::SCI_ENDUNDOACTION);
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
    commitPendingLines();
    QsciScintilla::undo();
}

void NcEditor::redo()
{
    commitPendingLines();
    QsciScintilla::redo();
}

bool NcEditor::event(QEvent* event)
{
    syncWidget();
    return QsciScintilla::event(event);
}

bool NcEditor::viewportEvent(QEvent* event)
{
    syncWidget();
    return QsciScintilla::viewportEvent(event);
}

void NcEditor::keyPressEvent(QKeyEvent* event)
{
    releaseCaret();
    QsciScintilla::keyPressEvent(event);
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
