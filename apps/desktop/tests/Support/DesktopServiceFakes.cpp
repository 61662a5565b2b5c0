/*
 * Serves a file manager and a file chooser portal on a given D-Bus connection, so that callers can
 * be tested without a real desktop. Each fake claims its service name while it lives and records
 * calls in public members that a test reads afterwards. The portal answers in two steps, first a
 * request path and then a Response signal on that path.
 */
#include "Support/DesktopServiceFakes.hpp"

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

FakeFileManager::FakeFileManager(QDBusConnection connection) : connection_(std::move(connection))
{
    // The object is registered before the name, so whoever sees the name appear can already call
    // it.
    connection_.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots);
    connection_.registerService("org.freedesktop.FileManager1");
}

FakeFileManager::~FakeFileManager()
{
    connection_.unregisterService("org.freedesktop.FileManager1");
    connection_.unregisterObject("/org/freedesktop/FileManager1");
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) { shownItems.push_back(uris); }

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
    // Object paths allow no dots: caller ":1.42" with token "t1" gives ".../request/1_42/t1".
    sender.replace('.', '_');
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                               .arg(sender, options.value("handle_token").toString());
    const uint code = responseCode;
    const QStringList uris = answer;
    // The zero timer lets the method return its handle before Response is sent, and needs a
    // running event loop. Code and uris are copied now, so later changes to the members affect
    // only later requests.
    QTimer::singleShot(0, this, [this, handle, code, uris] {
        auto signal = QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
        signal << code << QVariantMap{{"uris", uris}};
        connection_.send(signal);
    });
    return QDBusObjectPath(handle);
}

} // namespace korvane::desktop::testing
