// Offset and scale: adding a constant to, or multiplying, the value of an address
// word. The old value is read as a plain decimal number, not as an expression.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tw {

// [line] with [value] added to the value of its first [address] word, written in the
// general form. The first comment is set aside and put back at the end of a rewritten
// line. Unchanged: an empty address, an absent address, a line with a second comment,
// a [value] of 0. Throws OpError "'<text>' is not a valid floating point value" when
// the value text is not a plain decimal number, read with the process-wide decimal
// separator, and, naming INF, -INF or NAN, when the result is beyond the double range.
QString Offset_S(const QString& address, double value, const QString& line);

// [line] with the value of its first [address] word multiplied by [value], rounded to
// four decimals and written in the general form. As Offset_S, and an old value of 0
// leaves the line unchanged as well.
QString Scale_S(const QString& address, double value, const QString& line);

// Reads [text] as the system's conversion routine does: blanks around it, an optional
// sign, digits with at most one [decimalSeparator]. Throws the conversion error naming
// [text] when it is not such a number or does not fit a double.
double ReadDecimal(QStringView text, QChar decimalSeparator);

} // namespace tw
