/*
 * Pins down how Forecast turns dated values into a slope per day, a number of days until zero and
 * a line of two points to draw. The daily helper builds the input with one point a day from a
 * fixed start, so the expected slope can be read straight from the values. The cases without a
 * forecast matter as much: too few points, values that do not fall, and points that share one
 * date.
 */
#include "Presentation/Forecast.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace korvane::desktop {
namespace {

using charts::TrendPoint;

constexpr double day = 86'400;
const records::Date start{790'000'000};

std::vector<TrendPoint> daily(const std::vector<double>& values)
{
    // Oldest first: {30, 20, 10} puts 30 at start, 20 one day later and 10 two days later.
    std::vector<TrendPoint> points;
    for (std::size_t index = 0; index < values.size(); ++index) {
        points.push_back({start.addingTimeInterval(static_cast<double>(index) * day), values[index]});
    }
    return points;
}

TEST(Forecast, SlopeIsTheLeastSquaresLossPerDayOfTheNewestPoints)
{
    // Two points would define a line, but a slope is given only from three on.
    EXPECT_FALSE(Forecast::slopePerDay(daily({30, 20}), 14));
    ASSERT_TRUE(Forecast::slopePerDay(daily({30, 20, 10}), 14));
    EXPECT_DOUBLE_EQ(*Forecast::slopePerDay(daily({30, 20, 10}), 14), -10);

    // Six old points rising steeply, then fourteen falling by 5 a day: only the fourteen count.
    std::vector<double> values = {0, 1000, 2000, 3000, 4000, 5000};
    // These run from 500 down to 435. Any of the six older points in the fit would pull the slope
    // away from -5.
    for (int index = 0; index < 14; ++index) values.push_back(500 - 5.0 * index);
    ASSERT_EQ(values.size(), 20U);
    EXPECT_DOUBLE_EQ(*Forecast::slopePerDay(daily(values), 14), -5);

    // The order passed in does not matter.
    auto shuffled = daily({30, 20, 10});
    // Each value moves together with its date, so 10 is still the newest.
    std::swap(shuffled[0], shuffled[2]);
    EXPECT_DOUBLE_EQ(*Forecast::slopePerDay(shuffled, 14), -10);
}

TEST(Forecast, DaysUntilFull)
{
    struct Case {
        std::vector<double> values;
        std::optional<int> days;
    };
    // The first case comes to 100 / 30 = 3.33 days and expects 3, so it is not rounded up. An
    // answer of 0 means full now, while nullopt means that no day can be given.
    const std::vector<Case> cases = {
        {{160, 130, 100}, 3},          // newest 100 at −30 a day
        {{20, 10, 0}, 0},              // already empty
        {{5002, 5001, 5000}, 999},     // 5,000 days away, capped
        {{10, 10, 10}, std::nullopt},  // flat
        {{10, 20, 30}, std::nullopt},  // growing
        {{10, 20}, std::nullopt},      // too few points
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Forecast::daysUntilFull(daily(c.values), 14), c.days) << c.values.back();
    }
}

TEST(Forecast, DaysAndLineStartFromTheNewestPointWhateverTheOrderPassedIn)
{
    // Newest first: the slope is still −30 a day and the newest value still 100.
    auto points = daily({160, 130, 100});
    std::reverse(points.begin(), points.end());
    EXPECT_EQ(Forecast::daysUntilFull(points, 14), 3);

    const auto drawn = Forecast::line(points, 14, 30);
    ASSERT_EQ(drawn.size(), 2U);
    EXPECT_EQ(drawn[0], (TrendPoint{start.addingTimeInterval(2 * day), 100}));
}

TEST(Forecast, LineEndsAtZeroOrAtTheHorizon)
{
    const auto points = daily({120, 110, 100});
    // 100 falling by 10 a day reaches zero after 10 days, which is inside the 30-day horizon, so
    // the line ends there.
    const auto toZero = Forecast::line(points, 14, 30);
    ASSERT_EQ(toZero.size(), 2U);
    EXPECT_EQ(toZero[0], points.back());
    EXPECT_EQ(toZero[1].date, points.back().date.addingTimeInterval(10 * day));
    EXPECT_DOUBLE_EQ(toZero[1].value, 0);

    // After 5 days the value is 100 - 5 * 10 = 50, and the horizon cuts the line before zero.
    const auto toHorizon = Forecast::line(points, 14, 5);
    ASSERT_EQ(toHorizon.size(), 2U);
    EXPECT_EQ(toHorizon[1].date, points.back().date.addingTimeInterval(5 * day));
    EXPECT_DOUBLE_EQ(toHorizon[1].value, 50);

    EXPECT_TRUE(Forecast::line(daily({10, 20, 30}), 14, 30).empty());
    EXPECT_TRUE(Forecast::line({}, 14, 30).empty());
}

TEST(Forecast, PointsOnOneDateGiveNoForecast)
{
    // Three points are enough by count, but with no spread in time a least-squares slope would
    // divide by zero.
    const std::vector<TrendPoint> points = {{start, 30}, {start, 20}, {start, 10}};
    EXPECT_FALSE(Forecast::slopePerDay(points, 14));
    EXPECT_FALSE(Forecast::daysUntilFull(points, 14));
    EXPECT_TRUE(Forecast::line(points, 14, 30).empty());
}

} // namespace
} // namespace korvane::desktop
