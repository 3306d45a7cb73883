#include "words/rotate.h"

#include "nc/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/replace.h"

#include <cmath>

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

QString Rotate_S(double angle, const QString& line)
{
    if (line.isEmpty())
        return line;

    QString rest = line;
    QString comment;
    if (line.contains(u'(')) {
        comment = GetComment_S(line);
        rest = StripComment_S(line);
        if (rest.contains(u'('))
            return line;
    }

    bool hasX = false, hasY = false, hasI = false, hasJ = false;
    for (const QChar c : rest) {
        switch (c.unicode()) {
        case u'X': hasX = true; break;
        case u'Y': hasY = true; break;
        case u'I': hasI = true; break;
        case u'J': hasJ = true; break;
        default: break;
        }
    }
    if (!hasX && !hasY && !hasI && !hasJ)
        return line;

    // The values are read as GetValue_S reads them: the rest holds no "(" any more,
    // so the comment-free text is the rest itself, searched without its spaces.
    double x = 0, y = 0, i = 0, j = 0;
    {
        const SpacelessLine spaceless(rest);
        if (hasX) x = ReadValue(spaceless.view(), u"X");
        if (hasY) y = ReadValue(spaceless.view(), u"Y");
        if (hasI) i = ReadValue(spaceless.view(), u"I");
        if (hasJ) j = ReadValue(spaceless.view(), u"J");
    }

    RotatePoint(x, y, 0, 0, angle);
    RotatePoint(i, j, 0, 0, angle);

    // The rebuild order matters: each word is found by its first occurrence in the
    // line as rewritten so far, and the appended words go after the last character.
    // Room for the new texts is made once, so the rewrites below work in place.
    rest.reserve(rest.size() + comment.size() + 64);
    if (hasX) ReplaceValueIn(rest, u"X", x);
    if (hasY) ReplaceValueIn(rest, u"Y", y);
    if (!hasX) rest += u'X' + FormatNumber(x);
    if (!hasY) rest += u'Y' + FormatNumber(y);
    if (hasI) ReplaceValueIn(rest, u"I", i);
    if (hasJ) ReplaceValueIn(rest, u"J", j);

    rest += comment;
    return rest;
}

} // namespace tw
