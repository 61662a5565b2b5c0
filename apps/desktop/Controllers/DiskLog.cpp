/*
 * Defines the logging category that disk messages are written under, named "disk".
 */
#include "Controllers/DiskLog.hpp"

namespace korvane::desktop {

Q_LOGGING_CATEGORY(diskLog, "disk")

} // namespace korvane::desktop
