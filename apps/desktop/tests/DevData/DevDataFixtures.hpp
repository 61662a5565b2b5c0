/*
 * Builds dev-data targets, items and measurements for tests from a few values, filling the
 * descriptive text with fixed strings. A target builder picks the kind of cleaning, and its result
 * goes into `measurement`, which adds sizes, a date and locations.
 */
#pragma once

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataCleaning.hpp"
#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/DevDataTrashRule.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop::testing {

// Either list may be empty: with no `prune` command, a target such as yarn in the selection tests
// is left out of the default ticks despite its 4'000 bytes.
inline devdata::DevDataTarget commandTarget(const std::string& id, std::vector<devdata::ToolCommand> prune,
                                            std::vector<devdata::ToolCommand> full)
{
    devdata::DevDataTarget target;
    target.id = id;
    target.name = id + " cache";
    target.cleaning = devdata::DevDataCleaning::toolCommands(std::move(prune), std::move(full));
    target.whySafe = "Rebuilt on demand.";
    target.restore = "Run the tool again.";
    // The id doubles as the process name, so "npm" is listed as in use by a process "npm".
    target.inUseProcesses = {id};
    return target;
}

inline devdata::DevDataTarget trashTarget(const std::string& id, bool allowsEverything = false)
{
    devdata::DevDataTarget target;
    target.id = id;
    target.name = id + " data";
    target.cleaning = devdata::DevDataCleaning::trash(devdata::DevDataTrashRule(1, 30, 1, false, allowsEverything));
    target.whySafe = "Old entries.";
    target.restore = "Put them back from the Trash.";
    target.inUseProcesses = {id};
    return target;
}

// The explanatory texts and the process list keep their default values here.
inline devdata::DevDataTarget informationalTarget(const std::string& id)
{
    devdata::DevDataTarget target;
    target.id = id;
    target.name = id;
    target.cleaning = devdata::DevDataCleaning::informational();
    return target;
}

// The path serves as the id too, so two items with the same path share an id.
inline devdata::DevDataItem item(const std::string& path, std::uint64_t bytes,
                                 std::optional<std::string> keepReason = std::nullopt)
{
    devdata::DevDataItem entry;
    entry.id = path;
    entry.name = records::FileURL::path(path).lastPathComponent();
    entry.url = records::FileURL::path(path);
    entry.freeableBytes = bytes;
    entry.keepReason = std::move(keepReason);
    return entry;
}

// Leaving out `keepInUse` differs from passing 0: in the selection tests npm then counts its full
// 500 bytes, while logs, given 0, counts none of its 9'000.
inline devdata::DevDataMeasurement measurement(devdata::DevDataTarget target, std::uint64_t freeable,
                                               records::Date measuredAt = records::Date{0},
                                               std::vector<devdata::DevDataItem> items = {},
                                               std::optional<std::uint64_t> keepInUse = std::nullopt,
                                               std::vector<records::FileURL> locations = {})
{
    // This must run before `target` is moved from below, as it reads the id: "npm" gives
    // "/home/user/.npm". An explicitly empty list is replaced as well.
    if (locations.empty()) locations = {records::FileURL::directory("/home/user/." + target.id)};
    // The doubled value keeps the first size above the freeable one, 1'000 against 500, but wraps
    // once `freeable` passes half the 64-bit range.
    return devdata::DevDataMeasurement(std::move(target), std::move(locations), freeable * 2, freeable, false,
                                       measuredAt, std::nullopt, std::move(items), keepInUse);
}

} // namespace korvane::desktop::testing
