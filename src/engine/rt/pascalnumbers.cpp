// Numbers as text and back, and the checked maths of the Pascal dialect.
#include "decimaldigits.h"
#include "pascal.h"
#include "rterror.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tw::rt {

using detail::DecimalDigits;
using detail::TextBuilder;
using detail::digitAt;
using detail::roundHalfUp;
using detail::roundToDecimals;
using detail::toDecimalDigits;

const FormatSettings& FormatSettings::defaults()
{
    static const FormatSettings settings;
    return settings;
}

namespace {

// Free Pascal keeps 17 significant digits of a Double before it rounds for
// FloatToStr and FormatFloat, and 18 (its Extended precision) for Format's
// fixed notations. Rounding that string half away from zero reproduces its
// results, including 2.5 -> "3" in FormatFloat('0', ...).
constexpr int kShortDigits = 17;
constexpr int kFixedDigits = 18;
// Format prints at most this many decimals in %f, %n and %m.
constexpr int kMaxFixedDecimals = 18;

QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
}

QString generalText(double value, int precision, const FormatSettings& fs, int minExpDigits = 1)
{
    if (!std::isfinite(value))
        return specialText(value);
    const DecimalDigits d = detail::roundedSignificant(value, kShortDigits, precision);
    if (d.isZero())
        return QStringLiteral("0");
    TextBuilder out;
    if (d.negative)
        out.put('-');
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    if (e >= -5 && e < precision) {
        if (e < 0) {
            out.put('0');
            out.put(fs.decimalSeparator);
            out.putZeros(-e - 1);
            out.put(d.digits.view());
        } else {
            for (int p = e; p >= 0; --p)
                out.put(digitAt(d, p));
            if (n > e + 1) {
                out.put(fs.decimalSeparator);
                out.put(d.digits.substr(e + 1));
            }
        }
    } else {
        out.put(d.digits[0]);
        if (n > 1) {
            out.put(fs.decimalSeparator);
            out.put(d.digits.substr(1));
        }
        out.put('E');
        if (e < 0)
            out.put('-');
        out.putNumber(std::abs(e), std::clamp(minExpDigits, 1, 4));
    }
    return out.text();
}

