#include "decimaldigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tw::rt::detail {

DecimalDigits toDecimalDigits(double value, int significant)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value))
        return d;
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                             significant - 1);
    std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    for (std::size_t k = 0; k < ePos; ++k)
        if (text[k] != '.')
            d.digits.push_back(text[k]);
    d.exponent = std::atoi(text.c_str() + ePos + 1);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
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
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

char digitAt(const DecimalDigits& d, int power)
{
    const int index = d.exponent - power;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

} // namespace tw::rt::detail
