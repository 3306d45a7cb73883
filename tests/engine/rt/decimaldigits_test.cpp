// The fast rounding paths must give exactly what rounding the long,
// correctly rounded digit string gives. Checked on numbers built to sit on
// and near halfway points as well as on random ones.
#include "rt/decimaldigits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

using namespace tw::rt::detail;

namespace {

std::string show(const DecimalDigits& d)
{
    return (d.negative ? "-" : "+") + std::string(d.digits.view()) + "e" + std::to_string(d.exponent);
}

DecimalDigits referenceSignificant(double v, int intermediate, int significant)
{
    DecimalDigits d = toDecimalDigits(v, intermediate);
    roundHalfUp(d, significant);
    return d;
}

DecimalDigits referenceDecimals(double v, int intermediate, int decimals)
{
    DecimalDigits d = toDecimalDigits(v, intermediate);
    roundToDecimals(d, decimals);
    return d;
}

// Values a script meets: short decimals, their neighbours one ulp away,
// thirds and sevenths, halves at every digit, and random bit patterns.
std::vector<double> sampleValues()
{
    std::vector<double> values;
    std::mt19937_64 rng(20261213);
    for (int k = 0; k < 4000; ++k) {
        // A decimal with 1..17 digits and a random exponent, e.g. 2.675 or 0.125.
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string text;
        for (int j = 0; j < digits; ++j)
            text.push_back(static_cast<char>('0' + rng() % 10));
        if (rng() % 2)
            text.back() = '5';
        text += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(static_cast<double>(rng() % 100000000) / 7.0);
        values.push_back(static_cast<double>(rng() % 1000000) / 3.0);
        quint64 bits = rng();
        double r = 0;
        std::memcpy(&r, &bits, sizeof r);
        if (std::isfinite(r))
            values.push_back(r);
    }
    for (double v : {0.5, 1.5, 2.5, 0.125, 2.675, 1.005, 0.045, 1e15 + 0.5, 4.9406564584124654e-324, 2.2250738585072014e-308})
        values.push_back(v);
    return values;
}

// Doubles next to 16-digit halfway points of the 15-digit grid, where an
// ulp can hold two 16-digit numbers and the shortest digits may pick the
// one on the other side of the halfway point.
std::vector<double> halfwayNeighbours()
{
    std::vector<double> values;
    std::mt19937_64 rng(7);
    for (int k = 0; k < 20000; ++k) {
        std::string text(1, static_cast<char>('5' + rng() % 5));
        for (int j = 0; j < 14; ++j)
            text.push_back(static_cast<char>('0' + rng() % 10));
        text += "5e" + std::to_string(static_cast<int>(rng() % 20) - 10);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        double below = v;
        double above = v;
        for (int step = 0; step < 3; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            values.push_back(below);
            values.push_back(above);
        }
        values.push_back(v);
    }
    return values;
}

} // namespace

TEST(DecimalDigits, FifteenDigitsNextToHalfwayPoints)
{
    for (double v : halfwayNeighbours()) {
        for (int intermediate : {17, 18}) {
            ASSERT_EQ(show(roundedSignificant(v, intermediate, 15)), show(referenceSignificant(v, intermediate, 15)))
                << "value " << v << " intermediate " << intermediate;
            const int decimals = 14 - toDecimalDigits(v, 17).exponent;
            if (decimals >= 0) {
                ASSERT_EQ(show(roundedDecimals(v, intermediate, decimals)),
                          show(referenceDecimals(v, intermediate, decimals)))
                    << "value " << v << " intermediate " << intermediate << " decimals " << decimals;
            }
        }
    }
}

TEST(DecimalDigits, FastRoundingMatchesTheLongString)
{
    const std::vector<double> values = sampleValues();
    for (double v : values) {
        for (int intermediate : {15, 17, 18}) {
            for (int significant = 1; significant <= 17; ++significant) {
                const DecimalDigits fast = roundedSignificant(v, intermediate, significant);
                const DecimalDigits slow = referenceSignificant(v, intermediate, significant);
                ASSERT_EQ(show(fast), show(slow)) << "value " << v << " intermediate " << intermediate
                                                  << " significant " << significant;
            }
            for (int decimals = 0; decimals <= 18; ++decimals) {
                const DecimalDigits fast = roundedDecimals(v, intermediate, decimals);
                const DecimalDigits slow = referenceDecimals(v, intermediate, decimals);
                // Zero keeps no exponent worth comparing.
                if (fast.isZero() && slow.isZero())
                    continue;
                ASSERT_EQ(show(fast), show(slow)) << "value " << v << " intermediate " << intermediate
                                                  << " decimals " << decimals;
            }
        }
    }
}
