// Text functions on one NC line.
//
// The comment of a line runs from its first "(" through its first ")" (or to the end
// of the line without one). Lines are short, but a range operation runs these
// functions over millions of lines, so each builds its result in one pass into one
// allocation, and returns the line itself (shared, not copied) when nothing changes.
// The space removal and word separation give exactly the results of the backward
// character-by-character edits that describe them; the reasoning is beside each one.
#include "nc/linetext.h"

#include <algorithm>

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

// Writes into a QString sized for the worst case and cuts it to what was written.
class LineWriter {
public:
    explicit LineWriter(qsizetype capacity) : mText(capacity, Qt::Uninitialized), mOut(mText.data()) {}
    void put(char16_t c) { *mOut++ = QChar(c); }
    void put(QStringView s)
    {
        std::copy(s.begin(), s.end(), mOut);
        mOut += s.size();
    }
    QChar last() const { return mOut[-1]; }
    bool empty() const { return mOut == mText.constData(); }
    QString take()
    {
        mText.truncate(mOut - mText.constData());
        return std::move(mText);
    }

private:
    QString mText;
    QChar* mOut;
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
    QString result = line;
    result.remove(span.open, span.end - span.open);
    return result;
}

// Removing every space of the body from its last character to its first leaves the
// other characters in their order, which is what one forward copy does.
QString StripSpaces_S(const QString& line)
{
    if (line.isEmpty())
        return QString();
    const QStringView text(line);
    const CommentSpan span = FindComment(text);
    const QStringView head = span.valid ? text.first(span.open) : text;
    const QStringView tail = span.valid ? text.sliced(span.end) : QStringView();
    const QStringView comment = span.valid ? text.sliced(span.open, span.end - span.open) : QStringView();
    if (tail.isEmpty() && !head.contains(u' '))
        return line;
    LineWriter out(line.size());
    for (const QChar c : head)
        if (c.unicode() != u' ')
            out.put(c.unicode());
    for (const QChar c : tail)
        if (c.unicode() != u' ')
            out.put(c.unicode());
    out.put(comment);
    return out.take();
}

// The backward scan inserts a space in front of each capital at position 1 or later
// whose left neighbour is not a space. Insertions at or after a position never change
// the characters before it, so every test sees the original neighbour, and a forward
// copy that puts a space in front of such capitals gives the same text. An inserted
// space always stands between a non-space and a capital, so it never joins a run of
// spaces; collapsing the runs therefore only concerns the body's own spaces, and is
// done in the same pass by skipping a space that follows a written space.
QString AddSpaces_S(const QString& line)
{
    if (line.isEmpty())
        return QString();
    const QStringView text(line);
    const CommentSpan span = FindComment(text);
    const QStringView head = span.valid ? text.first(span.open) : text;
    const QStringView tail = span.valid ? text.sliced(span.end) : QStringView();
    const QStringView comment = span.valid ? text.sliced(span.open, span.end - span.open) : QStringView();

    LineWriter out(2 * line.size());
    bool first = true;
    char16_t previous = 0;
    const auto put = [&](char16_t c) {
        if (!first && IsCapital(c) && previous != u' ')
            out.put(u' ');
        if (!(c == u' ' && !out.empty() && out.last().unicode() == u' '))
            out.put(c);
        previous = c;
        first = false;
    };
    for (const QChar c : head)
        put(c.unicode());
    for (const QChar c : tail)
        put(c.unicode());
    out.put(comment);
    return out.take();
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
