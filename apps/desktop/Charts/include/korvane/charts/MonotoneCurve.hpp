#pragma once

#include "korvane/charts/Geometry.hpp"

#include <span>
#include <vector>

namespace korvane::charts {

// One cubic Bézier segment, from the previous segment's end (or the first point) to `end`.
struct CubicSegment {
    Point control1;
    Point control2;
    Point end;

    bool operator==(const CubicSegment&) const = default;
};

// Monotone cubic interpolation in x through points in x order: the curve never overshoots
// its neighbours, so a filled area never dips below its data. One segment per gap between
// points; none for fewer than two points.
std::vector<CubicSegment> monotoneCurve(std::span<const Point> points);

} // namespace korvane::charts
