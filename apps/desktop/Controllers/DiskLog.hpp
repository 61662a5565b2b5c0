#pragma once

#include <QLoggingCategory>

namespace korvane::desktop {

// The disk alerts' permission and warning decisions.
Q_DECLARE_LOGGING_CATEGORY(diskLog)

} // namespace korvane::desktop
