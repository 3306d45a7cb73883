// The toolpath of an NC program as the motion reader (motionreader.h) finds it: the
// moves in program order, each with the line it came from, the arcs' centres and the
// holes of the drilling cycles. Plain data and a few pure functions on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::motion {

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
    double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    bool operator==(const Point3&) const = default;
};

enum class MoveKind : uint8_t {
    Rapid, // G00, the rapid steps of a cycle, G28's way to its intermediate point
    Feed,  // G01 and the feed steps of a cycle
    Arc,   // G02/G03: the arc's centre and sweep are in Toolpath::arcs
};

// Flags of a move.
enum MoveFlag : uint8_t {
    // The move starts where the reader does not know the tool to be (before an axis
    // was first set, or after a reference return or a machine-coordinate move): it is
    // kept for its line and its end point but never drawn.
    MoveHidden = 1,
    // One of the steps of a drilling cycle.
    MoveCycle = 2,
};

// One move, from the end of the move before it (or Toolpath::start) to [end].
struct Move {
    Point3 end;
    int line = 0;        // the 0-based index of its line in the program
    MoveKind kind = MoveKind::Rapid;
    uint8_t flags = 0;
    int32_t arc = -1;    // index into Toolpath::arcs for an arc
    float feed = 0;      // the modal feed when the move was read (0: none yet)
    bool hidden() const { return flags & MoveHidden; }
};

// The plane of an arc: the two axes it turns in (first, second) and the third, along
// which it may climb as a helix. A positive sweep turns from the first axis towards
// the second (G03, counter-clockwise seen from the third axis' positive side).
enum class Plane : uint8_t { XY, ZX, YZ };
struct PlaneAxes {
    int first;
    int second;
    int normal;
};
PlaneAxes planeAxes(Plane plane);

struct Arc {
    double centreFirst = 0;   // the centre on the plane's first axis
    double centreSecond = 0;  // and on its second
    double sweep = 0;         // radians; positive counter-clockwise, |sweep| <= 2*pi
    Plane plane = Plane::XY;
};

// A hole of a drilling cycle: where it is, the level the feed starts from (R) and its
// bottom (Z).
struct Hole {
    double x = 0;
    double y = 0;
    double top = 0;
    double bottom = 0;
    int line = 0;
};

enum class Units : uint8_t { Unset, Millimetre, Inch };

// An axis-aligned box; empty until the first point is added.
struct Box {
    Point3 min{1, 1, 1};
    Point3 max{0, 0, 0};
    bool empty() const { return min.x > max.x; }
    void add(const Point3& p);
};

struct Toolpath {
    Point3 start;                 // where the first move starts (assumed 0, 0, 0)
    std::vector<Move> moves;
    std::vector<Arc> arcs;
    std::vector<Hole> holes;
    // The unit every coordinate is given in: that of the first G20/G21 of the
    // program; coordinates written in the other unit are converted to it.
    Units units = Units::Unset;
    int lines = 0;                // lines read
    int unknownWords = 0;         // words and codes the reader does not know: ignored
    int malformedWords = 0;       // words whose value did not read, arcs without a centre
    Box extents;                  // of every move drawn and every hole

    // Where move [index] starts.
    const Point3& startOf(size_t index) const { return index == 0 ? start : moves[index - 1].end; }
    // The index of the first move read from line [line] or a later line (moves.size()
    // when there is none).
    size_t firstMoveFrom(int line) const;
};

// The geometry of the arc move [index] of [path], worked out once for the many points
// a drawing takes along it. The radius and the third axis change evenly from start to
// end, so a slightly inexact end point or a helix is followed exactly.
class ArcWalk {
public:
    ArcWalk(const Toolpath& path, size_t index);
    // The point at [t]: 0 the start, 1 the end (exactly).
    Point3 at(double t) const;
    // The centre, at the start's level on the third axis.
    Point3 centre() const;
    double largerRadius() const { return mR0 > mR1 ? mR0 : mR1; }
    double startAngle() const { return mA0; }
    double sweep() const { return mSweep; }

private:
    Point3 mStart;
    Point3 mEnd;
    PlaneAxes mAxes{0, 1, 2};
    double mC1 = 0, mC2 = 0;
    double mR0 = 0, mR1 = 0;
    double mA0 = 0;
    double mSweep = 0;
};

// The point of the arc move [index] at [t] (0 its start, 1 its end).
Point3 pointOnArc(const Toolpath& path, size_t index, double t);

// Adds to [box] the points of move [index] (for an arc, its ends and the extreme
// points it passes).
void addMoveToBox(const Toolpath& path, size_t index, Box& box);

} // namespace tw::motion
