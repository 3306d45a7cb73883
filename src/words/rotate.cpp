#include "words/rotate.h"

#include "nc/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/replace.h"

#include <QVarLengthArray>

#include <cmath>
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

// The rotated line under construction, on the stack: the words are rewritten in
// place one after the other, each found by its first occurrence in the text as
// rewritten so far, as separate replacements would find it; the string is made once
// at the end.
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
        if (at >= 0)
            replaceValueAt(at, ValueTextEnd(view, at + 1) - (at + 1), value);
    }

    // The same for the address at [at], known to be its first occurrence, whose value
    // text is [run] characters long. Returns how much longer the text became, and
    // whether the new value text holds a letter (only a non-finite value does), which
    // a later search could find.
    qsizetype replaceValueAt(qsizetype at, qsizetype run, double value,
                             bool* wroteLetter = nullptr)
    {
        const qsizetype from = at + 1;
        const qsizetype end = from + run;
        char16_t number[kNumberTextCapacity];
        const qsizetype length = WriteShortForm(value, number);
        if (wroteLetter) {
            bool letter = false;
            for (qsizetype k = 0; k < length; ++k)
                letter |= number[k] >= u'A';
            *wroteLetter = letter;
        }
        const qsizetype tail = mText.size() - end;
        const qsizetype size = from + length + tail;
        if (size > mText.size())
            mText.resize(size);
        char16_t* text = mText.data();
        std::memmove(text + from + length, text + end, sizeof(char16_t) * tail);
        std::memcpy(text + from, number, sizeof(char16_t) * length);
        mText.resize(size);
        return length - (end - from);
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

// Records the first position of each of X, Y, I and J in [text] in the slot for that
// letter (left at -1 for a letter that does not occur). Eight characters are compared
// at a time where the processor offers it: the line is walked once instead of four
// times, and lines without I and J, most of them, are walked to their end anyway.
void FindRotatedLetters(QStringView text, qsizetype& atX, qsizetype& atY, qsizetype& atI,
                        qsizetype& atJ)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    const auto note = [&](qsizetype k) {
        switch (s[k]) {
        case u'X': if (atX < 0) atX = k; break;
        case u'Y': if (atY < 0) atY = k; break;
        case u'I': if (atI < 0) atI = k; break;
        case u'J': if (atJ < 0) atJ = k; break;
        default: break;
        }
    };
    qsizetype k = 0;
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi16(u'X'), y = _mm_set1_epi16(u'Y');
    const __m128i i = _mm_set1_epi16(u'I'), j = _mm_set1_epi16(u'J');
    for (; k + 8 <= n; k += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, x), _mm_cmpeq_epi16(chunk, y)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, i), _mm_cmpeq_epi16(chunk, j)));
        // Two mask bits per character; the lower one of each marks it.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u;
        while (mask != 0) {
            note(k + (__builtin_ctz(mask) >> 1));
            mask &= mask - 1;
        }
    }
#endif
    for (; k < n; ++k)
        note(k);
}

// The value of the word whose letter stands at [at] in the comment-free [rest], as
// GetValue_S reads it; [run] is set to the length of the value text right after the
// letter. When that text is neither split by spaces nor separated from the letter by
// one, which is nearly always, the spaceless line holds it as it stands.
double ReadWordValue(QStringView rest, qsizetype at, qsizetype& run)
{
    const qsizetype from = at + 1;
    const qsizetype end = ValueTextEnd(rest, from);
    run = end - from;
    if (run > 0 && (end == rest.size() || rest[end] != u' '))
        return EvaluateValueText(rest.sliced(from, run));
    return ReadValueAfter(rest, at);
}

} // namespace

QString Rotate_S(double angle, const QString& line)
{
    if (line.isEmpty())
        return line;

    const CommentSetAside split(line);
    if (split.restHasOpen())
        return line;
    const QStringView rest = split.rest();

    // The first occurrence of each of the four letters, in one walk.
    qsizetype atX = -1, atY = -1, atI = -1, atJ = -1;
    FindRotatedLetters(rest, atX, atY, atI, atJ);
    const bool hasX = atX >= 0, hasY = atY >= 0, hasI = atI >= 0, hasJ = atJ >= 0;
    if (!hasX && !hasY && !hasI && !hasJ)
        return line;

    // The values are read as GetValue_S reads them: the rest holds no "(" any more,
    // so the comment-free text is the rest itself, searched without its spaces.
    // Each word's value text (the run of value characters right after its letter) is
    // measured once, for the reading and for the rewriting.
    qsizetype runX = 0, runY = 0, runI = 0, runJ = 0;
    double x = 0, y = 0, i = 0, j = 0;
    if (hasX) x = ReadWordValue(rest, atX, runX);
    if (hasY) y = ReadWordValue(rest, atY, runY);
    if (hasI) i = ReadWordValue(rest, atI, runI);
    if (hasJ) j = ReadWordValue(rest, atJ, runJ);

    RotatePoint(x, y, 0, 0, angle);
    // The rotated I and J are written only where the line has them.
    if (hasI || hasJ)
        RotatePoint(i, j, 0, 0, angle);

    // The rebuild order matters: each word is found by its first occurrence in the
    // line as rewritten so far, and the appended words go after the last character.
    // The value texts removed hold no letter, so each word not yet rewritten keeps
    // its first occurrence, moved by the change in length of the words before it;
    // only a new value text holding a letter (a non-finite value) sends the rest of
    // the rebuild back to searching.
    RotatedLine rotated(rest);
    bool search = false;
    const auto replace = [&](char16_t address, qsizetype& at, qsizetype run, double value) {
        if (search) {
            rotated.replaceValue(address, value);
            return;
        }
        bool letter = false;
        const qsizetype grown = rotated.replaceValueAt(at, run, value, &letter);
        search = letter;
        for (qsizetype* later : {&atX, &atY, &atI, &atJ}) {
            if (*later > at)
                *later += grown;
        }
    };
    if (hasX) replace(u'X', atX, runX, x);
    if (hasY) replace(u'Y', atY, runY, y);
    if (!hasX) rotated.appendWord(u'X', x);
    if (!hasY) rotated.appendWord(u'Y', y);
    if (hasI) replace(u'I', atI, runI, i);
    if (hasJ) replace(u'J', atJ, runJ, j);
    return rotated.toString(split.comment());
}

} // namespace tw
