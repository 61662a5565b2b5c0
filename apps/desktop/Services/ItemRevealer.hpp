#pragma once

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QObject;

namespace korvane::desktop {

// Shows items selected in the user's file manager.
class ItemRevealer {
public:
    // Runs on the main thread with whether a file manager was asked to show them.
    using Done = std::function<void(bool)>;
    virtual ~ItemRevealer() = default;
    // One window selecting every item of `paths` (absolute); `done` never runs once `context` is gone.
    virtual void reveal(const std::vector<std::string>& paths, QObject* context, Done done) = 0;
};

// org.freedesktop.FileManager1.ShowItems on the session bus; when no file manager answers there, the
// folder holding the first item opened through the desktop's URL handler.
class FileManagerRevealer final : public ItemRevealer {
public:
    using FolderOpener = std::function<bool(const QUrl&)>;

    // `openFolder` is the fallback; QDesktopServices::openUrl unless given.
    explicit FileManagerRevealer(QDBusConnection bus = QDBusConnection::sessionBus(), FolderOpener openFolder = {});

    void reveal(const std::vector<std::string>& paths, QObject* context, Done done) override;

    // A path as a "file://" URL, its bytes percent-encoded as they are.
    static QUrl fileUrl(const std::string& path);

private:
    QDBusConnection bus_;
    FolderOpener openFolder_;
};

} // namespace korvane::desktop
