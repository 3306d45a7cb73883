// The VBScript function library.
#include "vbscript.h"

#include "decimaldigits.h"
#include "rterror.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tw::rt::vb {

using detail::DecimalDigits;
using detail::digitAt;
using detail::toDecimalDigits;

namespace {

[[noreturn]] void invalidCall()
{
    throwError(InvalidProcedureCall);
}

Qt::CaseSensitivity sensitivity(int compare)
{
    if (compare != vbBinaryCompare && compare != vbTextCompare)
        invalidCall();
    return compare == vbTextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Windows-1252 for 0x80..0x9F; the five codes it leaves undefined map to the
// control characters of the same number, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// ---- strings

qint64 Len(const QString& s)
{
    return s.size();
}

QString Left(const QString& s, qint64 length)
{
    if (length < 0)
        invalidCall();
    return s.left(std::min<qint64>(length, s.size()));
}

QString Right(const QString& s, qint64 length)
{
    if (length < 0)
        invalidCall();
    return s.right(std::min<qint64>(length, s.size()));
}

QString Mid(const QString& s, qint64 start)
{
    if (start < 1)
        invalidCall();
    return start > s.size() ? QString() : s.mid(start - 1);
}

QString Mid(const QString& s, qint64 start, qint64 length)
{
    if (start < 1 || length < 0)
        invalidCall();
    if (start > s.size())
        return {};
    return s.mid(start - 1, std::min<qint64>(length, s.size() - start + 1));
}

qint64 InStr(qint64 start, const QString& s, const QString& find, int compare)
{
    if (start < 1)
        invalidCall();
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (s.isEmpty())
        return 0;
    if (find.isEmpty())
        return start <= s.size() + 1 ? start : 0;
    if (start > s.size())
        return 0;
    return s.indexOf(find, start - 1, cs) + 1;
}

qint64 InStrRev(const QString& s, const QString& find, qint64 start, int compare)
{
    if (start == 0 || start < -1)
        invalidCall();
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (s.isEmpty())
        return 0;
    if (start == -1)
        start = s.size();
    if (start > s.size())
        return 0;
    if (find.isEmpty())
        return start;
    // The match must end at or before [start].
    const qint64 from = start - find.size();
    if (from < 0)
        return 0;
    return s.lastIndexOf(find, from, cs) + 1;
}

QString UCase(const QString& s)
{
    return s.toUpper();
}

QString LCase(const QString& s)
{
    return s.toLower();
}

QString LTrim(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b] == u' ')
        ++b;
    return s.mid(b);
}

QString RTrim(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.left(e);
}

QString Trim(const QString& s)
{
    return LTrim(RTrim(s));
}

QString Replace(const QString& s, const QString& find, const QString& with, qint64 start,
                qint64 count, int compare)
{
    if (start < 1 || count < -1)
        invalidCall();
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (start > s.size())
        return {};
    const QString rest = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return rest;
    QString out;
    qsizetype from = 0;
    qint64 done = 0;
    while (count < 0 || done < count) {
        const qsizetype at = rest.indexOf(find, from, cs);
        if (at < 0)
            break;
        out += QStringView(rest).mid(from, at - from);
        out += with;
        from = at + find.size();
        ++done;
    }
    out += QStringView(rest).mid(from);
    return out;
}

QStringList Split(const QString& s, const QString& delimiter, qint64 count, int compare)
{
    if (count < -1)
        invalidCall();
    const Qt::CaseSensitivity cs = sensitivity(compare);
    QStringList parts;
    if (s.isEmpty() || count == 0)
        return parts;
    if (delimiter.isEmpty()) {
        parts << s;
        return parts;
    }
    qsizetype from = 0;
    while (count < 0 || parts.size() < count - 1) {
        const qsizetype at = s.indexOf(delimiter, from, cs);
        if (at < 0)
            break;
        parts << s.mid(from, at - from);
        from = at + delimiter.size();
    }
    parts << s.mid(from);
    return parts;
}

