#include "words/rotate.h"

#include "linetext/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/plainnumber.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

namespace {

// Degrees per radian, as rotation has always used it in both directions. Results are
// written with four decimals, far coarser than the digits this value lacks.
constexpr double DegreesPerRadian = 57.29577951;

// Points farther than this from the centre along an axis are not rotated but put on
// the centre (distance 0).
constexpr double RangeLimit = 200000;

// A point on an axis is moved this far off it, so that the arctangent never divides
// by zero; the shift stays far below the four decimals that are written.
constexpr double AxisNudge = 1e-7;

// The angle of the point as seen from the centre, in degrees, from 0 to 360.
double PolarAngle(double x, double y, double cx, double cy)
{
    if (x == cx && y == cy)
        return 0;
    double dy = std::fabs(y - cy);
    if (dy == 0) {
        dy = AxisNudge;
        cy += AxisNudge;
    }
    double dx = std::fabs(x - cx);
    if (dx == 0) {
        dx = AxisNudge;
        cx += AxisNudge;
    }
    double a = std::atan(dy / dx) * DegreesPerRadian;
    if (cx > x && cy < y)
        a = 180 - a;
    if (cx > x && cy > y)
        a = a + 180;
    if (cx < x && cy > y)
        a = 360 - a;
    for (int i = 0; i < 2 && a > 360; ++i)
        a -= 360;
    for (int i = 0; i < 2 && a < 0; ++i)
        a += 360;
    return a;
}

} // namespace

void RotatePoint(double& x, double& y, double cx, double cy, double angle)
{
    if (angle == 0)
        return;
    double distance = 0;
    if (!(std::fabs(x - cx) > RangeLimit || std::fabs(y - cy) > RangeLimit)) {
        const double sum = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        distance = sum == 0 ? 0 : std::sqrt(sum);
    }
    const double turned = PolarAngle(x, y, cx, cy) + angle;
    x = cx + distance * std::cos(turned / DegreesPerRadian);
    y = cy + distance * std::sin(turned / DegreesPerRadian);
}

namespace {

// The rotated line rebuilt as separate replacements would rebuild it: each word is
// found by its first occurrence in the text as rewritten so far. Needed only when a
// new value text holds a letter (a non-finite value, or a decimal separator that is
// a letter), which a later search could find.
class RotatedLine {
public:
    explicit RotatedLine(QStringView rest)
    {
        mText.reserve(rest.size() + 4 * 24);
        mText.append(rest.utf16(), rest.size());
    }

    // ReplaceValue_S of a one-letter address: the value text after the first
    // [address] replaced by the short form of [value].
    void replaceValue(char16_t address, double value)
    {
        const QStringView view(mText.constData(), mText.size());
        const qsizetype at = FindAddress(view, QStringView(&address, 1));
        if (at < 0)
            return;
        const qsizetype from = at + 1;
        const qsizetype end = ValueTextEnd(view, from);
        char16_t number[kNumberTextCapacity];
        const qsizetype length = WriteShortForm(value, number);
        const qsizetype tail = mText.size() - end;
        const qsizetype size = from + length + tail;
        if (size > mText.size())
            mText.resize(size);
        char16_t* text = mText.data();
        std::memmove(text + from + length, text + end, sizeof(char16_t) * tail);
        std::memcpy(text + from, number, sizeof(char16_t) * length);
        mText.resize(size);
    }

    // The address and the short form of [value] after the last character.
    void appendWord(char16_t address, double value)
    {
        char16_t number[kNumberTextCapacity];
        const int length = WriteShortForm(value, number);
        mText.append(address);
        mText.append(number, length);
    }

