#pragma once

#include "korvane/devdata/DevDataCleanLevel.hpp"
#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devdata {

// One target's figures, identified by the target's id; a newer one replaces an older one.
struct DevDataMeasurement {
    DevDataTarget target{};
    // The target's existing folders that were measured.
    std::vector<records::FileURL> locations{};
    std::uint64_t onDiskBytes = 0;
    // What a clean at the level everything could give back.
    std::uint64_t freeableBytes = 0;
    // Unreadable folders or entries, or a probe that did not answer.
    bool isPartial = false;
    records::Date measuredAt{};
    std::optional<std::string> note{};
    // The removable entries of Trash targets and of simulator runtimes.
    std::vector<DevDataItem> items{};
    // What a clean at the level keepInUse could give back; 0 where that is unknown until it runs
    // or where that level runs no command (Yarn's only clean empties the cache).
    std::uint64_t keepInUseBytes = 0;

    DevDataMeasurement() = default;
    // Without `keepInUseBytes` the level keepInUse counts the same as everything, where it runs a
    // command at all.
    DevDataMeasurement(DevDataTarget target, std::vector<records::FileURL> locations, std::uint64_t onDiskBytes,
                       std::uint64_t freeableBytes, bool isPartial, records::Date measuredAt,
                       std::optional<std::string> note = std::nullopt, std::vector<DevDataItem> items = {},
                       std::optional<std::uint64_t> keepInUseBytes = std::nullopt);

    const std::string& id() const { return target.id; }
    // The keepInUse clean frees a part no one can know before it runs: never counted in a total.
    bool keepInUseIsUnknown() const { return target.cleaning.pruneFreesUnknown(); }
    // Nothing runs at the level keepInUse (a tool without a command for it, or a target only
    // shown), so that level frees nothing.
    bool keepInUseRunsNothing() const;
    // What the keepInUse level offers: known bytes, or a clean whose figure comes afterwards.
    bool offersKeepInUse() const { return keepInUseBytes > 0 || (keepInUseIsUnknown() && onDiskBytes > 0); }

    // The items a clean at that level would move or delete; nothing rather than an empty list.
    std::optional<std::vector<DevDataItem>> itemsFor(DevDataCleanLevel level) const;

    bool operator==(const DevDataMeasurement&) const = default;
};

} // namespace korvane::devdata
