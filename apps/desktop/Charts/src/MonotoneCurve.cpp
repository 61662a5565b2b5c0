/*
 * Draws a smooth curve through points by giving each one a slope and turning each gap into a cubic
 * Bézier segment. Interior slopes come first, because with three or more points the end slopes are
 * derived from them.
 */
#include "korvane/charts/MonotoneCurve.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::charts {

namespace {

double sign(double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

double secant(Point a, Point b)
{
    const double h = b.x - a.x;
    // Points sharing an x count as flat, which avoids a division by zero.
    return h != 0 ? (b.y - a.y) / h : 0;
}

} // namespace

std::vector<CubicSegment> monotoneCurve(std::span<const Point> points)
{
    std::vector<CubicSegment> segments;
    const std::size_t n = points.size();
    if (n < 2) return segments;

    // Tangents after Steffen: bounded by the neighbouring secants so that no extremum appears between points.
    std::vector<double> tangents(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = points[i].x - points[i - 1].x;
        const double h1 = points[i + 1].x - points[i].x;
        const double s0 = secant(points[i - 1], points[i]);
        const double s1 = secant(points[i], points[i + 1]);
        const double p = h0 + h1 != 0 ? (s0 * h1 + s1 * h0) / (h0 + h1) : 0;
        // Secants of opposite sign cancel, so a peak or valley gets slope 0. With equal gaps and
        // secants 1 and 3, p is 2 and the slope is 2 × 1 = 2.
        tangents[i] = (sign(s0) + sign(s1)) * std::min({std::abs(s0), std::abs(s1), 0.5 * std::abs(p)});
    }
    if (n == 2) {
        tangents[0] = tangents[1] = secant(points[0], points[1]);
    } else {
        tangents[0] = (3 * secant(points[0], points[1]) - tangents[1]) / 2;
        tangents[n - 1] = (3 * secant(points[n - 2], points[n - 1]) - tangents[n - 2]) / 2;
    }

    segments.reserve(n - 1);
    for (std::size_t i = 1; i < n; ++i) {
        const Point a = points[i - 1];
        const Point b = points[i];
        // Control points a third of the gap in make x advance evenly along the segment.
        const double third = (b.x - a.x) / 3;
        segments.push_back({{a.x + third, a.y + third * tangents[i - 1]},
                            {b.x - third, b.y - third * tangents[i]},
                            b});
    }
    return segments;
}

} // namespace korvane::charts
