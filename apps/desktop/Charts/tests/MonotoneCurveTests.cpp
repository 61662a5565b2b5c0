/*
 * Runs monotoneCurve over steep, flat, two-point and same-x series, checking that the curve meets
 * each point and never leaves the height range of its two ends.
 */
#include "korvane/charts/MonotoneCurve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvane::charts {
namespace {

// A Bézier segment stays between its ends when both control points do.
bool staysBetween(Point from, const CubicSegment& segment)
{
    // The slack absorbs rounding; on a flat stretch such as 10 to 10 there would otherwise be no
    // room at all.
    const double low = std::min(from.y, segment.end.y) - 1e-9;
    const double high = std::max(from.y, segment.end.y) + 1e-9;
    return segment.control1.y >= low && segment.control1.y <= high && segment.control2.y >= low &&
           segment.control2.y <= high;
}

TEST(MonotoneCurve, PassesThroughEveryPointWithoutOvershooting)
{
    const std::vector<std::vector<Point>> series{
        {{0, 10}, {10, 10}, {20, 80}, {30, 81}, {40, 0}, {50, 0}, {60, 30}},
        {{0, 5}, {1, 100}, {2, 5}, {3, 100}},
        {{0, 0}, {10, 50}},
        {{0, 0}, {0, 10}, {5, 20}}, // two values on one day
    };
    for (const auto& points : series) {
        const auto segments = monotoneCurve(points);
        // Also guards the loop, which reads points[i + 1].
        ASSERT_EQ(segments.size(), points.size() - 1);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].end, points[i + 1]);
            EXPECT_TRUE(staysBetween(points[i], segments[i])) << "segment " << i;
        }
    }
    // A single point has nothing to connect, so it yields no segment, just like empty input.
    EXPECT_TRUE(monotoneCurve(std::vector<Point>{{1, 1}}).empty());
    EXPECT_TRUE(monotoneCurve({}).empty());
}

} // namespace
} // namespace korvane::charts
