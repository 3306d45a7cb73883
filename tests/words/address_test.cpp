// Reading address-word values and testing for an address.
#include "words/address.h"

#include "qstring_print.h"

#include "words/mcparser/mcparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace tw {
namespace {

struct ReadCase {
    const char* address;
    const char* line;
    double expected;
};

TEST(GetValue_S, ReadsTheFirstWordOutsideTheFirstComment)
{
    const ReadCase cases[] = {
        {"X", "G01 X-4.65 Y2", -4.65},
        {"Y", "G01 X-4.65 Y2", 2},
        {"X", "G01X1.2Y3.4", 1.2},          // the value text ends at the next letter
        {"X", "X 1.5", 1.5},                // spaces are removed before reading
        {"X", "X1 2", 12},
        {"X", "X5.", 5},
        {"X", "X.5", 0.5},
        {"X", "X1.5+0.25", 1.75},           // the value text is an expression
        {"X", "X2*3", 6},
        {"F", "F100/2", 50},
        {"X", "N10 G01 X1.5 (MOVE X2) Y3", 1.5},
        {"Y", "N10 G01 X1.5 (MOVE X2) Y3", 3},
        {"X", "(X9) X1", 1},                // a comment before the word
        {"X", "X1 (X9)", 1},                // and after it
        {"X", "G01 (A) Y1 (X9)", 9},        // only the first comment is hidden
        {"X", "A)B(X1)", 1},                // ")" before "(": no comment at all
        {"M3", "M30", 0},                   // plain substring: the text after M3 is 0
        {"x", "G01 X5", 5},                 // the address is upper-cased
        {"\u00e4", "G01 \u00c4" "5", 5},    // also beyond ASCII
        {"X", "g01 x5", NoValue},           // the line is not
        {"X", "G01 X", NoValue},            // nothing after the address
        {"X", "G01 XY1", NoValue},          // a letter right after it
        {"X", "X(1+2)", NoValue},           // the parentheses are a comment
        {"X", "G01 Y2", NoValue},
        {"X", "", NoValue},
        {"", "G01 X5", NoValue},
        {"X", "(X5)", NoValue},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " in '" + c.line + "'");
        EXPECT_DOUBLE_EQ(GetValue_S(QString::fromUtf8(c.address), QString::fromUtf8(c.line)),
                         c.expected);
    }
}

TEST(GetValue_S, ValueTextThatDoesNotEvaluateReadsZero)
{
    // No unary plus, a dangling operator, a TAB inside the value text.
    for (const char* line : {"X+5", "X1-", "X\t1", "X1\t", "X1..2", "X/"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(GetValue_S("X", QString::fromUtf8(line)), 0.0);
    }
}

TEST(GetValue_S, LinesBeyond65535Characters)
{
    const QString filler(70000, u' ');
    EXPECT_DOUBLE_EQ(GetValue_S("X", "G01" + filler + "X2.5 Y1"), 2.5);
    EXPECT_DOUBLE_EQ(GetValue_S("Y", "G01 X1" + QString(70000, u'1') + " Y-3"), -3);
}

TEST(HasAddress_S, FindsTheAddressOutsideTheFirstComment)
{
    struct Case {
        const char* address;
        const char* line;
        bool expected;
    };
    const Case cases[] = {
        {"X", "G01 X1", true},
        {"X", "G01 (X) Y1", false},
        {"X", "G01 (A) Y1 (X)", true},      // the second comment is searched
        {"X", "G01 X1 (CUT)", true},
        {"x", "G01 X1", true},
        {"X", "g01 x1", false},
        {"XY", "G01 XY1", true},
        {"XY", "G01 X Y1", false},          // spaces are not removed here
        {"M3", "M30", true},
        {"", "G01 X1", false},
        {"X", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " in '" + c.line + "'");
        EXPECT_EQ(HasAddress_S(c.address, c.line), c.expected);
    }
}

// Plain numbers are read without the evaluator's parse; every value text must still
// read as the evaluator reads it, bit for bit (negative zero included). The texts are
// generated from the value characters, mostly digits, points and minus signs, so
// that plain numbers, near misses (two points, a trailing minus, 16 digits) and
// expressions all occur.
TEST(EvaluateValueText, ReadsEveryValueTextAsTheEvaluatorDoes)
{
    const std::u16string fixedTexts[] = {u"", u"-", u".", u"-.", u"0", u"-0", u"-0.0", u".5", u"-.5",
                                         u"5.", u"1.5", u"999999999999999", u"9999999999999999",
                                         u"0.000000000000001", u"1.2.3", u"--5", u"5-", u"1+2"};
    const char16_t alphabet[] = u"0123456789012345678901234567890123456789..--+*/\t";
    std::mt19937_64 random(11);
    int differences = 0;
    const auto check = [&](const std::u16string& text) {
        int16_t status = 0;
        const double expected = EvaluateExpression(text, status);
        const double read = EvaluateValueText(QStringView(text.data(), qsizetype(text.size())));
        if (std::memcmp(&expected, &read, sizeof read) != 0 && ++differences <= 10)
            ADD_FAILURE() << QString::fromStdU16String(text).toStdString() << " reads " << read
                          << ", the evaluator gives " << expected;
    };
    for (const std::u16string& text : fixedTexts)
        check(text);
    for (int i = 0; i < 300'000; ++i) {
        std::u16string text;
        const int length = int(random() % 19);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % (std::size(alphabet) - 1)];
        check(text);
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
} // namespace tw
