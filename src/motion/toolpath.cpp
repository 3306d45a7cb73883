#include "motion/toolpath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::motion {

PlaneAxes planeAxes(Plane plane)
{
    switch (plane) {
    case Plane::XY: return {0, 1, 2};
    case Plane::ZX: return {2, 0, 1};
    case Plane::YZ: return {1, 2, 0};
    }
    return {0, 1, 2};
}

void Box::add(const Point3& p)
{
    if (empty()) {
        min = p;
        max = p;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] = std::min(min[axis], p[axis]);
        max[axis] = std::max(max[axis], p[axis]);
    }
}

size_t Toolpath::firstMoveFrom(int line) const
{
    const auto it = std::lower_bound(moves.begin(), moves.end(), line,
                                     [](const Move& move, int wanted) { return move.line < wanted; });
    return size_t(it - moves.begin());
}

ArcWalk::ArcWalk(const Toolpath& path, size_t index)
    : mStart(path.startOf(index)), mEnd(path.moves[index].end)
{
    const Move& move = path.moves[index];
    if (move.arc < 0)
        return;
    const Arc& arc = path.arcs[size_t(move.arc)];
    mAxes = planeAxes(arc.plane);
    mC1 = arc.centreFirst;
    mC2 = arc.centreSecond;
    const double s1 = mStart[mAxes.first] - mC1, s2 = mStart[mAxes.second] - mC2;
    mR0 = std::hypot(s1, s2);
    mR1 = std::hypot(mEnd[mAxes.first] - mC1, mEnd[mAxes.second] - mC2);
    mA0 = std::atan2(s2, s1);
    mSweep = arc.sweep;
}

Point3 ArcWalk::at(double t) const
{
    if (t >= 1)
        return mEnd;
    if (mSweep == 0)
        return t <= 0 ? mStart : mEnd;
    const double angle = mA0 + t * mSweep;
    const double r = mR0 + t * (mR1 - mR0);
    Point3 p;
    p[mAxes.first] = mC1 + r * std::cos(angle);
    p[mAxes.second] = mC2 + r * std::sin(angle);
    p[mAxes.normal] = mStart[mAxes.normal] + t * (mEnd[mAxes.normal] - mStart[mAxes.normal]);
    return p;
}

Point3 ArcWalk::centre() const
{
    Point3 p = mStart;
    p[mAxes.first] = mC1;
    p[mAxes.second] = mC2;
    return p;
}

Point3 pointOnArc(const Toolpath& path, size_t index, double t)
{
    return ArcWalk(path, index).at(t);
}

void addMoveToBox(const Toolpath& path, size_t index, Box& box)
{
    const Move& move = path.moves[index];
    box.add(path.startOf(index));
    box.add(move.end);
    if (move.arc < 0)
        return;
    // The arc reaches past its ends where it crosses the axes through its centre:
    // at each quarter turn from its start angle that lies within the sweep.
    const ArcWalk walk(path, index);
    const double sweep = walk.sweep();
    if (sweep == 0)
        return;
    const double a0 = walk.startAngle();
    const double quarter = std::numbers::pi / 2;
    for (int k = -4; k <= 4; ++k) {
        const double target = std::ceil(a0 / quarter) * quarter + k * quarter;
        const double along = sweep >= 0 ? target - a0 : a0 - target;
        if (along < 0 || along > std::abs(sweep))
            continue;
        box.add(walk.at(along / std::abs(sweep)));
    }
}

} // namespace tw::motion