    QString toString(QStringView comment)
    {
        QString result(mText.size() + comment.size(), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(result.data());
        std::memcpy(out, mText.constData(), sizeof(char16_t) * mText.size());
        if (!comment.isEmpty())  // an empty view may carry no pointer at all
            std::memcpy(out + mText.size(), comment.utf16(), sizeof(char16_t) * comment.size());
        return result;
    }

private:
    QVarLengthArray<char16_t, 256> mText;
};

// The first position of each character that rotation looks for, or NotFound. The
// arrays of positions have one slot more, MarkCount, where any other character
// would be noted; the walk never notes one.
enum Mark { MarkX, MarkY, MarkI, MarkJ, MarkOpen, MarkClose, MarkCount };
constexpr size_t NotFound = ~size_t(0);

// The mark of each character from "(" (0x28) to "Y" (0x59); only the six marked
// characters are ever looked up.
constexpr int8_t MarkOf(char16_t c)
{
    switch (c) {
    case u'X': return MarkX;
    case u'Y': return MarkY;
    case u'I': return MarkI;
    case u'J': return MarkJ;
    case u'(': return MarkOpen;
    case u')': return MarkClose;
    default: return MarkCount;
    }
}
constexpr auto kMarks = [] {
    std::array<int8_t, 0x5a - 0x28> marks{};
    for (size_t k = 0; k < marks.size(); ++k)
        marks[k] = MarkOf(char16_t(0x28 + k));
    return marks;
}();

inline bool IsMarked(char16_t c)
{
    return c == u'X' || c == u'Y' || c == u'I' || c == u'J' || c == u'(' || c == u')';
}

// Records in [first] the first position of each of X, Y, I, J, "(" and ")" in
// [text], walking it once, eight characters at a time where the processor offers it.
// A slot keeps the smallest position noted, so the positions are noted without a
// test of whether one is already there.
void FindMarks(const char16_t* s, size_t n, size_t (&first)[MarkCount + 1])
{
    for (size_t& slot : first)
        slot = NotFound;
    const auto note = [&](size_t k) {
        size_t& slot = first[kMarks[s[k] - 0x28]];
        slot = std::min(slot, k);
    };
    size_t k = 0;
#if defined(__SSE2__)
    // "X" and "Y", "(" and ")" differ only in their lowest bit.
    const __m128i low = _mm_set1_epi16(1);
    const __m128i xy = _mm_set1_epi16(u'Y'), parens = _mm_set1_epi16(u')');
    const __m128i i = _mm_set1_epi16(u'I'), j = _mm_set1_epi16(u'J');
    for (; k + 8 <= n; k += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i paired = _mm_or_si128(chunk, low);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(paired, xy), _mm_cmpeq_epi16(paired, parens)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, i), _mm_cmpeq_epi16(chunk, j)));
        // Two mask bits per character; the lower one of each marks it.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u;
        while (mask != 0) {
            note(k + (__builtin_ctz(mask) >> 1));
            mask &= mask - 1;
        }
    }
    // The last characters, fewer than eight, as the end of the last eight of the
    // line, the lanes already seen masked off.
    if (k < n && n >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        const __m128i paired = _mm_or_si128(chunk, low);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(paired, xy), _mm_cmpeq_epi16(paired, parens)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, i), _mm_cmpeq_epi16(chunk, j)));
        const unsigned seen = 2 * unsigned(8 - (n - k));
        unsigned mask = (static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u) >> seen << seen;
        while (mask != 0) {
            note(n - 8 + (__builtin_ctz(mask) >> 1));
            mask &= mask - 1;
        }
        return;
    }
#endif
    for (; k < n; ++k) {
        if (IsMarked(s[k]))
            note(k);
    }
}

// Reads the value of the word whose letter stands at [at] in the comment-free
// [rest] into [value], as GetValue_S reads it except that a leading "+" is taken as
// the sign it is; [run] is set to the length of the value text right after the
// letter, the text that the rewriting replaces. Returns false when no number stands
// there (a parameter, a bracketed expression, nothing): such a line is not rotated.
//
// Nearly every value is a plain number (a sign, at most 15 digits, at most one
// point) standing right after its letter and not followed, across spaces, by more
// value characters: then the spaceless line holds the same text, and it is read here
// as the expression reader reads such a number, its digits over a power of ten.
// Everything else goes the general way.
bool ReadWordValue(QStringView rest, qsizetype at, qsizetype& run, double& value)
{
    const char16_t* s = rest.utf16();
    const qsizetype n = rest.size();
    const qsizetype from = at + 1;
    const qsizetype plus = from < n && s[from] == u'+';
    if (const qsizetype length = ReadPlainNumber(s + from + plus, n - from - plus, value)) {
        qsizetype next = from + plus + length;
        while (next < n && s[next] == u' ')
            ++next;
        if (next == n || !IsValueChar(QChar(s[next]))) {
            run = plus + length;
            return true;
        }
    }
    run = ValueTextEnd(rest, from) - from;
    return ReadNumberAfter(rest, at, value);
}

