/*
 * Feeds DiskAlerts readings of a chosen level and looks at what a fake notifier was asked and
 * given, and at what was logged. The decision comes after handle() returns and is reported by a
 * callback, so the tests wait for that before they look. Between readings DiskAlerts keeps the
 * last level, the time of the last alert, a snooze and the permission. The clock moves only when a
 * test advances it, which lets the two-hour limits be tested to the second.
 */
#include "Controllers/DiskAlerts.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualTime.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using advisor::DiskLevel;
using testing::FakeNotifier;
using testing::LogCapture;
using testing::ManualClock;
using testing::waitUntil;

DiskReading readingAt(DiskLevel level)
{
    // The amounts fit their levels and show up in titles: low reads "15 GB left", emergency "1 GB
    // left".
    const std::uint64_t available = level == DiskLevel::ok         ? 100'000'000'000
                                    : level == DiskLevel::low      ? 15'000'000'000
                                    : level == DiskLevel::critical ? 5'000'000'000
                                                                   : 1'000'000'000;
    return DiskReading{{1'000'000'000'000, available}, level, DiskLevel::ok, std::nullopt};
}

// The notifier and clock stand before the alerts because members are built in order and the alerts
// take both. Each test gets a new fixture, so no earlier warning holds one back.
struct DiskAlertsTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    DiskAlerts alerts{notifier, clock};

    // Handles a reading and waits until its decision is made.
    void handle(DiskLevel level)
    {
        bool done = false;
        alerts.handle(readingAt(level), [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
};

TEST_F(DiskAlertsTest, WarnsOnceThenOnlyOnAWorseLevelOrAfterTwoHours)
{
    // Permission is given beforehand, so no question comes between the reading and the post.
    notifier->status = NotificationAuthorization::authorized;
    handle(DiskLevel::low);
    ASSERT_EQ(notifier->posted.size(), 1U);
    EXPECT_EQ(notifier->posted[0].title, "Your disk is getting full: 15 GB left");
    EXPECT_TRUE(notifier->posted[0].isWarning);

    // Thirty readings over 1,800 s at an unchanged level, all inside the two hours, add no post.
    for (int minute = 1; minute <= 30; ++minute) {
        clock->advance(60);
        handle(DiskLevel::low);
    }
    EXPECT_EQ(notifier->posted.size(), 1U);

    handle(DiskLevel::critical);
    ASSERT_EQ(notifier->posted.size(), 2U);
    EXPECT_EQ(notifier->posted[1].level, DiskLevel::critical);

    // Counted from the critical post, not the first one: 7,199 s later is still silent, and at
    // exactly 7,200 s the warning is repeated.
    clock->advance(7'199);
    handle(DiskLevel::critical);
    EXPECT_EQ(notifier->posted.size(), 2U);
    clock->advance(1);
    handle(DiskLevel::critical);
    EXPECT_EQ(notifier->posted.size(), 3U);
}

TEST_F(DiskAlertsTest, AnOkReadingClearsTheLastWarning)
{
    notifier->status = NotificationAuthorization::authorized;
    handle(DiskLevel::low);
    // The clock stands still in this test, so without the ok reading the second low one would be
    // held back.
    handle(DiskLevel::ok);
    handle(DiskLevel::low);
    EXPECT_EQ(notifier->posted.size(), 2U);
}

TEST_F(DiskAlertsTest, TwoReadingsHandledTogetherPostOneWarning)
{
    notifier->status = NotificationAuthorization::authorized;
    int done = 0;
    // The second reading arrives before the first is decided. Both callbacks have to run, but the
    // second decision must find the first warning already counted, or two would be posted.
    alerts.handle(readingAt(DiskLevel::low), [&] { ++done; });
    alerts.handle(readingAt(DiskLevel::low), [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_EQ(notifier->posted.size(), 1U);
}

TEST_F(DiskAlertsTest, SnoozeSilencesEvenAWorseLevelUntilItRunsOut)
{
    notifier->status = NotificationAuthorization::authorized;
    handle(DiskLevel::low);
    // The snooze ends at 7,200 s. Critical comes at 60 s and emergency at 7,060 s, both worse than
    // the level before and both silent. The last step of 140 s reaches exactly 7,200 s, when the
    // snooze is over and the first post is two hours old.
    alerts.snooze(7'200);
    clock->advance(60);
    handle(DiskLevel::critical);
    clock->advance(7'000);
    handle(DiskLevel::emergency);
    EXPECT_EQ(notifier->posted.size(), 1U);
    EXPECT_EQ(alerts.throttle().lastLevel, DiskLevel::emergency) << "levels seen while snoozed still count";

    // Over: emergency again is no worse than the last level seen, but two hours have passed.
    clock->advance(140);
    handle(DiskLevel::emergency);
    ASSERT_EQ(notifier->posted.size(), 2U);
    EXPECT_EQ(notifier->posted[1].title, "Your disk is nearly out of space: 1 GB left");
}

TEST_F(DiskAlertsTest, AsksOnceAndLogsThePermissionAndWarningDecisions)
{
    // The notifier keeps its default status here, so the first warning has to ask, and the fake
    // grants it.
    LogCapture log;
    handle(DiskLevel::low);
    EXPECT_EQ(notifier->permissionRequests, 1);
    EXPECT_EQ(alerts.authorization(), NotificationAuthorization::authorized);
    EXPECT_EQ(notifier->posted.size(), 1U);
    EXPECT_EQ(log.lines("korvane.disk"), (std::vector<std::string>{"asked for notification permission: granted",
                                                           "posting a disk warning at level 1"}));
    EXPECT_EQ(log.lines("korvane.disk").size(), log.total()) << "nothing logged in another category";

    // A worse level gets past the throttle, so this shows that the permission is remembered and
    // not asked for again.
    handle(DiskLevel::critical);
    EXPECT_EQ(notifier->permissionRequests, 1);
    EXPECT_EQ(notifier->posted.size(), 2U);
}

TEST_F(DiskAlertsTest, DeniedOrFailedPermissionDropsTheWarningButCountsIt)
{
    // False is a refusal and the empty value a request that failed; both have to end in the same
    // status and log lines. Each round gets its own notifier and alerts, as the first answer would
    // otherwise stick.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        auto deniedNotifier = std::make_shared<FakeNotifier>();
        deniedNotifier->permissionAnswer = answer;
        DiskAlerts denied(deniedNotifier, clock);
        LogCapture log;
        bool done = false;
        denied.handle(readingAt(DiskLevel::critical), [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(deniedNotifier->posted.empty());
        EXPECT_EQ(log.lines("korvane.disk"),
                  (std::vector<std::string>{"asked for notification permission: not granted",
                                            "warning due at level 2 but notifications are not allowed (status 1)"}));
        EXPECT_TRUE(denied.throttle().lastAlert) << "the warning that was not shown still counts";

        // Denied now: no second question, and the same level waits for the repeat interval without a word.
        LogCapture quiet;
        // Without the reset the wait below would end at once on the first reading's callback. The
        // second capture starts after the first reading, so its emptiness speaks for the second
        // one alone.
        done = false;
        denied.handle(readingAt(DiskLevel::critical), [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(deniedNotifier->permissionRequests, 1);
        EXPECT_TRUE(quiet.lines("korvane.disk").empty());
    }
}

TEST_F(DiskAlertsTest, RemindersSkipTheThrottleAndLogNothing)
{
    LogCapture log;
    QSignalSpy changed(&alerts, &DiskAlerts::authorizationChanged);
    const DiskAlert reminder{"Ready to clean", "12 GB can go.", false, true, DiskLevel::ok};
    // The same reminder twice with no time passing: the throttle for warnings would have dropped
    // the second. The permission is asked for and changes once, and unlike for a warning that goes
    // unlogged.
    for (int count = 0; count < 2; ++count) {
        bool done = false;
        alerts.remindToClean(reminder, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    EXPECT_EQ(notifier->posted, (std::vector<DiskAlert>{reminder, reminder}));
    EXPECT_EQ(notifier->permissionRequests, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(log.lines("korvane.disk").empty());

    auto deniedNotifier = std::make_shared<FakeNotifier>();
    // Already denied, so there is no question and no post, but the callback still has to run or
    // the caller would wait forever.
    deniedNotifier->status = NotificationAuthorization::denied;
    DiskAlerts denied(deniedNotifier, clock);
    bool done = false;
    denied.remindToClean(reminder, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(deniedNotifier->posted.empty());
    EXPECT_EQ(deniedNotifier->permissionRequests, 0);
}

TEST_F(DiskAlertsTest, WarningCarriesTheGrowthSentence)
{
    // A provisional permission is enough to post. The reading has no burn rate, so the growth
    // sentence opens the body.
    notifier->status = NotificationAuthorization::provisional;
    alerts.setGrowthSummary([] { return std::optional<std::string>("npm grew by 2 GB this week."); });
    handle(DiskLevel::low);
    ASSERT_EQ(notifier->posted.size(), 1U);
    EXPECT_EQ(notifier->posted[0].body, "npm grew by 2 GB this week. Korvane can find space to free.");
}

TEST_F(DiskAlertsTest, AnAnswerAfterTheAlertsAreGoneIsDropped)
{
    notifier->status = NotificationAuthorization::authorized;
    bool done = false;
    {
        // The alerts are destroyed with their decision still pending, while the notifier and the
        // flag live on. Neither may be touched afterwards.
        DiskAlerts shortLived(notifier, clock);
        shortLived.handle(readingAt(DiskLevel::low), [&] { done = true; });
    }
    // Nothing is expected to happen, so there is no condition to wait for; ten turns give a queued
    // answer the chance to arrive.
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_TRUE(notifier->posted.empty());
}

} // namespace
} // namespace korvane::desktop
