// Offset and scale of address-word values.
#include "words/scaleoffset.h"

#include "words/numfmt.h"
#include "words/operror.h"

#include <QLocale>

#include <limits>
#include <tuple>

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

enum Op { Offset, Scale };

struct AdjustCase {
    Op op;
    const char* address;
    double value;
    const char* line;
    const char* expected;
};

QString Apply(Op op, const QString& address, double value, const QString& line)
{
    return op == Offset ? Offset_S(address, value, line) : Scale_S(address, value, line);
}

TEST(ScaleOffset, RewriteInTheGeneralForm)
{
    const AdjustCase cases[] = {
        {Offset, "X", 1, "G01 X5 Y2", "G01 X6. Y2"},
        {Offset, "X", 1, "X-0.5", "X0.5"},
        {Offset, "X", -1.5, "X1.5", "X0."},
        {Offset, "X", 0.2, "X0.1", "X0.3"},        // 15 digits hide the binary error
        {Offset, "X", 1, "X5.", "X6."},
        {Offset, "X", 1, "X+5", "X6."},             // a plain sign is read
        {Offset, "X", 1, "X-1", "X0."},             // no negative zero
        {Offset, "X", 1, "X-0", "X1."},
        {Offset, "X", 0.00001, "X0", "X1E-005."},
        {Offset, "X", 1, "G01 (CUT) X5 Y2", "G01  X6. Y2(CUT)"},
        {Offset, "X", 1, "X5 (CUT)", "X6. (CUT)"},
        {Offset, "M3", 1, "M30", "M31."},           // only the M counts
        {Scale, "X", 2, "X1.23456", "X2.4691"},     // four decimals before formatting
        {Scale, "X", 2, "X-2", "X-4."},
        {Scale, "X", 25.4, "X1", "X25.4"},
        {Scale, "X", 25.4, "G01 X.5 Y1", "G01 X12.7 Y1"},
        {Scale, "X", 0.03125, "X1", "X0.0313"},     // exact halves round away from zero
        {Scale, "X", 0.03125, "X-1", "X-0.0313"},
        {Scale, "X", 0.03125, "X3", "X0.0938"},
        {Scale, "X", 2, "X-0.00001", "X0."},        // rounds to zero: no minus sign
        {Scale, "M3", 2, "M30", "M60."},
        {Scale, "X", 1e10, "X123456789", "X1.23456789E018"},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(std::string(c.op == Offset ? "Offset " : "Scale ") + c.address + " by "
                     + std::to_string(c.value) + " on '" + c.line + "'");
        EXPECT_EQ(Apply(c.op, c.address, c.value, c.line), QString::fromUtf8(c.expected));
    }
}

TEST(ScaleOffset, LinesLeftExactlyAsTheyCame)
{
    const AdjustCase cases[] = {
        {Offset, "X", 1, "G01 Y2 (CUT)", "G01 Y2 (CUT)"},   // no address: comment stays
        {Offset, "X", 1, "(A) X5 (B)", "(A) X5 (B)"},       // a second comment
        {Offset, "x", 1, "G01 X5", "G01 X5"},               // case-sensitive
        {Offset, "", 1, "G01 X5", "G01 X5"},
        {Offset, "X", 0, "G01 X5.000 (C)", "G01 X5.000 (C)"}, // 0 does not even reformat
        {Offset, "X", 0, "X1+2", "X1+2"},                   // nor read the value
        {Offset, "X", -0.0, "X5", "X5"},
        {Scale, "X", 0, "X5", "X5"},
        {Scale, "X", 2, "G01 X0 (C)", "G01 X0 (C)"},        // an old value of 0
        {Scale, "X", 2, "X-0.000", "X-0.000"},
        {Scale, "X", 2, "", ""},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Apply(c.op, c.address, c.value, c.line), QString::fromUtf8(c.expected));
    }
}

