/*
 * Turns paths into file URLs and asks the file manager over D-Bus to show them, or opens the first
 * item's parent folder when the bus is not connected or the call fails. The context decides only
 * whether done runs: the watcher has no parent, so the call and its fallback carry on after the
 * context is gone. An empty list reports false without asking anyone.
 */
#include "Services/ItemRevealer.hpp"

#include "korvane/records/FileURL.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QPointer>

namespace korvane::desktop {

FileManagerRevealer::FileManagerRevealer(QDBusConnection bus, FolderOpener openFolder)
    : bus_(std::move(bus)),
      openFolder_(openFolder ? std::move(openFolder) : FolderOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
{
}

QUrl FileManagerRevealer::fileUrl(const std::string& path)
{
    return QUrl(QString::fromStdString(records::FileURL::path(path).absoluteString()), QUrl::StrictMode);
}

void FileManagerRevealer::reveal(const std::vector<std::string>& paths, QObject* context, Done done)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // A null guard can mean that no context was given or that it has died. hasContext tells these
    // apart: without a context done still runs.
    auto alive = [guard, hasContext] { return !hasContext || guard; };
    if (paths.empty()) {
        if (alive()) done(false);
        return;
    }
    // Holds copies instead of this, so the fallback does not depend on the revealer outliving the
    // call.
    auto openParent = [openFolder = openFolder_, first = paths.front()] {
        return openFolder(fileUrl(records::FileURL::path(first).deletingLastPathComponent().path()));
    };
    if (!bus_.isConnected()) {
        const bool opened = openParent();
        if (alive()) done(opened);
        return;
    }
    QStringList uris;
    for (const auto& path : paths) uris << fileUrl(path).toString(QUrl::FullyEncoded);
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a startup id as its second argument; it is left empty.
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [alive, done = std::move(done), openParent](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const bool shown = !finished->isError() || openParent();
                         if (alive()) done(shown);
                     });
}

} // namespace korvane::desktop
