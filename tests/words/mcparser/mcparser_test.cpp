// EvaluateExpression: tokens, grammar, values, status codes and the stack limits.
#include "words/mcparser/mcparser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tw {
namespace {

// Readable text of an input for failure messages: ASCII as is, other units as \uXXXX.
std::string show(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string format(const char* pattern, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

std::u16string repeat(std::u16string_view piece, int count)
{
    std::u16string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

constexpr int16_t kUnset = -7; // a status value the evaluator never writes

struct Case {
    std::u16string_view text;
    int16_t status;
    double value;
};

// Every case is compared exactly: value and status.
void expectCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE("text: " + show(c.text));
        int16_t status = kUnset;
        const double value = EvaluateExpression(c.text, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(value, c.value);
        if (c.status != 1) {
            EXPECT_FALSE(std::signbit(value)) << "a failure returns +0.0";
        }
    }
}

TEST(EvaluateExpression, EmptyTextLeavesStatusAlone)
{
    for (std::u16string_view text : {u"", u" ", u"     "}) {
        SCOPED_TRACE("text: '" + show(text) + "'");
        int16_t status = kUnset;
        EXPECT_EQ(EvaluateExpression(text, status), 0.0);
        EXPECT_EQ(status, kUnset);
    }
}

TEST(EvaluateExpression, Numbers)
{
    expectCases({
        {u"0", 1, 0.0},
        {u"1.5", 1, 1.5},
        {u"12.3456", 1, 12.3456},
        {u".5", 1, 0.5},
        {u"1.", 1, 1.0},
        {u"-.5", 1, -0.5},
        {u"007", 1, 7.0},
        {u"1E3", 1, 1000.0},
        {u"1E+5", 1, 1e5},
        {u"1E-2", 1, 0.01},
        {u"1.E2", 1, 100.0},
        {u"1E05", 1, 1e5},
        {u"2.5E-3", 1, 0.0025},
        {u"12345678901234567890", 1, 12345678901234567890.0},
        // Spaces go before any token is read, wherever they stand.
        {u"1 2", 1, 12.0},
        {u" 1 + 2 ", 1, 3.0},
        {u"1 E 3", 1, 1000.0},
        {u"- . 5", 1, -0.5},
    });
}

// Number texts convert to the nearest double, short or long, as the C library's
// strtod reads them in the C locale.
TEST(EvaluateExpression, NumbersConvertToTheNearestDouble)
{
    const char* texts[] = {
        "0.1", "0.2", "0.3", "2.675", "1.005", "4.35", "25.4", "0.0001", "99999.9999",
        "123456789012345", "999999999999999", "0.123456789012345", "0.000000000000001",
        "1234567890123456", "12345678901234567", "9007199254740993", "0.1234567890123456789",
        "3.141592653589793238462643383279", "1.7976931348623157E308", "4.9E-324",
        "2.2250738585072011E-308", "000000000000000000000.5", "100000000000000000000000",
        "7.038531E-26", "1.00000000000000011102230246251565404236316680908203125",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const std::u16string text(t, t + std::char_traits<char>::length(t));
        int16_t status = kUnset;
        const double value = EvaluateExpression(text, status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(value, std::strtod(t, nullptr));
    }
}

TEST(EvaluateExpression, BadNumberTexts)
{
    expectCases({
        // A second point ends the number; .3 is then a second number.
        {u"1.2.3", 0, 0.0},
        {u"..5", 0, 0.0},
        // Only an upper-case E starts an exponent, and it takes at most three digits.
        {u"1e3", 0, 0.0},
        {u"1E1234", 0, 0.0},
        {u"1E0005", 0, 0.0},
        {u"1.5E2.5", 0, 0.0},
        // An exponent without digits does not convert, but still counts as a number.
        {u"1E", 5, 0.0},
        {u"1E+", 5, 0.0},
        {u"1E-", 5, 0.0},
        {u"1E+2E", 0, 0.0},
        {u"(1E)", 5, 0.0},
        {u"1E+1", 1, 10.0},
        {u"1E+*2", 5, 0.0}, // 1E+ is a number, times 2
        // A text that does not convert and a syntax error: the syntax error wins.
        {u"1E)", 0, 0.0},
        {u"E", 0, 0.0},
        {u"E3", 0, 0.0},
    });
}

TEST(EvaluateExpression, NumbersOutsideTheDoubleRange)
{
    const std::u16string tooLarge = u"1" + repeat(u"0", 400);
    const std::u16string tooSmall = u"0." + repeat(u"0", 400) + u"1";
    const std::u16string longExact = u"0." + repeat(u"0", 300) + u"125" + u"E300";
    expectCases({
        // Above the double range the number does not convert: an arithmetic error.
        {u"1E999", 5, 0.0},
        {u"-1E999", 5, 0.0},
        {u"1E309", 5, 0.0},
        {tooLarge, 5, 0.0},
        {u"1E308", 1, 1e308},
        // Below it the number is 0; subnormal numbers are kept.
        {u"1E-999", 1, 0.0},
        {tooSmall, 1, 0.0},
        {u"1E-320", 1, 1e-320},
        {u"1" + repeat(u"0", 400) + u"E-999", 1, 0.0},
        {u"0." + repeat(u"0", 400) + u"1E500", 1, 1e99},
        {u"0." + repeat(u"0", 400) + u"1E999", 5, 0.0},
        {longExact, 1, 0.125},
    });
}

TEST(EvaluateExpression, OperatorsAndPrecedence)
{
    expectCases({
        {u"1+2*3", 1, 7.0},
        {u"(1+2)*3", 1, 9.0},
        {u"1-2-3", 1, -4.0},
        {u"8/2/2", 1, 2.0},
        {u"100/2", 1, 50.0},
        {u"1.5+0.25", 1, 1.75},
        {u"2*3", 1, 6.0},
        {u"-2*3", 1, -6.0},
        {u"2*-3", 1, -6.0},
        {u"2--3", 1, 5.0},
        {u"-(-1)", 1, 1.0},
        {u"2^3^2", 1, 512.0},
        {u"2^-1", 1, 0.5},
        {u"2*3^2", 1, 18.0},
        {u"(2*3)^2", 1, 36.0},
        {u"4^0.5", 1, 2.0},
        {u"-0", 1, -0.0},
        {u"1-1", 1, 0.0},
    });
    int16_t status = kUnset;
    EXPECT_TRUE(std::signbit(EvaluateExpression(u"-0", status)));
}

TEST(EvaluateExpression, SyntaxErrors)
{
    expectCases({
        {u"+1", 0, 0.0},
        {u"--1", 0, 0.0},
        {u"X", 0, 0.0},
        {u"x", 0, 0.0},
        {u"1+", 0, 0.0},
        {u"*2", 0, 0.0},
        {u"(1", 0, 0.0},
        {u"1)", 0, 0.0},
        {u"()", 0, 0.0},
        {u"1(2)", 0, 0.0},
        {u"(1)(2)", 0, 0.0},
        {u"2^", 0, 0.0},
        {u"1/0)", 0, 0.0},
        {u"1/0+", 0, 0.0},
        // A tab is not a space: it stays and is a bad token.
        {u"1\t", 0, 0.0},
        {u"\t1", 0, 0.0},
        {u"1\t2", 0, 0.0},
        {u"1,5", 0, 0.0},
        {u"1:2", 0, 0.0},
        {u"X=1", 0, 0.0},
        {u"1\u00A02", 0, 0.0}, // a no-break space is not removed
        {u"\uFF11", 0, 0.0},   // a full-width digit is not a digit
        {u"\u00E9", 0, 0.0},   // nor is a non-ASCII letter a function
        {u"\xD800", 0, 0.0},   // a lone surrogate
    });
}

TEST(EvaluateExpression, ArithmeticErrors)
{
    expectCases({
        {u"1/0", 5, 0.0},
        {u"0/0", 5, 0.0},
        {u"1/(1-1)", 5, 0.0},
        {u"1/-0", 5, 0.0},
        // The base of a power must be positive: -2^2 raises -2.
        {u"-2^2", 5, 0.0},
        {u"0^2", 5, 0.0},
        {u"(-2)^2", 5, 0.0},
        // exponent * ln(base) must lie within -88..88.
        {u"2^127", 5, 0.0},
        {u"2^-127", 5, 0.0},
        {u"10^38", 1, 1e38},
        // The flag does not stop the parse; the value of the whole is still 0.
        {u"1/0+5", 5, 0.0},
        {u"(1/0)*0+7", 5, 0.0},
    });
}

TEST(EvaluateExpression, OverflowIsAnArithmeticError)
{
    expectCases({
        {u"1E300*1E300", 5, 0.0},
        {u"-1E300*1E300", 5, 0.0},
        {u"1E308+1E308", 5, 0.0},
        {u"-1E308-1E308", 5, 0.0},
        {u"1E300/1E-300", 5, 0.0},
        {u"1E300*1E300/1E300", 5, 0.0},
        {u"1E-300*1E-300", 1, 0.0}, // underflow is 0
        {u"1E154*1E154", 1, 1e154 * 1e154},
    });
}

TEST(EvaluateExpression, Functions)
{
    expectCases({
        {u"ABS(-3)", 1, 3.0},
        {u"ABS(2.5)", 1, 2.5},
        {u"EXP(0)", 1, 1.0},
        {u"LN(1)", 1, 0.0},
        {u"SQRT(16)", 1, 4.0},
        {u"SQRT(2)", 1, std::sqrt(2.0)},
        {u"SQRT(0)", 1, 0.0},
        {u"SQR(3)", 1, 9.0},
        {u"SQR(-3)", 1, 9.0},
        {u"SQR(1E18)", 1, 1e36},
        {u"SQR(-1E18)", 1, 1e36},
        {u"ROUND(2.5)", 1, 2.0},
        {u"ROUND(3.5)", 1, 4.0},
        {u"ROUND(-2.5)", 1, -2.0},
        {u"ROUND(-3.5)", 1, -4.0},
        {u"ROUND(2.4999)", 1, 2.0},
        {u"ROUND(-2.6)", 1, -3.0},
        {u"ROUND(1E9)", 1, 1e9},
        {u"ROUND(-1E9)", 1, -1e9},
        {u"ROUND(-0.4)", 1, 0.0},
        {u"TRUNC(-2.7)", 1, -2.0},
        {u"TRUNC(2.7)", 1, 2.0},
        {u"TRUNC(1E9)", 1, 1e9},
        {u"FIX(-2.7)", 1, -2.0},
        {u"FIX(9.99)", 1, 9.0},
        {u"COS(0)", 1, 1.0},
        {u"SIN(0)", 1, 0.0},
        {u"TAN(0)", 1, 0.0},
        {u"ATAN(0)", 1, 0.0},
        // Functions take whole expressions and nest.
        {u"ABS(1-4)*2", 1, 6.0},
        {u"SQRT(SQR(3)+SQR(4))", 1, 5.0},
        {u"-ABS(-2)", 1, -2.0},
        {u"2^ABS(-3)", 1, 8.0},
    });
    // The whole part of a small negative number has no sign of zero.
    int16_t status = kUnset;
    EXPECT_FALSE(std::signbit(EvaluateExpression(u"TRUNC(-0.5)", status)));
    EXPECT_FALSE(std::signbit(EvaluateExpression(u"ROUND(-0.4)", status)));
}

TEST(EvaluateExpression, FunctionDomainErrors)
{
    expectCases({
        {u"EXP(88.0001)", 5, 0.0},
        {u"EXP(-88.0001)", 5, 0.0},
        {u"LN(0)", 5, 0.0},
        {u"LN(-1)", 5, 0.0},
        {u"SQRT(-1)", 5, 0.0},
        {u"SQR(1.0000001E18)", 5, 0.0},
        {u"SQR(-1.0000001E18)", 5, 0.0},
        {u"ROUND(1E10)", 5, 0.0},
        {u"ROUND(1000000000.5)", 5, 0.0},
        {u"TRUNC(-1000000001)", 5, 0.0},
        {u"FIX(1E10)", 5, 0.0},
        // Only an angle of exactly 0 has no cotangent.
        {u"COTAN(0)", 5, 0.0},
        {u"COTAN(-0)", 5, 0.0},
        // The cotangent of a tiny angle lies beyond the double range.
        {u"COTAN(1E-310)", 5, 0.0},
    });
}

TEST(EvaluateExpression, FunctionNames)
{
    expectCases({
        // Names are case-sensitive prefixes tried in a fixed order.
        {u"sin(30)", 0, 0.0},
        {u"Sin(30)", 0, 0.0},
        {u"SIN 30", 0, 0.0}, // the space goes, and SIN30 lacks its "("
        {u"SINX(30)", 0, 0.0},
        {u"SQRT4", 0, 0.0},
        {u"ABS", 0, 0.0},
        {u"ABS()", 0, 0.0},
        {u"ABS(1", 0, 0.0},
        {u"ABS-1", 0, 0.0},
        {u"SQ(4)", 0, 0.0},
        {u"LOG(4)", 0, 0.0},
        // SQRT is tried before SQR, COTAN before COS.
        {u"SQRT(9)", 1, 3.0},
        {u"SQR(9)", 1, 81.0},
    });
}

// Values computed in extended precision with the degree constant 57.2957795131,
// compared as text and as the exact double. The expected digits were checked
// against a 300-bit computation that rounds every step to a 64-bit mantissa.
TEST(EvaluateExpression, ExtendedPrecisionResults)
{
    struct Text {
        std::u16string_view text;
        const char* pattern;
        const char* expected;
    };
    const Text cases[] = {
        {u"SIN(30)", "%.14g", "0.49999999999986"},
        {u"SIN(30)", "%.17g", "0.49999999999986006"},
        {u"ATAN(1)", "%.15g", "45.0000000000139"},
        {u"ATAN(1)", "%.17g", "45.000000000013884"},
        {u"COS(60)", "%.17g", "0.50000000000027989"},
        {u"TAN(45)", "%.17g", "0.99999999999951528"},
        {u"COTAN(45)", "%.17g", "1.0000000000004847"},
        {u"COTAN(180)", "%.14g", "-1031601835688.6"},
        {u"TAN(90)", "%.14g", "2063203671377.2"},
        {u"2^3^2", "%.17g", "512"},
        {u"3^2", "%.17g", "9"},
        {u"2^0.5", "%.17g", "1.4142135623730951"},
        {u"EXP(1)", "%.17g", "2.7182818284590451"},
        {u"LN(10)", "%.17g", "2.3025850929940459"},
        {u"EXP(88)", "%.17g", "1.6516362549940018e+38"},
        {u"EXP(-88)", "%.17g", "6.0546018954011858e-39"},
    };
    for (const Text& c : cases) {
        SCOPED_TRACE("text: " + show(c.text));
        int16_t status = kUnset;
        const double value = EvaluateExpression(c.text, status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(format(c.pattern, value), c.expected);
    }
}

// The stack holds 20 entries: the start entry plus one per symbol of the prefix being
// parsed. That bounds how deep an expression may nest.
TEST(EvaluateExpression, NestingLimitsFollowTheStack)
{
    struct Limit {
        const char* what;
        std::u16string open, inner, close;
        int deepestLegal;
    };
    const Limit limits[] = {
        {"parentheses", u"(", u"1", u")", 17},
        {"function calls", u"ABS(", u"1", u")", 8},
        {"function calls around a negative number", u"ABS(", u"-1", u")", 8},
    };
    for (const Limit& l : limits) {
        for (int depth : {l.deepestLegal - 1, l.deepestLegal, l.deepestLegal + 1, 40}) {
            const std::u16string text = repeat(l.open, depth) + l.inner + repeat(l.close, depth);
            SCOPED_TRACE(std::string(l.what) + ", depth " + std::to_string(depth) + ": " + show(text));
            int16_t status = kUnset;
            const double value = EvaluateExpression(text, status);
            if (depth <= l.deepestLegal) {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(value, 1.0);
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(value, 0.0);
            }
        }
    }

    // "^" groups from the right, so every "signed ^" of a chain waits on the stack.
    for (int powers : {8, 9, 10, 30}) {
        const std::u16string text = u"1" + repeat(u"^1", powers);
        SCOPED_TRACE(std::to_string(powers) + " powers: " + show(text));
        int16_t status = kUnset;
        const double value = EvaluateExpression(text, status);
        EXPECT_EQ(status, powers <= 9 ? 1 : 0);
        EXPECT_EQ(value, powers <= 9 ? 1.0 : 0.0);
    }

    // A unary minus in front of the innermost number takes one more entry there.
    expectCases({
        {repeat(u"(", 17) + u"-1" + repeat(u")", 17), 1, -1.0},
        {repeat(u"(", 18) + u"-1" + repeat(u")", 18), 0, 0.0},
        {u"1" + repeat(u"^1", 7) + u"^-1", 1, 1.0},
        {u"1" + repeat(u"^1", 8) + u"^-1", 0, 0.0},
    });
}

TEST(EvaluateExpression, LongFlatExpressionsNeedNoDepth)
{
    const std::u16string sum = u"1" + repeat(u"+1", 9999);
    const std::u16string product = u"2" + repeat(u"*1", 9999);
    const std::u16string mixed = repeat(u"(1)+", 500) + u"ABS(-1)*2-" + repeat(u"(2)/2-", 500) + u"0";
    expectCases({
        {sum, 1, 10000.0},
        {product, 1, 2.0},
        {mixed, 1, 2.0},
    });
}

TEST(EvaluateExpression, ReadsThePointWhateverTheLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    }
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    int16_t status = kUnset;
    const double value = EvaluateExpression(u"1.5+0.25", status);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(value, 1.75);
}

} // namespace
} // namespace tw
