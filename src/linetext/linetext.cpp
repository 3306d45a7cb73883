// Text functions on one NC line.
//
// The comment of a line runs from its first "(" through its first ")" (or to the end
// of the line without one). Lines are short, but a range operation runs these
// functions over millions of lines, so each builds its result in one pass into one
// allocation, and returns the line itself (shared, not copied) when nothing changes.
// The space removal and word separation give exactly the results of the backward
// character-by-character edits that describe them; the reasoning is beside each one.
#include "linetext/linetext.h"

#include <QVarLengthArray>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

const QString CommentOpen = QStringLiteral("(");
const QString CommentClose = QStringLiteral(")");

namespace {

// Where the first comment of a line lies: [open, end) with end one past its ")" or
// the line's length. valid is false when the line has no "(" or when its first ")"
// stands before its first "(": such a line has no comment to handle.
struct CommentSpan {
    qsizetype open = -1;
    qsizetype end = -1;
    bool valid = false;
};

// The first "(" and the first ")", each found by the library's vectorised search;
// most NC blocks have no "(" and cost one search.
CommentSpan FindComment(QStringView line)
{
    CommentSpan span;
    span.open = line.indexOf(u'(');
    if (span.open < 0)
        return span;
    const qsizetype close = line.indexOf(u')');
    if (close < 0) {
        span.end = line.size();
        span.valid = true;
    } else if (close > span.open) {
        span.end = close + 1;
        span.valid = true;
    }
    return span;
}

inline bool IsCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Builds a result line in a buffer on the stack (on the heap for a rare long line)
// and makes it a QString of exactly its length: one allocation, no resizing.
class LineWriter {
public:
    explicit LineWriter(qsizetype capacity) : mBuffer(capacity) {}
    char16_t* out() { return mBuffer.data(); }
    QString take(const char16_t* end) const
    {
        return QString(reinterpret_cast<const QChar*>(mBuffer.data()), end - mBuffer.data());
    }

private:
    QVarLengthArray<char16_t, 512> mBuffer;
};

} // namespace

bool HasComment(const QString& line)
{
    return line.contains(u'(');
}

QString GetComment_S(const QString& line)
{
    const CommentSpan span = FindComment(line);
    if (!span.valid)
        return QString();
    return line.mid(span.open, span.end - span.open);
}

QString StripComment_S(const QString& line)
{
    const CommentSpan span = FindComment(line);
    if (!span.valid)
        return line;
    QString result(line.size() - (span.end - span.open), Qt::Uninitialized);
    QChar* out = result.data();
    const QChar* in = line.constData();
    std::copy(in, in + span.open, out);
    std::copy(in + span.end, in + line.size(), out + span.open);
    return result;
}

// A walk over a line in one pass, for the functions that rewrite the body and put
// the comment at the end. Characters up to the first "(" are body; at the "(" the
// walk learns whether the line has a comment to handle: not when a ")" came before
// it (then the rest of the line is body too), otherwise the comment runs through the
// next ")" or to the end, and the body continues after it. [feed] sees every body
// character in order; the result is the body followed by the comment. Returns
// whether the comment had body text after it (and so moves to the end).
// Whether the line holds a "(", eight characters compared at a time where the
// processor offers it.
bool HasOpen(const char16_t* s, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi16(static_cast<short>(u'('));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, open)) != 0)
            return true;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == u'(')
            return true;
    }
    return false;
}

template <typename Feed>
bool WalkBody(const char16_t* s, qsizetype n, Feed&& feed, qsizetype& commentBegin, qsizetype& commentEnd)
{
    commentBegin = commentEnd = n;
    // Most lines have no "(": all of the line is body, and the walk needs no test
    // for the comment's characters.
    if (!HasOpen(s, n)) {
        for (qsizetype i = 0; i < n; ++i)
            feed(s[i]);
        return false;
    }
    qsizetype close = -1;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'(')
            break;
        if (c == u')' && close < 0)
            close = i;
        feed(c);
    }
    if (i == n)
        return false;
    if (close >= 0) {
        // The first ")" stands before the first "(": no comment is handled.
        for (; i < n; ++i)
            feed(s[i]);
        return false;
    }
    qsizetype end = i + 1;
    while (end < n && s[end] != u')')
        ++end;
    end = end < n ? end + 1 : n;
    commentBegin = i;
    commentEnd = end;
    for (qsizetype j = end; j < n; ++j)
        feed(s[j]);
    return end < n;
}

