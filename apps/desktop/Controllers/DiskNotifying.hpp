#pragma once

#include "Presentation/DiskAlert.hpp"

#include <functional>
#include <optional>

namespace korvane::desktop {

// Whether notifications may be shown. On Linux there is no asking: a notification server on the
// session bus means authorized, none means denied.
enum class NotificationAuthorization { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

// How the disk alerts reach the notifier. Every answer comes on the main thread.
class DiskNotifying {
public:
    virtual ~DiskNotifying() = default;
    virtual void authorization(std::function<void(NotificationAuthorization)> done) = 0;
    // Whether permission was granted; none when asking failed.
    virtual void requestPermission(std::function<void(std::optional<bool>)> done) = 0;
    // Delivers the alert; a failure is dropped, `done` runs either way.
    virtual void post(const DiskAlert& alert, std::function<void()> done) = 0;
};

} // namespace korvane::desktop
