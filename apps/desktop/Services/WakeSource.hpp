#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>

class QObject;

namespace korvane::desktop {

// Ends its observation when destroyed.
class WakeSubscription {
public:
    virtual ~WakeSubscription() = default;
};

// Tells when the computer wakes from sleep, since timers do not count the time it slept.
class WakeSource {
public:
    virtual ~WakeSource() = default;
    // Calls `onWake` on the main thread after each wake, while the subscription lives and `context` exists.
    virtual std::unique_ptr<WakeSubscription> observeWake(QObject* context, std::function<void()> onWake) = 0;
};

// logind's PrepareForSleep(false) on the system bus; without a system bus nothing is ever reported.
class LogindWakeSource final : public WakeSource {
public:
    explicit LogindWakeSource(QDBusConnection bus);
    std::unique_ptr<WakeSubscription> observeWake(QObject* context, std::function<void()> onWake) override;
    // Over the system bus.
    static std::shared_ptr<WakeSource> shared();

private:
    QDBusConnection bus_;
};

} // namespace korvane::desktop
