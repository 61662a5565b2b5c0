#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvane::desktop {

// How long the user has not touched keyboard or pointer.
class IdleMonitor {
public:
    virtual ~IdleMonitor() = default;
    // Seconds since the last input, on the main thread while `context` lives; none when nobody
    // can tell.
    virtual void idleSeconds(QObject* context, std::function<void(std::optional<double>)> done) = 0;
};

// The session's screen saver (`org.freedesktop.ScreenSaver.GetSessionIdleTime`, seconds), else
// Mutter's idle monitor (`org.gnome.Mutter.IdleMonitor.GetIdletime`, milliseconds).
class SessionIdleMonitor final : public IdleMonitor {
public:
    static constexpr int callTimeoutMs = 3'000;

    explicit SessionIdleMonitor(QDBusConnection bus);
    // Over the session bus.
    static std::shared_ptr<IdleMonitor> shared();

    void idleSeconds(QObject* context, std::function<void(std::optional<double>)> done) override;

private:
    void askMutter(QObject* context, std::function<void(std::optional<double>)> done);

    QDBusConnection bus_;
};

} // namespace korvane::desktop