QString exponentText(double value, int precision, int expDigits, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    precision = std::clamp(precision, 2, kShortDigits);
    const DecimalDigits d = detail::roundedSignificant(value, kShortDigits, precision);
    TextBuilder out;
    if (d.negative && !d.isZero())
        out.put('-');
    const int e = d.isZero() ? 0 : d.exponent;
    out.put(d.isZero() ? '0' : d.digits[0]);
    out.put(fs.decimalSeparator);
    for (int k = 1; k < precision; ++k)
        out.put(k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0');
    out.put('E');
    out.put(e < 0 ? '-' : '+');
    out.putNumber(std::abs(e), expDigits);
    return out.text();
}

// Fixed notation with [decimals] digits and optional grouping; the sign is
// reported apart so the currency patterns can place it. A value that rounds
// to zero has no sign.
// [shown] decimals are printed (at least [decimals]); those past [decimals] are zeros.
QString unsignedFixed(double value, int decimals, bool grouped, const FormatSettings& fs,
                      bool& negative, int shown = -1)
{
    decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
    shown = std::clamp(std::max(shown, decimals), 0, kMaxFixedDecimals);
    const DecimalDigits d = detail::roundedDecimals(value, kFixedDigits, decimals);
    negative = d.negative && !d.isZero();
    TextBuilder out;
    const int top = d.isZero() ? 0 : std::max(d.exponent, 0);
    for (int p = top; p >= 0; --p) {
        out.put(digitAt(d, p));
        if (grouped && p > 0 && p % 3 == 0)
            out.put(fs.thousandSeparator);
    }
    if (shown > 0) {
        out.put(fs.decimalSeparator);
        for (int p = -1; p >= -shown; --p)
            out.put(p >= -decimals ? digitAt(d, p) : '0');
    }
    return out.text();
}

QString fixedText(double value, int decimals, bool grouped, const FormatSettings& fs, int shown = -1)
{
    if (!std::isfinite(value))
        return specialText(value);
    bool negative = false;
    const QString digits = unsignedFixed(value, decimals, grouped, fs, negative, shown);
    return negative ? u'-' + digits : digits;
}

QString currencyText(double value, int decimals, const FormatSettings& fs, int shown = -1)
{
    if (!std::isfinite(value))
        return specialText(value);
    bool negative = false;
    const QString n = unsignedFixed(value, decimals, true, fs, negative, shown);
    const QString& c = fs.currencyString;
    if (!negative) {
        switch (fs.currencyFormat) {
        case 0: return c + n;
        case 2: return c + u' ' + n;
        case 3: return n + u' ' + c;
        default: return n + c;
        }
    }
    switch (fs.negCurrFormat) {
    case 0: return u'(' + c + n + u')';
    case 1: return u'-' + c + n;
    case 2: return c + u'-' + n;
    case 3: return c + n + u'-';
    case 4: return u'(' + n + c + u')';
    case 6: return n + u'-' + c;
    case 7: return n + c + u'-';
    case 8: return u'-' + n + u' ' + c;
    case 9: return u'-' + c + u' ' + n;
    case 10: return n + u' ' + c + u'-';
    case 11: return c + u' ' + n + u'-';
    case 12: return c + u' ' + u'-' + n;
    case 13: return n + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + n + u')';
    case 15: return u'(' + n + u' ' + c + u')';
    default: return u'-' + n + c;
    }
}

[[noreturn]] void invalidInteger(const QString& text)
{
    throwConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return -1;
}

// Reads an integer the way Delphi's Val does. [bits] is 32 or 64. Returns 0,
// or the 1-based position of the first character that is not part of a
// valid number (one past the end for text that stops too early), as Val's
// code.
int scanInteger(const QString& text, int bits, qint64& result)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && text[i] == u'&') {
        base = 8;
        ++i;
    } else if (i < n && text[i] == u'%') {
        base = 2;
        ++i;
    }
    if (i >= n)
        return n + 1;
    // Decimal text must fit the signed range; other bases may use every bit
    // of the unsigned range and then stand for the two's complement pattern.
    const quint64 unsignedMax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    const quint64 signedMax = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    const quint64 limit = base == 10 ? signedMax + (negative ? 1 : 0) : unsignedMax;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return i + 1;
        if (magnitude > (limit - static_cast<quint64>(digit)) / static_cast<quint64>(base))
            return i + 1;
        magnitude = magnitude * base + digit;
    }
    if (negative && magnitude == signedMax + 1) {
        result = bits == 32 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint64>::min();
        return 0;
    }
    qint64 value = static_cast<qint64>(magnitude);
    if (magnitude > signedMax)
        value = bits == 32 ? static_cast<qint32>(static_cast<quint32>(magnitude))
                           : static_cast<qint64>(magnitude);
    result = negative ? -value : value;
    return 0;
}

bool parseInteger(const QString& text, int bits, qint64& result)
{
    return scanInteger(text, bits, result) == 0;
}

// Whether number text that from_chars finds out of range is too small
// (negative exponent) rather than too large; strtod would give zero for it.
bool isTinyExponent(const QVarLengthArray<char, 64>& c)
{
    for (qsizetype k = 0; k < c.size(); ++k)
        if (c[k] == 'e')
            return k + 1 < c.size() && c[k + 1] == '-';
    return false;
}

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

// ---- integers

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

qint32 StrToInt(const QString& text)
{
    qint64 v = 0;
    if (!parseInteger(text, 32, v))
        invalidInteger(text);
    return static_cast<qint32>(v);
}

qint64 StrToInt64(const QString& text)
{
    qint64 v = 0;
    if (!parseInteger(text, 64, v))
        invalidInteger(text);
    return v;
}

