/*
 * Runs SystemNotifier against a real dunst on a private D-Bus and checks both directions: what the
 * server was sent and what its clicks bring back. DunstSession starts dbus-monitor before dunst,
 * so that the first Notify call is already watched, and keeps a startup failure as text which the
 * test expects to be empty. The test posts a critical warning, a low one and then a reminder, and
 * each step builds on the ids and call counts left by the steps before it. It skips itself when a
 * program it needs or the private bus is missing.
 */
#include "Controllers/SystemNotifier.hpp"
#include "Services/NotificationServer.hpp"
#include "Support/ManualTime.hpp"
#include "Support/PrivateBus.hpp"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace korvane::desktop {
namespace {

using Action = SystemNotifier::Action;
using testing::PrivateBus;
using testing::waitUntil;

// dunst on the test's private bus, on a display of its own from xvfb-run, with a watcher of every Notify call.
class DunstSession {
public:
    // Stops at the first step that fails and leaves the reason in problem_. The object still
    // exists then, so the destructor has to cope with processes that were not started.
    explicit DunstSession(PrivateBus& bus) : bus_(bus)
    {
        environment_ = QProcessEnvironment::systemEnvironment();
        // The child processes share this environment: the address brings dunst and dunstctl onto
        // the private bus, and the two folders below keep them off the settings of the user who
        // runs the test.
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment_.insert(QStringLiteral("HOME"), folder_.path());
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));

        monitor_.setProcessEnvironment(environment_);
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--address"), bus.address(),
                        QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'")});
        // A monitor drops its own name once it watches.
        if (!waitUntil([&] { return monitored().contains("NameLost"); })) {
            problem_ = "dbus-monitor did not start watching";
            return;
        }

