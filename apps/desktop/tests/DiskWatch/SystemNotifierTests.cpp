/*
 * Tests the decisions of SystemNotifier without a bus, using a FakeNotificationServer that records
 * requests and lets a test invoke actions, close notifications or refuse posts. Callbacks are
 * expected to have run when a call returns, so nothing here waits. The fake numbers new
 * notifications from 1 and a replacement keeps its id, which is what the literal ids in the tests
 * rely on. Together the tests cover how an alert becomes a request, when a shown warning is
 * replaced, which clicks reach the callback, and what happens once the notifier is gone.
 */
#include "Controllers/SystemNotifier.hpp"
#include "Support/FakeNotificationServer.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using advisor::DiskLevel;
using Action = SystemNotifier::Action;
using testing::FakeNotificationServer;

// The text is the same at each level, so differences between the requests come from the level
// alone. The first flag marks a warning and the second a reminder, while the report below sets
// neither.
DiskAlert warning(DiskLevel level) { return {"Your disk is almost full: 5 GB left", "Korvane can find space to free.", true, false, level}; }
const DiskAlert reminder{"Ready to clean", "12 GB can go.", false, true};
const DiskAlert report{"Your month with Korvane", "You freed 40 GB.", false, false};

// Takes keys and titles in turn. The titles contain an ellipsis outside ASCII, hence the
// conversion from UTF-8.
QStringList actions(std::initializer_list<const char*> keysAndTitles)
{
    QStringList list;
    for (const char* text : keysAndTitles) list << QString::fromUtf8(text);
    return list;
}

TEST(SystemNotifier, CategoryActionsAndUrgencyOfEachKindOfAlert)
{
    struct Case {
        DiskAlert alert;
        const char* category;
        QStringList actions;
        std::uint8_t urgency;
    };
    // Only the urgency changes between the three warnings: 1 for low, 2 for critical and
    // emergency.
    const std::vector<Case> cases = {
        {warning(DiskLevel::low), "korvane.disk-warning",
         actions({"default", "", "korvane.free", "Free Space\u2026", "korvane.snooze", "Snooze 2 h"}), 1},
        {warning(DiskLevel::critical), "korvane.disk-warning",
         actions({"default", "", "korvane.free", "Free Space\u2026", "korvane.snooze", "Snooze 2 h"}), 2},
        {warning(DiskLevel::emergency), "korvane.disk-warning",
         actions({"default", "", "korvane.free", "Free Space\u2026", "korvane.snooze", "Snooze 2 h"}), 2},
        {reminder, "korvane.cleanup-ready", actions({"default", "", "korvane.cleanup", "Clean Up\u2026"}), 1},
        // Both flags: a reminder, never urgent.
        {DiskAlert{"t", "b", true, true, DiskLevel::emergency}, "korvane.cleanup-ready",
         actions({"default", "", "korvane.cleanup", "Clean Up\u2026"}), 1},
        {report, "korvane.disk-report", actions({"default", ""}), 1},
    };
    for (const auto& c : cases) {
        // Builds the request without a notifier or a server. The 0 means that nothing is replaced.
        const NotificationRequest request = SystemNotifier::request(c.alert, 0);
        EXPECT_EQ(request.category.toStdString(), c.category) << c.alert.title;
        EXPECT_EQ(request.actions, c.actions) << c.alert.title;
        EXPECT_EQ(request.urgency, c.urgency) << c.alert.title;
        EXPECT_EQ(request.summary.toStdString(), c.alert.title);
        EXPECT_EQ(request.body.toStdString(), c.alert.body);
        EXPECT_EQ(request.appName, QStringLiteral("Korvane"));
    }
    EXPECT_TRUE(SystemNotifier::opensApplication(Action::freeSpace));
    EXPECT_TRUE(SystemNotifier::opensApplication(Action::cleanUp));
    EXPECT_FALSE(SystemNotifier::opensApplication(Action::snooze));
}