// A new value text on the stack.
struct NumberText {
    char16_t text[kNumberTextCapacity];
    int length = 0;
};

// Copies [count] characters and returns the end of the copy. The pieces of a line
// are short: up to sixteen characters are moved by two overlapping loads and stores
// of the first and the last bytes, without a call.
inline char16_t* Put(char16_t* out, const char16_t* from, size_t count)
{
    const auto move = [&](auto word) {
        constexpr size_t chars = sizeof word / sizeof(char16_t);
        std::memcpy(&word, from, sizeof word);
        std::memcpy(out, &word, sizeof word);
        std::memcpy(&word, from + count - chars, sizeof word);
        std::memcpy(out + count - chars, &word, sizeof word);
    };
    struct Pair {
        uint64_t a, b;
    };
    if (count >= 8 && count <= 16)
        move(Pair{});
    else if (count >= 4 && count < 8)
        move(uint64_t{});
    else if (count >= 2 && count < 4)
        move(uint32_t{});
    else if (count == 1)
        *out = *from;
    else if (count > 16)
        std::memcpy(out, from, sizeof(char16_t) * count);
    return out + count;
}

// Rotates [line], whose first comment has been set aside: [rest] is the line without
// it and [comment] the comment, and [first] holds the first position of each letter
// in [rest].
QString RotateRest(double angle, const QString& line, QStringView rest, QStringView comment,
                   const size_t (&first)[MarkCount + 1], RotateFacts* facts)
{
    const size_t atX = first[MarkX], atY = first[MarkY], atI = first[MarkI], atJ = first[MarkJ];
    const bool hasX = atX != NotFound, hasY = atY != NotFound;
    const bool hasI = atI != NotFound, hasJ = atJ != NotFound;

    // The values are read as GetValue_S reads them: the rest holds no "(" any more,
    // so the comment-free text is the rest itself, searched without its spaces.
    // Each word's value text is measured once, for the reading and the rewriting.
    // A word without a number (X#41, X[#1+2], a bare X) leaves the whole line as it
    // came: turning the no-value result as a coordinate would write a move that the
    // control runs.
    qsizetype runX = 0, runY = 0, runI = 0, runJ = 0;
    double x = 0, y = 0, i = 0, j = 0;
    if (facts) {
        facts->hasX = hasX;
        facts->hasY = hasY;
        facts->hasI = hasI;
        facts->hasJ = hasJ;
    }
    const auto unreadable = [&](char16_t letter) {
        if (facts)
            facts->unreadable = letter;
        return line;
    };
    if (hasX && !ReadWordValue(rest, qsizetype(atX), runX, x)) return unreadable(u'X');
    if (hasY && !ReadWordValue(rest, qsizetype(atY), runY, y)) return unreadable(u'Y');
    if (hasI && !ReadWordValue(rest, qsizetype(atI), runI, i)) return unreadable(u'I');
    if (hasJ && !ReadWordValue(rest, qsizetype(atJ), runJ, j)) return unreadable(u'J');
    if (facts)
        facts->rotated = true;

    RotatePoint(x, y, 0, 0, angle);
    // The rotated I and J are written only where the line has them.
    if (hasI || hasJ)
        RotatePoint(i, j, 0, 0, angle);

    // The short form of a finite value is digits, a minus and the decimal separator.
    // When it could hold a letter (a non-finite value is written as a word, and the
    // separator is whatever a script set), a later search could find that letter:
    // then the words are rewritten one after the other, each searched for in the
    // text rewritten so far, in the order X, Y, the appended words, I, J.
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(i) && std::isfinite(j))
        || DecimalSeparator().unicode() >= u'A') {
        RotatedLine rotated(rest);
        if (hasX) rotated.replaceValue(u'X', x);
        if (hasY) rotated.replaceValue(u'Y', y);
        if (!hasX) rotated.appendWord(u'X', x);
        if (!hasY) rotated.appendWord(u'Y', y);
        if (hasI) rotated.replaceValue(u'I', i);
        if (hasJ) rotated.replaceValue(u'J', j);
        return rotated.toString(comment);
    }

    // Otherwise the value texts removed and written hold no letter, so every word is
    // rewritten where it stands in the rest, whatever the order of the rewriting: the
    // line is written once, left to right, straight into the result. The words that
    // are missing follow the rest, X before Y, and the comment comes last.
    NumberText newX, newY, newI, newJ;
    newX.length = WriteShortForm(x, newX.text);
    newY.length = WriteShortForm(y, newY.text);
    if (hasI) newI.length = WriteShortForm(i, newI.text);
    if (hasJ) newJ.length = WriteShortForm(j, newJ.text);

    struct Word {
        size_t at;
        qsizetype run;
        const NumberText* number;
    };
    Word words[4];
    int count = 0;
    const auto add = [&](size_t at, qsizetype run, const NumberText& number) {
        // Kept in order of position: each word goes behind those before it.
        int k = count++;
        for (; k > 0 && words[k - 1].at > at; --k)
            words[k] = words[k - 1];
        words[k] = {at, run, &number};
    };
    qsizetype size = rest.size() + comment.size();
    if (hasX) add(atX, runX, newX);
    if (hasY) add(atY, runY, newY);
    if (hasI) add(atI, runI, newI);
    if (hasJ) add(atJ, runJ, newJ);
    for (int k = 0; k < count; ++k)
        size += words[k].number->length - words[k].run;
    if (!hasX) size += 1 + newX.length;
    if (!hasY) size += 1 + newY.length;

    QString result(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    const char16_t* r = rest.utf16();
    size_t from = 0;
    for (int k = 0; k < count; ++k) {
        const Word& word = words[k];
        out = Put(out, r + from, word.at + 1 - from);
        out = Put(out, word.number->text, size_t(word.number->length));
        from = word.at + 1 + size_t(word.run);
    }
    out = Put(out, r + from, size_t(rest.size()) - from);
    if (!hasX) {
        *out++ = u'X';
        out = Put(out, newX.text, size_t(newX.length));
    }
    if (!hasY) {
        *out++ = u'Y';
        out = Put(out, newY.text, size_t(newY.length));
    }
    if (!comment.isEmpty())  // an empty view may carry no pointer at all
        Put(out, comment.utf16(), size_t(comment.size()));
    return result;
}

} // namespace

