#include "korvane/charts/RingLayout.hpp"

#include "ChartTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace korvane::charts {
namespace {

constexpr double pi = std::numbers::pi;

TEST(RingLayout, PartAtFollowsTheRunningTotal)
{
    const std::vector<double> values{10, 0, 5}; // a, b, c
    const struct {
        double x;
        std::optional<std::size_t> part;
    } cases[]{
        {10, 0},   // on a boundary: the earlier part
        {10.5, 2}, // b has no width
        {15, 2},
        {16, 2},   // beyond the total: the last part
        {0, 0},
        {-3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RingLayout::partAt(values, c.x), c.part) << "x = " << c.x;

    EXPECT_EQ(RingLayout::partAt({}, 3), std::nullopt);
    // A negative value counts 0, like b above.
    EXPECT_EQ(RingLayout::partAt(std::vector<double>{10, -4, 5}, 10.5), 2u);
}

TEST(RingLayout, RadiiFollowTheThicknessAndTheSelection)
{
    const std::vector<double> values{1, 1, 2};
    const double radius = 100;
    const struct {
        const char* name;
        PartSelection selection;
        double outer[3];
        double opacity[3];
    } cases[]{
        {"nothing selected", PartSelection::none(), {94, 94, 94}, {1, 1, 1}},
        {"the second selected", PartSelection::of(1), {94, 100, 94}, {0.5, 1, 0.5}},
        {"a selection naming no part", PartSelection::of(std::nullopt), {94, 94, 94}, {0.5, 0.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sectors = RingLayout::sectors(values, c.selection, 0.2, radius);
        ASSERT_EQ(sectors.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(sectors[i].innerRadius, 74, 1e-9);
            EXPECT_NEAR(sectors[i].outerRadius, c.outer[i], 1e-9);
            EXPECT_EQ(sectors[i].opacity, c.opacity[i]);
        }
    }
}

TEST(RingLayout, SectorsRunClockwiseFromTheTopAndSkipPartsWithoutArea)
{
    const auto sectors = RingLayout::sectors(std::vector<double>{1, -5, 0, 3}, PartSelection::none(), 0.2, 50);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(sectors[0].index, 0u);
    EXPECT_NEAR(sectors[0].startAngle, 0, 1e-12);
    EXPECT_NEAR(sectors[0].endAngle, pi / 2, 1e-12);
    EXPECT_EQ(sectors[1].index, 3u);
    EXPECT_NEAR(sectors[1].startAngle, pi / 2, 1e-12);
    EXPECT_NEAR(sectors[1].endAngle, 2 * pi, 1e-12);

    EXPECT_TRUE(RingLayout::sectors(std::vector<double>{0, -1}, PartSelection::none(), 0.2, 50).empty());
}

TEST(RingLayout, PointerAnglesBecomeRunningTotals)
{
    const Point center{100, 100};
    const struct {
        Point pointer;
        double value;
    } cases[]{
        {{100, 20}, 0},    // straight up, where the first sector starts
        {{180, 100}, 25},  // right: a quarter of the way round
        {{100, 180}, 50},  // down
        {{20, 100}, 75},   // left
    };
    for (const auto& c : cases) EXPECT_NEAR(RingLayout::angleValue(c.pointer, center, 100), c.value, 1e-9) << c.pointer;

    // The value read at a pointer names the sector drawn under it.
    const std::vector<double> values{1, 3};
    EXPECT_EQ(RingLayout::partAt(values, RingLayout::angleValue({150, 60}, center, 4)), 0u);
    EXPECT_EQ(RingLayout::partAt(values, RingLayout::angleValue({60, 60}, center, 4)), 1u);

    EXPECT_TRUE(RingLayout::isOnRing({100, 15}, center, 100, 0.2));
    EXPECT_FALSE(RingLayout::isOnRing({100, 50}, center, 100, 0.2)); // in the middle
    EXPECT_FALSE(RingLayout::isOnRing({100, -1}, center, 100, 0.2)); // outside
}

TEST(RingLayout, OutlinesLeaveAnEvenGapBetweenNeighbours)
{
    const Point center{0, 0};
    const auto sectors = RingLayout::sectors(std::vector<double>{1, 1, 2}, PartSelection::none(), 0.2, 100);
    for (const RingSector& sector : sectors) {
        const auto outline = RingLayout::outline(sector, 0.6);
        ASSERT_TRUE(outline);
        // Both corners of the start edge lie 0.6 points from the start ray.
        for (const auto& [radius, angle] : {std::pair{outline->outerRadius, outline->outerStart},
                                            std::pair{outline->innerRadius, outline->innerStart}}) {
            const Point corner = RingLayout::pointAt(center, radius, angle);
            const Point ray = RingLayout::pointAt(center, 1, sector.startAngle);
            EXPECT_NEAR(std::abs(corner.x * ray.y - corner.y * ray.x), 0.6, 1e-9);
        }
    }

    // A sliver too thin for the gap is not drawn; a narrow one closes to a point inside.
    RingSector sliver{.startAngle = 0, .endAngle = 0.01, .innerRadius = 74, .outerRadius = 94};
    EXPECT_FALSE(RingLayout::outline(sliver, 0.6));
    sliver.endAngle = 0.015;
    const auto narrow = RingLayout::outline(sliver, 0.6);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->innerStart, narrow->innerEnd);
    EXPECT_GT(narrow->innerRadius, 74);
}

} // namespace
} // namespace korvane::charts