TEST(SystemNotifier, OneWarningUpdatesTheShownOneWhileOthersPileUp)
{
    auto server = std::make_shared<FakeNotificationServer>();
    SystemNotifier notifier(server);
    int posted = 0;
    notifier.post(warning(DiskLevel::low), [&] { ++posted; });
    notifier.post(warning(DiskLevel::critical), [&] { ++posted; });
    notifier.post(report, [&] { ++posted; });
    notifier.post(report, [&] { ++posted; });
    EXPECT_EQ(posted, 4);
    ASSERT_EQ(server->requests.size(), 4U);
    EXPECT_EQ(server->requests[0].replacesID, 0U);
    // The second warning names the first one's id. The reports carry 0, so each of them adds a
    // notification.
    EXPECT_EQ(server->requests[1].replacesID, 1U);
    EXPECT_EQ(server->requests[2].replacesID, 0U);
    EXPECT_EQ(server->requests[3].replacesID, 0U);
    // The reports took ids 2 and 3 without changing which warning counts as shown.
    EXPECT_EQ(notifier.shownWarningID(), 1U);

    // Once the user closed it, the next warning is a new notification.
    server->close(1);
    EXPECT_FALSE(notifier.shownWarningID());
    // An empty completion is accepted, and this post therefore adds nothing to posted.
    notifier.post(warning(DiskLevel::critical), {});
    EXPECT_EQ(server->requests.back().replacesID, 0U);
    // Id 1 was used for both warnings and 2 and 3 for the reports, so the new warning gets 4.
    EXPECT_EQ(notifier.shownWarningID(), 4U);

    // A refused post is silent and leaves no id behind.
    server->refuses = true;
    // With warning 4 closed no id is held, so the check below shows that the refused post did not
    // add one.
    server->close(4);
    notifier.post(warning(DiskLevel::low), [&] { ++posted; });
    // The completion runs after a refusal too: four posts before, none counted for the empty
    // callback, and this one make 5.
    EXPECT_EQ(posted, 5);
    EXPECT_FALSE(notifier.shownWarningID());
}

TEST(SystemNotifier, MapsTheChosenActionOfItsOwnNotificationsOnly)
{
    auto server = std::make_shared<FakeNotificationServer>();
    SystemNotifier notifier(server);
    std::vector<std::optional<Action>> chosen;
    notifier.setOnAction([&](std::optional<Action> action) { chosen.push_back(action); });
    notifier.post(warning(DiskLevel::low), {});  // id 1
    notifier.post(reminder, {});                 // id 2
    notifier.post(report, {});                   // id 3

    server->invoke(1, QStringLiteral("korvane.snooze"));
    server->invoke(1, QStringLiteral("korvane.free"));
    server->invoke(1, QStringLiteral("default"));
    server->invoke(2, QStringLiteral("korvane.cleanup"));
    server->invoke(2, QStringLiteral("default"));
    server->invoke(3, QStringLiteral("default"));
    // The body click follows the kind of notification: nullopt for the warning and the report,
    // cleanUp for the reminder.
    EXPECT_EQ(chosen, (std::vector<std::optional<Action>>{Action::snooze, Action::freeSpace, std::nullopt,
                                                          Action::cleanUp, Action::cleanUp, std::nullopt}));

    chosen.clear();
    server->invoke(99, QStringLiteral("korvane.free"));     // another program's notification
    server->invoke(1, QStringLiteral("korvane.cleanup"));   // not offered on a warning
    server->invoke(3, QStringLiteral("korvane.snooze"));    // a report has no buttons
    server->invoke(1, QStringLiteral("inline-reply"));      // a key we never sent
    // Closing makes the notifier forget id 2, whose default key still gave cleanUp above.
    server->close(2);
    server->invoke(2, QStringLiteral("default"));           // closed already
    // A nullopt would be an entry too, so an empty vector means that the callback did not run at
    // all.
    EXPECT_TRUE(chosen.empty());
}

TEST(SystemNotifier, AuthorizedWhenAServerIsOnTheBus)
{
    auto server = std::make_shared<FakeNotificationServer>();
    SystemNotifier notifier(server);
    // The server can be there, be absent, or the question itself can fail. authorization turns the
    // last two into denied, while requestPermission passes the value on and keeps them apart.
    const std::vector<std::pair<std::optional<bool>, NotificationAuthorization>> cases = {
        {true, NotificationAuthorization::authorized},
        {false, NotificationAuthorization::denied},
        {std::nullopt, NotificationAuthorization::denied},
    };
    for (const auto& [available, status] : cases) {
        server->available = available;
        // Declared inside the loop, so an answer from the case before cannot pass for this one.
        std::optional<NotificationAuthorization> answer;
        notifier.authorization([&](NotificationAuthorization value) { answer = value; });
        EXPECT_EQ(answer, status);
        std::optional<std::optional<bool>> granted;
        notifier.requestPermission([&](std::optional<bool> value) { granted = value; });
        ASSERT_TRUE(granted);
        EXPECT_EQ(*granted, available);
    }
}

TEST(SystemNotifier, ASignalAfterTheNotifierIsGoneIsDropped)
{
    auto server = std::make_shared<FakeNotificationServer>();
    int calls = 0;
    {
        // The inner scope ends the notifier while the server lives on through the pointer held
        // outside.
        SystemNotifier notifier(server);
        notifier.setOnAction([&](std::optional<Action>) { ++calls; });
        notifier.post(warning(DiskLevel::low), {});
    }
    // Id 1 was posted with a callback set, and this key is offered on a warning, so the click
    // would have counted while the notifier existed.
    server->invoke(1, QStringLiteral("korvane.free"));
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace korvane::desktop
