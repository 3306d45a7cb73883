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

// {===== The same forms written into a caller's buffer, for the operations that
// splice them into a line: no string is made for the number itself.

// Room a buffer must have for any text of the Write* functions below (the longest is
// the fixed text of the largest double with 30 decimals).
inline constexpr int kNumberTextCapacity = 352;

// Each writes its form into [out] and returns the number of characters written. The
// fixed text is written without the padding to 8 characters.
int WriteFixedText(double value, int decimals, char16_t* out);
int WriteShortForm(double value, char16_t* out);
int WriteGeneralForm(double value, char16_t* out);
int WriteImpliedForm(double value, int decimals, char16_t* out);

// The number that the fixed text of [value] with [decimals] (0 to 22) decimals
// stands for, correctly rounded to a double: what a correct reader gives for that
// text. Returns false, leaving [result] alone, for the rare values it does not
// settle directly (non-finite values, results of 16 or more digits, and values within
// a hair of a rounding boundary); the caller then reads the text itself.
bool FixedTextValue(double value, int decimals, double& result);

// {===== The reference forms: every text computed from the full 18-digit expansion,
// with no shortcut. The forms above give the same text for every value; these are
// kept to check that.
namespace exact {
QString FormatFixed(double value, int decimals);
QString FormatNumber(double value);
QString FormatGeneral(double value);
QString FormatImplied(double value, int decimals);
} // namespace exact

} // namespace tw
