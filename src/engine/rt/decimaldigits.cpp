#include "decimaldigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tw::rt::detail {

void Digits::prepend(char c)
{
    if (mCount == kCapacity)
        --mCount;
    for (std::size_t i = mCount; i > 0; --i)
        mData[i] = mData[i - 1];
    mData[0] = c;
    ++mCount;
}

namespace {

// Splits to_chars' scientific text "d.ddde+XX" into [d].
void readScientific(const char* begin, const char* end, DecimalDigits& d)
{
    const char* p = begin;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits.push_back(*p);
    int exponent = 0;
    bool negative = false;
    ++p;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    for (; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    d.exponent = negative ? -exponent : exponent;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

} // namespace

DecimalDigits shortestDigits(double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value))
        return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    readScientific(buf, res.ptr, d);
    return d;
}

namespace {

// Whether rounding the shortest digits at [keep] gives what rounding the
// correctly rounded [intermediate]-digit string would. Both lie within one
// unit in the last place (ulp) of the value when the intermediate string is
// at least as long as the shortest one. Keeping at most 15 digits, a step of
// the kept grid is wider than twice an ulp, so digits that already lie on
// the grid stay put; keeping at most 14, at most one halfway point fits in
// an ulp, and the shortest digits are that point itself whenever it could
// part the two: then (and only then) the longer string must decide, since
// 2.675 is really 2.67499999999999982.
bool shortestRoundsAlike(const DecimalDigits& s, int keep, int intermediate, double value)
{
    const int size = static_cast<int>(s.digits.size());
    // Subnormal numbers have fewer bits, so their ulp is wider than the
    // argument above allows.
    if (size > intermediate || std::fabs(value) < std::numeric_limits<double>::min())
        return false;
    if (keep < 0)
        return true;
    if (size <= keep)
        return keep <= 15;
    if (keep == 15) {
        // Two halfway candidates may share an ulp here, but an ulp is at
        // most 22.3 units of the 17th digit: digits 16 and 17 farther than
        // that (and the intermediate's own half unit) from 50 round alike.
        const int tail = (s.digits[15] - '0') * 10 + (size > 16 ? s.digits[16] - '0' : 0);
        return std::abs(tail - 50) > 25;
    }
    if (keep > 15)
        return false;
    return !(size == keep + 1 && s.digits[keep] == '5');
}

} // namespace

DecimalDigits toDecimalDigits(double value, int significant)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value))
        return d;
    char buf[128];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   significant - 1);
    readScientific(buf, res.ptr, d);
    return d;
}

void roundHalfUp(DecimalDigits& d, int keep)
{
    if (d.isZero() || static_cast<int>(d.digits.size()) <= keep)
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[k] == '9') {
            d.digits[k] = '0';
            --k;
        }
        if (k >= 0) {
            ++d.digits[k];
        } else {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

DecimalDigits roundedSignificant(double value, int intermediate, int significant)
{
    DecimalDigits s = shortestDigits(value);
    if (s.isZero() || !shortestRoundsAlike(s, significant, intermediate, value)) {
        DecimalDigits d = toDecimalDigits(value, intermediate);
        roundHalfUp(d, significant);
        return d;
    }
    roundHalfUp(s, significant);
    return s;
}

DecimalDigits roundedDecimals(double value, int intermediate, int decimals)
{
    DecimalDigits s = shortestDigits(value);
    if (s.isZero())
        return s;
    const int keep = s.exponent + 1 + decimals;
    if (!shortestRoundsAlike(s, keep, intermediate, value)) {
        DecimalDigits d = toDecimalDigits(value, intermediate);
        roundToDecimals(d, decimals);
        return d;
    }
    roundHalfUp(s, keep);
    return s;
}

char digitAt(const DecimalDigits& d, int power)
{
    const int index = d.exponent - power;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

} // namespace tw::rt::detail
