/*
 * Checks that TreemapLayout divides an area into rectangles proportional to the given sizes.
 * Hand-worked layouts fix exact positions, random ones check the properties that any layout must
 * have, and the last test covers the spacing around drawn cells. Results of rects line up with the
 * input index for index, whereas cells leaves some items out and so carries the index along.
 */
#include "korvane/charts/TreemapLayout.hpp"

#include "ChartTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace korvane::charts {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// expected has one entry per value, in input order; an item that gets no space is an all-zero
// rectangle there, not a missing one.
struct LayoutCase {
    const char* name;
    std::vector<double> values;
    Rect area;
    std::vector<Rect> expected;
};

TEST(TreemapLayout, WorkedLayoutsMatchIndexForIndex)
{
    // In the first case the sizes add up to 24, the area of 6 x 4, so one unit of size is one unit
    // of area. 6 and 6 fill a column 12 / 4 = 3 wide. 4 and 3 fill a band 7 / 3 high across the
    // remaining width of 3. 2, 2 and 1 share the last 5 / 3 of height, with widths 1.2, 1.2 and
    // 0.6. A NaN size empties the whole result, while a zero or negative one only loses its own
    // place.
    const Rect zero{};
    const std::vector<LayoutCase> cases{
        {"seven sizes in 6 x 4: a column, a band, then one per row",
         {6, 6, 4, 3, 2, 2, 1},
         {0, 0, 6, 4},
         {{0, 0, 3, 2},
          {0, 2, 3, 2},
          {3, 0, 12.0 / 7, 7.0 / 3},
          {33.0 / 7, 0, 9.0 / 7, 7.0 / 3},
          {3, 7.0 / 3, 1.2, 5.0 / 3},
          {4.2, 7.0 / 3, 1.2, 5.0 / 3},
          {5.4, 7.0 / 3, 0.6, 5.0 / 3}}},
        {"equal sizes keep their order", {5, 5}, {0, 0, 100, 50}, {{0, 0, 50, 50}, {50, 0, 50, 50}}},
        {"a single size fills the area", {42}, {10, 20, 30, 40}, {{10, 20, 30, 40}}},
        {"sizes that are not positive keep their index and take no space",
         {3, 0, -2, 1},
         {0, 0, 4, 1},
         {{0, 0, 3, 1}, zero, zero, {3, 0, 1, 1}}},
        {"the largest comes first whatever the input order",
         {1, 3},
         {0, 0, 4, 1},
         {{3, 0, 1, 1}, {0, 0, 3, 1}}},
        {"an empty list", {}, {0, 0, 6, 4}, {}},
        {"all sizes zero or negative", {0, -1, 0}, {0, 0, 6, 4}, {zero, zero, zero}},
        {"an area of zero width", {1, 2}, {0, 0, 0, 4}, {zero, zero}},
        {"an area of zero height", {1, 2}, {0, 0, 6, 0}, {zero, zero}},
        {"a negative area", {1, 2}, {0, 0, -6, 4}, {zero, zero}},
        {"any size that is not a number", {4, nan, 2}, {0, 0, 6, 4}, {zero, zero, zero}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rect> result = TreemapLayout::rects(c.values, c.area);
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) EXPECT_TRUE(nearlyEqual(result[i], c.expected[i])) << "index " << i;
    }
}

// Rectangles of random sizes must tile the area: no overlap, nothing outside, areas adding up.
TEST(TreemapLayout, RectanglesTileTheAreaInProportionToTheSizes)
{
    // The fixed seed repeats the same layouts on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // The range reaches below 0 so that some items must be given no space.
    std::uniform_real_distribution<double> size(-50, 1000);
    std::uniform_int_distribution<int> count(1, 120);
    for (int round = 0; round < 40; ++round) {
        std::vector<double> values(static_cast<std::size_t>(count(random)));
        for (double& v : values) v = size(random);
        // At least one value is drawn above, so front() is valid.
        values.push_back(values.front()); // a tie
        // The shape changes from 400 x 250 to 673 x 133 over the rounds, which covers both
        // moderate and wide areas.
        const Rect area{3, 5, 400 + round * 7.0, 250 - round * 3.0};
        const auto rects = TreemapLayout::rects(values, area);
        ASSERT_EQ(rects.size(), values.size());

        double total = 0;
        // Only positive sizes count towards the total; otherwise the shares of the placed items
        // wouldn't add up to the full area.
        for (double v : values) total += v > 0 ? v : 0;
        double areaSum = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            EXPECT_GE(r.width, 0);
            EXPECT_GE(r.height, 0);
            if (!(values[i] > 0)) {
                EXPECT_EQ(r, Rect{});
                continue;
            }
            // Looser than the edge checks because areas near 100,000 carry larger rounding errors
            // than coordinates do.
            EXPECT_NEAR(r.width * r.height, values[i] / total * area.width * area.height, 1e-6);
            EXPECT_GE(r.minX(), area.minX() - 1e-9);
            EXPECT_GE(r.minY(), area.minY() - 1e-9);
            EXPECT_LE(r.maxX(), area.maxX() + 1e-9);
            EXPECT_LE(r.maxY(), area.maxY() + 1e-9);
            areaSum += r.width * r.height;
            // Comparing with earlier rectangles only covers each pair once. Skipped items are
            // zero-sized and can't overlap anything.
            for (std::size_t j = 0; j < i; ++j) {
                const Rect& o = rects[j];
                const double overlapW = std::min(r.maxX(), o.maxX()) - std::max(r.minX(), o.minX());
                const double overlapH = std::min(r.maxY(), o.maxY()) - std::max(r.minY(), o.minY());
                // Two rectangles overlap only if they do so in both directions; neighbours sharing
                // an edge have an extent of about 0 in one of them.
                EXPECT_FALSE(overlapW > 1e-9 && overlapH > 1e-9) << "rects " << j << " and " << i << " overlap";
            }
        }
        // With no overlaps and nothing outside, a matching sum also shows that there are no holes.
        EXPECT_NEAR(areaSum, area.width * area.height, 1e-6);
    }
}

TEST(TreemapLayout, CellsAreInsetByHalfTheSpacingAndDroppedWhenTooSmall)
{
    // Spacing 4: a 5.5 x 30 rectangle keeps a 1.5 x 26 cell; 5 points across or down is too small.
    const auto drawn = TreemapLayout::cells(std::vector<double>{5.5 * 30}, {5.5, 30}, 4);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(nearlyEqual(drawn[0].rect, {2, 2, 1.5, 26}));

    // 5 points less the spacing of 4 leaves 1, which is dropped, while the 1.5 above is kept.
    EXPECT_TRUE(TreemapLayout::cells(std::vector<double>{5 * 30}, {5, 30}, 4).empty());
    EXPECT_TRUE(TreemapLayout::cells(std::vector<double>{30 * 5}, {30, 5}, 4).empty());

    // A cell that is drawn keeps its item's index; the others are left out.
    const auto mixed = TreemapLayout::cells(std::vector<double>{0, 100, 100}, {200, 100}, 4);
    // The two equal sizes split 200 x 100 into squares of 100. Taking 2 off each side leaves 96,
    // and neighbouring cells end up 4 apart, from 98 to 102.
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].index, 1u);
    EXPECT_TRUE(nearlyEqual(mixed[0].rect, {2, 2, 96, 96}));
    EXPECT_EQ(mixed[1].index, 2u);
    EXPECT_TRUE(nearlyEqual(mixed[1].rect, {102, 2, 96, 96}));
}

} // namespace
} // namespace korvane::charts
