#include "words/rotate.h"

#include "nc/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/replace.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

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

} // namespace

QString Rotate_S(double angle, const QString& line)
{
    if (line.isEmpty())
        return line;

    const CommentSetAside split(line);
    if (split.restHasOpen())
        return line;
    const QStringView rest = split.rest();

    // The first occurrence of each of the four letters.
    const qsizetype atX = FindAddress(rest, u"X");
    const qsizetype atY = FindAddress(rest, u"Y");
    const qsizetype atI = FindAddress(rest, u"I");
    const qsizetype atJ = FindAddress(rest, u"J");
    const bool hasX = atX >= 0, hasY = atY >= 0, hasI = atI >= 0, hasJ = atJ >= 0;
    if (!hasX && !hasY && !hasI && !hasJ)
        return line;

    // The values are read as GetValue_S reads them: the rest holds no "(" any more,
    // so the comment-free text is the rest itself, searched without its spaces.
    double x = 0, y = 0, i = 0, j = 0;
    if (hasX) x = ReadValueAfter(rest, atX);
    if (hasY) y = ReadValueAfter(rest, atY);
    if (hasI) i = ReadValueAfter(rest, atI);
    if (hasJ) j = ReadValueAfter(rest, atJ);

    RotatePoint(x, y, 0, 0, angle);
    // The rotated I and J are written only where the line has them.
    if (hasI || hasJ)
        RotatePoint(i, j, 0, 0, angle);

    // The rebuild order matters: each word is found by its first occurrence in the
    // line as rewritten so far, and the appended words go after the last character.
    RotatedLine rotated(rest);
    if (hasX) rotated.replaceValue(u'X', x);
    if (hasY) rotated.replaceValue(u'Y', y);
    if (!hasX) rotated.appendWord(u'X', x);
    if (!hasY) rotated.appendWord(u'Y', y);
    if (hasI) rotated.replaceValue(u'I', i);
    if (hasJ) rotated.replaceValue(u'J', j);
    return rotated.toString(split.comment());
}

} // namespace tw
