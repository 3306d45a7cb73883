// Rotation spelled out step by step with the line text functions, the value reader
// and the reference number form, for checking Rotate_S, which does the same work in
// one pass over the line.
#pragma once

#include "linetext/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/rotate.h"
#include "words/mcparser/mcparser.h"

#include <tuple>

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

// The value of the first [letter] word of the comment-free [rest] as rotation reads
// it: the value text of the spaceless line, a leading "+" dropped, evaluated; false
// when that text is empty or does not evaluate.
inline bool NumberOfWord(char16_t letter, const QString& rest, double& value)
{
    const QString spaceless = StripSpaces_S(rest);
    const qsizetype at = spaceless.indexOf(QChar(letter));
    qsizetype end = at + 1;
    while (end < spaceless.size() && IsValueChar(spaceless.at(end)))
        ++end;
    QString text = spaceless.mid(at + 1, end - (at + 1));
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    if (text.isEmpty())
        return false;
    int16_t status = 0;
    const std::u16string chars = text.toStdU16String();
    value = EvaluateExpression(chars, status);
    return status == 1;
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
    double x = 0, y = 0, i = 0, j = 0;
    for (const auto& [letter, has, value] : {std::tuple{u'X', hasX, &x}, std::tuple{u'Y', hasY, &y},
                                            std::tuple{u'I', hasI, &i}, std::tuple{u'J', hasJ, &j}}) {
        if (has && !NumberOfWord(letter, rest, *value))
            return line;
    }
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
