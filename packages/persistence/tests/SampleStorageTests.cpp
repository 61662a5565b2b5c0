/*
 * Saves timed measurements through the store and reads them back, to pin which older rows a save
 * drops. A size save takes its window in seconds and a daily sample save takes its retention in
 * days. Both count back from the time of the data being saved, yet data dated in the future must
 * not push the window past the existing history. The tests use the fixture's store, and one
 * changes a row over a raw connection to reach a state the store's own types cannot express.
 */
#include "TestSupport.hpp"

#include "korvane/persistence/SQLiteStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <limits>

using korvane::records::Date;
using korvane::persistence::DailySampleRecord;
using korvane::persistence::DevDataSizeRecord;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

constexpr double day = 86400.0;
constexpr double thirtyDays = 2'592'000.0;

class SampleStorage : public StoreTest {};

// Whole seconds since 1970, so the stored REAL values compare exactly.
Date unix(double seconds) { return Date::fromUnix(seconds); }

// Midnight in UTC, not local time: fmod gives the seconds since the last multiple of 86400. For
// 1,700,000,000 that is 80,000, so the result is 1,699,920,000.
Date startOfToday()
{
    double now = Date::now().unixTime();
    return unix(now - std::fmod(now, day));
}

} // namespace

namespace korvane::persistence {

// GoogleTest finds these printers by argument-dependent lookup, so they must stay in the namespace
// of the records.
void PrintTo(const DevDataSizeRecord& r, std::ostream* out)
{
    *out << r.targetID << "@" << r.measuredAt.unixTime() << "=" << r.bytes;
}

void PrintTo(const DailySampleRecord& r, std::ostream* out)
{
    *out << r.series << "/" << r.key << "@" << r.day.unixTime() << "=" << r.value;
}

} // namespace korvane::persistence

TEST_F(SampleStorage, SizesOutsideTheWindowGoForEveryTarget)
{
    const double t = 1'700'000'000.0;
    // The third save moves the cutoff to t minus thirty days. "old" is one second beyond it and
    // goes, while "edge" lies exactly on it and stays, though neither target is in that batch. The
    // fourth save repeats target and time, so 11 replaces 10 and "b" is left alone.
    store.saveDevDataSizes({{"old", 1}}, unix(t - thirtyDays - 1), thirtyDays);
    store.saveDevDataSizes({{"edge", 2}}, unix(t - thirtyDays), thirtyDays);
    store.saveDevDataSizes({{"a", 10}, {"b", 20}}, unix(t), thirtyDays);
    store.saveDevDataSizes({{"a", 11}}, unix(t), thirtyDays);

    auto sizes = store.devDataSizes(unix(0));
    // Rows of one measurement time come in no promised order.
    std::sort(sizes.begin() + 1, sizes.end(), [](const auto& x, const auto& y) { return x.targetID < y.targetID; });
    EXPECT_EQ(sizes, (std::vector<DevDataSizeRecord>{
                         {"edge", unix(t - thirtyDays), 2},
                         {"a", unix(t), 11},
                         {"b", unix(t), 20},
                     }));
    // The lower bound is inclusive: both rows at t come back and "edge" does not.
    EXPECT_EQ(store.devDataSizes(unix(t)).size(), 2u);

    // An empty batch still moves the window.
    store.saveDevDataSizes({}, unix(t + thirtyDays + 1), thirtyDays);
    EXPECT_TRUE(store.devDataSizes(unix(0)).empty());
}

TEST_F(SampleStorage, ASizeMeasuredInTheFutureKeepsTheHistory)
{
    const Date now = Date::now();
    store.saveDevDataSizes({{"npm", 5}}, now.addingTimeInterval(-10 * day), thirtyDays);

    // Counted from this measurement, the cutoff would lie 335 days ahead and take the ten-day-old
    // row with it.
    store.saveDevDataSizes({{"npm", 6}}, now.addingTimeInterval(365 * day), thirtyDays);

    EXPECT_EQ(store.devDataSizes(unix(0)).size(), 2u);
}

TEST_F(SampleStorage, ByteCountsAreCappedOnTheWayInAndNeverNegativeOnTheWayOut)
{
    // SQLite integers are signed 64-bit, so the largest unsigned value cannot be stored as it is
    // and comes back as 2^63 - 1.
    store.saveDevDataSizes({{"huge", std::numeric_limits<std::uint64_t>::max()}, {"odd", 5}}, unix(1000.0), day);
    rawConnection(path).exec("UPDATE devdata_sizes SET bytes = -1 WHERE target_id = 'odd'");

    auto sizes = store.devDataSizes(unix(0));

    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(sizes[1].bytes, 0u);
}

TEST_F(SampleStorage, SamplesKeepTheirRetentionFromTheLatestDayAcrossSeries)
{
    const Date today = startOfToday();
    std::vector<DailySampleRecord> batch;
    // Each "free" value equals its age in days, so the first row's value of 90 shows where the cut
    // fell. Day 90 itself is kept, which makes 91 rows, not 90.
    for (int back = 99; back >= 0; --back) {
        batch.push_back({"free", "", today.addingTimeInterval(-back * day), back});
        batch.push_back({"app-used", "org.gnome.Nautilus", today.addingTimeInterval(-back * day), -42});
    }
    store.saveDailySamples({{"docker-cache", "", today.addingTimeInterval(-95 * day), 7}}, 90);
    store.saveDailySamples(batch, 90);

    auto free = store.dailySamples("free", unix(0));
    ASSERT_EQ(free.size(), 91u);
    EXPECT_EQ(free.front(), (DailySampleRecord{"free", "", today.addingTimeInterval(-90 * day), 90}));
    EXPECT_EQ(free.back(), (DailySampleRecord{"free", "", today, 0}));
    EXPECT_EQ(store.dailySamples("app-used", unix(0)).size(), 91u);
    EXPECT_EQ(store.dailySamples("app-used", today).front().value, -42);
    // The last batch held no row of this series, yet its 95-day-old sample must be gone.
    EXPECT_TRUE(store.dailySamples("docker-cache", unix(0)).empty());
    EXPECT_TRUE(store.dailySamples("nothing", unix(0)).empty());
}

TEST_F(SampleStorage, AnEmptyBatchOfSamplesChangesNothing)
{
    store.saveDailySamples({{"free", "", unix(1000.0), 1}}, 90);

    // An empty batch has no latest day to count from, so even a retention of 0 removes nothing. An
    // empty batch of sizes differs, because its measurement time is passed separately.
    store.saveDailySamples({}, 0);

    EXPECT_EQ(store.dailySamples("free", unix(1000.0)).size(), 1u);
}

TEST_F(SampleStorage, ASampleDatedInTheFutureDoesNotEraseTheHistory)
{
    const Date today = startOfToday();
    store.saveDailySamples({{"free", "", today.addingTimeInterval(-10 * day), 1},
                            {"app-used", "code", today.addingTimeInterval(-30 * day), 2}},
                           90);

    // A clock that jumped a year ahead for one sample.
    store.saveDailySamples({{"free", "", today.addingTimeInterval(365 * day), 3}}, 90);

    EXPECT_EQ(store.dailySamples("free", unix(0)).size(), 2u);
    EXPECT_EQ(store.dailySamples("app-used", unix(0)).size(), 1u);
}
