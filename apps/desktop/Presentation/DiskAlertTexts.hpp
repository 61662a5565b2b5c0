#pragma once

#include "Presentation/DiskAlert.hpp"
#include "Presentation/DiskReading.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texts of the disk notifications and the short duration the menu bar and relief sheet also show.
namespace korvane::desktop::DiskAlertTexts {

// The warning for a reading; `growth` is the developer-data growth sentence of the week, if any.
DiskAlert alert(const DiskReading& reading, const std::optional<std::string>& growth);

// The notice after automatic prunes.
DiskAlert autoPruneAlert(std::uint64_t freedBytes, const std::vector<std::string>& names,
                         advisor::DiskLevel remainingLevel, std::uint64_t availableBytes);

// "~N min" up to 89 minutes, "~N hours" from 90 minutes; at least "~1 min".
std::string duration(double seconds);

} // namespace korvane::desktop::DiskAlertTexts
