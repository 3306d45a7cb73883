// The motion reader against small programs whose moves were worked out by hand.
#include "motion/motionreader.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace tw::motion;

namespace {

// Splits the program on '\n' only, so every line counts, blank ones included, and line numbers
// start at 0 in the order the split gives them. With no options given, the reader's own defaults
// apply.
Toolpath Read(const char* program, ReaderOptions options = {})
{
    return readToolpath(QString::fromUtf8(program).split(u'\n'), options);
}

// One expected move: R rapid, F feed, A arc; 'h' after the kind for a hidden move.
struct Expected {
    const char* kind;
    int line;
    double x, y, z;
};

struct MoveCase {
    const char* name;
    const char* program;
    std::vector<Expected> moves;
    // The cases that override this pass ReaderOptions{rule, flag}. Where the flag is true, the
    // test expects lines starting with '/' to be read and not skipped.
    ReaderOptions options = {};
};

// One absolute tolerance is used for every coordinate and centre, whether the values are in mm or
// inches.
constexpr double kTolerance = 1e-9;

// The size check is an ASSERT, so a count mismatch returns before the loop can index past either
// vector.
void CheckMoves(const Toolpath& path, const std::vector<Expected>& moves, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(path.moves.size(), moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        const Move& got = path.moves[i];
        const Expected& want = moves[i];
        // Any kind that is neither Rapid nor Feed is reported as 'A'. A move of some fourth kind
        // would therefore pass as an arc here.
        const char kind = got.kind == MoveKind::Rapid ? 'R' : got.kind == MoveKind::Feed ? 'F' : 'A';
        EXPECT_EQ(kind, want.kind[0]);
        EXPECT_EQ(got.hidden(), want.kind[1] == 'h');
        EXPECT_EQ(got.line, want.line);
        EXPECT_NEAR(got.end.x, want.x, kTolerance);
        EXPECT_NEAR(got.end.y, want.y, kTolerance);
        EXPECT_NEAR(got.end.z, want.z, kTolerance);
    }
}

TEST(MotionReader, MovesOfSmallPrograms)
{
    // The expected numbers are traced by hand. Implied decimals: X1000 in mm reads as 1.000, and
    // after G20, X10000 reads as 1.0000 inch, which is then stored as 25.4 because the path keeps
    // the first units. Incremental cycle: R-8 from the initial Z10 gives the R level 2, and Z-5
    // from R gives -3; L3 repeats the hole at X10, 20 and 30.
    const MoveCase cases[] = {
        {"absolute lines; an axis first named is not drawn from the assumed origin",
         "G21 G90 G17\nG00 X0 Y0 Z5\nG01 Z-1 F100\nX10 Y5\nY7.5",
         {{"Rh", 1, 0, 0, 5}, {"F", 2, 0, 0, -1}, {"F", 3, 10, 5, -1}, {"F", 4, 10, 7.5, -1}}},
        {"incremental after absolute",
         "G90 G00 X1 Y1 Z1\nG91 G01 X2 Y-3\nX-1.5 Z.5\nG90 X0",
         {{"Rh", 0, 1, 1, 1}, {"F", 1, 3, -2, 1}, {"F", 2, 1.5, -2, 1.5}, {"F", 3, 0, -2, 1.5}}},
        {"incremental from an axis not yet set stays hidden until set absolutely",
         "G91 G00 X5\nG90 G00 X1 Y2 Z3\nG01 X4",
         {{"Rh", 0, 5, 0, 0}, {"Rh", 1, 1, 2, 3}, {"F", 2, 4, 2, 3}}},
        {"comments, block delete, N words, semicolons, lower case, %",
         "%\nO100 (PART X99)\nG90 G00 X0 Y0 Z0 (X5)\nN10 G01 X3 ; X99\n/G01 X50\nn20 g1 y4. (A) Z1 (B)",
         {{"Rh", 2, 0, 0, 0}, {"F", 3, 3, 0, 0}, {"F", 5, 3, 4, 1}}},
        {"a block marked for deletion is read when asked",
         "G90 G00 X0 Y0 Z0\n/G01 X50\n/2 X60",
         {{"Rh", 0, 0, 0, 0}, {"F", 1, 50, 0, 0}, {"F", 2, 60, 0, 0}},
         ReaderOptions{NumbersWithoutPoint::WholeUnits, true}},
        {"dwell, offsets and coordinate setting do not move",
         "G90 G00 X0 Y0 Z0\nG04 X2.\nG10 L2 P1 X5\nG92 X10 Y10\nG01 X12",
         {{"Rh", 0, 0, 0, 0}, {"F", 4, 12, 10, 0}}},
        {"G28 moves rapid to its intermediate point, then the axis is unknown",
         "G90 G00 X1 Y1 Z5\nG01 Z0\nG91 G28 Z2\nG90 G00 Z5\nG01 Z1\nG53 X0\nG01 X2",
         {{"Rh", 0, 1, 1, 5}, {"F", 1, 1, 1, 0}, {"R", 2, 1, 1, 2}, {"Rh", 3, 1, 1, 5}, {"F", 4, 1, 1, 1},
          {"Fh", 6, 2, 1, 1}}},
        {"inch program with a millimetre part converted to inches",
         "G20 G90 G00 X0 Y0 Z0\nG21 G01 X25.4 Y-12.7\nG20 X2",
         {{"Rh", 0, 0, 0, 0}, {"F", 1, 1, -0.5, 0}, {"F", 2, 2, -0.5, 0}}},
        {"numbers without a point as whole units",
         "G21 G90 G00 X0 Y0 Z0\nG01 X1000 Y-2500 Z5.",
         {{"Rh", 0, 0, 0, 0}, {"F", 1, 1000, -2500, 5}}},
        {"numbers without a point with implied decimals, three in mm, four in inches",
         "G21 G90 G00 X0 Y0 Z0\nG01 X1000 Y-2500 Z5.\nG20 X10000 Y.5",
         {{"Rh", 0, 0, 0, 0}, {"F", 1, 1, -2.5, 5}, {"F", 2, 25.4, 12.7, 5}},
         ReaderOptions{NumbersWithoutPoint::ImpliedDecimals, false}},
        {"macro variables and bracketed expressions",
         "#100=40.\n#101=[#100/4]\nG90 G00 X#100 Y[#100*2] Z-#101\nG01 X[#100*COS[60]]",
         {{"Rh", 2, 40, 80, -10}, {"F", 3, 20, 80, -10}}},
        {"drilling cycle with G98 and G99 returns",
         "G90 G17 G21\nG00 X0 Y0 Z10\nG98 G81 X5 Y5 Z-3 R2 F100\nG99 X15\nX25\nG80 G00 Z10",
         {{"Rh", 1, 0, 0, 10},
          {"R", 2, 5, 5, 10}, {"R", 2, 5, 5, 2}, {"F", 2, 5, 5, -3}, {"R", 2, 5, 5, 10},
          {"R", 3, 15, 5, 10}, {"R", 3, 15, 5, 2}, {"F", 3, 15, 5, -3}, {"R", 3, 15, 5, 2},
          {"R", 4, 25, 5, 2}, {"F", 4, 25, 5, -3}, {"R", 4, 25, 5, 2},
          {"R", 5, 25, 5, 10}}},
        {"incremental cycle with repeats: R from the initial level, Z from R",
         "G90 G00 X0 Y0 Z10\nG91 G99 G81 X10 Z-5 R-8 L3 F50",
         {{"Rh", 0, 0, 0, 10},
          {"R", 1, 10, 0, 10}, {"R", 1, 10, 0, 2}, {"F", 1, 10, 0, -3}, {"R", 1, 10, 0, 2},
          {"R", 1, 20, 0, 2}, {"F", 1, 20, 0, -3}, {"R", 1, 20, 0, 2},
          {"R", 1, 30, 0, 2}, {"F", 1, 30, 0, -3}, {"R", 1, 30, 0, 2}}},
        {"holes repeated in G91 without X or Y keep the absolute depth given before",
         "G90 G00 X0 Y0 Z1\nG98 G81 X1 Z-1 R.5\nG91 C36. L2\nG80",
         {{"Rh", 0, 0, 0, 1}, {"R", 1, 1, 0, 1}, {"R", 1, 1, 0, 0.5}, {"F", 1, 1, 0, -1}, {"R", 1, 1, 0, 1},
          {"R", 2, 1, 0, 0.5}, {"F", 2, 1, 0, -1}, {"R", 2, 1, 0, 1},
          {"R", 2, 1, 0, 0.5}, {"F", 2, 1, 0, -1}, {"R", 2, 1, 0, 1}}},
        {"boring cycle feeds out; a block without position drills nothing",
         "G90 G00 X0 Y0 Z5\nG98 G85 X1 Z-2 R1 F20\nM08\nG80",
         {{"Rh", 0, 0, 0, 5}, {"R", 1, 1, 0, 5}, {"R", 1, 1, 0, 1}, {"F", 1, 1, 0, -2}, {"F", 1, 1, 0, 1},
          {"R", 1, 1, 0, 5}}},
        {"a motion code ends the cycle",
         "G90 G00 X0 Y0 Z5\nG99 G81 Z-1 R1 X1\nG00 X4",
         {{"Rh", 0, 0, 0, 5}, {"R", 1, 1, 0, 5}, {"R", 1, 1, 0, 1}, {"F", 1, 1, 0, -1}, {"R", 1, 1, 0, 1},
          {"R", 2, 4, 0, 1}}},
    };
    // Each case builds a fresh toolpath with its own options. The case name goes into the trace,
    // so a failure names the program that caused it.
    for (const MoveCase& c : cases)
        CheckMoves(Read(c.program, c.options), c.moves, c.name);
}

// The centre is given in the plane's own axis order, judging by the cases: XY gives X then Y, ZX
// gives Z then X, and YZ gives Y then Z. The sweep is signed in degrees, positive for G03 and
// negative for G02.
struct ArcCase {
    const char* name;
    const char* program;   // the last line is the arc
    double centreFirst, centreSecond;
    double sweepDegrees;
    Plane plane;
};

TEST(MotionReader, ArcsInEachPlaneAndDirection)
{
    // Worked case for R-10: from (10,0) to (0,10), the negative radius picks the centre (10,10).
    // That makes the counterclockwise way round 270 degrees instead of 90.
    const ArcCase cases[] = {
        {"G03 by centre", "G90 G00 X10 Y0 Z0\nG03 X0 Y10 I-10 J0", 0, 0, 90, Plane::XY},
        {"G02 by centre", "G90 G00 X0 Y10 Z0\nG02 X10 Y0 I0 J-10", 0, 0, -90, Plane::XY},
        {"G03 R positive: the short way", "G90 G00 X10 Y0 Z0\nG03 X0 Y10 R10", 0, 0, 90, Plane::XY},
        {"G03 R negative: the long way", "G90 G00 X10 Y0 Z0\nG03 X0 Y10 R-10", 10, 10, 270, Plane::XY},
        {"G02 R positive", "G90 G00 X10 Y0 Z0\nG02 X0 Y10 R10", 10, 10, -90, Plane::XY},
        {"G02 R negative", "G90 G00 X10 Y0 Z0\nG02 X0 Y10 R-10", 0, 0, -270, Plane::XY},
        {"full circle clockwise", "G90 G00 X5 Y0 Z0\nG02 X5 Y0 I-5 J0", 0, 0, -360, Plane::XY},
        {"full circle without end words", "G90 G00 X5 Y0 Z0\nG03 I-5", 0, 0, 360, Plane::XY},
        {"incremental half circle", "G90 G00 X0 Y0 Z0\nG91 G03 X-20 Y0 I-10", -10, 0, 180, Plane::XY},
        {"G18: Z first, X second", "G90 G00 X0 Y0 Z10\nG18 G03 X10 Z0 I0 K-10", 0, 0, 90, Plane::ZX},
        {"G18 clockwise", "G90 G00 X0 Y0 Z10\nG18 G02 X10 Z0 I0 K-10", 0, 0, -270, Plane::ZX},
        {"G19: Y first, Z second", "G90 G00 X0 Y10 Z0\nG19 G02 Y0 Z10 J-10 K0", 0, 0, -270, Plane::YZ},
        {"G19 R", "G90 G00 X0 Y10 Z0\nG19 G03 Y0 Z10 R10", 0, 0, 90, Plane::YZ},
        {"inch arc in a mm program", "G21 G90 G00 X25.4 Y0 Z0\nG20 G03 X0 Y1 I-1", 0, 0, 90, Plane::XY},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Toolpath path = Read(c.program);
        // These ASSERTs guard path.moves.back() and the later index into path.arcs, which would be
        // out of range on an empty path or a non-arc move.
        ASSERT_FALSE(path.moves.empty());
        const Move& move = path.moves.back();
        ASSERT_EQ(move.kind, MoveKind::Arc);
        ASSERT_GE(move.arc, 0);
        const Arc& arc = path.arcs[size_t(move.arc)];
        EXPECT_EQ(arc.plane, c.plane);
        EXPECT_NEAR(arc.centreFirst, c.centreFirst, kTolerance);
        EXPECT_NEAR(arc.centreSecond, c.centreSecond, kTolerance);
        // The sweep is stored in radians and converted to degrees here, so a full circle compares
        // as ±360.
        EXPECT_NEAR(arc.sweep * 180 / std::numbers::pi, c.sweepDegrees, 1e-9);
        // Every arc case is well formed, so even a correct geometry must not come with a counted
        // malformed word.
        EXPECT_EQ(path.malformedWords, 0);
    }
}

TEST(MotionReader, PointsAlongAHelixAndTheBoxOfAnArc)
{
    // The arc is the third move, index 2. It climbs half a circle from (10,0) to (-10,0) about the
    // origin while Z falls from 0 to -5.
    const Toolpath path = Read("G90 G00 X10 Y0 Z0\nG01 Z0.\nG03 X-10 Y0 Z-5 I-10 J0");
    ASSERT_EQ(path.moves.size(), 3u);
    // At t = 0.5 the angle is 90 degrees and Z is halfway down, which gives (0, 10, -2.5).
    const Point3 half = pointOnArc(path, 2, 0.5);
    EXPECT_NEAR(half.x, 0, kTolerance);
    EXPECT_NEAR(half.y, 10, kTolerance);
    EXPECT_NEAR(half.z, -2.5, kTolerance);
    // At t = 1 the end point is compared exactly, not within the tolerance.
    EXPECT_EQ(pointOnArc(path, 2, 1), (Point3{-10, 0, -5}));
    // The box holds the top of the half circle, which neither end reaches.
    EXPECT_NEAR(path.extents.max.y, 10, kTolerance);
    EXPECT_NEAR(path.extents.min.x, -10, kTolerance);
    EXPECT_NEAR(path.extents.min.z, -5, kTolerance);
}

TEST(MotionReader, HolesOfACycle)
{
    // G99 with G83 records one hole per positioned block. The hole top is the R level 2, the
    // bottom is Z-3, and X7 on the next line keeps Y6.
    const Toolpath path = Read("G90 G00 X0 Y0 Z10\nG99 G83 X5 Y6 Z-3 R2 Q1 F100\nX7\nG80");
    ASSERT_EQ(path.holes.size(), 2u);
    EXPECT_EQ(path.holes[0].line, 1);
    EXPECT_EQ(path.holes[0].x, 5);
    EXPECT_EQ(path.holes[0].y, 6);
    EXPECT_EQ(path.holes[0].top, 2);
    EXPECT_EQ(path.holes[0].bottom, -3);
    EXPECT_EQ(path.holes[1].x, 7);
    // The second hole carries its own line number, 2, not the number of the line that started the
    // cycle.
    EXPECT_EQ(path.holes[1].line, 2);
}

TEST(MotionReader, UnknownAndMalformedWordsAreCountedNeverFatal)
{
    struct Case {
        const char* program;
        int unknown;
        int malformed;
        size_t moves;
    };
    const Case cases[] = {
        {"G90 G00 X0 Y0 Z0\nG01 X", 0, 1, 1},           // X without a value
        {"G90 G00 X0 Y0 Z0\nG01 X1 E5", 1, 0, 2},       // E is no word of ours
        {"G07\nG68 X0 Y0 R45", 2, 0, 1},                // codes not followed
        {"G01 X1..2 Y3", 0, 1, 1},                      // a value that does not read
        {"G00 X#7", 0, 1, 0},                           // a variable never set
        {"#1=[2\nG00 X[1+", 0, 2, 0},                   // brackets left open
        {"G90 G00 X0 Y0 Z0\nG02 X5 Y5", 0, 1, 2},       // an arc without a centre
        {"G90 G00 X0 Y0 Z0\nG02 X0 Y0 R5", 0, 1, 1},    // R with the ends in one place
        {"G90 G00 X0 Y0 Z0\n=G01 X5", 0, 1, 2},         // a stray character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Toolpath path = Read(c.program);
        EXPECT_EQ(path.unknownWords, c.unknown);
        EXPECT_EQ(path.malformedWords, c.malformed);
        EXPECT_EQ(path.moves.size(), c.moves);
    }
}

TEST(MotionReader, UnitsAndLinesAndTheMoveOfALine)
{
    // The seven lines are '%', G20, the G00 line (move 0), a blank line, G01 X1 (move 1), X2 (move
    // 2) and '%'.
    const Toolpath path = Read("%\nG20\nG90 G00 X0 Y0 Z0\n\nG01 X1\nX2\n%");
    EXPECT_EQ(path.units, Units::Inch);
    EXPECT_EQ(path.lines, 7);
    EXPECT_EQ(path.firstMoveFrom(0), 0u);
    EXPECT_EQ(path.firstMoveFrom(3), 1u);
    EXPECT_EQ(path.firstMoveFrom(5), 2u);
    EXPECT_EQ(path.firstMoveFrom(6), 3u);
    // A program with neither G20 nor G21 leaves the units Unset.
    EXPECT_EQ(Read("G0 X1").units, Units::Unset);
}

TEST(MotionReader, TakeLeavesAFreshReaderWithTheSameOptions)
{
    MotionReader reader(ReaderOptions{NumbersWithoutPoint::ImpliedDecimals, false});
    reader.readLine(u"G21 G90 G00 X1000 Y0 Z0");
    // take() hands over the toolpath and leaves a reader that starts over but keeps the same
    // options.
    const Toolpath first = reader.take();
    reader.readLine(u"G91 G00 X1000");
    const Toolpath second = reader.take();
    ASSERT_EQ(first.moves.size(), 1u);
    EXPECT_EQ(first.moves[0].end.x, 1);
    ASSERT_EQ(second.moves.size(), 1u);
    // X1000 reads as 1 again under implied decimals. Because the position from the first toolpath
    // is not carried over, the incremental move starts from 0 and ends at 1, not at 2.
    EXPECT_EQ(second.moves[0].end.x, 1);
    EXPECT_EQ(second.moves[0].line, 0);
}

} // namespace
