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

Point3 pointOnArc(const Toolpath& path, size_t index, double t)
{
    const Move& move = path.moves[index];
    const Point3& from = path.startOf(index);
    if (move.arc < 0)
        return t <= 0 ? from : move.end;
    const Arc& arc = path.arcs[size_t(move.arc)];
    const PlaneAxes axes = planeAxes(arc.plane);
    const double s1 = from[axes.first] - arc.centreFirst;
    const double s2 = from[axes.second] - arc.centreSecond;
    const double e1 = move.end[axes.first] - arc.centreFirst;
    const double e2 = move.end[axes.second] - arc.centreSecond;
    const double r0 = std::hypot(s1, s2);
    const double r1 = std::hypot(e1, e2);
    const double angle = std::atan2(s2, s1) + t * arc.sweep;
    const double r = r0 + t * (r1 - r0);
    Point3 p;
    p[axes.first] = arc.centreFirst + r * std::cos(angle);
    p[axes.second] = arc.centreSecond + r * std::sin(angle);
    p[axes.normal] = from[axes.normal] + t * (move.end[axes.normal] - from[axes.normal]);
    if (t >= 1)
        return move.end;
    return p;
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
    const Arc& arc = path.arcs[size_t(move.arc)];
    if (arc.sweep == 0)
        return;
    const PlaneAxes axes = planeAxes(arc.plane);
    const Point3& from = path.startOf(index);
    const double a0 = std::atan2(from[axes.second] - arc.centreSecond, from[axes.first] - arc.centreFirst);
    const double quarter = std::numbers::pi / 2;
    for (int k = -4; k <= 4; ++k) {
        const double target = std::ceil(a0 / quarter) * quarter + k * quarter;
        const double along = arc.sweep >= 0 ? target - a0 : a0 - target;
        if (along < 0 || along > std::abs(arc.sweep))
            continue;
        box.add(pointOnArc(path, index, along / std::abs(arc.sweep)));
    }
}

} // namespace tw::motion
