/*
 * Checks the calendar arithmetic behind recovered-space totals, the weekly cleaning slot and the
 * monthly report. CareCalendar turns local dates into moments, and the other functions build their
 * weeks, months and slots on it. The process's time zone is shared state, so a ScopedTimeZone must
 * be in place before any local time is worked out. Expected values are fixed Unix times, chosen
 * around clock changes, where a day is not 24 hours long.
 */
#include "Care/CareFixtures.hpp"

#include "Presentation/CareRecovery.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using records::Date;
using testing::careReceipt;
using testing::ScopedTimeZone;

constexpr double day = 86'400;
constexpr double week = 7 * day;
// A mix of zones with and without clock changes, from both hemispheres, and one with a half-hour
// offset.
const char* const zones[] = {"UTC", "America/New_York", "Europe/Helsinki", "Australia/Sydney", "Asia/Kolkata"};

Date unix(double seconds) { return Date::fromUnix(seconds); }

TEST(CareRecovery, WeeksStartAtLocalMidnightAcrossAClockChange)
{
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone scoped(zone);
        CareCalendar calendar;
        // A week after Europe's and three after America's spring change, one after Sydney's autumn one.
        const Date now = unix(1'775'034'000);
        auto weeks = CareRecovery::weeks({}, 8, now, calendar);
        ASSERT_EQ(weeks.size(), 8u);
        for (std::size_t i = 0; i < weeks.size(); ++i) {
            auto fields = calendar.fields(weeks[i].start);
            // Weekday 1 is Sunday, the first day of the week in a default CareCalendar.
            EXPECT_EQ(fields.weekday, 1);
            EXPECT_EQ(fields.hour, 0);
            EXPECT_EQ(fields.minute, 0);
            if (i > 0) {
                // A week with a clock change lasts 167 or 169 hours, hence the hour of tolerance.
                EXPECT_NEAR(weeks[i].start.timeIntervalSince(weeks[i - 1].start), week, 3'600);
            }
        }
        // The last week is the one that contains now. The extra hour in the next check allows for
        // a week of 169 hours.
        EXPECT_LE(weeks.back().start, now);
        EXPECT_GT(weeks.back().start.addingTimeInterval(week + 3'600), now);
        EXPECT_TRUE(CareRecovery::weeks({}, 0, now, calendar).empty());
    }
    // Helsinki moved its clocks on Sunday 29 March: that week began at 00:00 EET, the next at 00:00 EEST.
    ScopedTimeZone helsinki("Europe/Helsinki");
    auto weeks = CareRecovery::weeks({}, 2, unix(1'775'034'000), CareCalendar{});
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].start, unix(1'774'130'400));
    EXPECT_EQ(weeks[1].start, unix(1'774'735'200));
    // With 2 as the first weekday, weeks start on Monday. The expected start is 82,800 seconds
    // after that Sunday's midnight, just 23 hours, because the clocks went forward in between.
    auto monday = CareRecovery::weeks({}, 1, unix(1'775'034'000), CareCalendar{2, ""});
    EXPECT_EQ(monday[0].start, unix(1'774'818'000));
}

TEST(CareCalendar, SkippedAndRepeatedLocalTimes)
{
    ScopedTimeZone zone("America/Santiago");
    CareCalendar calendar;
    // Chile skips from Saturday 24:00 to Sunday 01:00 on 6 September: that day, and its week, start at 01:00.
    EXPECT_EQ(calendar.date(2026, 9, 6)->unixTime(), 1'788'667'200);
    auto weeks = CareRecovery::weeks({}, 2, unix(1'788'879'600), calendar);
    ASSERT_EQ(weeks.size(), 2u);
    // The two starts are exactly 604,800 seconds apart although one reads 00:00 and the other
    // 01:00: the skipped midnight and 01:00 are the same moment.
    EXPECT_EQ(weeks[0].start, unix(1'788'062'400));
    EXPECT_EQ(weeks[1].start, unix(1'788'667'200));
    // 23:30 on 4 April happens twice; the first one counts.
    EXPECT_EQ(calendar.date(2026, 4, 4, 23, 30)->unixTime(), 1'775'356'200);
}

TEST(CareRecovery, OnlyCleanupsThatGaveSpaceBackCount)
{
    ScopedTimeZone zone("Europe/Helsinki");
    CareCalendar calendar;
    const Date start = unix(1'774'735'200); // Sunday 29 March 2026, 00:00 local
    const Date now = start.addingTimeInterval(3 * day);
    // "cleanup:run" is completed and still left out, so its project id alone excludes it. The auto
    // pip receipt counts by its status but adds zero bytes.
    const std::vector<records::CleanupReceipt> receipts{
        careReceipt("p1", CleanupStatus::completed, start, 100),
        careReceipt("p2", CleanupStatus::partial, start.addingTimeInterval(day), 20),
        careReceipt("p3", CleanupStatus::emptied, start.addingTimeInterval(day), 3),
        careReceipt("devdata:auto:npm", CleanupStatus::completed, start.addingTimeInterval(day), 4'000),
        careReceipt("devdata:auto:pip", CleanupStatus::completed, start.addingTimeInterval(day), 0),
        // None of these gave anything back.
        careReceipt("p4", CleanupStatus::failed, start.addingTimeInterval(day), 1'000'000),
        careReceipt("p5", CleanupStatus::planned, start.addingTimeInterval(day), 1'000'000),
        careReceipt("p6", CleanupStatus::canceled, start.addingTimeInterval(day), 1'000'000),
        careReceipt("p7", CleanupStatus::reverted, start.addingTimeInterval(day), 1'000'000),
        careReceipt("cleanup:run", CleanupStatus::completed, start.addingTimeInterval(day), 1'000'000),
        // The end of the week belongs to the next one; the previous week ends just before it.
        careReceipt("p8", CleanupStatus::completed, start.addingTimeInterval(week), 50'000),
        careReceipt("p9", CleanupStatus::completed, start.addingTimeInterval(-1), 600'000),
    };
    auto weeks = CareRecovery::weeks(receipts, 2, now, calendar);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0], (CareRecovery::Week{start.addingTimeInterval(-week), 600'000, 0}));
    // By hand 100 + 20 + 3 = 123, with Autopilot's 4,000 kept apart. This week lasts 167 hours, so
    // p8, a full 168 hours after its start, lies in the next one.
    EXPECT_EQ(weeks[1], (CareRecovery::Week{start, 123, 4'000}));
    // No time window applies here, so p8 and p9 are both in the sum.
    EXPECT_EQ(CareRecovery::recoveredBytes(receipts), 123u + 4'000 + 50'000 + 600'000);

    // March holds p9 alone (28 March); the rest lie in March too except p8 (5 April).
    auto march = CareRecovery::month(receipts, start, calendar);
    // Five cleanups: p1, p2, p3, npm and p9. The pip receipt freed nothing and is not counted.
    EXPECT_EQ(march, (CareRecovery::Month{123 + 4'000 + 600'000, 5}));
    auto april = CareRecovery::month(receipts, start.addingTimeInterval(week), calendar);
    EXPECT_EQ(april, (CareRecovery::Month{50'000, 1}));
}

// The slot is Sunday at 03:00 local time.
TEST(WeeklySafeClean, SundaySlotThroughClockChanges)
{
    struct Case {
        const char* zone;
        double after;
        double expected;
    };
    // The first Helsinki slot is 10,800 seconds after local midnight, the moment when 03:00 would
    // have struck and the clock reads 04:00 instead. The New York and UTC slots fall on the same
    // Sunday, four hours apart.
    const Case cases[] = {
        // Helsinki skips 03:00–04:00 on 29 March: the slot falls on 04:00 EEST.
        {"Europe/Helsinki", 1'774'700'000, 1'774'746'000},
        // Helsinki repeats 03:00–04:00 on 25 October: the first 03:00 (EEST) counts.
        {"Europe/Helsinki", 1'792'850'000, 1'792'886'400},
        // New York moved at 02:00, so 03:00 EDT exists on 8 March.
        {"America/New_York", 1'772'900'000, 1'772'953'200},
        {"UTC", 1'772'900'000, 1'772'938'800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        auto slot = WeeklySafeClean::nextSlot(unix(c.after), CareCalendar{});
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->unixTime(), c.expected);
        // Strictly after: from the slot itself the next one is a week on.
        auto following = WeeklySafeClean::nextSlot(*slot, CareCalendar{});
        ASSERT_TRUE(following);
        // After Helsinki's spring slot the next comes 167 hours later, at 03:00 again; after the
        // autumn one it takes 169.
        EXPECT_NEAR(following->timeIntervalSince(*slot), week, 3'600);
    }
}

TEST(MonthlyReport, DueFromTheFirstMondayNineInEveryZone)
{
    struct Case {
        const char* zone;
        double firstMondayApril;
        double firstMondayJune;
    };
    // Each pair is 09:00 local time on 6 April and 1 June 2026.
    const Case cases[] = {
        {"UTC", 1'775'466'000, 1'780'304'400},
        {"America/New_York", 1'775'480'400, 1'780'318'800},
        {"Europe/Helsinki", 1'775'455'200, 1'780'293'600},
        // Sydney left summer time on Sunday 5 April, the day before.
        {"Australia/Sydney", 1'775'430'000, 1'780'268'400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        CareCalendar calendar;
        const Date april = unix(c.firstMondayApril);
        EXPECT_EQ(MonthlyReport::monthKey(april, calendar), "2026-04");
        // The key names the month of the last report. A minute before nine the new one is not due,
        // and at nine sharp it is.
        EXPECT_FALSE(MonthlyReport::isDue("2026-03", april.addingTimeInterval(-60), calendar));
        EXPECT_TRUE(MonthlyReport::isDue("2026-03", april, calendar));
        EXPECT_TRUE(MonthlyReport::isDue(std::nullopt, april, calendar));
        // Having no earlier report does not bring the first one forward.
        EXPECT_FALSE(MonthlyReport::isDue(std::nullopt, april.addingTimeInterval(-60), calendar));
        // April's report is already made, so nothing more is due later in that month.
        EXPECT_FALSE(MonthlyReport::isDue("2026-04", april.addingTimeInterval(20 * day), calendar));
        // June begins on a Monday.
        const Date june = unix(c.firstMondayJune);
        EXPECT_EQ(calendar.fields(june).day, 1);
        EXPECT_FALSE(MonthlyReport::isDue("2026-05", june.addingTimeInterval(-60), calendar));
        EXPECT_TRUE(MonthlyReport::isDue("2026-05", june, calendar));
    }
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(MonthlyReport::monthKey(unix(1'797'292'800), CareCalendar{}), "2026-12");
}

TEST(MonthlyReport, ReportsThePreviousMonth)
{
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        // The locale is fixed because the report's title spells out the month's name.
        CareCalendar calendar{1, "en_US"};
        const Date april = *calendar.date(2026, 4, 6, 9, 0);
        const Date march = *calendar.date(2026, 3, 1);
        // One second before local midnight on 1 April, the last whole second that belongs to
        // March.
        const Date lastMoment = calendar.date(2026, 4, 1)->addingTimeInterval(-1);
        // Out of order on purpose: the report must take March's earliest and latest points, 55 and
        // 40 GB, and ignore April's 1 GB.
        const std::vector<charts::TrendPoint> free{{lastMoment, 40e9}, {march, 55e9}, {april, 1e9}};
        const std::vector<records::CleanupReceipt> receipts{
            careReceipt("p", CleanupStatus::completed, march, 2'000'000'000),
            careReceipt("devdata:auto:npm", CleanupStatus::completed, lastMoment, 500'000'000),
            careReceipt("p", CleanupStatus::reverted, march, 9'000'000'000),
            careReceipt("p", CleanupStatus::completed, april, 7'000'000'000),
        };
        auto report = MonthlyReport::make(receipts, free, april, calendar);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->title, "March on your computer");
        // 2 GB by hand plus 500 MB by Autopilot. The reverted receipt and the one from April add
        // neither bytes nor to the count.
        EXPECT_EQ(report->body,
                  "2.5 GB came back over 2 cleanups, 500 MB of it by Autopilot. Free space went from 55 GB to 40 GB.");
        EXPECT_FALSE(report->isWarning);
        EXPECT_FALSE(report->isCleanupReady);

        auto one = MonthlyReport::make({receipts[0]}, {}, april, calendar);
        ASSERT_TRUE(one);
        // With no Autopilot share and no free-space points, both of those parts of the text drop
        // out, and one cleanup takes the singular.
        EXPECT_EQ(one->body, "2 GB came back over 1 cleanup.");
        auto nothing = MonthlyReport::make({}, free, april, calendar);
        ASSERT_TRUE(nothing);
        EXPECT_EQ(nothing->body, "Nothing was cleaned. Free space went from 55 GB to 40 GB.");
        // Neither receipt counts for March, and a single March point cannot show a change, so
        // there is nothing to say and no report is made.
        EXPECT_FALSE(MonthlyReport::make({receipts[2], receipts[3]}, {free[0], free[2]}, april, calendar));
    }
}

} // namespace
} // namespace korvane::desktop
