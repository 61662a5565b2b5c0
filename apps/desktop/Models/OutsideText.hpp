#pragma once

#include <string>

namespace korvane::desktop {

// Text that comes from outside programs: a tool's output, Docker's names, ids and statuses.
// Views show it with Qt::PlainText only; a label left to Qt::AutoText would take a "<b>" in a
// container's name, or in a tool's error line, for markup.
using OutsideText = std::string;

} // namespace korvane::desktop
