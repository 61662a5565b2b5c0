/*
 * Tests the notifier and the wake source over D-Bus, with small QObjects playing the notification
 * service and logind on a private bus. A test registers such an object and its name first, builds
 * the client on another connection, and then waits for effects, because replies and signals arrive
 * through the event loop. Signals sent by a connection that does not own the service's name must
 * have no effect. Other tests cover a bus without a server and an address where no bus answers.
 * The moc include at the end is needed because the Q_OBJECT classes are defined in this source
 * file.
 */
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include "Controllers/SystemNotifier.hpp"
#include "Services/NotificationServer.hpp"
#include "Services/WakeSource.hpp"
#include "Support/ManualTime.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using Action = SystemNotifier::Action;
using testing::PrivateBus;
using testing::waitUntil;

// One recorded Notify call without its icon. Notify fills it by position, so the order of the
// fields has to match the list there.
struct ReceivedNotify {
    QString appName;
    uint replacesID = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// org.freedesktop.Notifications of our own on the private bus: records each Notify and emits what the test says.
class FakeNotificationsService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<ReceivedNotify> received;
    // The first id given out. As it is neither 0 nor 1, a match shows that the notifier keeps the
    // server's id and not a count of its own.
    uint nextID = 7;

public slots:
    // QtDBus finds this slot by its name and argument types, so changing either would leave the
    // notifier's call without a match.
    uint Notify(const QString& appName, uint replacesID, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        received.push_back({appName, replacesID, summary, body, actions, hints, timeout});
        // A replacement keeps its id and anything else gets a new one: the three posts of the
        // first test receive 7, 7 and 8.
        return replacesID != 0 ? replacesID : nextID++;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Reason 3 in the notification specification means closed by a call to CloseNotification.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    // With ExportAllSignals, emitting one of these sends a D-Bus signal of the same name under the
    // interface given in Q_CLASSINFO.
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);
};

// A macro and not a function, because GTEST_SKIP returns from the function it is written in.
// Inside a helper it would leave only the helper, and the test would go on.
#define REQUIRE_BUS(bus)                                                                  \
    if (!(bus).isRunning()) GTEST_SKIP() << "no private D-Bus: " << (bus).problem().toStdString()