QString Join(const QStringList& list, const QString& delimiter)
{
    return list.join(delimiter);
}

namespace {

// The longest string Space and String build. A script asking for more gets
// "Out of memory" as a run-time error it can trap, not a failed allocation
// that ends the program.
constexpr qint64 kMaxRepeat = qint64(1) << 28;

QString repeated(qint64 count, QChar c)
{
    if (count < 0)
        invalidCall();
    if (count > kMaxRepeat)
        throwError(OutOfMemory);
    return QString(static_cast<qsizetype>(count), c);
}

} // namespace

QString Space(qint64 count)
{
    return repeated(count, u' ');
}

QString String(qint64 count, QChar c)
{
    return repeated(count, c);
}

int StrComp(const QString& a, const QString& b, int compare)
{
    const int r = a.compare(b, sensitivity(compare));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString StrReverse(const QString& s)
{
    QString out = s;
    std::reverse(out.begin(), out.end());
    return out;
}

int Asc(const QString& s)
{
    if (s.isEmpty())
        invalidCall();
    const char16_t u = s[0].unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == u)
            return 0x80 + k;
    return '?';   // not in the code page: Windows converts it to a question mark
}

QString Chr(qint64 code)
{
    if (code < 0 || code > 255)
        invalidCall();
    const char16_t u = (code >= 0x80 && code < 0xA0) ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
    return QString(QChar(u));
}

int AscW(const QString& s)
{
    if (s.isEmpty())
        invalidCall();
    return s[0].unicode();
}

QString ChrW(qint64 code)
{
    if (code < -32768 || code > 65535)
        invalidCall();
    return QString(QChar(static_cast<char16_t>(code < 0 ? code + 65536 : code)));
}

// ---- conversions

QString NumberToString(double value, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("-1.#IND");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    // Shortest digits of up to [precision] are what correct rounding to it gives.
    DecimalDigits d = detail::shortestDigits(value);
    if (static_cast<int>(d.digits.size()) > precision || std::fabs(value) < std::numeric_limits<double>::min()) {
        d = toDecimalDigits(value, precision);
        while (d.digits.size() > 1 && d.digits[d.digits.size() - 1] == '0')
            d.digits.resize(d.digits.size() - 1);
    }
    if (d.isZero())
        return QStringLiteral("0");
    detail::TextBuilder out;
    if (d.negative)
        out.put('-');
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    if (e >= -4 && e < precision) {
        if (e < 0) {
            out.put(std::string_view("0."));
            out.putZeros(-e - 1);
            out.put(d.digits.view());
        } else {
            for (int p = e; p >= 0; --p)
                out.put(digitAt(d, p));
            if (n > e + 1) {
                out.put('.');
                out.put(d.digits.substr(e + 1));
            }
        }
        return out.text();
    }
    out.put(d.digits[0]);
    if (n > 1) {
        out.put('.');
        out.put(d.digits.substr(1));
    }
    out.put('E');
    out.put(e < 0 ? '-' : '+');
    out.putNumber(std::abs(e), 2);
    return out.text();
}

QString CStr(double value)
{
    return NumberToString(value);
}

