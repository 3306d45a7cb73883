// The three number forms. Every form starts from the value's decimal expansion
// rounded to 18 significant digits; each form then cuts that expansion at its last
// kept digit and rounds the magnitude up when the next digit is 5 or more. The text
// is assembled in a stack buffer and turned into a QString once, because value
// rewriting calls these forms for every word of every line of a program.
#include "words/numfmt.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tw {

namespace {

std::atomic<char16_t> gDecimalSeparator{0};

// A double as (up to) 18 significant decimal digits: value = 0.d0 d1 ... × 10^(exp + 1),
// that is d0.d1d2... × 10^exp. Digits past [count] are zeros; count 0 means zero.
struct Decimal {
    char digits[20];
    int count = 0;
    int exp = 0;
    bool negative = false;
};

Decimal Expand18(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // 17 digits after the point in scientific form are 18 significant digits,
    // correctly rounded from the exact binary value.
    char text[40];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17);
    const char* p = text;
    if (*p == '-')
        ++p;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits[n++] = *p;
    int exp = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp);
    while (n > 0 && d.digits[n - 1] == '0')
        --n;
    d.count = n;
    d.exp = exp;
    return d;
}

// Keeps the first [keep] significant digits of [d], rounding halves away from zero
// on the digit that follows. A result of zero has count 0.
void RoundToDigits(Decimal& d, int keep)
{
    if (d.count == 0 || keep >= d.count)
        return;
    if (keep < 0) {
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (!up) {
        while (d.count > 0 && d.digits[d.count - 1] == '0')
            --d.count;
        return;
    }
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9')
        --i;
    if (i < 0) {
        // Every kept digit was 9 (or none was kept): the carry makes a new leading 1.
        d.digits[0] = '1';
        d.count = 1;
        d.exp += 1;
        return;
    }
    d.digits[i] += 1;
    d.count = i + 1;
}

inline char DigitAt(const Decimal& d, int i)
{
    return (i >= 0 && i < d.count) ? d.digits[i] : '0';
}

// Longest fixed text: sign, 309 whole digits of DBL_MAX, separator, decimals.
constexpr int kMaxDecimals = 30;
constexpr int kBufferSize = 1 + 310 + 1 + kMaxDecimals + 8;

template <size_t N>
int AppendAscii(char16_t (&buf)[N], int len, const char* s)
{
    while (*s)
        buf[len++] = static_cast<char16_t>(*s++);
    return len;
}

// Writes the fixed text of [value] with [decimals] decimals, without padding, into
// [buf]; returns its length.
int WriteFixed(double value, int decimals, char16_t (&buf)[kBufferSize])
{
    int len = 0;
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            return AppendAscii(buf, 0, "NAN");
        return AppendAscii(buf, 0, value < 0 ? "-INF" : "INF");
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    Decimal d = Expand18(value);
    RoundToDigits(d, d.exp + 1 + decimals);
    if (d.count == 0) {
        // Rounds to zero: written without a sign.
        buf[len++] = u'0';
        if (decimals > 0) {
            buf[len++] = DecimalSeparator().unicode();
            for (int i = 0; i < decimals; ++i)
                buf[len++] = u'0';
        }
        return len;
    }
    if (d.negative)
        buf[len++] = u'-';
    if (d.exp < 0) {
        buf[len++] = u'0';
    } else {
        for (int i = 0; i <= d.exp; ++i)
            buf[len++] = static_cast<char16_t>(DigitAt(d, i));
    }
    if (decimals > 0) {
        buf[len++] = DecimalSeparator().unicode();
        for (int k = 0; k < decimals; ++k)
            buf[len++] = static_cast<char16_t>(DigitAt(d, d.exp + 1 + k));
    }
    return len;
}

inline QString MakeString(const char16_t* text, int len)
{
    return QString(reinterpret_cast<const QChar*>(text), len);
}

// Blanks for the trimming steps: every character up to U+0020.
inline bool IsBlank(char16_t c) { return c <= u' '; }

} // namespace