TEST(NotificationBus, NotifyArgumentsAndActionsThroughARealBus)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    QDBusConnection serverConnection = bus.connect();
    FakeNotificationsService service;
    // The object goes up before the name is taken, so a client that sees the name also finds the
    // object.
    ASSERT_TRUE(serverConnection.registerObject(DBusNotificationServer::path, &service,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(serverConnection.registerService(DBusNotificationServer::service));

    SystemNotifier notifier(std::make_shared<DBusNotificationServer>(bus.connect()));
    std::vector<std::optional<Action>> chosen;
    notifier.setOnAction([&](std::optional<Action> action) { chosen.push_back(action); });

    std::optional<NotificationAuthorization> status;
    notifier.authorization([&](NotificationAuthorization value) { status = value; });
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(status, NotificationAuthorization::authorized);

    int posted = 0;
    notifier.post({"Your disk is almost full: 5 GB left", "Korvane can find space to free.", true, false,
                   advisor::DiskLevel::critical},
                  [&] { ++posted; });
    ASSERT_TRUE(waitUntil([&] { return posted == 1; }));
    ASSERT_EQ(service.received.size(), 1U);
    // This reference holds only until the next post, whose push_back may move the elements.
    const ReceivedNotify& first = service.received[0];
    EXPECT_EQ(first.appName, QStringLiteral("Korvane"));
    EXPECT_EQ(first.replacesID, 0U);
    EXPECT_EQ(first.summary, QStringLiteral("Your disk is almost full: 5 GB left"));
    EXPECT_EQ(first.body, QStringLiteral("Korvane can find space to free."));
    // Keys and titles alternate. The key default stands for a click on the body and has an empty
    // title.
    EXPECT_EQ(first.actions, (QStringList{"default", "", "korvane.free", QString::fromUtf8("Free Space\u2026"),
                                          "korvane.snooze", "Snooze 2 h"}));
    ASSERT_TRUE(first.hints.contains("urgency"));
    // The type needs its own check: an int in the map would go out as a 32-bit integer, and
    // toInt() would still give 2.
    EXPECT_EQ(first.hints.value("urgency").metaType(), QMetaType::fromType<uchar>()) << "urgency is a byte";
    EXPECT_EQ(first.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(first.hints.value("category").toString(), QStringLiteral("korvane.disk-warning"));
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(notifier.shownWarningID(), 7U);

    notifier.post({"Your disk is getting full: 15 GB left", "Korvane can find space to free.", true, false,
                   advisor::DiskLevel::low},
                  [&] { ++posted; });
    ASSERT_TRUE(waitUntil([&] { return posted == 2; }));
    // The second warning names id 7 and so updates the first, with its urgency down from 2 to 1.
    EXPECT_EQ(service.received[1].replacesID, 7U);
    EXPECT_EQ(service.received[1].hints.value("urgency").toInt(), 1);

    notifier.post({"Ready to clean", "12 GB can go.", false, true}, [&] { ++posted; });
    ASSERT_TRUE(waitUntil([&] { return posted == 3; }));
    // A reminder leaves the warning alone and gets an id of its own, 8, which is used below.
    EXPECT_EQ(service.received[2].replacesID, 0U);

    // The server reports the user's choices.
    emit service.ActionInvoked(7, QStringLiteral("korvane.snooze"));
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
    emit service.ActionInvoked(7, QStringLiteral("default"));
    emit service.ActionInvoked(8, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 3; }));
    // The key default gives nullopt for the warning with id 7 but cleanUp for the reminder with id
    // 8.
    EXPECT_EQ(chosen, (std::vector<std::optional<Action>>{Action::snooze, std::nullopt, Action::cleanUp}));

    // Closing the warning lets the next one be a new notification.
    emit service.NotificationClosed(7, 2);
    // Reason 2 in the signal above means dismissed by the user.
    ASSERT_TRUE(waitUntil([&] { return !notifier.shownWarningID(); }));
}

TEST(NotificationBus, SignalsFromAnotherProgramOnTheBusAreIgnored)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    QDBusConnection serverConnection = bus.connect();
    FakeNotificationsService service;
    ASSERT_TRUE(serverConnection.registerObject(DBusNotificationServer::path, &service,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(serverConnection.registerService(DBusNotificationServer::service));

    SystemNotifier notifier(std::make_shared<DBusNotificationServer>(bus.connect()));
    std::vector<std::optional<Action>> chosen;
    notifier.setOnAction([&](std::optional<Action> action) { chosen.push_back(action); });
    bool posted = false;
    notifier.post({"Your disk is getting full: 15 GB left", "b", true, false}, [&] { posted = true; });
    // The notifier has to know id 7 before the signals are sent. Otherwise the forged one would be
    // dropped for its unknown id, and the test would say nothing about the sender.
    ASSERT_TRUE(waitUntil([&] { return posted; }));

    // Same path, interface and id, but sent by a connection that does not own the name.
    QDBusConnection intruder = bus.connect();
    auto forged = QDBusMessage::createSignal(DBusNotificationServer::path, DBusNotificationServer::interface,
                                             QStringLiteral("ActionInvoked"));
    // The uint keeps the argument types of the real signal, so that only the sender is different.
    forged << uint(7) << QStringLiteral("korvane.free");
    ASSERT_TRUE(intruder.send(forged));
    // Then a real one, so the forged one has certainly arrived first if it was going to.
    emit service.ActionInvoked(7, QStringLiteral("korvane.snooze"));
    ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));
    // The wait ended with the first entry. These turns let a second one come in before the exact
    // comparison.
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (std::vector<std::optional<Action>>{Action::snooze}));
}

