// Rotation spelled out step by step with the line text functions, the value reader
// and the reference number form, for checking Rotate_S, which does the same work in
// one pass over the line.
#pragma once

#include "nc/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/rotate.h"

#include <QString>

namespace tw::testing {

// ReplaceValue_S of a one-letter address written with plain string operations: the
// value text after the first [letter] replaced by the reference short form.
inline QString ReplacedStepByStep(char16_t letter, double value, const QString& line)
{
    const qsizetype at = line.indexOf(QChar(letter));
    if (at < 0)
        return line;
    qsizetype end = at + 1;
    while (end < line.size() && IsValueChar(line.at(end)))
        ++end;
    QString result = line;
    result.replace(at + 1, end - (at + 1), exact::FormatNumber(value));
    return result;
}

// The rotated line: the first comment set aside, the four values read, both points
// turned, the words rewritten one after the other (each found again in the text
// rewritten so far), the missing X or Y appended, the comment put back at the end.
inline QString RotatedStepByStep(double angle, const QString& line)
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
    const bool hasX = rest.contains(u'X');
    const bool hasY = rest.contains(u'Y');
    const bool hasI = rest.contains(u'I');
    const bool hasJ = rest.contains(u'J');
    if (!hasX && !hasY && !hasI && !hasJ)
        return line;
    double x = hasX ? GetValue_S(QStringLiteral("X"), rest) : 0;
    double y = hasY ? GetValue_S(QStringLiteral("Y"), rest) : 0;
    double i = hasI ? GetValue_S(QStringLiteral("I"), rest) : 0;
    double j = hasJ ? GetValue_S(QStringLiteral("J"), rest) : 0;
    RotatePoint(x, y, 0, 0, angle);
    RotatePoint(i, j, 0, 0, angle);
    if (hasX)
        rest = ReplacedStepByStep(u'X', x, rest);
    if (hasY)
        rest = ReplacedStepByStep(u'Y', y, rest);
    if (!hasX)
        rest += u'X' + exact::FormatNumber(x);
    if (!hasY)
        rest += u'Y' + exact::FormatNumber(y);
    if (hasI)
        rest = ReplacedStepByStep(u'I', i, rest);
    if (hasJ)
        rest = ReplacedStepByStep(u'J', j, rest);
    return rest + comment;
}

} // namespace tw::testing
