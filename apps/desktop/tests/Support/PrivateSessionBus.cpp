#include "Support/PrivateSessionBus.hpp"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>

namespace korvane::desktop::testing {

PrivateSessionBus::PrivateSessionBus()
{
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) {
        why_ = "dbus-daemon is not installed (Debian dbus-daemon)";
        return;
    }
    // The random part keeps test processes running side by side from overwriting each other's
    // configuration.
    configPath_ = QDir::temp().filePath("korvane-bus-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".conf");
    QFile config(configPath_);
    if (!config.open(QIODevice::WriteOnly)) {
        why_ = "could not write the bus configuration";
        return;
    }
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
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
)");
    config.close();
    daemon_.start(program, {"--config-file=" + configPath_, "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(10'000)) {
        why_ = "dbus-daemon did not start: " + daemon_.errorString();
        return;
    }
    // Each pass waits up to 10 seconds for more output, because a chunk may arrive without the
    // line's end.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(10'000)) {
            why_ = "dbus-daemon printed no address";
            return;
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    started_ = !address_.isEmpty();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const auto& name : connectionNames_) QDBusConnection::disconnectFromBus(name);
    // The daemon gets 5 seconds to exit on request before it is killed, and the last wait collects
    // the killed process.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5'000)) {
            daemon_.kill();
            daemon_.waitForFinished(5'000);
        }
    }
    // The path is still empty when the constructor returned before choosing one.
    if (!configPath_.isEmpty()) QFile::remove(configPath_);
}

QDBusConnection PrivateSessionBus::connect()
{
    // A fresh name per call yields a separate connection, where a repeated one would return the
    // connection already open.
    const QString name = "korvane-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connectionNames_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

FakeFileManager::FakeFileManager(QDBusConnection connection) : connection_(std::move(connection))
{
    // The object comes before the name, so a client that waits for the name to appear finds the
    // object already in place. The destructor goes the other way round.
    connection_.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots);
    connection_.registerService("org.freedesktop.FileManager1");
}

FakeFileManager::~FakeFileManager()
{
    connection_.unregisterService("org.freedesktop.FileManager1");
    connection_.unregisterObject("/org/freedesktop/FileManager1");
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) { shownItems.push_back(uris); }

// Exported so that a call gets a normal reply, but nothing is recorded.
void FakeFileManager::ShowFolders(const QStringList&, const QString&) {}

FakeFileChooserPortal::FakeFileChooserPortal(QDBusConnection connection) : connection_(std::move(connection))
{
    connection_.registerObject("/org/freedesktop/portal/desktop", this, QDBusConnection::ExportAllSlots);
    connection_.registerService("org.freedesktop.portal.Desktop");
}

FakeFileChooserPortal::~FakeFileChooserPortal()
{
    connection_.unregisterService("org.freedesktop.portal.Desktop");
    connection_.unregisterObject("/org/freedesktop/portal/desktop");
}

QDBusObjectPath FakeFileChooserPortal::OpenFile(const QString&, const QString& title, const QVariantMap& options)
{
    requests.push_back({title, options});
    // The request object is named after the caller and its token, as the portal names it.
    QString sender = calledFromDBus() ? message().service().mid(1) : QString();
    // D-Bus object paths allow no dots. A caller known as ":1.42" has lost its colon above and
    // becomes "1_42", so with the token "t1" the handle ends in "request/1_42/t1".
    sender.replace('.', '_');
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                               .arg(sender, options.value("handle_token").toString());
    // Both values are copied now, so a test that changes the fields for its next request does not
    // alter the response to this one.
    const uint code = responseCode;
    const QStringList uris = answer;
    // Sent from the event loop after this slot has returned, so the reply carrying the handle goes
    // out before the signal. With this object as context, a pending response is dropped if the
    // portal is destroyed first.
    QTimer::singleShot(0, this, [this, handle, code, uris] {
        auto signal = QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
        // The uris are included whatever the code is, so a test for a cancelled dialog sets the
        // code and may leave the answer alone.
        signal << code << QVariantMap{{"uris", uris}};
        connection_.send(signal);
    });
    return QDBusObjectPath(handle);
}

} // namespace korvane::desktop::testing