TEST(NotificationBus, DeniedWithoutAServerAndAPostIsSilent)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    SystemNotifier notifier(std::make_shared<DBusNotificationServer>(bus.connect()));
    std::optional<NotificationAuthorization> status;
    notifier.authorization([&](NotificationAuthorization value) { status = value; });
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(status, NotificationAuthorization::denied);

    // The outer optional tells whether the callback ran, and the inner one is its answer: false
    // here, since the bus replied that there is no server.
    std::optional<std::optional<bool>> granted;
    notifier.requestPermission([&](std::optional<bool> value) { granted = value; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(*granted, std::optional<bool>(false));

    bool done = false;
    notifier.post({"t", "b", true, false}, [&] { done = true; });
    // The completion runs even though no server took the post, so a caller waiting for it is not
    // left hanging.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(notifier.shownWarningID());
}

TEST(NotificationBus, NoBusMeansDeniedAndAFailedRequest)
{
    SystemNotifier notifier(std::make_shared<DBusNotificationServer>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/korvane-bus"), QStringLiteral("korvane-no-bus"))));
    std::optional<NotificationAuthorization> status;
    notifier.authorization([&](NotificationAuthorization value) { status = value; });
    // Checked without a wait: with no connection, the answer has to come before authorization
    // returns.
    EXPECT_EQ(status, NotificationAuthorization::denied);
    std::optional<std::optional<bool>> granted;
    notifier.requestPermission([&](std::optional<bool> value) { granted = value; });
    ASSERT_TRUE(granted);
    // Empty and not false, which keeps a failed question apart from the answer that no server is
    // there.
    EXPECT_FALSE(granted->has_value()) << "asking failed";
    // Qt keeps a named connection until it is removed, so it would otherwise outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("korvane-no-bus"));
}

// logind on the private bus: the name's owner sends PrepareForSleep.
class FakeLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
signals:
    // logind sends true before the machine sleeps and false after it has woken.
    void PrepareForSleep(bool start);
};

TEST(LogindWakeSource, WakesOnPrepareForSleepFalseFromLogindOnly)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    QDBusConnection logindConnection = bus.connect();
    FakeLogind logind;
    ASSERT_TRUE(logindConnection.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                                QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(logindConnection.registerService(QStringLiteral("org.freedesktop.login1")));

    LogindWakeSource source(bus.connect());
    QObject context;
    int wakes = 0;
    // The subscription has to be held: resetting it further down ends the calls.
    auto subscription = source.observeWake(&context, [&] { ++wakes; });
    // QtDBus learns the name's owner before it passes on signals.
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    emit logind.PrepareForSleep(true);
    emit logind.PrepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));

    QDBusConnection intruder = bus.connect();
    auto forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"));
    forged << false;
    ASSERT_TRUE(intruder.send(forged));
    emit logind.PrepareForSleep(false);
    // Accepts more than 2, so a forged signal that was counted ends the wait and shows up as a
    // wrong number below.
    ASSERT_TRUE(waitUntil([&] { return wakes >= 2; }));
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Four signals went out: true, false, a forged false and a real false. Only the second and the
    // fourth count.
    EXPECT_EQ(wakes, 2);

    subscription.reset();
    emit logind.PrepareForSleep(false);
    // There is no change to wait for here, so the loop gets a fixed number of turns in which a
    // wrong wake could still arrive.
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(wakes, 2);
}

TEST(LogindWakeSource, NoSystemBusNeverWakes)
{
    LogindWakeSource source(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/korvane-bus"),
                                                          QStringLiteral("korvane-no-system-bus")));
    QObject context;
    auto subscription = source.observeWake(&context, [] { FAIL() << "no bus, no wake"; });
    // The caller gets a subscription even without a bus, and its callback is simply not run.
    EXPECT_NE(subscription, nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("korvane-no-system-bus"));
}

} // namespace
} // namespace korvane::desktop

#include "NotificationBusTests.moc"
