// The three number forms. Every form starts from the value's decimal expansion
// rounded to 18 significant digits; each form then cuts that expansion at its last
// kept digit and rounds the magnitude up when the next digit is 5 or more. The text
// is assembled in a stack buffer and turned into a QString once, because value
// rewriting calls these forms for every word of every line of a program.
//
// Producing 18 correctly rounded digits is the costly step, and it is rarely needed:
// the 18-digit expansion lies within half a unit of its 18th digit of the exact value,
// so it rounds to the kept digits exactly as the exact value does unless the exact
// value stands within that distance of a rounding boundary (a half of the last kept
// digit). The short path therefore scales the value by a power of ten, takes the
// product exactly (the rounded product and its error term), and rounds it to an
// integer directly; only a value whose product lies within a safe margin of a half
// goes the long way through the 18-digit expansion. Both ways fill the same digit
// record, and one writer turns the record into text, so the texts cannot differ in
// anything but the digits, and the digits are the same by the argument above
// (checked against the long way alone by a randomized differential test).
#include "words/numfmt.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tw {

namespace {

std::atomic<char16_t> gDecimalSeparator{0};

// A double as (up to) 18 significant decimal digits: value = 0.d0 d1 ... × 10^(exp + 1),
// that is d0.d1d2... × 10^exp. Digits past [count] are zeros; count 0 means zero.
// After rounding, the digits carry no trailing zeros.
struct Decimal {
    char digits[24];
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

// {===== The short path

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;  // 10^22 is the largest power of ten a double holds

// Products at or above this are left to the long way: their integer part must stay
// exact in a double, with room to spare.
constexpr double kShortPathLimit = 1e15;

// The rounding below takes the error of one product with a fused multiply-add. On
// x86-64 built for processors that may lack the instruction, it is a call into the
// maths library unless a second copy of the function is built for the processors
// that have it, chosen once when the program is loaded; both give the same exact
// result.
#if defined(__x86_64__) && !defined(__FMA__) && (defined(__GNUC__) || defined(__clang__)) \
    && defined(__linux__)
#define TW_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define TW_FMA_CLONES
#endif

// [magnitude] (finite, not negative) times 10^[power], rounded to an integer with
// halves away from zero, as the 18-digit expansion of [magnitude] would round at that
// place. Returns false when the product is too large or lies too near a half for the
// rounding to be settled without the expansion.
TW_FMA_CLONES bool RoundScaled(double magnitude, int power, uint64_t& rounded)
{
    if (power < 0 || power > kMaxExactPower)
        return false;
    const double scale = kPowersOfTen[power];
    const double product = magnitude * scale;
    if (!(product < kShortPathLimit))
        return false;
    // The exact product is product + error (both doubles): the scale is an exact
    // power of ten, and a fused multiply-add gives the rounding error of one product.
    const double error = std::fma(magnitude, scale, -product);
    double whole = std::floor(product);
    // product - whole is exact (the fraction bits of product); adding the error costs
    // at most one rounding, some 1e-16.
    double fraction = (product - whole) + error;
    if (fraction < 0) {
        whole -= 1;
        fraction += 1;
    } else if (fraction >= 1) {
        whole += 1;
        fraction -= 1;
    }
    // The 18-digit expansion differs from the value by at most half a unit of its
    // 18th digit: at most product × 0.5e-17 in units of the product. Twice that, and
    // far more than the arithmetic above can be off by, is kept clear of the half.
    const double margin = product * 1e-17 + 1e-12;
    if (std::fabs(fraction - 0.5) <= margin || whole < 0)
        return false;
    rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// Two decimal digits for each number from 0 to 99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Fills [d] with the digits of [integer] × 10^-[decimals] (trailing zeros dropped).
void SetFromInteger(Decimal& d, uint64_t integer, int decimals)
{
    if (integer == 0) {
        d.count = 0;
        return;
    }
    // The digits from the right, two at a time, then moved to the front.
    char text[24];
    char* const end = text + sizeof text;
    char* p = end;
    while (integer >= 100) {
        const unsigned pair = static_cast<unsigned>(integer % 100);
        integer /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (integer >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * integer, 2);
    } else {
        *--p = static_cast<char>('0' + integer);
    }
    const int n = static_cast<int>(end - p);
    d.exp = n - 1 - decimals;
    int count = n;
    while (p[count - 1] == '0')
        --count;
    std::memcpy(d.digits, p, count);
    d.count = count;
}

// The digits of [value] rounded to [decimals] decimals, as the 18-digit expansion cut
// there gives them.
Decimal FixedDigits(double value, int decimals, bool shortPath)
{
    if (shortPath) {
        uint64_t rounded = 0;
        if (RoundScaled(std::fabs(value), decimals, rounded)) {
            Decimal d;
            d.negative = std::signbit(value);
            SetFromInteger(d, rounded, decimals);
            return d;
        }
    }
    Decimal d = Expand18(value);
    RoundToDigits(d, d.exp + 1 + decimals);
    return d;
}

// The exponent of the leading decimal digit of [magnitude] (a positive normal
// double), or one less: floor(log2 × log10(2)).
inline int DecimalExponentEstimate(double magnitude)
{
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    // 78913 / 2^18 is log10(2) to within 1e-8: exact floors for the exponents here.
    return (binaryExponent * 78913) >> 18;
}

constexpr int kGeneralDigits = 15;

// The digits of [value] rounded to 15 significant digits.
Decimal GeneralDigits(double value, bool shortPath)
{
    const double magnitude = std::fabs(value);
    // Values from 1e-8 up to 1e15 scale to 15 whole digits by a power of ten that a
    // double holds exactly.
    if (shortPath && magnitude >= 1e-8 && magnitude < 1e15) {
        int power = (kGeneralDigits - 1) - DecimalExponentEstimate(magnitude);
        // The estimate may be one low: then the product has 16 whole digits.
        if (power >= 1 && power <= kMaxExactPower && magnitude * kPowersOfTen[power] >= 1e15)
            --power;
        uint64_t rounded = 0;
        constexpr uint64_t kLow = 100'000'000'000'000;   // 10^14
        constexpr uint64_t kHigh = 1'000'000'000'000'000; // 10^15
        if (RoundScaled(magnitude, power, rounded) && rounded >= kLow && rounded <= kHigh) {
            Decimal d;
            d.negative = std::signbit(value);
            // A carry to 10^15 is the digit 1 one place higher; SetFromInteger drops
            // its zeros and sets the exponent from the 16 digits.
            SetFromInteger(d, rounded, power);
            return d;
        }
    }
    Decimal d = Expand18(value);
    RoundToDigits(d, kGeneralDigits);
    return d;
}

inline char DigitAt(const Decimal& d, int i)
{
    return (i >= 0 && i < d.count) ? d.digits[i] : '0';
}

// Longest fixed text: sign, 309 whole digits of DBL_MAX, separator, decimals.
constexpr int kMaxDecimals = 30;
static_assert(kNumberTextCapacity >= 1 + 310 + 1 + kMaxDecimals + 8);

int AppendAscii(char16_t* buf, int len, const char* s)
{
    while (*s)
        buf[len++] = static_cast<char16_t>(*s++);
    return len;
}

inline const char* NonFiniteWord(double value)
{
    return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
}

// Writes the fixed text of the rounded digits [d] with [decimals] decimals, without
// padding, into [buf]; returns its length.
int WriteFixedDigits(const Decimal& d, int decimals, char16_t* buf)
{
    int len = 0;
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

int WriteFixed(double value, int decimals, char16_t* buf, bool shortPath)
{
    if (!std::isfinite(value))
        return AppendAscii(buf, 0, NonFiniteWord(value));
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    return WriteFixedDigits(FixedDigits(value, decimals, shortPath), decimals, buf);
}

// Blanks for the trimming steps: every character up to U+0020.
inline bool IsBlank(char16_t c) { return c <= u' '; }

// The short form of a value whose rounding the short path settles, written straight
// from the rounded integer: the point's four places from the right, the fraction's
// trailing zeros dropped down to one digit. This is the text the steps below make of
// the fixed text when the separator is "." (the trimming finds no blanks, and the
// "0" appended after a bare point is the one kept here). Returns 0 when the short
// path does not settle the value.
int WriteShortDirect(double value, char16_t* text)
{
    uint64_t rounded = 0;
    if (!std::isfinite(value) || !RoundScaled(std::fabs(value), 4, rounded))
        return 0;
    int len = 0;
    if (rounded != 0 && std::signbit(value))
        text[len++] = u'-';
    uint64_t whole = rounded / 10000;
    const unsigned fraction = static_cast<unsigned>(rounded % 10000);
    // The four decimals, trailing zeros dropped but one digit kept.
    const char* high = kDigitPairs + 2 * (fraction / 100);
    const char* low = kDigitPairs + 2 * (fraction % 100);
    const int places = fraction % 10 != 0 ? 4 : fraction % 100 != 0 ? 3 : fraction % 1000 != 0 ? 2 : 1;
    if (whole < 10000) {
        // Nearly every coordinate: a whole part of up to four digits. The four digits
        // with leading zeros, the point and the decimals are laid out in a row, and a
        // fixed number of characters is copied from the first significant digit on,
        // without a loop of varying length; what is copied beyond the text lies in
        // the caller's buffer past the length returned.
        const unsigned w = static_cast<unsigned>(whole);
        const char* wholeHigh = kDigitPairs + 2 * (w / 100);
        const char* wholeLow = kDigitPairs + 2 * (w % 100);
        const char row[12] = {wholeHigh[0], wholeHigh[1], wholeLow[0], wholeLow[1], '.',
                              high[0],      high[1],      low[0],      low[1]};
        const int digits = 1 + (w >= 10) + (w >= 100) + (w >= 1000);
        const char* from = row + 4 - digits;
        for (int k = 0; k < 9; ++k)
            text[len + k] = static_cast<char16_t>(from[k]);
        return len + digits + 1 + places;
    }
    // The whole part, two digits at a time from the right.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    while (whole >= 100) {
        const unsigned pair = static_cast<unsigned>(whole % 100);
        whole /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * whole, 2);
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    for (; p < end; ++p)
        text[len++] = static_cast<char16_t>(*p);
    text[len++] = u'.';
    const char decimals[4] = {high[0], high[1], low[0], low[1]};
    for (int k = 0; k < 4; ++k)
        text[len + k] = static_cast<char16_t>(decimals[k]);
    return len + places;
}

int WriteShort(double value, char16_t* text, bool shortPath)
{
    if (shortPath && DecimalSeparator() == u'.') {
        if (const int len = WriteShortDirect(value, text))
            return len;
    }
    // The fixed text is built unpadded and has no blanks at either end unless the
    // separator is one; the trimming steps run all the same.
    int len = WriteFixed(value, 4, text, shortPath);
    int begin = 0;
    while (begin < len && IsBlank(text[begin]))
        ++begin;
    while (len > begin && IsBlank(text[len - 1]))
        --len;
    while (len > begin && text[len - 1] == u'0')
        --len;
    if (len > begin && text[len - 1] == u'.')
        text[len++] = u'0';
    if (begin > 0)
        std::memmove(text, text + begin, sizeof(char16_t) * (len - begin));
    return len - begin;
}

int WriteGeneral(double value, char16_t* text, bool shortPath)
{
    int len = 0;
    if (!std::isfinite(value)) {
        len = AppendAscii(text, 0, NonFiniteWord(value));
    } else {
        const Decimal d = GeneralDigits(value, shortPath);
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
    return len;
}

int WriteImplied(double value, int decimals, char16_t* text, bool shortPath)
{
    int len = WriteFixed(value, decimals, text, shortPath);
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
    if (begin > 0)
        std::memmove(text, text + begin, sizeof(char16_t) * (len - begin));
    return len - begin;
}

inline QString MakeString(const char16_t* text, int len)
{
    return QString(reinterpret_cast<const QChar*>(text), len);
}

QString PaddedFixed(double value, int decimals, bool shortPath)
{
    char16_t text[kNumberTextCapacity];
    const int len = WriteFixed(value, decimals, text, shortPath);
    constexpr int kWidth = 8;
    if (len >= kWidth)
        return MakeString(text, len);
    QString result(kWidth, QChar(u' '));
    std::memcpy(result.data() + (kWidth - len), text, sizeof(char16_t) * len);
    return result;
}

template <typename Writer>
QString Written(Writer&& write)
{
    char16_t text[kNumberTextCapacity];
    const int len = write(text);
    return MakeString(text, len);
}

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

int WriteFixedText(double value, int decimals, char16_t* out) { return WriteFixed(value, decimals, out, true); }
int WriteShortForm(double value, char16_t* out) { return WriteShort(value, out, true); }
int WriteGeneralForm(double value, char16_t* out) { return WriteGeneral(value, out, true); }
int WriteImpliedForm(double value, int decimals, char16_t* out) { return WriteImplied(value, decimals, out, true); }

bool FixedTextValue(double value, int decimals, double& result)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kMaxExactPower)
        return false;
    uint64_t rounded = 0;
    if (!RoundScaled(std::fabs(value), decimals, rounded))
        return false;
    // The text holds the integer [rounded] (below 2^53, so exact) with the point
    // [decimals] places from the right: the quotient of two exact doubles, which one
    // division rounds correctly. A text of zero has no sign.
    const double magnitude = static_cast<double>(rounded) / kPowersOfTen[decimals];
    result = (rounded != 0 && std::signbit(value)) ? -magnitude : magnitude;
    return true;
}

QString FormatFixed(double value, int decimals) { return PaddedFixed(value, decimals, true); }

QString FormatNumber(double value)
{
    return Written([&](char16_t* t) { return WriteShort(value, t, true); });
}

QString FormatGeneral(double value)
{
    return Written([&](char16_t* t) { return WriteGeneral(value, t, true); });
}

QString FormatImplied(double value, int decimals)
{
    return Written([&](char16_t* t) { return WriteImplied(value, decimals, t, true); });
}

namespace exact {

QString FormatFixed(double value, int decimals) { return PaddedFixed(value, decimals, false); }

QString FormatNumber(double value)
{
    return Written([&](char16_t* t) { return WriteShort(value, t, false); });
}

QString FormatGeneral(double value)
{
    return Written([&](char16_t* t) { return WriteGeneral(value, t, false); });
}

QString FormatImplied(double value, int decimals)
{
    return Written([&](char16_t* t) { return WriteImplied(value, decimals, t, false); });
}

} // namespace exact

} // namespace tw
