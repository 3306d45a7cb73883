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
// width and precision may be '*'. A type that does not fit its argument, a
// missing argument or an unknown type raises EConvertError
// "Format '...' invalid or incompatible with argument".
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

// ---- dates: a TDateTime is days since 1899-12-30, the time as the fraction

double EncodeDate(int year, int month, int day);   // EConvertError on an invalid date
double EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(double dateTime, int& year, int& month, int& day);
void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(double dateTime);   // 1 = Sunday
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