QString Rotate_S(double angle, const QString& line)
{
    return Rotate_S(angle, line, nullptr);
}

QString Rotate_S(double angle, const QString& line, RotateFacts* facts)
{
    // The characters as they stand: QString::utf16() would copy a string that does
    // not own its characters to end it with a null.
    const char16_t* s = reinterpret_cast<const char16_t*>(line.constData());
    const size_t n = size_t(line.size());

    // The first X, Y, I, J, "(" and ")" of the line, in one walk. A line without any
    // of the four letters has none in what is left of it without its comment either,
    // and comes back unchanged; so does an empty line.
    size_t first[MarkCount + 1];
    FindMarks(s, n, first);
    if (std::min({first[MarkX], first[MarkY], first[MarkI], first[MarkJ]}) == NotFound)
        return line;

    // Most lines have no comment: the rest is the line itself, and the positions
    // found are those in the rest.
    if (first[MarkOpen] == NotFound)
        return RotateRest(angle, line, QStringView(s, qsizetype(n)), {}, first, facts);

    // Otherwise the first comment is set aside (the rest is then a copy) and the
    // rest searched again.
    const CommentSetAside split(line);
    if (split.restHasOpen())
        return line;
    const QStringView rest = split.rest();
    FindMarks(rest.utf16(), size_t(rest.size()), first);
    if (std::min({first[MarkX], first[MarkY], first[MarkI], first[MarkJ]}) == NotFound)
        return line;
    return RotateRest(angle, line, rest, split.comment(), first, facts);
}

} // namespace tw
