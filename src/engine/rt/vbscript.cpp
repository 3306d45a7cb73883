// The VBScript function library.
#include "vbscript.h"

#include "decimaldigits.h"
#include "rterror.h"

#include <QDate>
#include <QDateTime>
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

QString NumberToString(double value)
{
    if (std::isnan(value))
        return QStringLiteral("-1.#IND");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    // Shortest digits of up to 15 are what correct rounding to 15 gives.
    DecimalDigits d = detail::shortestDigits(value);
    if (d.digits.size() > 15 || std::fabs(value) < std::numeric_limits<double>::min())
        d = toDecimalDigits(value, 15);
    if (d.isZero())
        return QStringLiteral("0");
    detail::TextBuilder out;
    if (d.negative)
        out.put('-');
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    if (e >= -4 && e < 15) {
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

int Weekday(double date)
{
    return decode(date).date.dayOfWeek() % 7 + 1;
}

} // namespace tw::rt::vb
