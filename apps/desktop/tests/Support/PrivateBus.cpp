/*
 * Runs a dbus-daemon as a child process and hands out named connections to it. The constructor
 * blocks until the daemon prints its address; on failure the address stays empty and the problem
 * text says why. Connection names are remembered so the destructor can close them before it stops
 * the daemon.
 */
#include "Support/PrivateBus.hpp"

#include "Support/ManualTime.hpp"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QStandardPaths>

#include <atomic>

namespace korvane::desktop::testing {

namespace {

// No service directory is listed, so the daemon has nothing to activate, and the open policy lets
// a test claim whatever well-known name it needs.
const char* const configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration) < 0) {
        problem_ = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // Closing flushes the buffered text, which the daemon must find on disk when it starts.
    file.close();

    // Standard output then carries the address alone, while error output stays available for the
    // problem text.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // Without forking, the daemon stays the process that QProcess watches and can terminate.
    daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5'000)) {
        problem_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // Output may arrive in pieces, so this waits for a whole line and gives up once a wait brings
    // nothing for 5 seconds or the daemon exits.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5'000)) {
    }
    const QString line = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (line.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
        return;
    }
    address_ = line;
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5'000)) {
            daemon_.kill();
            daemon_.waitForFinished(5'000);
        }
    }
}

QDBusConnection PrivateBus::connect()
{
    // Qt keeps connection names per process, and connecting under a name in use returns the
    // existing connection. The counter is therefore shared by all instances.
    static std::atomic<int> counter = 0;
    const QString name = QStringLiteral("korvane-test-bus-%1").arg(++counter);
    connections_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateBus::waitForName(const QString& name, bool owned, int timeoutMs)
{
    QDBusConnection probe = connect();
    return waitUntil(
        [&] {
            // A failed call counts as not there yet, whichever state is awaited, so an error is
            // never taken for a name without an owner.
            const QDBusReply<bool> reply = probe.interface()->isServiceRegistered(name);
            return reply.isValid() && reply.value() == owned;
        },
        timeoutMs);
}

} // namespace korvane::desktop::testing
