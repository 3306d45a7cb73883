// The three number forms written back into NC lines.
#pragma once

#include <QChar>
#include <QString>

namespace tw {

// The decimal separator every number form writes (and that scale and offset read):
// the process-wide setting, taken from the default locale on first use and changed
// only through SetDecimalSeparator (the script engine's system library may do so).
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// Fixed text with [decimals] decimals, right-aligned in 8 characters ("%8.Nf"):
// rounded halves away from zero on the 18-significant-digit expansion, no "-0", a
// longer text not cut. [decimals] is taken within 0..30. Infinities and NaN are
// written INF, -INF and NAN.
QString FormatFixed(double value, int decimals);

// The short form: four decimals, trailing zeros dropped, at least one decimal.
QString FormatNumber(double value);

// The general form: "%g" with 15 significant digits (E-005, E015), a "." appended
// when the text has none.
QString FormatGeneral(double value);

// The implied-point form with [decimals] (0 to 4) decimals: the point removed.
QString FormatImplied(double value, int decimals);

} // namespace tw
