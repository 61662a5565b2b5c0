#pragma once

#include "Models/KVViewMode.hpp"

#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/SystemMemorySnapshot.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/persistence/SampleRecords.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// Per target id, the on-disk bytes it gained (negative: lost) since its baseline.
using DevDataGrowthMap = std::map<std::string, std::int64_t>;
// What the Developer Data page shows, as plain values.
using DevDataMeasurementList = std::vector<devdata::DevDataMeasurement>;
using OptionalMemorySnapshot = std::optional<devdata::SystemMemorySnapshot>;
using OptionalScanDate = std::optional<records::Date>;
using OptionalTargetID = std::optional<std::string>;
using OptionalTargetIDs = std::optional<std::set<std::string>>;

// The developer-data measuring and the page's choices, as the controller keeps them.
struct DeveloperDataReadings {
    DevDataMeasurementList measurements;
    OptionalMemorySnapshot memory;
    bool isScanning = false;
    OptionalScanDate lastScannedAt;
    OptionalTargetID selection;
    DevDataGrowthMap growth;
    OptionalTargetIDs cleanChoice;
    KVViewMode viewMode = KVViewMode::map;

    bool operator==(const DeveloperDataReadings&) const = default;
};

// Which developer-data targets are ticked for cleaning and what a set of ticks frees.
struct DevDataSelection {
    DevDataSelection() = delete;

    // The target has a keep-what's-in-use cleaning and it frees something. A tool with only a
    // full clean command counts its whole cache as freeable, yet a keep-what's-in-use run of it
    // does nothing, so ticking it would promise bytes the clean never frees.
    static bool cleansWhileKeeping(const devdata::DevDataMeasurement& measurement);
    // Every target that cleans and frees something at the keep-what's-in-use level.
    static std::set<std::string> defaultSelection(const std::vector<devdata::DevDataMeasurement>& measurements);
    // The keep-what's-in-use bytes of the selected targets.
    static std::uint64_t bytes(const std::set<std::string>& selection,
                               const std::vector<devdata::DevDataMeasurement>& measurements);
    // Unticks a ticked target; ticks one only when it cleans and frees something.
    static std::set<std::string> toggled(const std::string& id, std::set<std::string> selection,
                                         const std::vector<devdata::DevDataMeasurement>& measurements);
    // Nothing for an empty map.
    static std::optional<std::int64_t> weeklyGrowth(const DevDataGrowthMap& growth);
};

// The week's growth of each target from the stored sizes, and its one-line summary.
struct DevDataGrowth {
    DevDataGrowth() = delete;

    // The baseline window: from 8 days to 1 day before now, both ends included.
    static constexpr double windowStart = 691'200;
    static constexpr double windowEnd = 86'400;
    static constexpr std::uint64_t summaryThreshold = 1'000'000'000;

    // Each target's baseline is its earliest record in the window, the first met among equals.
    static DevDataGrowthMap deltas(const std::vector<persistence::DevDataSizeRecord>& samples,
                                   const std::map<std::string, std::uint64_t>& current, records::Date now);
    // "<name> grew <bytes> this week." for the largest growth of at least 1 GB; among equal
    // growths the one whose id sorts first.
    static std::optional<std::string> summary(const DevDataGrowthMap& growth,
                                              const std::map<std::string, std::string>& names);
};

} // namespace korvane::desktop
