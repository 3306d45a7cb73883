// The number forms take a short path for nearly every value and the full 18-digit
// expansion only near a rounding boundary. This differential test runs millions of
// generated values through both and requires the same text, with the values chosen
// where a shortcut would go wrong: exact decimal halves and their neighbours, carries
// into a new digit, powers of ten, the 10^15 limits, nine-digit and 16-digit values,
// tiny and huge magnitudes, negative zero, and products and sums as scale and offset
// make them. The generator is seeded, so a failure repeats.
#include "words/numfmt.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace tw {
namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::string Describe(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[80];
    std::snprintf(text, sizeof text, "%.17g (bits %016llx)", value,
                  static_cast<unsigned long long>(bits));
    return text;
}

// The value a correct reader gives for a fixed text (blanks around it trimmed).
double ReadBack(const QString& fixed)
{
    const std::string text = fixed.trimmed().toStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

class Checker {
public:
    // Compares every form of [value]; [variant] picks the decimals, so that across
    // the values each count of decimals gets its share.
    void check(double value, uint64_t variant)
    {
        const int decimals = variant % 16 == 15 ? 5 + int(variant / 16 % 18) : int(variant % 5);
        expectSame("FormatFixed", value, decimals, FormatFixed(value, decimals),
                   exact::FormatFixed(value, decimals));
        expectSame("FormatGeneral", value, -1, FormatGeneral(value), exact::FormatGeneral(value));
        expectSame("FormatNumber", value, 4, FormatNumber(value), exact::FormatNumber(value));
        const int implied = int(variant / 5 % 5);
        expectSame("FormatImplied", value, implied, FormatImplied(value, implied),
                   exact::FormatImplied(value, implied));
        double quick = 0;
        if (FixedTextValue(value, 4, quick)) {
            const double read = ReadBack(exact::FormatFixed(value, 4));
            if (std::memcmp(&quick, &read, sizeof quick) != 0)
                fail("FixedTextValue", value, 4, QString::number(quick, 'g', 17),
                     QString::number(read, 'g', 17));
        }
        ++mChecked;
    }

    int failures() const { return mFailures; }
    int64_t checked() const { return mChecked; }

private:
    void expectSame(const char* form, double value, int decimals, const QString& fast,
                    const QString& reference)
    {
        if (fast != reference)
            fail(form, value, decimals, fast, reference);
    }

    void fail(const char* form, double value, int decimals, const QString& fast,
              const QString& reference)
    {
        // The first few differences are enough to find the fault.
        if (++mFailures <= 10)
            ADD_FAILURE() << form << " of " << Describe(value) << " with " << decimals
                          << " decimals: \"" << fast.toStdString() << "\", the full expansion gives \""
                          << reference.toStdString() << "\"";
    }

    int mFailures = 0;
    int64_t mChecked = 0;
};

class FastPathTest : public ::testing::Test {
protected:
    // Each value and its two neighbours, with both signs.
    void checkAround(double value, uint64_t variant)
    {
        for (const double v : {value, std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)}) {
            checker.check(v, variant);
            checker.check(-v, variant + 1);
        }
    }

    std::mt19937_64 random{20261213};
    Checker checker;
};

TEST_F(FastPathTest, RandomBitPatterns)
{
    // Every magnitude a double has, uniformly by exponent.
    for (int i = 0; i < 300'000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        checker.check(value, random());
    }
    EXPECT_EQ(checker.failures(), 0);
}

TEST_F(FastPathTest, DecimalTextsAsNcProgramsHoldThem)
{
    // Integers of 1 to 17 digits over powers of ten of 0 to 12: the values a reader
    // makes of words such as, F1200., 123456789.1234.
    for (int i = 0; i < 300'000; ++i) {
        const int digits = 1 + int(random() % 17);
        const uint64_t integer = random() % uint64_t(kPowers[digits]);
        const double value = double(integer) / kPowers[random() % 13];
        checker.check(random() % 2 ? -value : value, random());
    }
    EXPECT_EQ(checker.failures(), 0);
}

TEST_F(FastPathTest, ExactDecimalHalvesAndTheirNeighbours)
{
    // (2k + 1) / (2 × 10^N): the decimal text ends in a 5 just past the N-th decimal,
    // which the double holds a little above or below (or exactly, for binary halves).
    // With its neighbours, the value straddles the rounding boundary at N decimals.
    for (int i = 0; i < 200'000; ++i) {
        const int decimals = int(random() % 5);
        const int digits = 1 + int(random() % 15);
        const uint64_t k = random() % uint64_t(kPowers[digits]);
        const double value = double(2 * k + 1) / (2 * kPowers[decimals]);
        // The variant makes the fixed forms round at exactly this place.
        checkAround(value, uint64_t(decimals) + 5 * (random() % 5));
    }
    // Binary halves: exact in the double, the half is real.
    for (int i = 0; i < 100'000; ++i) {
        const double value = std::ldexp(double(2 * (random() % 1'000'000) + 1), -int(1 + random() % 14));
        checkAround(value, random());
    }
    EXPECT_EQ(checker.failures(), 0);
}

TEST_F(FastPathTest, CarriesPowersOfTenAndLimits)
{
    for (int e = -30; e <= 30; ++e) {
        const double power = std::pow(10.0, e);
        for (uint64_t variant = 0; variant < 40; ++variant) {
            checkAround(power, variant);
            // 9.99995 × 10^e and its kin: rounding carries into a new digit.
            for (int nines = 1; nines <= 17; ++nines)
                checkAround(power * (1 - 0.5 / kPowers[nines]), variant);
        }
    }
    const double limits[] = {1e15, 999999999999999.0, 999999999999999.5, 999999999999999.9,
                             99999999999999.95, 1e15 - 0.125, 1e14, 9007199254740992.0,
                             123456789.0, 987654321.5, 999999999.99995, 0.0001, 0.00001,
                             0.000099999999999999995, 1e-8, 1e-9, 0.5, 1.5, 2.5};
    for (const double limit : limits)
        for (uint64_t variant = 0; variant < 40; ++variant)
            checkAround(limit, variant);
    EXPECT_EQ(checker.failures(), 0);
}

TEST_F(FastPathTest, ExtremesAndSpecialValues)
{
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 1e300, 1e-300, 1e22, 1e23};
    for (const double value : specials)
        for (uint64_t variant = 0; variant < 16 * 18; ++variant)
            checker.check(value, variant);
    EXPECT_EQ(checker.failures(), 0);
}

TEST_F(FastPathTest, ProductsAndSumsAsScaleAndOffsetMakeThem)
{
    // Coordinates of up to four decimals times the usual factors, and plus the usual
    // offsets: the values the rewriting operations format most.
    const double factors[] = {25.4, 1 / 25.4, 2, 0.5, 1.1, 0.9, 3, 1.0 / 3, 0.001, 1000, -1, 1.0001};
    const double offsets[] = {-0.5, 0.1, 0.2, -0.3, 0.05, 100, -0.0001, 1e-4, 12.7};
    for (int i = 0; i < 200'000; ++i) {
        const int decimals = int(random() % 5);
        const int64_t integer = int64_t(random() % 2'000'000'001) - 1'000'000'000;
        const double coordinate = double(integer) / kPowers[decimals];
        const uint64_t variant = random();
        checker.check(coordinate * factors[random() % std::size(factors)], variant);
        checker.check(coordinate + offsets[random() % std::size(offsets)], variant >> 8);
    }
    EXPECT_EQ(checker.failures(), 0);
}

} // namespace
} // namespace tw
