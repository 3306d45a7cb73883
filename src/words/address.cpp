#include "words/address.h"

#include "linetext/linetext.h"
#include "words/mcparser/mcparser.h"
#include "words/plainnumber.h"

#include <QLocale>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

namespace {

// The first position at or after [from] below [n] that holds [a] or [b], or -1.
// Eight characters are compared at a time where the processor offers it: the walks
// for "(", ")" and address letters run over every line of a program.
inline qsizetype FindEither(const char16_t* s, qsizetype from, qsizetype n, char16_t a, char16_t b)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(chunk, wantA), _mm_cmpeq_epi16(chunk, wantB));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return -1;
}

// Upper-casing follows the user's locale, where lower-case letters may map to other
// letters (in Turkish, i becomes the dotted capital). Digits, signs and ASCII capitals
// are the same in every locale, so an address made only of them is used as it is:
// that is what scripts pass nearly always, and it saves a locale look-up per line.
QString UpperAddress(const QString& address)
{
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z'))
            return QLocale::system().toUpper(address);
    }
    return address;
}

} // namespace

qsizetype ValueTextEnd(QStringView line, qsizetype from)
{
    qsizetype i = from;
    const qsizetype n = line.size();
    while (i < n && IsValueChar(line[i]))
        ++i;
    return i;
}

qsizetype FindAddress(QStringView line, QStringView address)
{
    if (address.size() != 1)
        return line.indexOf(address);
    // One-letter addresses, nearly all there are: a direct walk over a short line
    // costs less than the library's general search.
    const char16_t letter = address.front().unicode();
    return FindEither(line.utf16(), 0, line.size(), letter, letter);
}

double EvaluateValueText(QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    double value = 0.0;
    if (n > 0 && ReadPlainNumber(s, n, value) == n)
        return value;
    int16_t status = 0;
    return EvaluateExpression(std::u16string_view(s, size_t(n)), status);
}

QString Spliced(QStringView line, qsizetype from, qsizetype end, QStringView text,
                QStringView tail)
{
    const qsizetype size = line.size() - (end - from) + text.size() + tail.size();
    if (size == 0)
        return QString();
    QString result(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    const auto put = [&out](QStringView part) {
        std::copy(part.utf16(), part.utf16() + part.size(), out);
        out += part.size();
    };
    put(line.first(from));
    put(text);
    put(line.sliced(end));
    put(tail);
    return result;
}

CommentSetAside::CommentSetAside(QStringView line)
{
    mRest = line;
    // The first "(" or ")"; most NC blocks have neither.
    const char16_t* s = line.utf16();
    const qsizetype n = line.size();
    const qsizetype first = FindEither(s, 0, n, u'(', u')');
    if (first < 0)
        return;
    if (s[first] == u')') {
        // A ")" before the first "(": no comment is handled, and the rest is the
        // whole line, with its "(" if it has one.
        mRestHasOpen = FindEither(s, first + 1, n, u'(', u'(') >= 0;
        return;
    }
    const qsizetype open = first;
    const qsizetype close = FindEither(s, open + 1, n, u')', u')');
    const qsizetype end = close < 0 ? n : close + 1;
    mComment = line.sliced(open, end - open);
    const QStringView head = line.first(open);
    const QStringView tail = line.sliced(end);
    mBuffer.resize(head.size() + tail.size());
    char16_t* out = mBuffer.data();
    std::copy(head.utf16(), head.utf16() + head.size(), out);
    std::copy(tail.utf16(), tail.utf16() + tail.size(), out + head.size());
    mRest = QStringView(mBuffer.constData(), mBuffer.size());
    // The head ends at the first "(", so only the tail can hold another.
    mRestHasOpen = FindEither(s, end, n, u'(', u'(') >= 0;
}

SpacelessLine::SpacelessLine(QStringView commentFree)
{
    const char16_t* s = commentFree.utf16();
    const qsizetype n = commentFree.size();
    mBuffer.resize(n);
    char16_t* out = mBuffer.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'(') {
            // A comment still in the line goes to the end, as StripSpaces_S puts it.
            mStripped = StripSpaces_S(commentFree.toString());
            mView = mStripped;
            return;
        }
        out[length] = c;
        length += c != u' ';
    }
    mBuffer.resize(length);
    mView = QStringView(mBuffer.constData(), mBuffer.size());
}

double ReadValue(QStringView spaceless, QStringView upperAddress)
{
    if (upperAddress.isEmpty())
        return NoValue;
    const qsizetype at = FindAddress(spaceless, upperAddress);
    if (at < 0)
        return NoValue;
    const qsizetype from = at + upperAddress.size();
    const qsizetype end = ValueTextEnd(spaceless, from);
    if (end == from)
        return NoValue;
    return EvaluateValueText(spaceless.sliced(from, end - from));
}

double ReadValueAfter(QStringView commentFree, qsizetype letterAt)
{
    // The value text of the spaceless line is the run of value characters after the
    // letter with the spaces skipped. Usually no space splits it, and it is read
    // where it stands; otherwise it is gathered on the stack.
    const char16_t* s = commentFree.utf16();
    const qsizetype n = commentFree.size();
    qsizetype start = letterAt + 1;
    while (start < n && s[start] == u' ')
        ++start;
    qsizetype end = start;
    while (end < n && IsValueChar(QChar(s[end])))
        ++end;
    qsizetype next = end;
    while (next < n && s[next] == u' ')
        ++next;
    if (next == n || !IsValueChar(QChar(s[next]))) {
        if (end == start)
            return NoValue;
        return EvaluateValueText(commentFree.sliced(start, end - start));
    }
    ValueTextBuffer text;
    GatherValueText(commentFree, start, text);
    if (text.isEmpty())
        return NoValue;
    return EvaluateValueText(QStringView(text.constData(), text.size()));
}

qsizetype GatherValueText(QStringView commentFree, qsizetype from, ValueTextBuffer& text)
{
    const char16_t* s = commentFree.utf16();
    const qsizetype n = commentFree.size();
    qsizetype i = from;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u' ')
            continue;
        if (!IsValueChar(QChar(c)))
            break;
        text.append(c);
    }
    return i;
}

bool ReadSignedNumber(QStringView text, double& value)
{
    if (text.startsWith(u'+'))
        text = text.sliced(1);
    if (text.isEmpty())
        return false;
    if (ReadPlainNumber(text.utf16(), text.size(), value) == text.size())
        return true;
    int16_t status = 0;
    const double result = EvaluateExpression(std::u16string_view(text.utf16(), size_t(text.size())), status);
    if (status != 1)
        return false;
    value = result;
    return true;
}

bool ReadNumberAfter(QStringView commentFree, qsizetype letterAt, double& value)
{
    ValueTextBuffer text;
    GatherValueText(commentFree, letterAt + 1, text);
    return ReadSignedNumber(QStringView(text.constData(), text.size()), value);
}

double GetValue_S(const QString& address, const QString& s)
{
    if (address.isEmpty())
        return NoValue;
    // A line without "(" has no comment to strip; skipping the call spares a copy.
    const QString line = s.contains(u'(') ? StripComment_S(s) : s;
    if (line.isEmpty())
        return NoValue;
    const QString upper = UpperAddress(address);
    const SpacelessLine spaceless(line);
    return ReadValue(spaceless.view(), upper);
}

bool HasAddress_S(const QString& address, const QString& line)
{
    const QString upper = UpperAddress(address);
    if (upper.isEmpty())
        return false;
    return StripComment_S(line).contains(upper);
}

} // namespace tw
