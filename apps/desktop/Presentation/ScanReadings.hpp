#pragma once

#include "Models/VolumeStorage.hpp"

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <optional>

namespace korvane::desktop {

// What the scan shows beyond its results, as plain values, so a screen reads them without the
// scan controller's header.
using ScanOptionalURL = std::optional<records::FileURL>;
using ScanOptionalDate = std::optional<records::Date>;
using OptionalVolumeStorage = std::optional<VolumeStorage>;

} // namespace korvane::desktop
