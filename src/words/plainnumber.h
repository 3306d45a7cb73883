// The plain number at the start of a value text, read without the expression parser.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace tw {

// Nearly every value text is a plain number (12, -4.65, .5, 100.): a minus, one to 15
// digits and at most one point. The expression evaluator reads such a number as its
// digits over a power of ten, one correctly rounded division of two exact doubles,
// negated for the minus; this does the same without the parse. Returns how many
// characters of s[0..n) the number takes and sets [value], or returns 0 (and leaves
// [value] alone) when the text does not start with a plain number.
inline qsizetype ReadPlainNumber(const char16_t* s, qsizetype n, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype k = 0;
    const bool negative = n > 0 && s[0] == u'-';
    k += negative;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; k < n; ++k) {
        const char16_t c = s[k];
        const unsigned digit = unsigned(c) - u'0';
        if (digit <= 9) {
            mantissa = mantissa * 10 + digit;
            ++digits;
            decimals += point;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits < 1 || digits > 15)
        return 0;
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return k;
}

} // namespace tw
