// Rotation of X-Y and I-J about the origin.
#include "words/rotate.h"

#include "qstring_print.h"
#include "rotate_reference.h"

#include "words/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tw {
namespace {

TEST(Rotate_S, TurnsAndRebuildsTheLine)
{
    struct Case {
        double angle;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {90, "G01 X10 Y0", "G01 X0.0 Y10.0"},
        {45, "G01 X10 Y10", "G01 X0.0 Y14.1421"},
        {180, "X1 Y2", "X-1.0 Y-2.0"},
        {-90, "X10 Y0", "X0.0 Y-10.0"},
        {30, "X3 Y4", "X0.5981 Y4.9641"},
        {90, "G01 X10", "G01 X0.0Y10.0"},             // a missing Y is appended
        {90, "G00 Y5", "G00 Y0.0X-5.0"},              // a missing X too, before any Y
        {90, "G02 X10 Y0 I5 J0", "G02 X0.0 Y10.0 I0.0 J5.0"},
        {90, "G02 X10 Y0 J5", "G02 X0.0 Y10.0 J0.0"}, // the turned I is dropped
        {90, "G01 (PASS 1) X10 Y5", "G01  X-5.0 Y10.0(PASS 1)"},
        {90, "G01 X10 Y5 (PASS 1)", "G01 X-5.0 Y10.0 (PASS 1)"},
        {90, "G01 X1 Y0 (TIP)", "G01 X0.0 Y1.0 (TIP)"}, // the I in the comment is not seen
        {0, "X10 Y5", "X10.0 Y5.0"},                  // rewritten, not moved
        {0, "X1.23456 Y0", "X1.2346 Y0.0"},
        {90, "X200000 Y0", "X-0.0001 Y200000.0"},     // at the range limit: turned
        {90, "X300000 Y1", "X0.0 Y0.0"},              // beyond it: distance 0
        {90, "X0 Y0", "X0.0 Y0.0"},
        {90, "X 10 Y0", "X0.0 10 Y10.0"},             // read through the space, written badly
        {90, "X5*2 Y0", "X0.0 Y10.0"},                // values are expressions
        // A leading plus is the sign of the number, as scale reads it.
        {90, "G0 X+4.0 Y+1.5", "G0 X-1.5 Y4.0"},
        {90, "G2 X+10 Y0 I+5 J-0", "G2 X0.0 Y10.0 I0.0 J5.0"},
        {90, "X + 10 Y0", "X0.0 + 10 Y10.0"},         // through the spaces, written badly
        {90, "X+1.5+0.5 Y0", "X0.0 Y2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " on '" + c.line + "'");
        EXPECT_EQ(Rotate_S(c.angle, c.line), QString::fromUtf8(c.expected));
    }
}

TEST(Rotate_S, LinesLeftExactlyAsTheyCame)
{
    for (const char* line : {"", "M06 T2 (TOOL)", "(A) X1 Y1 (B)", "g01 x10 y0", "N10 G00",
                             // A word with no number after it leaves the line alone.
                             "G1 X#41 Y#42", "G1 X [2019*#3+#5] Y2", "G01 X Y5", "X1 Y2 I#3 J0",
                             "G1 X1 Y2 J", "X1 Y++2", "X1- Y2", "X1/0 Y2", "X+ Y1",
                             "G1 X10 (CUT) Y#7", "X\t5 Y1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Rotate_S(90, QString::fromUtf8(line)), QString::fromUtf8(line));
    }
}

TEST(Rotate_S, LinesBeyond65535Characters)
{
    const QString head = "G01 " + QString(70000, u'A') + " ";
    EXPECT_EQ(Rotate_S(90, head + "X10 (C) Y0"), head + "X0.0  Y10.0(C)");
}

// Random lines from pieces that reach every branch of the rewriting: the four
// letters in both cases and among other words, values of every shape the reader
// treats differently (plain numbers, long digit runs, expressions, spaces inside or
// before a value, a word without a value), comments in every position, unmatched
// parentheses, and lines longer than the buffers kept on the stack.
class RandomLines {
public:
    QString next()
    {
        const int pieces = pick(20) == 0 ? 60 + pick(80) : pick(9);
        QString line;
        for (int k = 0; k < pieces; ++k)
            line += piece();
        return line;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }

    template <size_t N>
    QString oneOf(const char* const (&table)[N])
    {
        return QString::fromUtf8(table[pick(int(N))]);
    }

    QString piece()
    {
        static const char* const kLetters[] = {"X", "Y", "I", "J", "X", "Y", "I", "J", "x", "y",
                                               "i", "j", "G", "N", "Z", "F", "H", "K"};
        static const char* const kValues[] = {
            "10", "-12.5", ".5", "-.001", "0.", "0", "250.125", "-3.2", "1.23456", "0.00005",
            "123456789012345", "1234567890123456", "300000", "-199999.99995", "200000",
            "5*2", "1/0", "", " 10", "1 2", "\t3", "--1", "+5", "1.2.3", "1e3", "-", ".",
            "99999999999999999999", "-0", "7 ", "+4.0", "+-2", "+ 3", "++1", "+", "#41",
            "[#1+2]", "-#3", "2*#4",
        };
        static const char* const kOthers[] = {" ", "  ", "", "(C)", "(X1 Y2 I3)", "(", ")",
                                              "(TIP", "((A)", "(A) ", "\t", "G01", ";"};
        switch (pick(4)) {
        case 0:
            return oneOf(kOthers);
        default:
            return oneOf(kLetters) + oneOf(kValues) + (pick(2) ? QStringLiteral(" ") : QString());
        }
    }

    std::mt19937 mRandom{20261213};
};

// Restores the process-wide decimal separator when a test has changed it.
class SeparatorScope {
public:
    explicit SeparatorScope(QChar separator) : mSaved(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { SetDecimalSeparator(mSaved); }

private:
    QChar mSaved;
};

// Every line rotates exactly as the steps spelled out one after the other rotate it,
// also under other decimal separators: "," and even a letter, which puts an I into
// the number texts for the later words to be found in.
TEST(Rotate_S, AgreesWithTheStepByStepRotation)
{
    const double angles[] = {30, 0, 90, -45, 1e-3, 360, 720.5, -1e9,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(u'I')}) {
        const SeparatorScope scope(separator);
        RandomLines lines;
        for (int k = 0; k < 20000; ++k) {
            const QString line = lines.next();
            const double angle = angles[k % std::size(angles)];
            const QString expected = testing::RotatedStepByStep(angle, line);
            const QString rotated = Rotate_S(angle, line);
            ASSERT_EQ(rotated, expected) << "angle " << angle << ", separator "
                                         << char(separator.unicode()) << ", line '"
                                         << line.toStdString() << "'";
        }
    }
}

TEST(RotatePoint, PointsOnTheAxesAndInEveryQuadrant)
{
    struct Case {
        double x, y, angle, ex, ey;
    };
    const Case cases[] = {
        {10, 0, 90, 0, 10},  {0, 10, 90, -10, 0}, {-10, 0, 90, 0, -10}, {0, -10, 90, 10, 0},
        {3, 4, 90, -4, 3},   {-3, 4, 90, -4, -3}, {-3, -4, 90, 4, -3},  {3, -4, 90, 4, 3},
        {3, 4, 720, 3, 4},   {3, 4, -450, 4, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        double x = c.x, y = c.y;
        RotatePoint(x, y, 0, 0, c.angle);
        EXPECT_NEAR(x, c.ex, 1e-5);
        EXPECT_NEAR(y, c.ey, 1e-5);
    }
}

} // namespace
} // namespace tw