        const QString config = folder_.filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write("[global]\n    monitor = 0\n") < 0) {
            problem_ = "cannot write dunst's configuration";
            return;
        }
        // Closing flushes QFile's buffer, so the configuration is complete on disk before dunst
        // reads it.
        file.close();
        server_.setProcessEnvironment(environment_);
        // The shell prints its process id and becomes dunst, so the test ends dunst by its id and
        // xvfb-run then takes its X server down.
        server_.start(QStringLiteral("xvfb-run"),
                      {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-nolisten tcp"), QStringLiteral("sh"),
                       QStringLiteral("-c"), QStringLiteral("echo $$; exec dunst -config \"$0\""), config});
        // An xvfb-run that ends or fails to start also ends this wait, which then need not run to
        // its time limit.
        if (!waitUntil([&] {
                output_ += server_.readAllStandardOutput();
                return output_.contains('\n') || server_.state() == QProcess::NotRunning;
            })) {
            problem_ = "xvfb-run printed nothing";
            return;
        }
        // Output that holds no number converts to 0, so a process that ended without printing an
        // id is caught by the next check.
        dunstPID_ = output_.left(output_.indexOf('\n')).trimmed().toLongLong();
        if (dunstPID_ <= 0 || !bus.waitForName(DBusNotificationServer::service)) {
            problem_ = "dunst did not take org.freedesktop.Notifications: " +
                       server_.readAllStandardError().toStdString();
        }
    }

    ~DunstSession()
    {
        // The check for a positive id matters: kill with 0 would signal the test's own process
        // group.
        if (dunstPID_ > 0) ::kill(static_cast<pid_t>(dunstPID_), SIGTERM);
        // xvfb-run ends by itself after dunst does. Killing it is the last resort, since it then
        // gets no chance to take its X server down.
        if (server_.state() != QProcess::NotRunning && !server_.waitForFinished(10'000)) {
            server_.kill();
            server_.waitForFinished(5'000);
        }
        if (monitor_.state() != QProcess::NotRunning) {
            monitor_.terminate();
            if (!monitor_.waitForFinished(5'000)) monitor_.kill();
            monitor_.waitForFinished(5'000);
        }
    }

    // Empty once the monitor watches and dunst owns its name on the bus.
    const std::string& problem() const { return problem_; }

    // What dunstctl answers, on the private bus.
    QString dunstctl(const QStringList& arguments)
    {
        // Blocks for up to ten seconds without running the test's event loop, so signals that a
        // command sets off are picked up by a later waitUntil. A dunstctl that cannot start gives
        // an empty string.
        QProcess control;
        control.setProcessEnvironment(environment_);
        control.start(QStringLiteral("dunstctl"), arguments);
        control.waitForFinished(10'000);
        return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
    }

    // Everything dbus-monitor printed so far.
    const QByteArray& monitored()
    {
        // Reading empties the process's buffer, so the output is gathered here and the other
        // methods take it from this one place.
        monitorOutput_ += monitor_.readAllStandardOutput();
        return monitorOutput_;
    }

    // Each Notify call seen, as dbus-monitor prints its arguments.
    std::vector<QString> notifyCalls()
    {
        // Parses the whole output again on each call, so a call keeps its index as more arrive:
        // the first post is at 0 and the reminder at 2.
        std::vector<QString> calls;
        const QString all = QString::fromUtf8(monitored());
        for (const QString& block : all.split(QStringLiteral("method call time="))) {
            if (block.contains(QStringLiteral("member=Notify"))) calls.push_back(block);
        }
        return calls;
    }

private:
    PrivateBus& bus_;
    // Declared before the processes and therefore removed after them, as dunst's home and
    // configuration lie in it.
    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess monitor_;
    QProcess server_;
    QByteArray output_;
    QByteArray monitorOutput_;
    // Stays 0 until the shell's id is read, and the destructor then sends no signal.
    qint64 dunstPID_ = 0;
    std::string problem_;
};

bool installed(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty();
}

TEST(DunstNotifier, PostsToARealServerAndMapsItsClicksBack)
{
    // xauth is not started here, but xvfb-run needs it.
    for (const char* program : {"dunst", "dunstctl", "xvfb-run", "xauth", "dbus-monitor"}) {
        if (!installed(program)) {
            GTEST_SKIP() << program << " is not installed (Debian packages dunst, xvfb, xauth, dbus-bin)";
        }
    }
    PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "no private D-Bus: " << bus.problem().toStdString();
    DunstSession dunst(bus);
    // A program that is not installed skips the test, but one that is installed and does not come
    // up fails it.
    ASSERT_EQ(dunst.problem(), "");

    SystemNotifier notifier(std::make_shared<DBusNotificationServer>(bus.connect()));
    // One entry for each callback. A click without an action is stored as nullopt, so it still
    // counts in size().
    std::vector<std::optional<Action>> chosen;
    notifier.setOnAction([&](std::optional<Action> action) { chosen.push_back(action); });

    std::optional<NotificationAuthorization> status;
    notifier.authorization([&](NotificationAuthorization value) { status = value; });
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(status, NotificationAuthorization::authorized);

    int posted = 0;
    // Waits for the completion of this one post, counted from the value before it, so the helper
    // can be used again: the third post waits for 3.
    const auto post = [&](const DiskAlert& alert) {
        const int before = posted;
        notifier.post(alert, [&] { ++posted; });
        return waitUntil([&] { return posted == before + 1; });
    };

    ASSERT_TRUE(post({"Your disk is almost full: 5 GB left", "Korvane can find space to free.", true, false,
                      advisor::DiskLevel::critical}));
    ASSERT_TRUE(notifier.shownWarningID());
    // dunst picks the number, so it is kept here to compare with the id after the second post.
    const std::uint32_t warningID = *notifier.shownWarningID();
    ASSERT_TRUE(post({"Your disk is getting full: 15 GB left", "Korvane can find space to free.", true, false,
                      advisor::DiskLevel::low}));
    EXPECT_EQ(notifier.shownWarningID(), warningID) << "dunst updated the warning in place";
    EXPECT_EQ(dunst.dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));

    // What dunst was sent.
    ASSERT_TRUE(waitUntil([&] { return dunst.notifyCalls().size() == 2; }));
    const auto calls = dunst.notifyCalls();
    const QString& first = calls[0];
    // The strings follow dbus-monitor's layout. The first one spans two arguments, the application
    // name and a replaced id of 0, which asks for a new notification. Byte 2 is the critical
    // urgency, and -1 leaves the display time to the server.
    for (const char* expected : {"string \"Korvane\"\n   uint32 0\n", "string \"Your disk is almost full: 5 GB left\"",
                                 "string \"Korvane can find space to free.\"", "string \"default\"",
                                 "string \"korvane.free\"", "string \"Free Space\u2026\"", "string \"korvane.snooze\"",
                                 "string \"Snooze 2 h\"", "string \"urgency\"", "byte 2",
                                 "string \"korvane.disk-warning\"", "int32 -1"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected << "\n" << first.toStdString();
    }
    EXPECT_TRUE(calls[1].contains(QStringLiteral("uint32 %1\n").arg(warningID))) << calls[1].toStdString();
    EXPECT_TRUE(calls[1].contains(QStringLiteral("byte 1"))) << calls[1].toStdString();

    // A click on the warning's body (dunst's default action) asks for the free-space sheet: no action.
    dunst.dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    // dunstctl returns before the notifier has handled the signal, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen[0], std::nullopt);

    // Closed by the user: the next warning is a new notification.
    dunst.dunstctl({QStringLiteral("close-all")});
    ASSERT_TRUE(waitUntil([&] { return !notifier.shownWarningID(); }));
    const QJsonDocument history =
        QJsonDocument::fromJson(dunst.dunstctl({QStringLiteral("history")}).toUtf8());
    // Output that is not JSON gives an empty document, and both checks below then fail.
    const QString historyText = QString::fromUtf8(history.toJson());
    EXPECT_TRUE(historyText.contains(QStringLiteral("Your disk is getting full: 15 GB left"))) << historyText.toStdString();
    EXPECT_TRUE(historyText.contains(QStringLiteral("korvane.disk-warning")));

    // A click on a ready-to-clean reminder opens My Computer.
    ASSERT_TRUE(post({"Ready to clean", "12 GB can go.", false, true}));
    EXPECT_FALSE(notifier.shownWarningID());
    // close-all took the warning away, so index 0 is the reminder.
    dunst.dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 2; }));
    // The same click on the body gave nullopt for the warning, so the result depends on the kind
    // of notification.
    EXPECT_EQ(chosen[1], Action::cleanUp);
    ASSERT_TRUE(waitUntil([&] { return dunst.notifyCalls().size() == 3; }));
    EXPECT_TRUE(dunst.notifyCalls()[2].contains(QStringLiteral("string \"korvane.cleanup-ready\"")));
    EXPECT_TRUE(dunst.notifyCalls()[2].contains(QStringLiteral("uint32 0\n")));
}

} // namespace
} // namespace korvane::desktop