QChar DecimalSeparator()
{
    char16_t sep = gDecimalSeparator.load(std::memory_order_relaxed);
    if (sep == 0) {
        const QString point = QLocale().decimalPoint();
        sep = point.isEmpty() ? u'.' : point.at(0).unicode();
        gDecimalSeparator.store(sep, std::memory_order_relaxed);
    }
    return QChar(sep);
}

void SetDecimalSeparator(QChar separator)
{
    gDecimalSeparator.store(separator.unicode(), std::memory_order_relaxed);
}

QString FormatFixed(double value, int decimals)
{
    char16_t text[kBufferSize];
    const int len = WriteFixed(value, decimals, text);
    constexpr int kWidth = 8;
    if (len >= kWidth)
        return MakeString(text, len);
    QString result(kWidth, QChar(u' '));
    std::memcpy(result.data() + (kWidth - len), text, sizeof(char16_t) * len);
    return result;
}

QString FormatNumber(double value)
{
    // The fixed text is built unpadded, so only trailing blanks could need
    // trimming, and the fixed text has none.
    char16_t text[kBufferSize];
    int len = WriteFixed(value, 4, text);
    int begin = 0;
    while (begin < len && IsBlank(text[begin]))
        ++begin;
    while (len > begin && IsBlank(text[len - 1]))
        --len;
    while (len > begin && text[len - 1] == u'0')
        --len;
    if (len > begin && text[len - 1] == u'.')
        text[len++] = u'0';
    return MakeString(text + begin, len - begin);
}

QString FormatGeneral(double value)
{
    char16_t text[64];
    int len = 0;
    if (!std::isfinite(value)) {
        const char* word = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
        len = AppendAscii(text, 0, word);
    } else {
        Decimal d = Expand18(value);
        RoundToDigits(d, 15);
        const char16_t sep = DecimalSeparator().unicode();
        if (d.count == 0) {
            text[len++] = u'0';
        } else {
            if (d.negative)
                text[len++] = u'-';
            const int x = d.exp;
            if (x >= -4 && x < 15) {
                if (x >= 0) {
                    for (int i = 0; i <= x; ++i)
                        text[len++] = static_cast<char16_t>(DigitAt(d, i));
                    if (d.count > x + 1) {
                        text[len++] = sep;
                        for (int i = x + 1; i < d.count; ++i)
                            text[len++] = static_cast<char16_t>(d.digits[i]);
                    }
                } else {
                    text[len++] = u'0';
                    text[len++] = sep;
                    for (int i = 0; i < -x - 1; ++i)
                        text[len++] = u'0';
                    for (int i = 0; i < d.count; ++i)
                        text[len++] = static_cast<char16_t>(d.digits[i]);
                }
            } else {
                text[len++] = static_cast<char16_t>(d.digits[0]);
                if (d.count > 1) {
                    text[len++] = sep;
                    for (int i = 1; i < d.count; ++i)
                        text[len++] = static_cast<char16_t>(d.digits[i]);
                }
                text[len++] = u'E';
                if (x < 0)
                    text[len++] = u'-';
                const int e = x < 0 ? -x : x;
                char digits[8];
                const auto res = std::to_chars(digits, digits + sizeof digits, e);
                for (int pad = 3 - static_cast<int>(res.ptr - digits); pad > 0; --pad)
                    text[len++] = u'0';
                for (const char* p = digits; p < res.ptr; ++p)
                    text[len++] = static_cast<char16_t>(*p);
            }
        }
    }
    bool hasPoint = false;
    for (int i = 0; i < len && !hasPoint; ++i)
        hasPoint = text[i] == u'.';
    if (!hasPoint)
        text[len++] = u'.';
    return MakeString(text, len);
}

QString FormatImplied(double value, int decimals)
{
    char16_t text[kBufferSize];
    int len = WriteFixed(value, decimals, text);
    for (int i = 0; i < len; ++i) {
        if (text[i] == u'.') {
            std::memmove(text + i, text + i + 1, sizeof(char16_t) * (len - i - 1));
            --len;
            break;
        }
    }
    int begin = 0;
    while (begin < len && IsBlank(text[begin]))
        ++begin;
    while (len > begin && IsBlank(text[len - 1]))
        --len;
    return MakeString(text + begin, len - begin);
}

} // namespace tw
