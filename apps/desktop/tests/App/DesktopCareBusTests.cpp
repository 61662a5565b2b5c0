// The launcher badge and the idle time over a D-Bus session of the test's own.
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include "App/CareModelFixture.hpp"
#include "Services/IdleMonitor.hpp"
#include "Services/LauncherBadge.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using testing::PrivateBus;
using testing::waitUntil;

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper or lambda it would leave only that and the test would go on without a bus.
#define REQUIRE_BUS(bus)                                                                  \
    if (!(bus).isRunning()) GTEST_SKIP() << "no private D-Bus: " << (bus).problem().toStdString()

// A dock as it listens: every launcher-entry Update broadcast on the bus.
class LauncherEntryListener final : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString app;
        QVariantMap properties;
    };
    std::vector<Update> updates;

    // The empty service and path match any sender and any object, so the dock hears a badge
    // without knowing who sends it or from where.
    explicit LauncherEntryListener(QDBusConnection connection) : connection_(std::move(connection))
    {
        connected = connection_.connect(QString(), QString(), UnityLauncherBadge::interface,
                                        UnityLauncherBadge::signalName, this, SLOT(update(QString, QVariantMap)));
    }
    // The initializer runs before the constructor's body, so the result of the subscription set
    // there stands.
    bool connected = false;

public slots:
    // The updates stay in the order the bus delivers them, and they come in through the event
    // loop, so a test waits for the size before it reads an index.
    void update(const QString& app, const QVariantMap& properties) { updates.push_back({app, properties}); }

private:
    QDBusConnection connection_;
};

// org.freedesktop.ScreenSaver as a session serves it, in seconds.
class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    uint seconds = 0;
public slots:
    // The slot's name is the D-Bus method name, so its spelling and case count; uint travels as an
    // unsigned 32-bit value.
    uint GetSessionIdleTime() { return seconds; }
};

// Mutter's idle monitor, in milliseconds.
class FakeMutterIdleMonitor final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    qulonglong milliseconds = 0;
public slots:
    // An unsigned 64-bit reply, unlike the screen saver's 32-bit one, and spelled with a small t
    // in "time".
    qulonglong GetIdletime() { return milliseconds; }
};

// The ready-to-clean gigabytes reach a dock on the bus, named for Korvane's desktop file; a
// hidden badge says so.
class LauncherBadgeBusTest : public testing::CareModelTest {};

TEST_F(LauncherBadgeBusTest, TheReadyGigabytesReachADockOnTheBus)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    LauncherEntryListener dock(bus.connect());
    // The subscription has to stand before the model is made: a D-Bus signal is not repeated for
    // late listeners, and the first update is sent without the test asking for it.
    ASSERT_TRUE(dock.connected);
    badge.reset();
    configure = [&](AppModel::Environment& environment) {
        environment.launcherBadge = std::make_shared<UnityLauncherBadge>(bus.connect());
    };
    auto& m = make();
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 1; }));
    EXPECT_EQ(dock.updates[0].app, QStringLiteral("application://korvane.desktop"));
    EXPECT_FALSE(dock.updates[0].properties.value(QStringLiteral("count-visible")).toBool());

    // 2'600'000'000 bytes are 2.6 GB, and the badge has to read 3; cutting off the fraction would
    // give 2.
    measure(m, {measurement("cargo", 2'600'000'000)});
    m.careFeature().updateLauncherBadge();
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 2; }));
    const auto& shown = dock.updates[1].properties;
    // toLongLong would also convert a plain int, so the type on the wire is checked apart from the
    // value.
    EXPECT_EQ(shown.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>()) << "sent as int64";
    EXPECT_EQ(shown.value(QStringLiteral("count")).toLongLong(), 3);
    EXPECT_TRUE(shown.value(QStringLiteral("count-visible")).toBool());

    // Nothing changed since the second update, so this call sends nothing; a repeat would arrive
    // third, still visible, and the check for a hidden badge would fail. The setting alone then
    // brings the third update.
    m.careFeature().updateLauncherBadge();
    m.settings().care().setShowsCleanupBadge(false);
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 3; }));
    EXPECT_FALSE(dock.updates[2].properties.value(QStringLiteral("count-visible")).toBool());
    // Unchanged, then changed: the bus keeps the order, so the change arriving next shows the
    // unchanged badge was not sent.
    m.careFeature().updateLauncherBadge();
    m.settings().care().setShowsCleanupBadge(true);
    // The wait also accepts more than four. Had the unchanged badge been sent, it would be the
    // fourth update, and hidden, where a visible one is expected.
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() >= 4; }));
    EXPECT_EQ(dock.updates.size(), 4u) << "an unchanged badge is not sent again";
    EXPECT_TRUE(dock.updates[3].properties.value(QStringLiteral("count-visible")).toBool());
}

// The screen saver's idle time when it answers, else Mutter's (milliseconds), else unknown.
TEST(IdleMonitorBus, ScreenSaverFirstThenMutterElseUnknown)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    QObject context;
    SessionIdleMonitor monitor(bus.connect());
    // Turns the callback into a plain return value. The flag is separate because an empty value is
    // a valid answer, "unknown", and must not look like no answer yet.
    const auto ask = [&] {
        bool answered = false;
        std::optional<double> seconds;
        monitor.idleSeconds(&context, [&](std::optional<double> value) {
            seconds = value;
            answered = true;
        });
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda has to
        // return one.
        EXPECT_TRUE(waitUntil([&] { return answered; }, 20'000));
        return seconds;
    };
    // The same monitor is asked again after each service joins the bus, so it must not hold on to
    // an earlier finding that nobody answers.
    EXPECT_EQ(ask(), std::nullopt) << "nobody on the bus can tell";

    QDBusConnection mutterConnection = bus.connect();
    FakeMutterIdleMonitor mutter;
    // 754'000 ms must come back as 754 s.
    mutter.milliseconds = 754'000;
    // The object is registered before the service name, so whoever sees the name finds the object
    // ready to answer.
    ASSERT_TRUE(mutterConnection.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter,
                                                QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(mutterConnection.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    EXPECT_EQ(ask(), std::optional<double>(754));

    QDBusConnection saverConnection = bus.connect();
    FakeScreenSaver saver;
    // Mutter still answers 754 on the bus, so getting 42 shows that the screen saver goes first
    // and that its seconds are not divided.
    saver.seconds = 42;
    ASSERT_TRUE(saverConnection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                               QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(saverConnection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    EXPECT_EQ(ask(), std::optional<double>(42));
}

} // namespace
} // namespace korvane::desktop

#include "DesktopCareBusTests.moc"