TEST(ScaleOffset, ValueTextThatIsNotAPlainNumberRaisesTheConversionError)
{
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"G01 X", "'' is not a valid floating point value"},
        {"G01 X 5", "'' is not a valid floating point value"},
        {"G01 XY5", "'' is not a valid floating point value"},
        {"X1+2", "'1+2' is not a valid floating point value"},
        {"X\t5", "'\t5' is not a valid floating point value"},
        {"X5\t", "'5\t' is not a valid floating point value"},
        {"X1.2.3", "'1.2.3' is not a valid floating point value"},
        {"X--5", "'--5' is not a valid floating point value"},
        {"X5-", "'5-' is not a valid floating point value"},
        {"X-", "'-' is not a valid floating point value"},
        {"X.", "'.' is not a valid floating point value"},
        {"X2*3 (C)", "'2*3' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        for (Op op : {Offset, Scale}) {
            SCOPED_TRACE(std::string(op == Offset ? "Offset on '" : "Scale on '") + c.line + "'");
            try {
                Apply(op, "X", 2, c.line);
                ADD_FAILURE() << "no error raised";
            } catch (const OpError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
        }
    }
}

TEST(ReadDecimal, RoundsCorrectlyOnEveryPath)
{
    // Short numbers take an exact integer division; long ones the general conversion.
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"0.1", 0.1},
        {"-.5", -0.5},
        {"+5.", 5},
        {"  3064.3195", 3064.3195},
        {"9007199254740992", 9007199254740992.0},
        {"9007199254740993", 9007199254740992.0},   // past 2^53: ties to even
        {"9007199254740995", 9007199254740996.0},
        {"1.00000000000000000001", 1.0},
        {"0.0000000000000000000000001", 1e-25},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDecimal(QString::fromUtf8(c.text), u'.'), c.expected);
    }
}

TEST(ScaleOffset, NumbersBeyondTheRangeOfADouble)
{
    // Too many whole digits do not fit; a fraction too small to hold reads as 0.
    const QString huge = "1" + QString(400, u'0');
    EXPECT_THROW(Offset_S("X", 1, "X" + huge), OpError);
    EXPECT_EQ(Offset_S("X", 1, "X0." + QString(400, u'0') + "1"), "X1.");
    // A result beyond the double range is refused, not written as INF.
    const double inf = std::numeric_limits<double>::infinity();
    const QString big = "X1" + QString(300, u'0');
    for (const auto& [op, value, line, message] : {
             std::tuple{Scale, 1e300, big, "'INF' is not a valid floating point value"},
             std::tuple{Scale, -1e300, big, "'-INF' is not a valid floating point value"},
             std::tuple{Offset, inf, QString("X1"), "'INF' is not a valid floating point value"},
             std::tuple{Offset, -inf, QString("X1"), "'-INF' is not a valid floating point value"},
             std::tuple{Offset, std::numeric_limits<double>::quiet_NaN(), QString("X1"),
                        "'NAN' is not a valid floating point value"},
         }) {
        SCOPED_TRACE(value);
        try {
            Apply(op, "X", value, line);
            ADD_FAILURE() << "no error raised";
        } catch (const OpError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
}

TEST(ScaleOffset, LinesBeyond65535Characters)
{
    const QString head = "G01 " + QString(70000, u'A') + " ";
    EXPECT_EQ(Scale_S("X", 2, head + "X1.5 (C) Y2"), head + "X3.  Y2(C)");
    EXPECT_EQ(Offset_S("X", 1, "(C)" + head + "X1.5 Y2"), head + "X2.5 Y2(C)");
}

TEST(ScaleOffset, ReadsWithTheProcessDecimalSeparator)
{
    // With a comma for the separator, the "." of an NC value text is not a number,
    // while the fixed text of the scaled value, written with the comma, reads back.
    const QChar saved = DecimalSeparator();
    SetDecimalSeparator(QLocale(QLocale::German, QLocale::Germany).decimalPoint().at(0));
    try {
        Scale_S("X", 2, "X1.5");
        ADD_FAILURE() << "no error raised";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "'1.5' is not a valid floating point value");
    }
    EXPECT_EQ(Scale_S("X", 1.25, "X2"), "X2,5.");
    EXPECT_EQ(Offset_S("X", 0.5, "X2"), "X2,5.");
    SetDecimalSeparator(saved);
    EXPECT_EQ(Scale_S("X", 1.25, "X2"), "X2.5");
}

} // namespace
} // namespace tw
