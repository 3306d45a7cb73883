// Value replacement and the conditional change.
#include "words/replace.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct ReplaceCase {
    const char* address;
    double value;
    const char* line;
    const char* expected;
};

TEST(ReplaceValue_S, WritesTheShortFormAfterTheFirstCharacterOfTheAddress)
{
    const ReplaceCase cases[] = {
        {"X", 1.5, "G01 X10.123 Y2", "G01 X1.5 Y2"},
        {"X", 1.5, "G01 X Y2", "G01 X1.5 Y2"},         // a word without a value gets one
        {"X", 7, "N1 (FIXTURE) X5", "N1 (FIX7.0TURE) X5"}, // comments are not skipped
        {"X", 7, "G01 X 5", "G01 X7.0 5"},             // a space ends the value text
        {"M3", 5, "M30", "M5.0"},                      // only the M counts
        {"X", 2.5, "Y1 X-1*2/3", "Y1 X2.5"},
        {"X", 100, "X1", "X100.0"},
        {"X", 0.03125, "X1", "X0.0313"},               // an exact half rounds up
        {"X", -0.03125, "X1", "X-0.0313"},
        {"X", -0.00004, "X1", "X0.0"},                 // no negative zero
        {"x", 5, "G01 X5", "G01 X5"},                  // the search is case-sensitive
        {"", 5, "G01 X5", "G01 X5"},
        {"X", 5, "", ""},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " in '" + c.line + "'");
        EXPECT_EQ(ReplaceValue_S(c.address, c.value, c.line), QString::fromUtf8(c.expected));
    }
}

TEST(DecodeFormatCode, BandsSplitModeAndDecimals)
{
    struct Case {
        int code;
        int mode;
        int decimals;
    };
    constexpr int G = FormatCode::GeneralForm;
    const Case cases[] = {
        {-1, -1, G}, {0, 0, G}, {5, 5, G}, {99, 99, G},
        {100, 0, 1}, {199, 99, 1}, {200, 0, 2}, {299, 99, 2}, {300, 0, 3}, {399, 99, 3},
        {400, 0, 4}, {505, 105, 4}, {899, 499, 4}, {900, 0, 0}, {905, 5, 0}, {1000, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const FormatCode f = DecodeFormatCode(c.code);
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.impliedDecimals, c.decimals);
    }
}

struct ChangeCase {
    const char* address;
    double oldValue;
    double newValue;
    int code;
    const char* line;
    const char* expected;
};

void CheckChanges(const ChangeCase* begin, const ChangeCase* end)
{
    for (const ChangeCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->address) + " code " + std::to_string(c->code) + " on '"
                     + c->line + "'");
        EXPECT_EQ(ChangeV_S(c->address, c->oldValue, c->newValue, c->code, c->line),
                  QString::fromUtf8(c->expected));
    }
}

TEST(ChangeV_S, ModesDecideWhetherAndWhatIsWritten)
{
    const ChangeCase cases[] = {
        {"X", 1.5, 2, 0, "G01 X1.5 Y3", "G01 X2. Y3"},     // mode 0: equal
        {"X", 1.5, 2, 0, "G01 X1.25 Y3", "G01 X1.25 Y3"},
        {"X", 1.5, 2, 1, "G01 X1.25 Y3", "G01 X2. Y3"},    // mode 1: always
        {"X", 1.5, 2, 2, "G01 X1.25 Y3", "G01 X2. Y3"},    // mode 2: less
        {"X", 1.5, 2, 2, "G01 X1.5 Y3", "G01 X1.5 Y3"},
        {"X", 1.5, 2, 2, "G01 X1.75 Y3", "G01 X1.75 Y3"},
        {"X", 1.5, 2, 3, "G01 X1.75 Y3", "G01 X2. Y3"},    // mode 3: greater
        {"X", 1.5, 2, 3, "G01 X1.25 Y3", "G01 X1.25 Y3"},
        {"X", 1.5, 2, 3, "G01 X1.5 Y3", "G01 X1.5 Y3"},
        {"X", 0, 0, 5, "X1.50", "X1.5"},                   // mode 5: the value read
        {"X", 0, 0, 5, "X2", "X2."},
        {"X", 0, 0, 5, "X3*2", "X6."},
        {"X", 0, 0, 305, "G01 X1.5 Y3", "G01 X1500 Y3"},
        {"X", 0, 1.25, 101, "G01 X5", "G01 X13"},
        {"X", 0, 2, 0, "G01 X", "G01 X2."},                // no value text reads 0
        {"X", 0, 2, 0, "X+5", "X2."},                      // nor does an invalid one
        {"X", 0, 2, 1, "G01 X 5", "G01 X2. 5"},            // a space ends the value text
        {"XY", 0, 2, 1, "G01 XY5", "G01 XY2."},            // the whole address is skipped
        {"x", 0, 2, 1, "G01 X5", "G01 X5"},                // case-sensitive on both sides
        {"x", 0, 2, 1, "g01 x5", "g01 x2."},
        {"X", 0, 2, 6, "G01 X5", "G01 X5"},                // modes beyond 5 never write
        {"X", 0, 2, -1, "G01 X5", "G01 X5"},
        {"X", 0, 0, 5, "X-0", "X0."},                      // no negative zero
        {"X", 0, 0, 105, "X-0.04", "X00"},
    };
    CheckChanges(std::begin(cases), std::end(cases));
}

