#pragma once

#include "Models/VolumeStorage.hpp"
#include "Presentation/DiskReading.hpp"

#include <korvane/advisor/BurnRate.hpp>
#include <korvane/advisor/DiskLevel.hpp>
#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/records/FileURL.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

using OptionalDiskMap = std::optional<devdata::DiskMap>;
using OptionalAppInventory = std::optional<devdata::AppInventory>;
using OptionalDiskMapProgress = std::optional<devdata::DiskMapProgress>;
using OptionalDate = std::optional<records::Date>;
using PathSet = std::set<std::string>;
using OptionalPathSet = std::optional<std::set<std::string>>;
using FileURLs = std::vector<records::FileURL>;

// Where the whole-computer walk stands: under way, when it last ended, when the smart scan runs it next.
struct ComputerScanState {
    bool isScanning = false;
    OptionalDate lastScannedAt;
    OptionalDate nextSmartScanAt;

    bool operator==(const ComputerScanState&) const = default;
};

// The disk as the screens show it: the volume of the scanned folders, and the watcher's reading of the
// home volume with its level and how fast it fills.
struct ComputerDiskState {
    std::optional<VolumeStorage> scannedVolume;
    std::optional<VolumeSpace> storage;
    advisor::DiskLevel level = advisor::DiskLevel::ok;
    std::optional<advisor::BurnRate> burnRate;

    bool operator==(const ComputerDiskState&) const = default;
};

// Developer data as its measuring keeps it.
struct ComputerDeveloperData {
    std::vector<devdata::DevDataMeasurement> measurements;
    bool isMeasuring = false;
    std::uint64_t onDiskBytes = 0;
};

} // namespace korvane::desktop
