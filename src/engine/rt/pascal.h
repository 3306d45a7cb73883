// The SysUtils and System routines of the Pascal dialect as pure functions,
// with the results Free Pascal gives in Delphi mode (with its default format
// settings on Linux). Strings are UTF-16; positions and lengths count UTF-16
// code units, 1-based as in Pascal. Failures throw RtError with Delphi's
// exception class and message.
//
// Where Free Pascal's answer is a fault, Delphi's behaviour is kept instead:
// number text without digits (".", "e5", "1.5E+") and decimal integers
// outside the Integer range raise EConvertError rather than read as 0 or
// wrap; an unknown Format type raises EConvertError rather than giving an
// empty string; and because script values are Doubles, not Extended, a
// result past the Double range raises EOverflow (Power) or EConvertError
// (StrToFloat).
#pragma once

#include "formatsettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <variant>

namespace tw::rt {

// ---- integers and floats as text

QString IntToStr(qint64 value);
// A 32-bit Integer; accepts leading blanks, a sign and the prefixes $, 0x, x
// (hex), & (octal), % (binary). Decimal text outside the Integer range is an
// error; hex text up to $FFFFFFFF gives the bit pattern, as Delphi's Val does.
qint32 StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
qint32 StrToIntDef(const QString& text, qint32 defaultValue);
// False, with [value] untouched, where StrToInt / StrToInt64 would fail.
bool TryStrToInt(const QString& text, qint32& value);
bool TryStrToInt64(const QString& text, qint64& value);
qint64 StrToInt64Def(const QString& text, qint64 defaultValue);
// Val: 0, or the 1-based position of the first character that spoils the
// number (one past the end when it stops too early or does not fit); the
// value is 0 then. Leading blanks are skipped; the float form always uses '.'.
int ValInteger(const QString& text, int bits, qint64& value);
int ValFloat(const QString& text, double& value);
// Str's text of a real without a width: " 1.50000000000000E+0000".
QString StrOfFloat(double value);
// Any number (non-zero is True) or "True"/"False" in any case.
bool TryStrToBool(const QString& text, bool& value);
bool StrToBool(const QString& text);   // EConvertError "'x' is not a valid boolean value"
// "-1"/"0", or "True"/"False" with [useBoolStrs].
QString BoolToStr(bool value, bool useBoolStrs = false);

// 15 significant digits; fixed notation from 1E-5 up to 15 integer digits,
// else "1.5E20" / "1E-6". Infinities and NaN give "+Inf", "-Inf", "Nan".
QString FloatToStr(double value, const FormatSettings& fs = FormatSettings::defaults());
// Blanks around the number are allowed; "Inf" and "NaN" are accepted.
double StrToFloat(const QString& text, const FormatSettings& fs = FormatSettings::defaults());
double StrToFloatDef(const QString& text, double defaultValue,
                     const FormatSettings& fs = FormatSettings::defaults());
bool TryStrToFloat(const QString& text, double& value,
                   const FormatSettings& fs = FormatSettings::defaults());

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };
// [precision] (1..17) counts significant digits in every format. General:
// [digits] is the least number of exponent digits; Exponent: the exponent
// has 0..4 [digits] at least; Fixed, Number, Currency: [digits] decimals,
// zeros past the precision, and the general form past [precision] integer
// digits.
QString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& fs = FormatSettings::defaults());

// Format strings with digit placeholders 0 #, the point, thousands commas,
// E+ E- e+ e- exponents, quoted literals and up to three ';' sections
// (positive; negative; zero). Halves round away from zero.
QString FormatFloat(const QString& format, double value,
                    const FormatSettings& fs = FormatSettings::defaults());

// One argument of Format. Integer (32-bit) and Int64 differ only for %x and %u
// of negative numbers, as in Delphi.
struct FormatArg {
    enum class Kind { Integer, Int64, Float, String };
    Kind kind = Kind::Integer;
    qint64 integer = 0;
    double real = 0;
    QString text;

    static FormatArg fromInteger(qint32 v) { return {Kind::Integer, v, 0, {}}; }
    static FormatArg fromInt64(qint64 v) { return {Kind::Int64, v, 0, {}}; }
    static FormatArg fromFloat(double v) { return {Kind::Float, 0, v, {}}; }
    static FormatArg fromString(QString v) { return {Kind::String, 0, 0, std::move(v)}; }
};

// %[index:][-][width][.precision]type with d u x e f g n m s and %%; index,
// width and precision may be '*'. %e and %g show 15 significant digits by
// default. A type that does not fit its argument or an unknown type raises
// EConvertError "Format '...' invalid or incompatible with argument"; a
// missing argument "No argument for format '...'".
QString Format(const QString& format, const QList<FormatArg>& args,
               const FormatSettings& fs = FormatSettings::defaults());

// ---- strings

QString Copy(const QString& s, qint64 index, qint64 count);   // clamps, never fails
int Pos(const QString& sub, const QString& s);                // 0 when absent or sub is empty
void Delete(QString& s, qint64 index, qint64 count);
void Insert(const QString& sub, QString& s, qint64 index);
QString UpperCase(const QString& s);   // ASCII letters only, as Delphi's UpperCase
QString LowerCase(const QString& s);
QString Trim(const QString& s);        // drops characters up to and including the blank
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      int flags);
QString QuotedStr(const QString& s);
QString Chr(qint64 code);          // one UTF-16 code unit; outside 0..65535 is ERangeError
int Ord(QChar c);

