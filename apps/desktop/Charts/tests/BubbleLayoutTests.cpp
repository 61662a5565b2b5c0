/*
 * Pins down how ages and sizes become bubble positions, diameters and axis marks, and how a
 * pointer finds a bubble. The tests follow the order a caller uses: domain takes the values and an
 * optional zone start, scale fits that domain to a plot, and position, diameter and nearest work
 * from the result. Expected numbers are written out by hand, so a changed constant in the layout
 * shows up as a failing case.
 */
#include "korvane/charts/BubbleLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace korvane::charts {
namespace {

TEST(BubbleLayout, DomainsCoverSixtyDaysTheZoneAndTheOldestBubble)
{
    // The expected numbers fit simple rules. xMax is the greatest of 60, the largest age and 1.6
    // times the zone start: 112.5 gives 180, while 30 gives only 48 and leaves 60. xUpper adds 5
    // percent, so 60 becomes 63 and 400 becomes 420. yMax is the largest size, but at least 1.
    const struct {
        const char* name;
        std::vector<BubbleValue> values;
        std::optional<double> zoneStart;
        double xMax;
        double xUpper;
        double yMax;
        std::vector<double> marks;
    } cases[]{
        {"no points and no zone", {}, std::nullopt, 60, 63, 1, {1, 7, 30}},
        {"largest age 400", {{400, 5e9}, {3, 1e6}}, std::nullopt, 400, 420, 5e9, {1, 7, 30, 90, 180, 365}},
        {"largest age 20, zone from 30", {{20, 10}}, 30, 60, 63, 10, {1, 7, 30}},
        {"zone from 50, nothing older than 80", {{80, 0}, {10, 0}}, 50, 80, 84, 1, {1, 7, 30}},
        {"zone from 112.5: the zone reaches 180 days", {}, 112.5, 180, 189, 1, {1, 7, 30, 90, 180}},
        {"a mark exactly at the axis end is shown", {{90 / 1.05, 0}}, std::nullopt, 90 / 1.05, 90, 1, {1, 7, 30, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BubbleDomain domain = BubbleLayout::domain(c.values, c.zoneStart);
        EXPECT_DOUBLE_EQ(domain.xMax, c.xMax);
        EXPECT_DOUBLE_EQ(domain.xUpper(), c.xUpper);
        EXPECT_DOUBLE_EQ(domain.yMax, c.yMax);
        // Marks are kept up to and including xUpper, not xMax: an oldest age of 90 / 1.05 puts the
        // axis end at 90, so the mark at 90 must appear.
        EXPECT_EQ(BubbleLayout::xMarks(domain), c.marks);
    }
}

TEST(BubbleLayout, MarkLabelsComeFromTheTable)
{
    // 14 is a valid age but not one of the marks, so it has no label; nothing is made up or
    // rounded to the nearest mark.
    const struct {
        double value;
        std::optional<std::string> label;
    } cases[]{{1, "1 day"},     {7, "1 week"},     {30, "1 month"}, {90, "3 months"},
              {180, "6 months"}, {365, "1 year+"}, {14, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(BubbleLayout::xMarkLabel(c.value), c.label) << c.value;
}

TEST(BubbleLayout, DiametersGrowWithTheAreaOfTheSize)
{
    // The three results fit a squared diameter of 60 + 1600 * size / yMax. A quarter of the
    // largest size gives 60 + 400 = 460. Area therefore grows linearly with size, and a size of 0
    // still leaves a visible bubble.
    EXPECT_DOUBLE_EQ(BubbleLayout::diameter(0, 1), std::sqrt(60.0));
    EXPECT_DOUBLE_EQ(BubbleLayout::diameter(8e9, 8e9), std::sqrt(1660.0));
    EXPECT_DOUBLE_EQ(BubbleLayout::diameter(2e9, 8e9), std::sqrt(460.0));
    // All sizes 0: yMax is 1 and every bubble is √60 across.
    EXPECT_DOUBLE_EQ(BubbleLayout::domain(std::vector<BubbleValue>{{3, 0}, {9, 0}}, std::nullopt).yMax, 1);
}

TEST(BubbleLayout, TheHorizontalAxisIsASquareRootScale)
{
    // With no values and no zone the axis ends at 63, and the plot runs from x = 10 to 640.
    const BubbleScale scale = BubbleLayout::scale({}, BubbleLayout::domain({}, std::nullopt), {10, 0, 630, 100});
    EXPECT_DOUBLE_EQ(*scale.xPosition(0), 10);
    EXPECT_DOUBLE_EQ(*scale.xPosition(63), 640);
    // A quarter of the axis end lands halfway across, because the square root of 1/4 is 1/2: 630 /
    // 2 = 315.
    EXPECT_DOUBLE_EQ(*scale.xPosition(63.0 / 4), 10 + 315);
    // Ages that have no square root on the axis yield no position instead of being clamped to the
    // left edge.
    EXPECT_EQ(scale.xPosition(-1), std::nullopt);
    EXPECT_EQ(scale.xPosition(std::nan("")), std::nullopt);
    // The automatic size axis starts at 0 and reaches past the largest size.
    EXPECT_EQ(scale.y.lower, 0);
    // An empty domain has yMax 1, so even without data the size axis has some height.
    EXPECT_GE(scale.y.upper, 1);
    EXPECT_DOUBLE_EQ(*scale.yPosition(0), 100);
}

TEST(BubbleLayout, NearestIsStrictlyWithinFortyPointsAndTiesGoToTheEarlier)
{
    // A plot whose scale puts (x, y) at plot points that are easy to reach.
    const BubbleScale scale{{0, 0, 100, 100}, 100, {0, 100, {}}};
    // The ages are picked for their square roots on an axis ending at 100: 25 gives 0.5 and 81
    // gives 0.9 of the width. A size of 50 is halfway up.
    const std::vector<BubbleValue> values{{25, 50}, {81, 50}, {25, 50}};
    // Positions: (50, 50), (90, 50), and (50, 50) again.
    const struct {
        const char* name;
        Point location;
        std::optional<std::size_t> hit;
    } cases[]{
        {"39.9 points away", {50, 50 + 39.9}, 0},
        {"exactly 40 points away", {50, 90}, std::nullopt},
        {"the same distance from the first and the second", {70, 50}, 0},
        {"closer to the second", {71, 50}, 1},
        {"two bubbles at one place: the earlier", {50, 50}, 0},
        {"nothing near", {50, -45}, std::nullopt},
    };
    // At x = 70 the first two bubbles are both 20 points away and index 0 must win; at 71 the
    // distances are 21 and 19, so index 1 does. A distance of exactly 40 is already a miss.
    for (const auto& c : cases) EXPECT_EQ(BubbleLayout::nearest(scale, values, c.location), c.hit) << c.name;

    // Bubbles without a position are passed over; a plot without area finds nothing.
    EXPECT_EQ(BubbleLayout::nearest(scale, std::vector<BubbleValue>{{-4, 50}, {25, 50}}, {50, 50}), 1u);
    // In a plot of no size the bubbles would collapse onto the very point being asked about, so
    // distance alone would report a hit. The missing area has to rule it out.
    const BubbleScale empty{{0, 0, 0, 0}, 100, {0, 100, {}}};
    EXPECT_EQ(BubbleLayout::nearest(empty, values, {0, 0}), std::nullopt);
}

TEST(BubbleLayout, WithTheLargestRadiusAsInsetEveryBubbleStaysInsideThePlot)
{
    const Rect plot{60, 8, 700, 300};
    // Half the diameter at full size, about 20.4 points. Passing it to scale as the inset moves
    // the axis ends inward by that much, which leaves room for the largest bubble at any edge.
    const double inset = BubbleLayout::largestRadius();
    EXPECT_DOUBLE_EQ(inset, std::sqrt(1660.0) / 2);
    const struct {
        const char* name;
        std::vector<BubbleValue> values;
        std::optional<double> zoneStart;
    } cases[]{
        // Changed today: against the size labels on the left.
        {"the largest changed today", {{0, 12e6}, {0, 6e6}, {80, 4e6}}, 30},
        {"the largest at a round size, so at the top tick", {{45, 12e6}, {0, 4e6}, {110, 4e6}}, 30},
        {"an empty one today, at the bottom left", {{0, 0}, {20, 5e9}}, std::nullopt},
        {"the oldest at the far right", {{400, 5e9}, {3, 1e6}}, std::nullopt},
        {"every size 0", {{0, 0}, {63, 0}}, std::nullopt},
        {"one byte", {{0, 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BubbleDomain domain = BubbleLayout::domain(c.values, c.zoneStart);
        const BubbleScale scale = BubbleLayout::scale(c.values, domain, plot, inset);
        EXPECT_DOUBLE_EQ(scale.inset, inset);
        for (const BubbleValue& value : c.values) {
            const auto centre = scale.position(value);
            // Must stop the test here, because the centre is dereferenced below.
            ASSERT_TRUE(centre);
            // Diameters are relative to domain.yMax, not to the top tick, which can be higher. A
            // size equal to yMax therefore has the largest radius wherever the ticks end.
            const double radius = BubbleLayout::diameter(value.y, domain.yMax) / 2;
            EXPECT_GE(centre->x - radius, plot.minX() - 1e-9) << value.x << " " << value.y;
            EXPECT_LE(centre->x + radius, plot.maxX() + 1e-9) << value.x << " " << value.y;
            EXPECT_GE(centre->y - radius, plot.minY() - 1e-9) << value.x << " " << value.y;
            EXPECT_LE(centre->y + radius, plot.maxY() + 1e-9) << value.x << " " << value.y;
        }
        // The axes span the inner area: age 0 and the axis end, size 0 and the top tick.
        EXPECT_DOUBLE_EQ(*scale.xPosition(0), plot.minX() + inset);
        // Tolerance is needed at the far ends, where the position comes out of several rounded
        // steps.
        EXPECT_NEAR(*scale.xPosition(domain.xUpper()), plot.maxX() - inset, 1e-9);
        EXPECT_NEAR(*scale.yPosition(0), plot.maxY() - inset, 1e-9);
        EXPECT_NEAR(*scale.yPosition(scale.y.upper), plot.minY() + inset, 1e-9);
    }

    // A plot too small for the inset still gives positions, all within it.
    const BubbleScale tiny = BubbleLayout::scale({}, BubbleLayout::domain({}, std::nullopt), {0, 0, 20, 10}, inset);
    // The inset of about 20.4 exceeds half the width (10) and half the height (5). The inner area
    // then shrinks to the plot's centre rather than turning inside out.
    EXPECT_DOUBLE_EQ(*tiny.xPosition(0), 10);
    EXPECT_DOUBLE_EQ(*tiny.yPosition(0), 5);
    // A negative or non-finite inset counts as none.
    EXPECT_DOUBLE_EQ(BubbleLayout::scale({}, BubbleLayout::domain({}, std::nullopt), plot, -3).inset, 0);
    EXPECT_DOUBLE_EQ(BubbleLayout::scale({}, BubbleLayout::domain({}, std::nullopt), plot, std::nan("")).inset, 0);
}

} // namespace
} // namespace korvane::charts