QString CStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<double> ParseNumber(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    const QStringView t = QStringView(text).mid(b, e - b);
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h' || t[1] == u'O' || t[1] == u'o')) {
        const int base = (t[1] == u'H' || t[1] == u'h') ? 16 : 8;
        bool ok = false;
        const quint64 v = t.mid(2).toULongLong(&ok, base);
        if (!ok || v > 0xFFFFFFFFull)
            return std::nullopt;
        // Up to four hex digits name an Integer, up to eight a Long: the top
        // bit makes them negative, as VBScript reads &HFFFF as -1.
        const qsizetype digits = t.size() - 2;
        if (base == 16 && digits <= 4 && v > 0x7FFF)
            return static_cast<double>(static_cast<qint64>(v) - 0x10000);
        if (v > 0x7FFFFFFF)
            return static_cast<double>(static_cast<qint64>(v) - 0x100000000LL);
        return static_cast<double>(v);
    }
    QVarLengthArray<char, 64> c;
    qsizetype i = 0;
    const qsizetype n = t.size();
    // from_chars takes no '+' before the number.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            c.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < n && ((t[i] >= u'0' && t[i] <= u'9') || (t[i] == u',' && digits > 0))) {
        if (t[i] != u',') {
            c.push_back(static_cast<char>(t[i].unicode()));
            ++digits;
        }
        ++i;
    }
    if (i < n && t[i] == u'.') {
        c.push_back('.');
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            c.push_back(static_cast<char>(t[i++].unicode()));
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        c.push_back('e');
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            c.push_back(static_cast<char>(t[i++].unicode()));
        int expDigits = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            c.push_back(static_cast<char>(t[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(c.constData(), c.constData() + c.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is no number VBScript can hold.
        const char* e = std::find(c.constData(), c.constData() + c.size(), 'e');
        if (e + 1 < c.constData() + c.size() && e[1] == '-')
            return c[0] == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (res.ec != std::errc() || std::isinf(v))
        return std::nullopt;
    return v;
}

bool IsNumeric(const QString& s)
{
    return ParseNumber(s).has_value();
}

namespace {

double numberOrMismatch(const QString& s)
{
    const auto v = ParseNumber(s);
    if (!v)
        throwError(TypeMismatch);
    return *v;
}

// Rounds halves to even and checks the range of the integer type.
qint64 roundChecked(double value, double low, double high)
{
    const double r = std::nearbyint(value);
    if (!(r >= low && r <= high))
        throwError(Overflow);
    return static_cast<qint64>(r);
}

} // namespace

qint16 CInt(double value)
{
    return static_cast<qint16>(roundChecked(value, -32768.0, 32767.0));
}

qint16 CInt(const QString& s)
{
    return CInt(numberOrMismatch(s));
}

qint32 CLng(double value)
{
    return static_cast<qint32>(roundChecked(value, -2147483648.0, 2147483647.0));
}

qint32 CLng(const QString& s)
{
    return CLng(numberOrMismatch(s));
}

double CDbl(const QString& s)
{
    return numberOrMismatch(s);
}

bool CBool(double value)
{
    return value != 0;
}

bool CBool(const QString& s)
{
    if (s.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return numberOrMismatch(s) != 0;
}

// ---- maths

double Int(double value)
{
    return std::floor(value);
}

double Fix(double value)
{
    return std::trunc(value);
}

double Abs(double value)
{
    return std::fabs(value);
}

int Sgn(double value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

double Sqr(double value)
{
    if (value < 0)
        invalidCall();
    return std::sqrt(value);
}

double Round(double value, qint64 digits)
{
    if (digits < 0)
        invalidCall();
    if (!std::isfinite(value))
        return value;
    if (digits == 0)
        return std::nearbyint(value);
    DecimalDigits d = toDecimalDigits(value, 15);
    const qint64 keep = d.exponent + 1 + digits;
    if (d.isZero() || keep >= static_cast<qint64>(d.digits.size()))
        return value;
    if (keep < 0)
        return 0.0 * value;
    const char next = d.digits[keep];
    const bool rest = d.digits.find_first_not_of('0', keep + 1) != detail::Digits::npos;
    const bool previousOdd = keep > 0 && ((d.digits[keep - 1] - '0') % 2 == 1);
    const bool up = next > '5' || (next == '5' && (rest || previousOdd));
    d.digits.resize(keep);
    if (up) {
        qint64 k = keep - 1;
        while (k >= 0 && d.digits[k] == '9')
            d.digits[k--] = '0';
        if (k >= 0) {
            ++d.digits[k];
        } else {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    if (d.digits.find_first_not_of('0') == detail::Digits::npos)
        return 0.0 * value;
    // Reading the rounded digits back gives the double nearest to them.
    const std::string text = std::string(d.negative ? "-0." : "0.") + std::string(d.digits.view()) + "e"
                             + std::to_string(d.exponent + 1);
    return std::strtod(text.c_str(), nullptr);
}

double Atn(double value)
{
    return std::atan(value);
}

double Sin(double value)
{
    if (!std::isfinite(value))
        invalidCall();
    return std::sin(value);
}

double Cos(double value)
{
    if (!std::isfinite(value))
        invalidCall();
    return std::cos(value);
}

double Tan(double value)
{
    if (!std::isfinite(value))
        invalidCall();
    return std::tan(value);
}

double Exp(double value)
{
    const double r = std::exp(value);
    if (std::isinf(r) && std::isfinite(value))
        throwError(Overflow);
    return r;
}

double Log(double value)
{
    if (!(value > 0))
        invalidCall();
    return std::log(value);
}

// ---- Rnd and Randomize

double Random::Rnd(double arg)
{
    if (arg < 0) {
        // The single-precision bits of the argument fix the next number.
        const float f = static_cast<float>(arg);
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        mSeed = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    if (arg != 0)
        mSeed = (mSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return mSeed / 16777216.0;
}

void Random::Randomize(double seed)
{
    quint64 bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    quint32 high = static_cast<quint32>(bits >> 32);
    high = ((high & 0xFFFF) ^ (high >> 16)) << 8;
    mSeed = (mSeed & 0xFF0000FFu) | (high & 0x00FFFF00u);
}

void Random::RandomizeFromClock()
{
    const QTime now = QTime::currentTime();
    Randomize(now.msecsSinceStartOfDay() / 1000.0);
}

// ---- FormatNumber

QString FormatNumber(double value, qint64 digits, int leadingDigit, int parensForNegative,
                     int groupDigits)
{
    if (digits < -1 || digits > 255)
        invalidCall();
    if (digits == -1)
        digits = 2;
    const bool leading = leadingDigit != vbFalse;
    const bool parens = parensForNegative == vbTrue;
    const bool group = groupDigits != vbFalse;
    const DecimalDigits d = detail::roundedDecimals(value, 15, static_cast<int>(digits));
    QString body;
    const int top = d.isZero() ? 0 : std::max(d.exponent, 0);
    for (int p = top; p >= 0; --p) {
        body += QLatin1Char(digitAt(d, p));
        if (group && p > 0 && p % 3 == 0)
            body += u',';
    }
    if (!leading && body == u"0" && digits > 0)
        body.clear();
    if (digits > 0) {
        body += u'.';
        for (int p = -1; p >= -digits; --p)
            body += QLatin1Char(digitAt(d, p));
    }
    if (d.negative && !d.isZero())
        return parens ? u'(' + body + u')' : u'-' + body;
    return body;
}

// ---- dates

namespace {

constexpr qint64 kJulianDayZero = 2415019;
// 100-01-01 and 9999-12-31, the range of an OLE date.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958466.0;

struct DateParts {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasTime = false;
};

// VBScript reads a date to the nearest second.
DateParts decode(double value)
{
    if (!(value >= kFirstDate && value < kLastDate))
        invalidCall();
    DateParts parts;
    double days = std::trunc(value);
    qint64 seconds = std::llround(std::fabs(value - days) * 86400.0);
    if (seconds >= 86400) {
        seconds = 0;
        days += value < 0 ? -1 : 1;
    }
    parts.date = QDate::fromJulianDay(kJulianDayZero + static_cast<qint64>(days));
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    parts.hasTime = seconds != 0;
    return parts;
}

const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                 "Saturday"};

QString shortDate(const DateParts& p)
{
    return QStringLiteral("%1/%2/%3").arg(p.date.month()).arg(p.date.day()).arg(p.date.year());
}

QString longTime(const DateParts& p)
{
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'))
        .arg(p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace

QString FormatDateTime(double date, int namedFormat)
{
    const DateParts p = decode(date);
    switch (namedFormat) {
    case vbGeneralDate: {
        const bool hasDate = std::trunc(date) != 0;
        if (!p.hasTime)
            return shortDate(p);
        if (!hasDate)
            return longTime(p);
        return shortDate(p) + u' ' + longTime(p);
    }
    case vbLongDate:
        return QStringLiteral("%1, %2 %3, %4")
            .arg(QLatin1String(kDayNames[p.date.dayOfWeek() % 7]))
            .arg(QLatin1String(kMonthNames[p.date.month() - 1]))
            .arg(p.date.day())
            .arg(p.date.year());
    case vbShortDate:
        return shortDate(p);
    case vbLongTime:
        return longTime(p);
    case vbShortTime:
        return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
    }
    invalidCall();
}

QString DateToString(double date)
{
    return FormatDateTime(date, vbGeneralDate);
}

int Year(double date)
{
    return decode(date).date.year();
}

int Month(double date)
{
    return decode(date).date.month();
}

int Day(double date)
{
    return decode(date).date.day();
}

int Hour(double date)
{
    return decode(date).hour;
}

int Minute(double date)
{
    return decode(date).minute;
}

int Second(double date)
{
    return decode(date).second;
}

int Weekday(double date, int firstDayOfWeek)
{
    return DatePart(QStringLiteral("w"), date, firstDayOfWeek);
}

} // namespace tw::rt::vb

// ---- further conversions, formatting and dates

namespace tw::rt::vb {

quint8 CByte(double value)
{
    return static_cast<quint8>(roundChecked(value, 0.0, 255.0));
}

float CSng(double value)
{
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        throwError(Overflow);
    return static_cast<float>(value);
}

double CCur(double value)
{
    // Currency is a 64-bit count of ten-thousandths.
    const double scaled = value * 10000.0;
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throwError(Overflow);
    // Round the decimal digits, not the binary product (2.00005 is 2.0000 or
    // 2.0001 by its digits, not by 20000.499999...).
    return Round(value, 4);
}

namespace {

QString radixText(double value, bool longWidth, int base)
{
    const qint64 v = roundChecked(value, -2147483648.0, 2147483647.0);
    quint32 bits = static_cast<quint32>(v);
    if (v < 0 && v >= -32768 && !longWidth)
        bits &= 0xFFFF;
    return QString::number(bits, base).toUpper();
}

} // namespace

QString Hex(double value, bool longWidth)
{
    return radixText(value, longWidth, 16);
}

QString Oct(double value, bool longWidth)
{
    return radixText(value, longWidth, 8);
}

QString FormatPercent(double value, qint64 digits, int leadingDigit, int parensForNegative, int groupDigits)
{
    // The sign is "%"'s as well: (5.0%), -5.0%.
    QString text = FormatNumber(value * 100.0, digits, leadingDigit, parensForNegative, groupDigits);
    if (text.endsWith(u')'))
        return text.insert(text.size() - 1, u'%');
    return text + u'%';
}

QString FormatCurrency(double value, qint64 digits, int leadingDigit, int parensForNegative, int groupDigits)
{
    // The body without sign, then the sign or the parentheses around "$body".
    QString body = FormatNumber(std::fabs(value), digits, leadingDigit, vbFalse, groupDigits);
    const QString zero = FormatNumber(0.0, digits, leadingDigit, vbFalse, groupDigits);
    if (value < 0 && body != zero)
        return parensForNegative == vbTrue ? QStringLiteral("($%1)").arg(body) : QStringLiteral("-$%1").arg(body);
    return u'$' + body;
}

namespace {

// Day numbers of the OLE date: 0 is 1899-12-30.
qint64 dayNumber(const QDate& d)
{
    return d.toJulianDay() - kJulianDayZero;
}

// A day and a time of day (in seconds) as an OLE date: the fraction is the
// time of day also before 1899-12-30, where the day count is negative.
double oleDate(qint64 day, double seconds)
{
    const double fraction = seconds / 86400.0;
    const double v = day >= 0 ? double(day) + fraction : double(day) - fraction;
    if (!(v >= kFirstDate && v < kLastDate))
        invalidCall();
    return v;
}

// The day and the seconds of the time of day of an OLE date.
void splitDate(double date, qint64& day, double& seconds)
{
    if (!(date >= kFirstDate && date < kLastDate))
        invalidCall();
    const double whole = std::trunc(date);
    day = static_cast<qint64>(whole);
    seconds = std::fabs(date - whole) * 86400.0;
}

int firstDay(int firstDayOfWeek)
{
    if (firstDayOfWeek < 0 || firstDayOfWeek > 7)
        invalidCall();
    return firstDayOfWeek == vbUseSystemDayOfWeek ? vbSunday : firstDayOfWeek;
}

int sundayBased(const QDate& d)   // 1 Sunday .. 7 Saturday
{
    return d.dayOfWeek() % 7 + 1;
}

// The first day of week 1 of [year].
qint64 firstWeekStart(int year, int firstDayOfWeek, int firstWeekOfYear)
{
    const QDate jan1(year, 1, 1);
    const int offset = (sundayBased(jan1) - firstDayOfWeek + 7) % 7;   // days of the week before Jan 1
    const qint64 start = dayNumber(jan1) - offset;
    switch (firstWeekOfYear) {
    case vbUseSystem:
    case vbFirstJan1: return start;
    case vbFirstFourDays: return 7 - offset >= 4 ? start : start + 7;
    case vbFirstFullWeek: return offset == 0 ? start : start + 7;
    }
    invalidCall();
}

int weekOfYear(const QDate& d, int firstDayOfWeek, int firstWeekOfYear)
{
    int year = d.year();
    qint64 start = firstWeekStart(year, firstDayOfWeek, firstWeekOfYear);
    if (dayNumber(d) < start)
        start = firstWeekStart(year - 1, firstDayOfWeek, firstWeekOfYear);
    return static_cast<int>((dayNumber(d) - start) / 7 + 1);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval interval(const QString& text)
{
    static const std::pair<const char*, Interval> kNames[] = {
        {"yyyy", Interval::Year}, {"q", Interval::Quarter},   {"m", Interval::Month},
        {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
        {"ww", Interval::Week},   {"h", Interval::Hour},      {"n", Interval::Minute},
        {"s", Interval::Second}};
    for (const auto& [name, which] : kNames)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return which;
    invalidCall();
}

double wholeNumber(double v)
{
    if (!std::isfinite(v))
        invalidCall();
    return std::trunc(v);
}

} // namespace

QString WeekdayName(qint64 weekday, bool abbreviate, int firstDayOfWeek)
{
    if (weekday < 1 || weekday > 7)
        invalidCall();
    const int fdw = firstDay(firstDayOfWeek);
    const QString name = QLatin1String(kDayNames[(weekday - 1 + fdw - 1) % 7]);
    return abbreviate ? name.left(3) : name;
}

QString MonthName(qint64 month, bool abbreviate)
{
    if (month < 1 || month > 12)
        invalidCall();
    const QString name = QLatin1String(kMonthNames[month - 1]);
    return abbreviate ? name.left(3) : name;
}

double DateSerial(double year, double month, double day)
{
    double y = wholeNumber(year), m = wholeNumber(month), d = wholeNumber(day);
    if (y >= 0 && y <= 99)
        y += y < 30 ? 2000 : 1900;
    // Months beyond 1..12 move the year; days beyond the month move the date.
    const double monthIndex = y * 12 + (m - 1);
    if (!(monthIndex >= 100 * 12 - 1e6 && monthIndex <= 9999 * 12 + 1e6))
        invalidCall();
    const qint64 mi = static_cast<qint64>(monthIndex);
    const qint64 yy = mi >= 0 ? mi / 12 : -((-mi + 11) / 12);
    const int mm = static_cast<int>(mi - yy * 12) + 1;
    if (yy < 100 - 1000 || yy > 9999 + 1000 || std::fabs(d) > 4e6)
        invalidCall();
    const QDate first(static_cast<int>(yy), mm, 1);
    return oleDate(dayNumber(first) + static_cast<qint64>(d) - 1, 0);
}

double TimeSerial(double hour, double minute, double second)
{
    const double total = wholeNumber(hour) * 3600 + wholeNumber(minute) * 60 + wholeNumber(second);
    if (std::fabs(total) > 86400.0 * 3e6)
        invalidCall();
    const double day = std::floor(total / 86400.0);
    return oleDate(static_cast<qint64>(day), total - day * 86400.0);
}

double DateAdd(const QString& which, double number, double date)
{
    const Interval what = interval(which);
    qint64 day;
    double seconds;
    splitDate(date, day, seconds);
    const double n = wholeNumber(number);
    auto addMonths = [&](double months) {
        const QDate d = QDate::fromJulianDay(kJulianDayZero + day);
        const double mi = double(d.year()) * 12 + (d.month() - 1) + months;
        if (!(mi >= 100 * 12 && mi < 10000 * 12))
            invalidCall();
        const int y = static_cast<int>(static_cast<qint64>(mi) / 12);
        const int m = static_cast<int>(static_cast<qint64>(mi) % 12) + 1;
        // The day stays, or becomes the last day of a shorter month.
        const QDate moved(y, m, std::min(d.day(), QDate(y, m, 1).daysInMonth()));
        return oleDate(dayNumber(moved), seconds);
    };
    auto addSeconds = [&](double s) {
        const double total = double(day) * 86400.0 + seconds + s;
        const double newDay = std::floor(total / 86400.0);
        return oleDate(static_cast<qint64>(newDay), total - newDay * 86400.0);
    };
    switch (what) {
    case Interval::Year: return addMonths(n * 12);
    case Interval::Quarter: return addMonths(n * 3);
    case Interval::Month: return addMonths(n);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return addSeconds(n * 86400);
    case Interval::Week: return addSeconds(n * 7 * 86400);
    case Interval::Hour: return addSeconds(n * 3600);
    case Interval::Minute: return addSeconds(n * 60);
    case Interval::Second: return addSeconds(n);
    }
    invalidCall();
}

qint64 DateDiff(const QString& which, double date1, double date2, int firstDayOfWeek, int firstWeekOfYear)
{
    const Interval what = interval(which);
    const int fdw = firstDay(firstDayOfWeek);
    (void)firstWeekOfYear;
    // Whole seconds, as VBScript reads dates.
    const DateParts a = decode(date1);
    const DateParts b = decode(date2);
    const qint64 dayA = dayNumber(a.date), dayB = dayNumber(b.date);
    const qint64 secA = dayA * 86400 + a.hour * 3600 + a.minute * 60 + a.second;
    const qint64 secB = dayB * 86400 + b.hour * 3600 + b.minute * 60 + b.second;
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    switch (what) {
    case Interval::Year: return b.date.year() - a.date.year();
    case Interval::Quarter:
        return (b.date.year() * 4 + (b.date.month() - 1) / 3) - (a.date.year() * 4 + (a.date.month() - 1) / 3);
    case Interval::Month: return (b.date.year() * 12 + b.date.month()) - (a.date.year() * 12 + a.date.month());
    case Interval::DayOfYear:
    case Interval::Day: return dayB - dayA;
    case Interval::Weekday: return (dayB - dayA) / 7;   // whole weeks between, toward zero
    case Interval::Week: {
        // Week starts (on [fdw]) crossed from date1 to date2.
        const qint64 startA = dayA - (sundayBased(a.date) - fdw + 7) % 7;
        const qint64 startB = dayB - (sundayBased(b.date) - fdw + 7) % 7;
        return (startB - startA) / 7;
    }
    case Interval::Hour: return floorDiv(secB, 3600) - floorDiv(secA, 3600);
    case Interval::Minute: return floorDiv(secB, 60) - floorDiv(secA, 60);
    case Interval::Second: return secB - secA;
    }
    invalidCall();
}

int DatePart(const QString& which, double date, int firstDayOfWeek, int firstWeekOfYear)
{
    const Interval what = interval(which);
    const int fdw = firstDay(firstDayOfWeek);
    if (firstWeekOfYear < 0 || firstWeekOfYear > 3)
        invalidCall();
    const DateParts p = decode(date);
    switch (what) {
    case Interval::Year: return p.date.year();
    case Interval::Quarter: return (p.date.month() - 1) / 3 + 1;
    case Interval::Month: return p.date.month();
    case Interval::DayOfYear: return p.date.dayOfYear();
    case Interval::Day: return p.date.day();
    case Interval::Weekday: return (sundayBased(p.date) - fdw + 7) % 7 + 1;
    case Interval::Week: return weekOfYear(p.date, fdw, firstWeekOfYear);
    case Interval::Hour: return p.hour;
    case Interval::Minute: return p.minute;
    case Interval::Second: return p.second;
    }
    invalidCall();
}

namespace {

int monthOfName(QStringView name)
{
    if (name.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString full = QLatin1String(kMonthNames[m]);
        if (name.size() <= full.size() && QStringView(full).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

// Reads "hh:mm[:ss] [AM|PM]" from [t]; false when it is not a time.
bool parseTime(QStringView t, double& seconds)
{
    t = t.trimmed();
    int ampm = 0;
    if (t.size() > 2 && (t.endsWith(u"AM", Qt::CaseInsensitive) || t.endsWith(u"PM", Qt::CaseInsensitive))) {
        ampm = t.endsWith(u"PM", Qt::CaseInsensitive) ? 2 : 1;
        t = t.left(t.size() - 2).trimmed();
    }
    const auto parts = t.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int v[3] = {0, 0, 0};
    for (qsizetype k = 0; k < parts.size(); ++k) {
        bool ok = false;
        v[k] = parts[k].toInt(&ok);
        if (!ok || v[k] < 0 || parts[k].isEmpty() || parts[k].size() > 2)
            return false;
    }
    if (v[1] > 59 || v[2] > 59)
        return false;
    if (ampm) {
        if (v[0] < 1 || v[0] > 12)
            return false;
        v[0] = v[0] % 12 + (ampm == 2 ? 12 : 0);
    } else if (v[0] > 23) {
        return false;
    }
    seconds = v[0] * 3600 + v[1] * 60 + v[2];
    return true;
}

bool validDate(int y, int m, int d, qint64& day)
{
    if (y >= 0 && y < 100)
        y += y < 30 ? 2000 : 1900;   // two-digit years in text: 1930..2029
    if (!QDate::isValid(y, m, d) || y < 100 || y > 9999)
        return false;
    day = dayNumber(QDate(y, m, d));
    return true;
}

} // namespace

std::optional<double> ParseDate(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double seconds = 0;
    if (parseTime(t, seconds))
        return seconds / 86400.0;
    // The date part ends at the first blank or "T" after it; the rest is a time.
    QString datePart = t;
    QString timePart;
    const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](.+))?$"));
    const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2,4})(?:\\s+(.+))?$"));
    const QRegularExpression named(QStringLiteral("^([A-Za-z]+)\\.?\\s+(\\d{1,2}),?\\s+(\\d{2,4})(?:\\s+(.+))?$"));
    const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[\\s-]+([A-Za-z]+)\\.?[\\s-]+(\\d{2,4})(?:\\s+(.+))?$"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match;
    if ((match = iso.match(t)).hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else if ((match = us.match(t)).hasMatch()) {
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
        if (match.captured(3).size() == 3)
            return std::nullopt;
    } else if ((match = named.match(t)).hasMatch()) {
        m = monthOfName(match.captured(1));
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
    } else if ((match = dayFirst.match(t)).hasMatch()) {
        d = match.captured(1).toInt();
        m = monthOfName(match.captured(2));
        y = match.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    qint64 day = 0;
    if (m == 0 || !validDate(y, m, d, day))
        return std::nullopt;
    timePart = match.captured(4);
    if (!timePart.isEmpty() && !parseTime(timePart, seconds))
        return std::nullopt;
    return oleDate(day, seconds);
}

} // namespace tw::rt::vb
