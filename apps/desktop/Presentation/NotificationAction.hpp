#pragma once

namespace korvane::desktop {

// What the user chose in one of Korvane's notifications.
enum class NotificationAction { freeSpace, snooze, cleanUp };

} // namespace korvane::desktop
