// The VBScript function library as pure functions, with VBScript's documented
// results. Strings are UTF-16 and positions 1-based. Failures throw RtError
// with VBScript's error number and text: 5 "Invalid procedure call or
// argument", 6 "Overflow", 13 "Type mismatch".
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tw::rt::vb {

enum CompareMethod { vbBinaryCompare = 0, vbTextCompare = 1 };
enum Tristate { vbUseDefault = -2, vbTrue = -1, vbFalse = 0 };
enum NamedFormat { vbGeneralDate = 0, vbLongDate = 1, vbShortDate = 2, vbLongTime = 3, vbShortTime = 4 };
// firstdayofweek: 0 is the system's (Sunday on U.S. systems), 1 Sunday .. 7 Saturday.
enum FirstDayOfWeek { vbUseSystemDayOfWeek = 0, vbSunday = 1, vbMonday = 2, vbSaturday = 7 };
// firstweekofyear: 0 is the system's (the week of January 1).
enum FirstWeekOfYear { vbUseSystem = 0, vbFirstJan1 = 1, vbFirstFourDays = 2, vbFirstFullWeek = 3 };

// ---- strings

qint64 Len(const QString& s);
QString Left(const QString& s, qint64 length);
QString Right(const QString& s, qint64 length);
QString Mid(const QString& s, qint64 start);   // to the end
QString Mid(const QString& s, qint64 start, qint64 length);
qint64 InStr(qint64 start, const QString& s, const QString& find, int compare = vbBinaryCompare);
qint64 InStrRev(const QString& s, const QString& find, qint64 start = -1, int compare = vbBinaryCompare);
QString UCase(const QString& s);
QString LCase(const QString& s);
QString Trim(const QString& s);    // spaces only, as VBScript
QString LTrim(const QString& s);
QString RTrim(const QString& s);
// Returns the text from [start] on with the replacements made, as VBScript does.
QString Replace(const QString& s, const QString& find, const QString& with, qint64 start = 1,
                qint64 count = -1, int compare = vbBinaryCompare);
QStringList Split(const QString& s, const QString& delimiter = QStringLiteral(" "), qint64 count = -1,
                  int compare = vbBinaryCompare);
QString Join(const QStringList& list, const QString& delimiter = QStringLiteral(" "));
QString Space(qint64 count);
QString String(qint64 count, QChar c);
int StrComp(const QString& a, const QString& b, int compare = vbBinaryCompare);
QString StrReverse(const QString& s);
// Asc and Chr use the Windows-1252 code page, VBScript's on Western systems;
// AscW and ChrW the UTF-16 unit.
int Asc(const QString& s);
QString Chr(qint64 code);
int AscW(const QString& s);
QString ChrW(qint64 code);

// ---- conversions

// VBScript's text for a Double (CStr, &, Print): up to 15 significant digits;
// fixed from 1E-04 below 1E+15, else "1E+20", "1.5E-07". A Single's text
// has 7 significant digits ([precision] 7) and is fixed below 1E+07.
QString NumberToString(double value, int precision = 15);
QString CStr(double value);
QString CStr(bool value);   // "True" / "False"
// A string read as a number the way CDbl and IsNumeric read it: blanks
// around, sign, digits with ',' groups, '.', E or D exponent, &H and &O.
std::optional<double> ParseNumber(const QString& s);
bool IsNumeric(const QString& s);
qint16 CInt(double value);   // halves to even; Overflow outside -32768..32767
qint16 CInt(const QString& s);
qint32 CLng(double value);
qint32 CLng(const QString& s);
double CDbl(const QString& s);   // Type mismatch when not a number
quint8 CByte(double value);      // halves to even; Overflow outside 0..255
// CSng: the value rounded to single precision; Overflow beyond its range.
float CSng(double value);
// CCur: the value rounded half to even at four decimals; Overflow beyond
// Currency's range (about 922337203685477.5807). The result is held as the
// nearest double, so more than 15 significant digits are not kept.
double CCur(double value);
// Hex and Oct of a whole number: halves to even; a negative number in the
// Integer range as the 16 bits of an Integer (Hex(-1) = "FFFF") unless
// [longWidth] (the value is a Long), other negatives as the 32 bits of a
// Long; Overflow outside the Long range.
QString Hex(double value, bool longWidth = false);
QString Oct(double value, bool longWidth = false);
bool CBool(double value);
bool CBool(const QString& s);    // "True", "False" or a number

// ---- maths

double Int(double value);   // toward minus infinity
double Fix(double value);   // toward zero
double Abs(double value);
int Sgn(double value);
double Sqr(double value);
// Halves to even at the requested digit of the number as printed (15
// digits), so Round(2.5) = 2, Round(0.125, 2) = 0.12, Round(2.675, 2) = 2.68.
double Round(double value, qint64 digits = 0);
double Atn(double value);
double Sin(double value);
double Cos(double value);
double Tan(double value);
double Exp(double value);
double Log(double value);

// Rnd and Randomize: VBScript's 24-bit linear congruential generator, so a
// script that seeds it with Rnd(-1) and Randomize n gets the same sequence
// on every run.
class Random {
public:
    // [arg] > 0 or left out: the next number; 0: the last one again; < 0: a
    // number fixed by [arg] (the sequence restarts from it).
    double Rnd(double arg = 1);
    void Randomize(double seed);
    void RandomizeFromClock();
    quint32 seed() const { return mSeed; }

private:
    quint32 mSeed = 0x50000;
};

// ---- formatting and dates (an OLE date: days since 1899-12-30, time as the fraction)

QString FormatNumber(double value, qint64 digits = -1, int leadingDigit = vbUseDefault,
                     int parensForNegative = vbUseDefault, int groupDigits = vbUseDefault);
// As FormatNumber, times 100 with "%" after it.
QString FormatPercent(double value, qint64 digits = -1, int leadingDigit = vbUseDefault,
                      int parensForNegative = vbUseDefault, int groupDigits = vbUseDefault);
// As FormatNumber with the U.S. currency symbol: $1,234.50, -$1.00, ($1.00).
QString FormatCurrency(double value, qint64 digits = -1, int leadingDigit = vbUseDefault,
                       int parensForNegative = vbUseDefault, int groupDigits = vbUseDefault);
// The U.S. English forms: 3/15/2023 6:00:00 PM, Wednesday, March 15, 2023, 18:00.
QString FormatDateTime(double date, int namedFormat = vbGeneralDate);
QString DateToString(double date);   // CStr of a Date: the general form
int Year(double date);
int Month(double date);
int Day(double date);
int Hour(double date);
int Minute(double date);
int Second(double date);
// 1 for [firstDayOfWeek] (Sunday by default) .. 7.
int Weekday(double date, int firstDayOfWeek = vbSunday);
QString WeekdayName(qint64 weekday, bool abbreviate = false, int firstDayOfWeek = vbSunday);
QString MonthName(qint64 month, bool abbreviate = false);
// A date from its parts; months and days beyond their range carry into the
// next or earlier ones (DateSerial(2023, 14, 0) is 1/31/2024). Years 0..29
// are 2000..2029 and 30..99 are 1930..1999, Windows' default window.
double DateSerial(double year, double month, double day);
double TimeSerial(double hour, double minute, double second);
// The intervals: yyyy q m y d w ww h n s. Invalid call for another.
double DateAdd(const QString& interval, double number, double date);
qint64 DateDiff(const QString& interval, double date1, double date2, int firstDayOfWeek = vbSunday,
                int firstWeekOfYear = vbFirstJan1);
int DatePart(const QString& interval, double date, int firstDayOfWeek = vbSunday,
             int firstWeekOfYear = vbFirstJan1);
// A date written as text: ISO yyyy-mm-dd with an optional time (hh:mm[:ss],
// after a space or "T"), the U.S. m/d/yyyy form, a month name form
// ("March 15, 2023", "15 Mar 2023") and a time alone (hh:mm[:ss] [AM|PM]).
std::optional<double> ParseDate(const QString& text);

} // namespace tw::rt::vb