// Removing every space of the body from its last character to its first leaves the
// other characters in their order, which is what one forward copy does.
QString StripSpaces_S(const QString& line)
{
    if (line.isEmpty())
        return QString();
    const char16_t* s = reinterpret_cast<const char16_t*>(line.utf16());
    const qsizetype n = line.size();
    LineWriter writer(n);
    char16_t* const begin = writer.out();
    char16_t* o = begin;
    qsizetype commentBegin = 0;
    qsizetype commentEnd = 0;
    const bool moved = WalkBody(s, n, [&](char16_t c) {
        *o = c;
        o += c != u' ';
    }, commentBegin, commentEnd);
    // Nothing removed and no comment moved: the line stays as it is.
    if (!moved && o - begin == commentBegin)
        return line;
    for (qsizetype i = commentBegin; i < commentEnd; ++i)
        *o++ = s[i];
    return writer.take(o);
}

// The backward scan inserts a space in front of each capital at position 1 or later
// whose left neighbour is not a space. Insertions at or after a position never change
// the characters before it, so every test sees the original neighbour, and a forward
// copy that puts a space in front of such capitals gives the same text. An inserted
// space always stands between a non-space and a capital, so it never joins a run of
// spaces; collapsing the runs therefore only concerns the body's own spaces, and is
// done in the same pass by dropping a space that follows a space of the body.
QString AddSpaces_S(const QString& line)
{
    if (line.isEmpty())
        return QString();
    const char16_t* s = reinterpret_cast<const char16_t*>(line.utf16());
    const qsizetype n = line.size();
    LineWriter writer(2 * n);
    char16_t* o = writer.out();
    bool started = false;  // the body's first character gets no space in front
    char16_t previous = 0; // the body character before the current one
    bool changed = false;
    qsizetype commentBegin = 0;
    qsizetype commentEnd = 0;
    const bool moved = WalkBody(s, n, [&](char16_t c) {
        if (c == u' ') {
            if (!started || previous != u' ')
                *o++ = c;
            else
                changed = true;
        } else {
            if (started && previous != u' ' && IsCapital(c)) {
                *o++ = u' ';
                changed = true;
            }
            *o++ = c;
        }
        previous = c;
        started = true;
    }, commentBegin, commentEnd);
    if (!changed && !moved)
        return line;
    for (qsizetype i = commentBegin; i < commentEnd; ++i)
        *o++ = s[i];
    return writer.take(o);
}

QString Front_S(const QString& s, const QString& line)
{
    return s + line;
}

QString Rear_S(const QString& s, const QString& line)
{
    return line + s;
}

QString Remove_S(const QString& address, const QString& line)
{
    const QStringView text(line);
    QStringView work = text;
    QStringView head = text;
    QStringView tail;
    QStringView comment;
    if (HasComment(line)) {
        const CommentSpan span = FindComment(text);
        if (span.valid) {
            head = text.first(span.open);
            tail = text.sliced(span.end);
            comment = text.sliced(span.open, span.end - span.open);
        }
        if (address == CommentOpen) {
            if (!span.valid)
                return line;
            return head.toString().append(tail);
        }
    }
    // The work text is the line without its comment; join it once when it has one.
    QString joined;
    if (!comment.isEmpty()) {
        joined.reserve(head.size() + tail.size());
        joined.append(head).append(tail);
        work = joined;
    }
    // An empty address never occurs in a line.
    const qsizetype p = address.isEmpty() ? -1 : work.indexOf(address);
    if (p < 0)
        return line;
    // The character directly in front of the address goes with the word.
    const QStringView front = p >= 1 ? work.first(p - 1) : QStringView();
    qsizetype stop = p + 1;
    while (stop < work.size() && IsValueChar(work[stop]))
        ++stop;
    const QStringView rest = work.sliced(stop);

    // Trim every character up to U+0020 at both ends of front + rest + comment.
    QString result;
    result.reserve(front.size() + rest.size() + comment.size());
    result.append(front).append(rest).append(comment);
    qsizetype b = 0;
    qsizetype e = result.size();
    while (b < e && result[b].unicode() <= u' ')
        ++b;
    while (e > b && result[e - 1].unicode() <= u' ')
        --e;
    if (b == 0 && e == result.size())
        return result;
    return result.sliced(b, e - b);
}

} // namespace tw