TEST(ChangeV_S, FormatCodeBandsAndEdges)
{
    const ChangeCase cases[] = {
        {"X", 0, 0, 105, "X1.25", "X13"},
        {"X", 0, 0, 205, "X1.25", "X125"},
        {"X", 0, 0, 305, "X1.25", "X1250"},
        {"X", 0, 0, 405, "X1.25", "X12500"},
        {"X", 0, 0, 905, "X1.25", "X1"},
        {"X", 0, 0, 905, "X2.5", "X3"},                    // halves away from zero
        {"X", 0, 0, 905, "X-2.5", "X-3"},
        {"X", 0, 0, 105, "X0.25", "X03"},                  // the leading 0 stays
        {"X", 0, 0, 505, "X1.25", "X1.25"},                // modes 105 to 405: nothing
        {"X", 0, 0, 605, "X1.25", "X1.25"},
        {"X", 0, 0, 805, "X1.25", "X1.25"},
        {"X", 1.25, 2, 99, "X1.25", "X1.25"},              // the last code of each band
        {"X", 1.25, 2, 100, "X1.25", "X20"},               // and the first of the next
        {"X", 1.25, 2, 199, "X1.25", "X1.25"},
        {"X", 1.25, 2, 200, "X1.25", "X200"},
        {"X", 1.25, 2, 400, "X1.25", "X20000"},
        {"X", 1.25, 2, 899, "X1.25", "X1.25"},
        {"X", 1.25, 2, 900, "X1.25", "X2"},
    };
    CheckChanges(std::begin(cases), std::end(cases));
}

TEST(ChangeV_S, FirstCommentGoesToTheEndOutsideMode4)
{
    const ChangeCase cases[] = {
        {"X", 0, 2, 1, "G01 (MOVE X) X5", "G01  X2.(MOVE X)"},
        {"X", 0, 2, 4, "G01 (MOVE X) X5", "G01 (MOVE X2.) X5"}, // mode 4 searches comments
        {"X", 0, 2, 4, "(A) X5 (B)", "(A) X2. (B)"},
        {"X", 0, 2, 1, "(C) X5", " X2.(C)"},
        {"X", 0, 2, 1, "X5 (C)", "X2. (C)"},
        {"X", 0, 2, 1, "G01 (A) Y5", "G01  Y5(A)"},             // moved though not found
        {"X", 0, 2, 1, "(A) X5 (B)", " X5 (B)(A)"},             // a second comment blocks it
        {"X", 0, 2, 500, "G01 (A) X1.25", "G01  X1.25(A)"},
        {"X", 0, 2, 6, "G01 (A) X1.25", "G01  X1.25(A)"},
        {"", 0, 2, 1, "G01 (A) X1", "G01  X1(A)"},
        {"X", 0, 2, 1, "A)B(X1)", "A)B(X1)"},                   // ")" first: no comment
        {"X", 0, 2, 1, "G01 (OPEN X1", "G01 (OPEN X1"},         // an unclosed comment
    };
    CheckChanges(std::begin(cases), std::end(cases));
}

TEST(LongLines, RewrittenBeyond65535Characters)
{
    // The word stands past position 65535, where 16-bit positions would wrap.
    const QString head = "G01 " + QString(70000, u'A') + " ";
    EXPECT_EQ(ReplaceValue_S("X", 1.5, head + "X10 Y2"), head + "X1.5 Y2");
    EXPECT_EQ(ChangeV_S("X", 0, 2, 1, head + "X10 Y2"), head + "X2. Y2");
    EXPECT_EQ(ChangeV_S("X", 0, 0, 305, head + "X10 (C) Y2"), head + "X10000  Y2(C)");
    // And a value text longer than 65535 characters is replaced whole.
    const QString digits(70000, u'1');
    EXPECT_EQ(ReplaceValue_S("X", 2, "G01 X" + digits + " Y2"), "G01 X2.0 Y2");
}

} // namespace
} // namespace tw
