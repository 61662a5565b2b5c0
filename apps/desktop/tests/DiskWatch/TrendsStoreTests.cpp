/*
 * Runs TrendsStore against a real SQLite database in a temporary folder and checks that its series
 * in memory, its return values and the stored rows agree where they must and differ where they
 * may. The store is given three functions: one that saves records, one that loads a series and
 * answers through a callback, and one that maps a date to the start of its day. Readings go in
 * with explicit dates, so the hourly limit on writes is tested without waiting for a clock. Loads
 * answer through the event loop, so a test must wait for a reload before it looks at the result.
 */
#include "Controllers/TrendsStore.hpp"
#include "Support/ManualTime.hpp"

#include <korvane/persistence/SQLiteStore.hpp>
#include <korvane/testing/TemporaryFolder.hpp>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvane::desktop {
namespace {

using charts::TrendPoint;
using records::Date;
using persistence::DailySampleRecord;
using testing::waitUntil;

constexpr double day = 86'400;
constexpr double hour = 3'600;

// Rounds down with floor rather than towards zero, so dates before the reference date also land on
// the start of their own day. Two hours before midnight of day 9259 is 9258.92 days, which gives
// day 9258.
Date utcStartOfDay(Date date)
{
    return Date{std::floor(date.secondsSinceReferenceDate / day) * day};
}

// Midnight UTC of some day, so the tests' days do not depend on the machine's zone.
const Date midnight{9259 * day};

// A queued call never runs inside invokeMethod, even on the same thread. The action waits until
// the event loop turns, so it needs a living QCoreApplication and a caller that lets events run.
void later(std::function<void()> action)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

// The history database in a temporary folder, answering on the next turn of the event loop.
struct StoredTrends {
    // Declared before the database because its path is needed to open it, and because members are
    // destroyed in reverse order: the database goes first, then the folder beneath it.
    korvane::testing::TemporaryFolder folder;
    persistence::SQLiteStore database{records::FileURL::path(folder / "history.sqlite")};
    int saves = 0;

    // The functions capture this, so the StoredTrends must outlive every store made from it.
    // Stores made from one StoredTrends share its database and its save count, which is how the
    // tests imitate a restart of the program.
    TrendsStore make()
    {
        return TrendsStore(
            [this](TrendsStore::Records records) {
                ++saves;
                database.saveDailySamples(records, 90);
            },
            [this](const std::string& series, Date since, std::function<void(TrendsStore::Records)> done) {
                // The rows are read at once and only the answer is delayed, so a reload sees the
                // database as it was when it asked, not as it is when the callback runs.
                auto records = database.dailySamples(series, since);
                later([records = std::move(records), done = std::move(done)] { done(records); });
            },
            &utcStartOfDay);
    }