qint32 StrToIntDef(const QString& text, qint32 defaultValue)
{
    qint64 v = 0;
    return parseInteger(text, 32, v) ? static_cast<qint32>(v) : defaultValue;
}

// ---- floats

QString FloatToStr(double value, const FormatSettings& fs)
{
    return generalText(value, 15, fs);
}

QString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& fs)
{
    precision = std::clamp(precision, 1, kShortDigits);
    switch (format) {
    case FloatFormat::General: return generalText(value, precision, fs, digits);
    case FloatFormat::Exponent: return exponentText(value, precision, std::clamp(digits, 0, 4), fs);
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        if (!std::isfinite(value))
            return specialText(value);
        // [precision] bounds the significant digits: the value is rounded at
        // whichever comes first, the last significant digit or the last
        // decimal, and [digits] decimals are shown, padded with zeros
        // (345.6789 with precision 5 and 3 digits is "345.680"). A value with
        // more integer digits than [precision] takes the general form.
        digits = std::clamp(digits, 0, kMaxFixedDecimals);
        const DecimalDigits probe = detail::roundedSignificant(value, kShortDigits, precision);
        if (!probe.isZero() && probe.exponent + 1 > precision)
            return generalText(value, precision, fs);
        const int decimals = probe.isZero() ? digits : std::min(digits, precision - (probe.exponent + 1));
        if (format == FloatFormat::Currency)
            return currencyText(value, decimals, fs, digits);
        return fixedText(value, decimals, format == FloatFormat::Number, fs, digits);
    }
    }
    return {};
}

namespace {

// Reads Pascal's number form ([sign] digits [point digits] [E [sign] digits],
// "Inf", "NaN") from all of [t]. Returns 0, or the 1-based position of the
// first character that does not fit (one past the end when the text stops
// too early, and for a number a Double cannot hold).
int scanFloat(QStringView t, QChar point, double& value)
{
    const QString lower = t.toString().toLower();
    if (lower == u"inf" || lower == u"+inf") {
        value = std::numeric_limits<double>::infinity();
        return 0;
    }
    if (lower == u"-inf") {
        value = -std::numeric_limits<double>::infinity();
        return 0;
    }
    if (lower == u"nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return 0;
    }
    // Checked by hand so that only Pascal's number form passes; from_chars then
    // reads the same characters in the C locale.
    QVarLengthArray<char, 64> c;
    int i = 0;
    const int n = static_cast<int>(t.size());
    // from_chars takes no '+' before the number.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            c.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        c.push_back(static_cast<char>(t[i++].unicode()));
        ++mantissaDigits;
    }
    if (i < n && t[i] == point) {
        c.push_back('.');
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            c.push_back(static_cast<char>(t[i++].unicode()));
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return i + 1;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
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
            return i + 1;
    }
    if (i != n)
        return i + 1;
    double v = 0;
    const auto res = std::from_chars(c.constData(), c.constData() + c.size(), v);
    // A Double cannot hold the number: report it instead of returning infinity.
    if (res.ec == std::errc::result_out_of_range) {
        if (!isTinyExponent(c))
            return n + 1;
        v = c.size() > 0 && c[0] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || std::isinf(v)) {
        return n + 1;
    }
    value = v;
    return 0;
}

} // namespace

bool TryStrToFloat(const QString& text, double& value, const FormatSettings& fs)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return scanFloat(QStringView(text).mid(b, e - b), fs.decimalSeparator, value) == 0;
}

bool TryStrToInt(const QString& text, qint32& value)
{
    qint64 v = 0;
    if (!parseInteger(text, 32, v))
        return false;
    value = static_cast<qint32>(v);
    return true;
}

bool TryStrToInt64(const QString& text, qint64& value)
{
    return parseInteger(text, 64, value);
}

qint64 StrToInt64Def(const QString& text, qint64 defaultValue)
{
    qint64 v = 0;
    return parseInteger(text, 64, v) ? v : defaultValue;
}

