/*
 * Checks the chain from free bytes on a disk to a decision to warn the user. Settings and capacity
 * become thresholds, free bytes are compared with them to give a level, and that level goes to a
 * throttle that decides whether a warning is due. A separate estimate turns past samples into a
 * fill rate and a time until full. The level and the throttle depend on what came before, through
 * the previous level passed in or the state kept in the object, so the order of steps matters
 * there. Times are plain seconds passed in, so no test reads the clock.
 */
#include "korvane/advisor/AlertThrottle.hpp"
#include "korvane/advisor/BurnRate.hpp"
#include "korvane/advisor/DiskPressure.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace korvane::advisor;
using korvane::records::Date;
using korvane::records::json::DecodingError;
using korvane::records::json::Json;

namespace {

// Decimal, not binary: critical at 4 GB gives an emergency threshold of 1'500'000'000 bytes below.
constexpr std::uint64_t GB = DiskThresholds::gigabyte;

Date at(double seconds) { return Date{seconds}; }

} // namespace

// Low is capped at a tenth of the capacity and critical at a twenty-fifth, so 100 GB turns 20 and
// 8 into 10 and 4. Emergency is 0.375 of the resulting critical value: 8 GB gives 3 GB. In the
// saturating row it is taken before critical is clamped, since 0.375 of UINT64_MAX would be well
// below the maximum.
TEST(DiskThresholds, FromSettingsAndCapacity)
{
    struct Case {
        double lowGB, criticalGB;
        std::uint64_t total;
        std::uint64_t low, critical, emergency;
    } cases[] = {
        {20, 8, 256 * GB, 20 * GB, 8 * GB, 3 * GB},
        {20, 8, 100 * GB, 10 * GB, 4 * GB, 1'500'000'000},
        // Unknown capacity leaves the settings uncapped.
        {500, 300, 0, 500 * GB, 300 * GB, 112'500'000'000},
        // Critical above low is lowered to low.
        {5, 8, 0, 5 * GB, 5 * GB, 1'875'000'000},
        {-1, -2, 0, 0, 0, 0},
        // Fractions of a byte are dropped.
        {7.5e-9, 3.5e-9, 0, 7, 3, 1},
        // Beyond the range saturates instead of wrapping.
        {1e12, 1e12, 0, UINT64_MAX, UINT64_MAX, UINT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiskThresholds(c.lowGB, c.criticalGB, c.total), DiskThresholds::ofBytes(c.low, c.critical, c.emergency))
            << c.lowGB << " " << c.criticalGB << " " << c.total;
    }
}

TEST(DiskPressure, LevelWithHysteresis)
{
    // Leaving a level takes 25 GB for low, 10 GB for critical and 3.75 GB for emergency. So 24 GB
    // after critical stops at low, and 21 GB stays low or stays ok depending only on the previous
    // level.
    const auto thresholds = DiskThresholds::ofBytes(20 * GB, 8 * GB, 3 * GB);
    struct Case {
        std::uint64_t available;
        DiskLevel previous, expected;
    } cases[] = {
        // Strictly less than a threshold: equal free bytes do not reach its level.
        {3 * GB, DiskLevel::ok, DiskLevel::critical},
        {3 * GB - 1, DiskLevel::ok, DiskLevel::emergency},
        {8 * GB, DiskLevel::ok, DiskLevel::low},
        {8 * GB - 1, DiskLevel::ok, DiskLevel::critical},
        {20 * GB, DiskLevel::ok, DiskLevel::ok},
        {20 * GB - 1, DiskLevel::ok, DiskLevel::low},
        // Getting worse applies at once.
        {1, DiskLevel::low, DiskLevel::emergency},
        // Recovery needs 1.25 times the threshold of the level being left.
        {9 * GB, DiskLevel::critical, DiskLevel::critical},
        {10 * GB - 1, DiskLevel::critical, DiskLevel::critical},
        {10 * GB, DiskLevel::critical, DiskLevel::low},
        {24 * GB, DiskLevel::critical, DiskLevel::low},
        {25 * GB, DiskLevel::critical, DiskLevel::ok},
        {25 * GB, DiskLevel::emergency, DiskLevel::ok},
        {3'750'000'000, DiskLevel::emergency, DiskLevel::critical},
        {3'749'999'999, DiskLevel::emergency, DiskLevel::emergency},
        {21 * GB, DiskLevel::low, DiskLevel::low},
        {21 * GB, DiskLevel::ok, DiskLevel::ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiskPressure::level(c.available, thresholds, c.previous), c.expected)
            << c.available << " from " << static_cast<int>(c.previous);
    }
}

TEST(DiskLevel, JsonIsTheInteger)
{
    // Going there and back also proves that each integer maps to its own level.
    for (auto level : {DiskLevel::ok, DiskLevel::low, DiskLevel::critical, DiskLevel::emergency}) {
        EXPECT_EQ(toJSON(level), Json(static_cast<int>(level)));
        EXPECT_EQ(diskLevelFromJSON(toJSON(level)), level);
    }
    EXPECT_LT(DiskLevel::low, DiskLevel::critical);
    // One past the last level must be rejected, not cast to an enum value that has no name.
    EXPECT_THROW(diskLevelFromJSON(Json(4)), DecodingError);
    EXPECT_THROW(diskLevelFromJSON(Json("low")), DecodingError);
}

TEST(BurnRate, NeedsEnoughRecentSpreadSamples)
{
    // With the 1800 s window used below, samples count from 8200 onwards, that second included.
    const Date now = at(10'000);
    auto sample = [](double seconds, std::uint64_t bytes) { return DiskSample{at(seconds), bytes}; };
    // A rate needs three samples inside the window that span at least 300 s. In the row dated
    // after now, the sample at 10'200 has to count, or only two would be left.
    struct Case {
        const char* what;
        std::vector<DiskSample> samples;
        bool expected;
    } cases[] = {
        {"two samples", {sample(9000, 100), sample(9500, 50)}, false},
        {"three spanning 299 s", {sample(9000, 300), sample(9100, 200), sample(9299, 100)}, false},
        {"three spanning 300 s", {sample(9000, 300), sample(9100, 200), sample(9300, 100)}, true},
        {"in any order", {sample(9300, 100), sample(9000, 300), sample(9100, 200)}, true},
        {"older than the window", {sample(100, 300), sample(200, 200), sample(9300, 100)}, false},
        {"at the window's edge", {sample(8200, 300), sample(9000, 200), sample(9300, 100)}, true},
        {"dated after now", {sample(9800, 300), sample(10'000, 200), sample(10'200, 100)}, true},
        {"one instant", {sample(9000, 3), sample(9000, 2), sample(9000, 1)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(BurnRate::make(c.samples, now, 1800).has_value(), c.expected) << c.what;
}

TEST(BurnRate, SlopeAndTimeUntilFull)
{
    // The 7200 s window reaches back before the first sample, so no sample is dropped here.
    const Date now = at(3600);
    // Free space falls by 1 GB per hour, sampled every 20 minutes.
    std::vector<DiskSample> shrinking{{at(0), 7 * GB}, {at(1200), 7 * GB - GB / 3}, {at(2400), 7 * GB - 2 * GB / 3}, {at(3600), 6 * GB}};
    auto rate = BurnRate::make(shrinking, now, 7200);
    ASSERT_TRUE(rate);
    // The tolerance is needed because GB / 3 drops a fraction of a byte, so the samples are not
    // exactly on a line.
    EXPECT_NEAR(rate->bytesPerHour, 1e9, 1);
    EXPECT_EQ(rate->availableBytes, 6 * GB);

    std::vector<DiskSample> growing{{at(0), 5 * GB}, {at(1800), 6 * GB}, {at(3600), 7 * GB}};
    auto grows = BurnRate::make(growing, now, 7200);
    ASSERT_TRUE(grows);
    // The rate is positive while space shrinks, so growth is negative and has no time until full.
    EXPECT_LT(grows->bytesPerHour, 0);
    EXPECT_FALSE(grows->timeUntilFull());

    // The answer is in seconds: 6e9 bytes at 1e9 per hour is 6 hours, or 21'600. One byte more
    // passes that limit and gives nothing, as does a rate below 1e9 however little is free.
    struct Case {
        double bytesPerHour;
        std::uint64_t available;
        std::optional<double> expected;
    } cases[] = {
        {1e9, 6'000'000'000, 21'600},
        {1e9, 6'000'000'001, std::nullopt},
        {2e9, 1'000'000'000, 1800},
        {1e9 - 1, 1'000, std::nullopt},
        {-5e9, 1'000, std::nullopt},
    };
    for (const auto& c : cases) {
        BurnRate r;
        r.bytesPerHour = c.bytesPerHour;
        r.availableBytes = c.available;
        EXPECT_EQ(r.timeUntilFull(), c.expected) << c.bytesPerHour << " " << c.available;
    }
}

TEST(AlertThrottle, DecisionsInSequence)
{
    struct Step {
        DiskLevel level;
        double now;
        bool expected;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"same level waits for the repeat interval",
         {{DiskLevel::low, 0, true}, {DiskLevel::low, 7199, false}, {DiskLevel::low, 7200, true}}},
        {"a worse level warns at once", {{DiskLevel::low, 0, true}, {DiskLevel::low, 10, false}, {DiskLevel::critical, 20, true}}},
        {"a better level does not", {{DiskLevel::critical, 0, true}, {DiskLevel::low, 10, false}}},
        {"ok forgets the last warning", {{DiskLevel::low, 0, true}, {DiskLevel::ok, 10, false}, {DiskLevel::low, 20, true}}},
    };
    for (const auto& c : cases) {
        // A new throttle for each case, shared by its steps, so the earlier steps are the only
        // history.
        AlertThrottle throttle(7200);
        for (const auto& step : c.steps) EXPECT_EQ(throttle.shouldAlert(step.level, at(step.now)), step.expected) << c.what << " at " << step.now;
    }
}

TEST(AlertThrottle, SnoozeHoldsBackButFollowsLevels)
{
    AlertThrottle throttle(7200);
    EXPECT_TRUE(throttle.shouldAlert(DiskLevel::low, at(0)));
    throttle.snooze(at(7200));
    // Without the snooze, the step from low to critical would warn at once.
    EXPECT_FALSE(throttle.shouldAlert(DiskLevel::critical, at(100)));
    EXPECT_FALSE(throttle.shouldAlert(DiskLevel::emergency, at(7199)));
    // A held-back call still records the level but leaves the time of the last warning alone.
    EXPECT_EQ(throttle.lastLevel, DiskLevel::emergency);
    EXPECT_EQ(throttle.lastAlert, at(0));
    // The snooze end behaves as no snooze, but the worse level was already seen:
    // the repeat interval since the last warning decides.
    EXPECT_TRUE(throttle.shouldAlert(DiskLevel::emergency, at(7200)));
    // The warning at 7200 restarted the interval, and only 100 s have passed.
    EXPECT_FALSE(throttle.shouldAlert(DiskLevel::emergency, at(7300)));

    AlertThrottle fresh(7200);
    fresh.snooze(at(50));
    EXPECT_FALSE(fresh.shouldAlert(DiskLevel::low, at(0)));
    EXPECT_FALSE(fresh.shouldAlert(DiskLevel::critical, at(10)));
    // No warning was ever shown, so the first one after the snooze goes out.
    EXPECT_TRUE(fresh.shouldAlert(DiskLevel::critical, at(50)));
    // An expired snooze is not cleared; it just stops having an effect.
    EXPECT_EQ(fresh.snoozedUntil, at(50));
}
