// The number forms, as tables of value -> text. Run with the C locale, so the
// decimal separator is ".".
#include "words/numfmt.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace tw {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FormatFixed, RoundsHalvesAwayFromZeroAndRightAligns)
{
    const FixedCase cases[] = {
        {2.5, 0, "       3"},
        {-2.5, 0, "      -3"},
        {1.25, 1, "     1.3"},
        {-1.25, 1, "    -1.3"},
        {0.125, 2, "    0.13"},
        {0.5, 0, "       1"},
        {1.5, 0, "       2"},
        {0.05, 1, "     0.1"},     // 0.05000000000000000277...
        {0.15, 1, "     0.1"},     // 0.14999999999999999444...: below the half
        {1.005, 2, "    1.00"},    // 1.00499999999999989...
        {9.99996, 4, " 10.0000"},  // carry into a new whole digit
        {123.4, 4, "123.4000"},    // exactly the field width
        {123456789.0, 4, "123456789.0000"},  // wider than the field: not cut
        {0.0, 3, "   0.000"},
        {-0.0, 2, "    0.00"},     // negative zero has no sign
        {-0.004, 2, "    0.00"},   // rounds to zero: no sign
        {-0.005, 2, "   -0.01"},   // -0.005000000000000000104...
        {1e20, 0, "100000000000000000000"},
        // Only 18 significant digits survive; the rest of the whole part is zeros.
        {123456789012345678901.0, 1, "123456789012345684000.0"},  // ...683968 exactly
        {1e23, 0, "99999999999999991600000"},  // 99999999999999991611392 exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " with " << c.decimals << " decimals";
}

TEST(FormatFixed, NonFiniteValues)
{
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 4), "     INF");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 4), "    -INF");
    EXPECT_EQ(FormatFixed(std::nan(""), 4), "     NAN");
}

struct FormCase {
    double value;
    const char* text;
};

TEST(FormatNumber, ShortForm)
{
    const FormCase cases[] = {
        {100, "100.0"},
        {200, "200.0"},
        {10, "10.0"},
        {1.5, "1.5"},
        {0, "0.0"},
        {-0.0, "0.0"},
        {-2.25, "-2.25"},
        {1.23456, "1.2346"},
        {0.00004, "0.0"},
        {-0.00004, "0.0"},
        {-0.00005, "-0.0001"},
        {0.00005, "0.0001"},
        {1.05, "1.05"},
        {123456789, "123456789.0"},
        {-987654321.5, "-987654321.5"},
        {0.99996, "1.0"},
        {999.99999, "1000.0"},
        {-4.65, "-4.65"},
        {0.1 + 0.2 - 0.3, "0.0"},
        {1e15, "1000000000000000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(FormatGeneral, FifteenDigitsAndThreeDigitExponent)
{
    const FormCase cases[] = {
        {100, "100."},
        {1.5, "1.5"},
        {0, "0."},
        {-0.0, "0."},
        {-0.25, "-0.25"},
        {0.0001, "0.0001"},
        {0.000025, "2.5E-005"},
        {0.00001, "1E-005."},
        {1.5e20, "1.5E020"},
        {0.1 + 0.2 - 0.3, "5.55111512312578E-017"}  /* has a point: nothing appended */,
        {1e15, "1E015."},
        {999999999999999, "999999999999999."},
        {999999999999999.5, "1E015."},   // rounds up to 16 digits: scientific
        {123456789, "123456789."},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1.5e-7, "-1.5E-007"},
        {1e100, "1E100."},
        {1e-300, "1E-300."},
        {-4.65, "-4.65"},
        {12.5, "12.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(FormatImplied, PointRemoved)
{
    const FixedCase cases[] = {
        {1.25, 1, "13"},
        {1.25, 2, "125"},
        {1.25, 3, "1250"},
        {1.25, 4, "12500"},
        {1.25, 0, "1"},
        {-1.25, 1, "-13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.0, 3, "0000"},
        {-0.0001, 3, "0000"},
        {123456.7891, 4, "1234567891"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatImplied(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " with " << c.decimals << " decimals";
}

// With another separator the forms write it, and the steps that look for "."
// itself do not see it.
TEST(NumberForms, OtherDecimalSeparator)
{
    ASSERT_EQ(DecimalSeparator(), QChar(u'.'));
    SetDecimalSeparator(QChar(u','));
    EXPECT_EQ(FormatFixed(1.25, 2), "    1,25");
    EXPECT_EQ(FormatNumber(1.5), "1,5");
    EXPECT_EQ(FormatNumber(100), "100,");
    EXPECT_EQ(FormatGeneral(1.5), "1,5.");
    EXPECT_EQ(FormatGeneral(2.5e-5), "2,5E-005.");  // no "." seen: one is appended
    EXPECT_EQ(FormatImplied(1.25, 2), "1,25");
    SetDecimalSeparator(QChar(u'.'));
    EXPECT_EQ(FormatNumber(1.5), "1.5");
}

} // namespace
} // namespace tw
