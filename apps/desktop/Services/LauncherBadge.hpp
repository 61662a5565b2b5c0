#pragma once

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::desktop {

// The number on the application's launcher icon.
class LauncherBadge {
public:
    virtual ~LauncherBadge() = default;
    // Shows `count` on the icon; none hides the badge.
    virtual void show(std::optional<std::int64_t> count) = 0;
};

// The Unity launcher-entry protocol that docks and panels (Dash to Dock, Plank, KDE's task
// manager) listen to: a broadcast `Update` signal naming the application's desktop file.
class UnityLauncherBadge final : public LauncherBadge {
public:
    static const QString interface;
    static const QString signalName;
    static const QString objectPath;
    static const QString applicationURI;

    explicit UnityLauncherBadge(QDBusConnection bus, QString appURI = applicationURI);
    // Over the session bus; without one nothing is sent.
    static std::shared_ptr<LauncherBadge> shared();

    void show(std::optional<std::int64_t> count) override;

private:
    QDBusConnection bus_;
    QString appURI_;
};

} // namespace korvane::desktop