    // Turns the asynchronous reload into a blocking step by running events until the callback has
    // set done. ASSERT_TRUE returns from this helper only, so after a timeout the calling test
    // still goes on to its own checks.
    void reload(TrendsStore& store, Date now)
    {
        bool done = false;
        store.reload(now, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
};

TEST(TrendsStore, OnePointAndOneRowPerDayCarryingTheLaterValue)
{
    StoredTrends stored;
    auto store = stored.make();
    // The three readings are 23 and then 6 hours apart, so each is due for a write. The last two
    // share a day: 30 GB replaces 40 GB both in the series and in the row, and the time of day is
    // dropped.
    ASSERT_TRUE(store.recordFree(50'000'000'000, midnight.addingTimeInterval(-day + 10 * hour)));
    ASSERT_TRUE(store.recordFree(40'000'000'000, midnight.addingTimeInterval(9 * hour)));
    ASSERT_TRUE(store.recordFree(30'000'000'000, midnight.addingTimeInterval(15 * hour)));

    EXPECT_EQ(store.free(), (TrendSeries{{midnight.addingTimeInterval(-day), 50e9}, {midnight, 30e9}}));
    EXPECT_EQ(stored.database.dailySamples("free", Date::distantPast()),
              (std::vector<DailySampleRecord>{{"free", "", midnight.addingTimeInterval(-day), 50'000'000'000},
                                              {"free", "", midnight, 30'000'000'000}}));
}

// Only the database write is throttled: the point in memory always carries the latest reading, so a
// cleanup shows at once on the chart and in Smart Care while the disk is read every 20 s.
TEST(TrendsStore, WritesAreThrottledButThePointInMemoryFollowsEveryReading)
{
    StoredTrends stored;
    auto store = stored.make();
    const Date first = midnight.addingTimeInterval(-2 * hour);  // 22:00 the day before
    const Date yesterday = midnight.addingTimeInterval(-day);
    ASSERT_TRUE(store.recordFree(10'000'000'000, first));
    // Created after the first reading so that its signal is not counted.
    QSignalSpy changed(&store, &TrendsStore::freeChanged);

    // A critical disk is read every 20 s: none of those readings writes, each one shows.
    for (int reading = 1; reading < 60; ++reading) {
        const auto bytes = static_cast<std::uint64_t>(9'000'000'000 + reading);
        EXPECT_FALSE(store.recordFree(bytes, first.addingTimeInterval(20.0 * reading)));
        EXPECT_EQ(store.free().back(), (TrendPoint{yesterday, static_cast<double>(bytes)})) << reading;
    }
    // A cleanup gave space back a minute before the hour is up.
    EXPECT_FALSE(store.recordFree(25'000'000'000, first.addingTimeInterval(hour - 60)));
    EXPECT_EQ(store.free(), (TrendSeries{{yesterday, 25e9}}));
    // 59 readings from the loop and one from the cleanup.
    EXPECT_EQ(changed.count(), 60);
    EXPECT_EQ(stored.saves, 1);
    // The row still has the 10 GB of the first write while the point in memory is already at 25
    // GB.
    EXPECT_EQ(stored.database.dailySamples("free", Date::distantPast()),
              (std::vector<DailySampleRecord>{{"free", "", yesterday, 10'000'000'000}}));

    // Exactly one hour after the first write is enough: the limit is inclusive.
    EXPECT_TRUE(store.recordFree(8'000'000'000, first.addingTimeInterval(hour)));            // 23:00
    // This is 3,610 s after the write at 23:00, so the hour has passed as well as the day.
    EXPECT_TRUE(store.recordFree(7'000'000'000, midnight.addingTimeInterval(10)));          // a new day
    EXPECT_FALSE(store.recordFree(6'000'000'000, midnight.addingTimeInterval(30)));
    // The refused write still updates the point of its own day: yesterday goes to 5.5 GB in
    // memory, while its row keeps the 8 GB written at 23:00.
    EXPECT_FALSE(store.recordFree(5'500'000'000, midnight.addingTimeInterval(-day)))
        << "earlier than the last accepted write";
    EXPECT_EQ(stored.saves, 3);
    EXPECT_EQ(store.free(), (TrendSeries{{yesterday, 5.5e9}, {midnight, 6e9}}));
    EXPECT_EQ(stored.database.dailySamples("free", Date::distantPast()),
              (std::vector<DailySampleRecord>{{"free", "", yesterday, 8'000'000'000},
                                              {"free", "", midnight, 7'000'000'000}}));

    // Series are counted apart, and a new run takes its first write at once.
    EXPECT_TRUE(store.recordDockerCache(2'000'000'000, midnight.addingTimeInterval(40)));
    // The new store shares the database but not the write times. The first store wrote this series
    // only 40 s earlier, yet the write is taken.
    auto restarted = stored.make();
    EXPECT_TRUE(restarted.recordFree(5'000'000'000, midnight.addingTimeInterval(50)));
}

TEST(TrendsStore, AppUseIsWrittenAtMostHourlyAsTheStartOfTheDayOfUse)
{
    StoredTrends stored;
    auto store = stored.make();
    const Date now = midnight.addingTimeInterval(20 * hour);
    const Date usedAt18 = midnight.addingTimeInterval(-3 * day + 18 * hour);
    // The row is dated by the day of writing and its value is the start of the day of use in Unix
    // seconds. Here the two are three days apart.
    ASSERT_TRUE(store.recordAppsLastUsed({{"/usr/share/applications/code.desktop", usedAt18}}, now));
    EXPECT_EQ(store.appUseDays(),
              (AppUseDays{{"/usr/share/applications/code.desktop", {midnight.addingTimeInterval(-3 * day)}}}));

    const Date usedToday = midnight.addingTimeInterval(19 * hour);
    // Not written within the hour, but the day of use shows at once.
    EXPECT_FALSE(store.recordAppsLastUsed({{"/usr/share/applications/code.desktop", usedToday}},
                                          now.addingTimeInterval(3'599)));
    EXPECT_EQ(store.appUseDays().at("/usr/share/applications/code.desktop").size(), 2U);
    EXPECT_EQ(stored.database.dailySamples("app-used", Date::distantPast()).at(0).value,
              static_cast<std::int64_t>(midnight.addingTimeInterval(-3 * day).unixTime()));
    EXPECT_TRUE(store.recordAppsLastUsed({{"/usr/share/applications/code.desktop", usedToday}},
                                         now.addingTimeInterval(3'600)));
    // The same day of use reported twice stays one entry.
    EXPECT_EQ(store.appUseDays().at("/usr/share/applications/code.desktop").size(), 2U);

    const auto rows = stored.database.dailySamples("app-used", Date::distantPast());
    ASSERT_EQ(rows.size(), 1U) << "both writes fall on one day of writing";
    EXPECT_EQ(rows[0].value, static_cast<std::int64_t>(midnight.unixTime()));

    // The second write replaced the row that held the earlier day of use, so that day lived on
    // only in the first store's memory. A store that loads from the database sees midnight alone.
    auto reloaded = stored.make();
    stored.reload(reloaded, now.addingTimeInterval(3'600));
    EXPECT_EQ(reloaded.appUseDays(), (AppUseDays{{"/usr/share/applications/code.desktop", {midnight}}}));
}

TEST(TrendsStore, ReloadKeepsNinetyDaysOfSeriesAndTwelveWeeksOfAppUse)
{
    StoredTrends stored;
    const Date now = midnight;
    // The rows sit on both sides of each limit: 90 days are 7,776,000 s and 12 weeks are 7,257,600
    // s. A row exactly at the limit is kept and one a second older is left out. For app use the
    // row's date decides, not the day in its value: "b" was written 12 weeks ago but names
    // midnight as the day of use.
    stored.database.saveDailySamples(
        {
            {"free", "", now.addingTimeInterval(-7'776'001), 1},
            {"free", "", now.addingTimeInterval(-7'776'000), 2},
            {"free", "", now.addingTimeInterval(-day), 3},
            {"docker-cache", "", now.addingTimeInterval(-2 * day), 4},
            {"app-used", "a", now.addingTimeInterval(-7'257'601), 0},
            {"app-used", "b", now.addingTimeInterval(-7'257'600), static_cast<std::int64_t>(midnight.unixTime())},
        },
        1'000);
    auto store = stored.make();
    QSignalSpy changed(&store, &TrendsStore::freeChanged);
    stored.reload(store, now);
    EXPECT_EQ(store.free(), (TrendSeries{{now.addingTimeInterval(-7'776'000), 2}, {now.addingTimeInterval(-day), 3}}));
    EXPECT_EQ(store.dockerCache(), (TrendSeries{{now.addingTimeInterval(-2 * day), 4}}));
    EXPECT_EQ(store.appUseDays(), (AppUseDays{{"b", {midnight}}}));
    stored.reload(store, now);
    EXPECT_EQ(changed.count(), 1) << "an unchanged series does not notify";

    // Reloading leaves the write times alone: a write right after start-up is taken.
    EXPECT_TRUE(store.recordFree(7, now));
    EXPECT_EQ(store.free().back(), (TrendPoint{now, 7}));
}

// The largest unsigned 64-bit count is 2^64 - 1, and the row's value is signed. A plain cast would
// store -1; the store writes 2^63 - 1 instead.
TEST(TrendsStore, ByteCountsBeyondTheSignedRangeAreClamped)
{
    StoredTrends stored;
    auto store = stored.make();
    ASSERT_TRUE(store.recordDockerCache(std::numeric_limits<std::uint64_t>::max(), midnight));
    const auto rows = stored.database.dailySamples("docker-cache", Date::distantPast());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].value, std::numeric_limits<std::int64_t>::max());
}

TEST(TrendsStore, AStaleReloadIsDropped)
{
    // Answers are held here until the test runs them, which lets two reloads overlap in a fixed
    // order without an event loop.
    std::vector<std::function<void()>> pending;
    TrendsStore store(
        {},
        [&](const std::string& series, Date since, std::function<void(TrendsStore::Records)> done) {
            // The start of the requested range comes back as the value, so the number in the
            // series tells which reload it came from.
            const auto value = static_cast<std::int64_t>(since.secondsSinceReferenceDate);
            pending.push_back([series, done, value] { done({{series, "", Date{0}, value}}); });
        },
        &utcStartOfDay);
    store.reload(Date{10'000'000});
    store.reload(Date{20'000'000});
    // Both first loads answer; only the newer reload goes on.
    auto first = pending;
    pending.clear();
    for (auto& answer : first) answer();
    // Had the older reload gone on as well, there would be two requests here.
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(store.free().front().value, 20'000'000 - TrendsStore::seriesWindow);
}

} // namespace
} // namespace korvane::desktop
