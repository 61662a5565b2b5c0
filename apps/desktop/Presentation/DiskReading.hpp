#pragma once

#include <korvane/advisor/BurnRate.hpp>
#include <korvane/advisor/DiskLevel.hpp>

#include "Models/VolumeStorage.hpp"

#include <cstdint>
#include <optional>

namespace korvane::desktop {

// Total and available bytes of the volume that holds the home folder.
using VolumeSpace = VolumeStorage;

// One evaluation of the disk watcher.
struct DiskReading {
    VolumeSpace storage;
    advisor::DiskLevel level = advisor::DiskLevel::ok;
    advisor::DiskLevel previousLevel = advisor::DiskLevel::ok;
    std::optional<advisor::BurnRate> burnRate;

    bool operator==(const DiskReading&) const = default;
};

} // namespace korvane::desktop
