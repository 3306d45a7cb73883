// Decimal digits of a double, and rounding them half away from zero: the
// common ground of every number-to-text routine in this folder. Internal.
#pragma once

#include <string>

namespace tw::rt::detail {

// A finite number as sign, significant digits and decimal exponent:
// value = 0.d1d2d3... is not used; value = d1.d2d3... * 10^exponent.
// digits holds no trailing zeros; zero has no digits.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
};

// The value rounded correctly to [significant] digits (1..40).
DecimalDigits toDecimalDigits(double value, int significant);

// Keeps [keep] significant digits, rounding the dropped part half away from
// zero; keep <= 0 leaves at most a carried "1".
void roundHalfUp(DecimalDigits& d, int keep);

// Rounds to [decimals] digits after the decimal point.
inline void roundToDecimals(DecimalDigits& d, int decimals)
{
    if (!d.isZero())
        roundHalfUp(d, d.exponent + 1 + decimals);
}

// The digit at position [power] (10^power), '0' where none is stored.
char digitAt(const DecimalDigits& d, int power);

} // namespace tw::rt::detail