// <0, 0 or >0. CompareStr compares code units; CompareText first maps the
// ASCII letters a..z to capitals, as Delphi's does (so '_' sorts after 'a').
int CompareStr(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
// The Ansi comparisons ignore case by Unicode's rules, not only ASCII's;
// both compare code units otherwise (no locale's collation order).
int AnsiCompareText(const QString& a, const QString& b);
// [s] in [quote]s, quotes inside doubled; AnsiDequotedStr undoes it and
// returns text that is not quoted unchanged.
QString AnsiQuotedStr(const QString& s, QChar quote);
QString AnsiDequotedStr(const QString& s, QChar quote);
QString StringOfChar(QChar c, qint64 count);   // empty for count <= 0
QString DupeString(const QString& s, qint64 count);
QChar UpCase(QChar c);                         // ASCII letters only
// The position of the last character of [s] that is one of [delimiters]; 0 when none.
int LastDelimiter(const QString& delimiters, const QString& s);
// StrUtils. Counts below 0 count as 0; positions below 1 as 1 (MidStr, as Copy).
QString LeftStr(const QString& s, qint64 count);
QString RightStr(const QString& s, qint64 count);
QString MidStr(const QString& s, qint64 start, qint64 count);
// 0 when [offset] is outside 1..Length(s) or [sub] is empty.
int PosEx(const QString& sub, const QString& s, qint64 offset = 1);
QString ReverseString(const QString& s);
// The ...Str tests compare exactly, the ...Text tests without regard to case.
// An empty sub-text starts and ends every text but is contained in none.
bool StartsWith(const QString& sub, const QString& text, bool ignoreCase);
bool EndsWith(const QString& sub, const QString& text, bool ignoreCase);
bool Contains(const QString& text, const QString& sub, bool ignoreCase);
// [text] with [length] characters from [start] replaced by [sub].
QString StuffString(const QString& text, qint64 start, qint64 length, const QString& sub);

// ---- numbers

qint64 Round(double value);   // halves to even; EInvalidOp outside Int64
qint64 Trunc(double value);
double Int(double value);
double Frac(double value);
// These raise EInvalidOp, EZeroDivide or EOverflow where the result is not a
// finite number, as Free Pascal's maths with exceptions enabled does.
double Sqrt(double value);
double Sqr(double value);
double ArcTan(double value);
double Sin(double value);
double Cos(double value);
double Exp(double value);
double Ln(double value);
double Power(double base, double exponent);
// Math: the nearest integer towards +/- infinity; EInvalidOp outside Int64.
qint64 Ceil(double value);
qint64 Floor(double value);
int Sign(double value);                       // -1, 0 or 1
double ArcTan2(double y, double x);
double IntPower(double base, qint64 exponent);   // EZeroDivide for 0 to a negative power
double Tan(double value);
double ArcSin(double value);   // EInvalidOp outside -1..1
double ArcCos(double value);
double Hypot(double x, double y);
// Logarithms raise as Ln does: EZeroDivide at 0, EInvalidOp below.
double LogN(double base, double value);
// Rounds to a multiple of 10^digit: RoundTo sends halves to even,
// SimpleRoundTo away from zero. Both compute value / 10^digit first, so a
// half that is not exact in binary goes where its Double lies, as in Delphi.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit);

// ---- dates: a TDateTime is days since 1899-12-30, the time as the fraction

double EncodeDate(int year, int month, int day);   // EConvertError on an invalid date
double EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(double dateTime, int& year, int& month, int& day);
void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(double dateTime);   // 1 = Sunday
bool IsLeapYear(int year);
bool IsValidDate(int year, int month, int day);
// 24:00:00.000 counts as a valid time, as in Delphi.
bool IsValidTime(int hour, int minute, int second, int msec);
int DaysInAMonth(int year, int month);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// A date and a time of day as one TDateTime (before 1899-12-30 the time is
// subtracted: day -1 at 06:00 is -1.25).
double CombineDateTime(double date, double time);
double DateOf(double dateTime);   // the day at midnight
double TimeOf(double dateTime);   // the time of day on 1899-12-30
// The same day [months] months on, clamped to the month's last day.
double IncMonth(double dateTime, int months);
// Whole units between two moments, counted in milliseconds and truncated;
// never negative.
qint64 MilliSecondsBetween(double a, double b);
int MonthsBetween(double a, double b);   // 30.4375-day months, as DateUtils
int YearsBetween(double a, double b);    // 365.25-day years
// -1, 0 or 1, compared to the millisecond (CompareDate: by day only).
int CompareDateTime(double a, double b);
int CompareDate(double a, double b);
int DayOfTheWeek(double dateTime);   // 1 = Monday .. 7 = Sunday
int DayOfTheYear(double dateTime);
double DateTimeFromQDateTime(const QDateTime& dt);   // local wall time
QDateTime QDateTimeFromDateTime(double dateTime);
double Now();
double Date();
double Time();
QString FormatDateTime(const QString& format, double dateTime,
                       const FormatSettings& fs = FormatSettings::defaults());
QString DateToStr(double dateTime, const FormatSettings& fs = FormatSettings::defaults());
QString TimeToStr(double dateTime, const FormatSettings& fs = FormatSettings::defaults());
QString DateTimeToStr(double dateTime, const FormatSettings& fs = FormatSettings::defaults());

// ---- file names: '/' and '\' both separate folders, as Free Pascal on Linux

QString ExtractFileName(const QString& path);
QString ExtractFilePath(const QString& path);
QString ExtractFileExt(const QString& path);   // a leading dot is no extension (".bashrc")
QString ChangeFileExt(const QString& path, const QString& ext);
QString IncludeTrailingPathDelimiter(const QString& path);
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);

} // namespace tw::rt
