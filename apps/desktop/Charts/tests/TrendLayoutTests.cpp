/*
 * Checks the trend chart's hovering, axes, day handling and sparkline scale, along with the byte
 * texts shown beside them. Points are placed at noon of numbered days, which is the middle of a
 * UTC day, so expected positions come out as round numbers. The expected day boundaries hold only
 * when the process runs in UTC.
 */
#include "korvane/charts/ByteText.hpp"
#include "korvane/charts/TrendLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace korvane::charts {
namespace {

using records::Date;

// In seconds. A fixed length is enough here because UTC days have no clock changes.
constexpr double day = 86400;

// Noon of day `n` after 2024-03-04 (UTC, as the tests run with TZ=UTC).
Date noon(int n) { return Date::fromUnix(1709553600 + n * day); }

TEST(TrendLayout, HoverPicksTheNearestMeasuredThenForecastPoint)
{
    // The gaps are even, with two days between neighbours, so odd-numbered noons are exact ties.
    // One second past noon(1) leaves 86401 seconds to the first point and 86399 to the second,
    // enough to switch.
    const std::vector<TrendPoint> points{{noon(0), 10}, {noon(2), 20}};
    const std::vector<TrendPoint> forecast{{noon(4), 30}, {noon(6), 40}};
    const struct {
        const char* name;
        Date hovered;
        std::optional<TrendPoint> chosen;
    } cases[]{
        {"on a measured point", noon(0), points[0]},
        {"closer to the second", noon(1).addingTimeInterval(1), points[1]},
        {"midway between two measured points: the earlier", noon(1), points[0]},
        {"midway between the last measured and the first forecast: the measured", noon(3), points[1]},
        {"nearer the forecast", noon(3).addingTimeInterval(60), forecast[0]},
        {"long after the end", noon(40), forecast[1]},
        {"long before the start", noon(-40), points[0]},
    };
    for (const auto& c : cases) EXPECT_EQ(TrendLayout::hoveredPoint(points, forecast, c.hovered), c.chosen) << c.name;

    EXPECT_EQ(TrendLayout::hoveredPoint({}, {}, noon(0)), std::nullopt);
    // Without measured points the forecast alone still answers.
    EXPECT_EQ(TrendLayout::hoveredPoint({}, forecast, noon(0)), forecast[0]);
}

TEST(ByteText, ValuesReadAsBytesWithZeroAsZeroKB)
{
    // Units are decimal, and 999.9 is cut to 999 rather than rounded up to 1000. 1e30 reads as
    // 18.45 EB, which matches the largest unsigned 64-bit number, about 1.845e19. Negative and NaN
    // input reads like zero.
    const struct {
        double value;
        std::string text;
    } cases[]{
        {-5, "0 KB"},        {0, "0 KB"},     {0.4, "0 KB"},         {1, "1 byte"},
        {999.9, "999 bytes"}, {1'500'000, "1.5 MB"}, {2.5e9, "2.5 GB"}, {std::nan(""), "0 KB"},
        {1e30, "18.45 EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(byteText(c.value), c.text) << c.value;

    EXPECT_EQ(TrendLayout::hoverText("Mar 4", "1.5 MB"), "Mar 4 \u00B7 1.5 MB");
}

TEST(TrendLayout, TheValueAxisHoldsZeroTheSeriesAndTheThreshold)
{
    // Each source in turn holds the largest value, so a source left out of the axis would make its
    // own case fail.
    const std::vector<TrendPoint> points{{noon(0), 40e9}, {noon(1), 55e9}};
    const std::vector<TrendPoint> forecast{{noon(2), 70e9}};
    const std::vector<TrendMarker> markers{{noon(1), 80e9, "Cleaned"}};

    const struct {
        const char* name;
        std::vector<TrendPoint> points;
        std::vector<TrendPoint> forecast;
        std::vector<TrendMarker> markers;
        std::optional<double> threshold;
        // Only a lower bound, since the axis may round up to a tick above the data.
        double atLeast;
    } cases[]{
        {"the measured series", points, {}, {}, std::nullopt, 55e9},
        {"the forecast", points, forecast, {}, std::nullopt, 70e9},
        {"a marker", points, forecast, markers, std::nullopt, 80e9},
        {"a threshold above everything", points, {}, {}, 120e9, 120e9},
        {"a threshold of 0 with nothing else", {}, {}, {}, 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisTicks axis = TrendLayout::valueAxis(c.points, c.forecast, c.markers, c.threshold, 4);
        EXPECT_EQ(axis.lower, 0);
        EXPECT_GE(axis.upper, c.atLeast);
        // Matters for the threshold of 0 with no data, where lowest and highest are both 0 and the
        // axis must still have some height.
        EXPECT_GT(axis.upper, axis.lower);
        // front() and back() below need a non-empty list.
        ASSERT_GE(axis.values.size(), 2u);
        EXPECT_EQ(axis.values.front(), axis.lower);
        EXPECT_EQ(axis.values.back(), axis.upper);
    }
}

TEST(TrendLayout, DaysAreLocalCalendarDaysAndTheDateAxisStepsByAWeek)
{
    const CalendarDay first = CalendarDay::of(noon(0));
    // Midnight is 43200 seconds before noon(0).
    EXPECT_EQ(first.start, Date::fromUnix(1709510400));
    EXPECT_EQ(first.end, Date::fromUnix(1709510400 + day));
    // A day owns its start but not its end: midnight maps to the day it opens, and one second
    // before the end is still the same day.
    EXPECT_EQ(CalendarDay::of(first.start), first);
    EXPECT_EQ(CalendarDay::of(first.end.addingTimeInterval(-1)), first);

    const std::vector<TrendPoint> points{{noon(0), 1}, {noon(10), 2}};
    const std::vector<TrendPoint> forecast{{noon(16), 3}};
    const auto range = TrendLayout::dayRange(points, forecast, {});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, first);
    EXPECT_EQ(range->second, CalendarDay::of(noon(16)));
    // The range covers 16 days, so a tick at day 21 would fall beyond it.
    EXPECT_EQ(TrendLayout::dateTicks(range->first, range->second),
              (std::vector<Date>{first.start, first.adding(7).start, first.adding(14).start}));
    EXPECT_EQ(TrendLayout::dayRange({}, {}, {}), std::nullopt);

    // Every value of a day stands at that day's middle; hovering reads instants back.
    const TrendScale scale{{0, 0, 160, 100}, range->first, range->second, {0, 4, {}}};
    // 16 days across 160 points make 10 points a day. Midnight and 15:00 of the first day share
    // position 0, and day 8 stands at 80.
    EXPECT_DOUBLE_EQ(scale.x(first.start), 0);
    EXPECT_DOUBLE_EQ(scale.x(noon(0).addingTimeInterval(3 * 3600)), 0);
    EXPECT_DOUBLE_EQ(scale.x(noon(16)), 160);
    EXPECT_DOUBLE_EQ(scale.x(noon(8)), 80);
    EXPECT_EQ(scale.dateAt(80), noon(8));
    EXPECT_DOUBLE_EQ(scale.y(0), 100);
    EXPECT_DOUBLE_EQ(scale.y(4), 0);
}

TEST(TrendLayout, ASparklineSpansItsFullHeightWithoutZero)
{
    const std::vector<TrendPoint> points{{noon(0), 104}, {noon(1), 100}, {noon(2), 110}};
    const SparklineScale scale = SparklineScale::of(points, {0, 0, 200, 40});
    // The lowest value, 100, touches the bottom and the highest, 110, the top; with zero included,
    // the line would be squeezed into the upper tenth.
    EXPECT_DOUBLE_EQ(scale.y(100), 40);
    EXPECT_DOUBLE_EQ(scale.y(110), 0);
    EXPECT_DOUBLE_EQ(scale.x(noon(0)), 0);
    EXPECT_DOUBLE_EQ(scale.x(noon(2)), 200);
    EXPECT_EQ(scale.dateAt(100), noon(1));

    // One point, or equal values, stand in the middle.
    const SparklineScale single = SparklineScale::of(std::vector<TrendPoint>{{noon(0), 5}}, {0, 0, 200, 40});
    // A range of no width gives no ratio to place a point by, so the centre is used: 200 / 2
    // across and 40 / 2 down.
    EXPECT_DOUBLE_EQ(single.x(noon(0)), 100);
    EXPECT_DOUBLE_EQ(single.y(5), 20);
}

} // namespace
} // namespace korvane::charts