int ValInteger(const QString& text, int bits, qint64& value)
{
    qint64 v = 0;
    const int code = scanInteger(text, bits, v);
    value = code == 0 ? v : 0;
    return code;
}

int ValFloat(const QString& text, double& value)
{
    qsizetype b = 0;
    while (b < text.size() && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    double v = 0;
    const int code = scanFloat(QStringView(text).mid(b), u'.', v);
    value = code == 0 ? v : 0;
    return code == 0 ? 0 : code + static_cast<int>(b);
}

QString StrOfFloat(double value)
{
    if (!std::isfinite(value))
        return specialText(value);
    // Write's default for a real: a sign place, 15 significant digits and a
    // four-digit exponent.
    QString text = exponentText(value, 15, 4, FormatSettings::defaults());
    return value < 0 || (value == 0 && std::signbit(value)) ? text : u' ' + text;
}

bool TryStrToBool(const QString& text, bool& value)
{
    double number = 0;
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text)
{
    bool v = false;
    if (!TryStrToBool(text, v))
        throwConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return v;
}

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

double StrToFloat(const QString& text, const FormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throwConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

double StrToFloatDef(const QString& text, double defaultValue, const FormatSettings& fs)
{
    double v = 0;
    return TryStrToFloat(text, v, fs) ? v : defaultValue;
}

// ---- FormatFloat

namespace {

struct FloatSection {
    enum class Kind { Literal, IntDigit, Point, FracDigit, Exponent };
    struct Token {
        Kind kind;
        QString text;      // Literal; for Exponent the letter
        int index = 0;     // IntDigit / FracDigit position from the left
        bool plus = false; // Exponent: '+' shows the sign of positive exponents
        int digits = 0;    // Exponent: minimum digits
    };
    QList<Token> tokens;
    int intCount = 0;
    int firstIntZero = -1;
    int fracCount = 0;
    int lastFracZero = 0;   // number of decimals always shown
    bool grouped = false;
    bool exponent = false;
};

QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

FloatSection parseSection(const QString& s)
{
    FloatSection sec;
    bool point = false;
    const int n = static_cast<int>(s.size());
    auto literal = [&](const QString& text) {
        if (!sec.tokens.isEmpty() && sec.tokens.back().kind == FloatSection::Kind::Literal)
            sec.tokens.back().text += text;
        else
            sec.tokens.push_back({FloatSection::Kind::Literal, text});
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            const int end = static_cast<int>(s.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == u'0' || c == u'#') && !sec.exponent) {
            if (!point) {
                if (c == u'0' && sec.firstIntZero < 0)
                    sec.firstIntZero = sec.intCount;
                sec.tokens.push_back({FloatSection::Kind::IntDigit, {}, sec.intCount++});
            } else {
                sec.tokens.push_back({FloatSection::Kind::FracDigit, {}, sec.fracCount++});
                if (c == u'0')
                    sec.lastFracZero = sec.fracCount;
            }
        } else if (c == u'.' && !point && !sec.exponent) {
            point = true;
            sec.tokens.push_back({FloatSection::Kind::Point, {}});
        } else if (c == u',' && !sec.exponent) {
            if (!point)
                sec.grouped = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')
                   && !sec.exponent) {
            FloatSection::Token t{FloatSection::Kind::Exponent, QString(c)};
            t.plus = s[i + 1] == u'+';
            i += 2;
            while (i < n && s[i] == u'0') {
                ++t.digits;
                ++i;
            }
            --i;
            sec.exponent = true;
            sec.tokens.push_back(t);
        } else {
            literal(QString(c));
        }
    }
    return sec;
}

// Renders [value] (its magnitude; the caller adds a sign) into [out].
void renderSection(const FloatSection& sec, double value, const FormatSettings& fs, TextBuilder& out)
{
    DecimalDigits d;
    QVarLengthArray<char, 64> intDigits;
    QVarLengthArray<char, 64> fracDigits;
    int exponent = 0;
    if (sec.exponent) {
        const int intPlaces = std::max(sec.intCount, 1);
        d = detail::roundedSignificant(std::fabs(value), kShortDigits, intPlaces + sec.fracCount);
        exponent = d.isZero() ? 0 : d.exponent - (intPlaces - 1);
        for (int k = 0; k < intPlaces; ++k)
            intDigits.append(k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0');
        for (int k = 0; k < sec.fracCount; ++k) {
            const int at = intPlaces + k;
            fracDigits.append(at < static_cast<int>(d.digits.size()) ? d.digits[at] : '0');
        }
    } else {
        d = detail::roundedDecimals(std::fabs(value), kShortDigits, sec.fracCount);
        const int minInt = sec.firstIntZero < 0 ? 0 : sec.intCount - sec.firstIntZero;
        const int have = (!d.isZero() && d.exponent >= 0) ? d.exponent + 1 : 0;
        for (int k = have; k < minInt; ++k)
            intDigits.append('0');
        for (int p = have - 1; p >= 0; --p)
            intDigits.append(digitAt(d, p));
        for (int p = -1; p >= -sec.fracCount; --p)
            fracDigits.append(digitAt(d, p));
    }
    while (fracDigits.size() > sec.lastFracZero && fracDigits.back() == '0')
        fracDigits.removeLast();

    const int len = static_cast<int>(intDigits.size());
    auto emitDigit = [&](int j) {
        out.put(intDigits[j]);
        const int remaining = len - 1 - j;
        if (sec.grouped && !sec.exponent && remaining > 0 && remaining % 3 == 0)
            out.put(fs.thousandSeparator);
    };
    for (const auto& t : sec.tokens) {
        switch (t.kind) {
        case FloatSection::Kind::Literal:
            out.put(t.text);
            break;
        case FloatSection::Kind::IntDigit: {
            if (t.index == 0)
                for (int j = 0; j < len - sec.intCount; ++j)
                    emitDigit(j);
            const int j = len - sec.intCount + t.index;
            if (j >= 0)
                emitDigit(j);
            break;
        }
        case FloatSection::Kind::Point:
            if (!fracDigits.isEmpty())
                out.put(fs.decimalSeparator);
            break;
        case FloatSection::Kind::FracDigit:
            if (t.index < fracDigits.size())
                out.put(fracDigits[t.index]);
            break;
        case FloatSection::Kind::Exponent:
            out.put(t.text);
            if (exponent < 0)
                out.put('-');
            else if (t.plus)
                out.put('+');
            out.putNumber(std::abs(exponent), t.digits);
            break;
        }
    }
}

} // namespace

QString FormatFloat(const QString& format, double value, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    // Scripts format many numbers with one pattern, so the parsed sections
    // of the last pattern are kept (per thread: the functions stay pure).
    struct Parsed {
        QString format;
        QStringList sections;
        QList<FloatSection> parsed;
    };
    thread_local Parsed last;
    if (last.parsed.isEmpty() || last.format != format) {
        last.format = format;
        last.sections = splitSections(format);
        last.parsed.clear();
        for (const QString& section : last.sections)
            last.parsed.append(parseSection(section));
    }
    const QStringList& sections = last.sections;
    int chosen = 0;
    if (value < 0 && sections.size() >= 2)
        chosen = 1;
    else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        chosen = 2;
    if (sections[chosen].isEmpty())
        return generalText(value, 15, fs);
    const FloatSection& sec = last.parsed[chosen];
    // Past 17 integer digits the placeholders give up and the general form
    // with 15 digits is used instead.
    if (!sec.exponent && std::fabs(value) >= 1e17)
        return generalText(value, 15, fs);
    TextBuilder out;
    if (value < 0 && chosen == 0)
        out.put('-');
    renderSection(sec, value, fs, out);
    return out.text();
}

// ---- Format

namespace {

[[noreturn]] void badFormat(const QString& format)
{
    throwConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void missingArgument(const QString& format)
{
    throwConvertError(QStringLiteral("No argument for format '%1'").arg(format));
}

// %e and %g without a precision show as many digits as FloatToStr.
constexpr int kFormatDefaultDigits = 15;

} // namespace

QString Format(const QString& format, const QList<FormatArg>& args, const FormatSettings& fs)
{
    QString out;
    const int n = static_cast<int>(format.size());
    int argPos = 0;
    auto nextArg = [&]() -> const FormatArg& {
        if (argPos >= args.size())
            missingArgument(format);
        return args[argPos++];
    };
    // A number in the format, '*' for the next argument, or -1 when absent.
    auto readNumber = [&](int& i) -> int {
        if (i < n && format[i] == u'*') {
            ++i;
            const FormatArg& a = nextArg();
            if (a.kind != FormatArg::Kind::Integer && a.kind != FormatArg::Kind::Int64)
                badFormat(format);
            return static_cast<int>(std::clamp<qint64>(a.integer, -1, 1 << 20));
        }
        if (i >= n || format[i] < u'0' || format[i] > u'9')
            return -1;
        qint64 v = 0;
        while (i < n && format[i] >= u'0' && format[i] <= u'9') {
            v = std::min<qint64>(v * 10 + format[i].digitValue(), 1 << 20);
            ++i;
        }
        return static_cast<int>(v);
    };

    for (int i = 0; i < n; ++i) {
        if (format[i] != u'%') {
            out += format[i];
            continue;
        }
        ++i;
        if (i < n && format[i] == u'%') {
            out += u'%';
            continue;
        }
        int number = readNumber(i);
        if (i < n && format[i] == u':') {
            if (number < 0)
                badFormat(format);
            argPos = number;
            ++i;
            number = -1;
        }
        bool left = false;
        if (i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        const int width = number >= 0 ? number : readNumber(i);
        int precision = -1;
        if (i < n && format[i] == u'.') {
            ++i;
            precision = std::max(readNumber(i), 0);
        }
        if (i >= n)
            badFormat(format);
        const QChar type = format[i].toUpper();
        const FormatArg& arg = nextArg();
        const bool isInt = arg.kind == FormatArg::Kind::Integer || arg.kind == FormatArg::Kind::Int64;
        QString text;
        switch (type.unicode()) {
        case u'D': {
            if (!isInt)
                badFormat(format);
            const quint64 magnitude = arg.integer < 0 ? 0 - static_cast<quint64>(arg.integer)
                                                      : static_cast<quint64>(arg.integer);
            text = QString::number(magnitude);
            if (precision > text.size())
                text = QString(precision - text.size(), u'0') + text;
            if (arg.integer < 0)
                text.prepend(u'-');
            break;
        }
        case u'U':
        case u'X': {
            if (!isInt)
                badFormat(format);
            const quint64 bits = arg.kind == FormatArg::Kind::Integer
                                     ? static_cast<quint32>(static_cast<qint32>(arg.integer))
                                     : static_cast<quint64>(arg.integer);
            text = type == u'U' ? QString::number(bits) : QString::number(bits, 16).toUpper();
            if (precision > text.size())
                text = QString(precision - text.size(), u'0') + text;
            break;
        }
        case u'S':
            if (arg.kind != FormatArg::Kind::String)
                badFormat(format);
            text = precision >= 0 ? arg.text.left(precision) : arg.text;
            break;
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M':
            if (arg.kind != FormatArg::Kind::Float)
                badFormat(format);
            if (type == u'E')
                text = exponentText(arg.real, precision < 0 ? kFormatDefaultDigits : precision, 3, fs);
            else if (type == u'F')
                text = fixedText(arg.real, precision < 0 ? 2 : precision, false, fs);
            else if (type == u'N')
                text = fixedText(arg.real, precision < 0 ? 2 : precision, true, fs);
            else if (type == u'M')
                text = currencyText(arg.real, precision < 0 ? fs.currencyDecimals : precision, fs);
            else
                text = generalText(arg.real, precision < 0 ? kFormatDefaultDigits : std::clamp(precision, 1, kShortDigits), fs);
            break;
        default:
            badFormat(format);
        }
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

// ---- rounding and maths

namespace {

// The Int64 range as doubles: -2^63 is representable, 2^63 is the first
// value past the top.
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64End = 9223372036854775808.0;

// Maps a result that is not a finite number to the exception Free Pascal's
// FPU raises for it.
double checked(double argument, double result)
{
    if (std::isnan(result) && !std::isnan(argument))
        throwInvalidOp();
    if (std::isinf(result) && std::isfinite(argument))
        throwOverflow();
    return result;
}

} // namespace

qint64 Round(double value)
{
    // nearbyint under the default rounding mode sends halves to the even neighbour.
    const double r = std::nearbyint(value);
    if (!(r >= kInt64Low && r < kInt64End))
        throwInvalidOp();
    return static_cast<qint64>(r);
}

qint64 Trunc(double value)
{
    const double r = std::trunc(value);
    if (!(r >= kInt64Low && r < kInt64End))
        throwInvalidOp();
    return static_cast<qint64>(r);
}

double Int(double value)
{
    return std::trunc(value);
}

double Frac(double value)
{
    return value - std::trunc(value);
}

double Sqrt(double value)
{
    if (value < 0)
        throwInvalidOp();
    return std::sqrt(value);
}

double Sqr(double value)
{
    return checked(value, value * value);
}

double ArcTan(double value)
{
    return std::atan(value);
}

double Sin(double value)
{
    return checked(value, std::sin(value));
}

double Cos(double value)
{
    return checked(value, std::cos(value));
}

double Exp(double value)
{
    return checked(value, std::exp(value));
}

double Ln(double value)
{
    if (value == 0)
        throwZeroDivide();
    if (value < 0)
        throwInvalidOp();
    return std::log(value);
}

double Power(double base, double exponent)
{
    if (base == 0 && exponent < 0)
        throwZeroDivide();
    if (base < 0 && exponent != std::trunc(exponent))
        throwInvalidOp();
    const double r = std::pow(base, exponent);
    if (std::isinf(r) && std::isfinite(base) && std::isfinite(exponent))
        throwOverflow();
    return r;
}

qint64 Ceil(double value)
{
    return Trunc(std::ceil(value));
}

qint64 Floor(double value)
{
    return Trunc(std::floor(value));
}

int Sign(double value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

double ArcTan2(double y, double x)
{
    return std::atan2(y, x);
}

double IntPower(double base, qint64 exponent)
{
    if (base == 0 && exponent < 0)
        throwZeroDivide();
    const double r = std::pow(base, static_cast<double>(exponent));
    if (std::isinf(r) && std::isfinite(base))
        throwOverflow();
    return r;
}

double Tan(double value)
{
    return checked(value, std::tan(value));
}

double ArcSin(double value)
{
    if (!(value >= -1 && value <= 1))
        throwInvalidOp();
    return std::asin(value);
}

double ArcCos(double value)
{
    if (!(value >= -1 && value <= 1))
        throwInvalidOp();
    return std::acos(value);
}

double Hypot(double x, double y)
{
    return checked(x + y, std::hypot(x, y));
}

double LogN(double base, double value)
{
    return Ln(value) / Ln(base);
}

double RoundTo(double value, int digit)
{
    const double factor = IntPower(10, digit);
    return std::nearbyint(value / factor) * factor;
}

double SimpleRoundTo(double value, int digit)
{
    const double factor = IntPower(10, digit);
    return (value < 0 ? std::trunc(value / factor - 0.5) : std::trunc(value / factor + 0.5)) * factor;
}

} // namespace tw::rt
