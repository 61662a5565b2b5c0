/*
 * Builds the value objects that whole-computer tests feed to the code under test and compare with
 * its results. Each builder takes the few fields a test cares about and fills in others from a
 * path, an id or a fixed default, so equal arguments give equal field values. The functions share
 * no state and touch no disk: the paths are plain text and need not exist.
 */
#pragma once

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/ProjectRecord.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Small builders for the whole-computer tests: map nodes, measurements, projects and applications.
namespace korvane::desktop::testing {

// Decimal units, not powers of 1024: 2 * GB is exactly 2,000,000,000 bytes.
inline constexpr std::uint64_t GB = 1'000'000'000;
inline constexpr std::uint64_t MB = 1'000'000;

// The byte count is taken as given and not summed from the children, so a test that needs a
// consistent tree must pass matching totals.
inline devdata::DiskMapNode node(const std::string& path, std::uint64_t bytes, std::vector<devdata::DiskMapNode> children = {})
{
    // The name is what follows the last slash: "/home/me" gives "me". Without a slash, rfind
    // returns npos, adding 1 wraps to 0 and the whole path becomes the name. A trailing slash
    // gives an empty name.
    return devdata::DiskMapNode{.path = path, .name = path.substr(path.rfind('/') + 1), .bytes = bytes,
                                .children = std::move(children)};
}

inline devdata::GeneratedFolderFind find(const std::string& path, std::uint64_t bytes, const std::string& rule = "node_modules")
{
    return devdata::GeneratedFolderFind{.path = path, .ruleName = rule, .bytes = bytes};
}

inline devdata::DevDataMeasurement measurement(const std::string& id, std::vector<std::string> locations, std::uint64_t onDisk,
                                               std::uint64_t freeable, std::optional<std::uint64_t> keepInUse = std::nullopt,
                                               bool informational = false,
                                               std::optional<devdata::DevDataProbe> probe = std::nullopt)
{
    devdata::DevDataTarget target{.id = id, .name = "Target " + id, .category = devdata::DevDataCategory::packageCaches};
    target.summary = "Summary of " + id + ".";
    target.whySafe = "Why " + id + " is safe.";
    // An informational target carries no command; the others get a tool command with placeholder
    // words.
    target.cleaning = informational ? devdata::DevDataCleaning::informational()
                                    : devdata::DevDataCleaning::toolCommand(devdata::ToolCommand{"tool", {"clean"}}, std::nullopt);
    target.probe = probe;
    std::vector<records::FileURL> urls;
    for (const auto& location : locations) urls.push_back(records::FileURL::directory(location));
    return devdata::DevDataMeasurement(target, urls, onDisk, freeable, false, records::Date{0}, std::nullopt, {}, keepInUse);
}

inline records::GeneratedItem generated(const std::string& relativePath, std::uint64_t bytes)
{
    records::GeneratedItem item;
    item.relativePath = relativePath;
    item.bytes = bytes;
    item.isDirectory = true;
    return item;
}

inline records::ProjectRecord project(const std::string& path, records::ProjectState state, std::uint64_t reclaimable,
                                     std::vector<records::GeneratedItem> items = {})
{
    records::ProjectRecord record;
    // The path doubles as the id, so two records built from the same path share one id.
    record.id = path;
    record.repositoryName = path.substr(path.rfind('/') + 1);
    record.path = records::FileURL::directory(path);
    record.state = state;
    record.reclaimableBytes = reclaimable;
    record.generatedItems = std::move(items);
    return record;
}

inline devdata::InstalledApp app(const std::string& path, const std::string& name, std::uint64_t bundleBytes,
                                 std::uint64_t dataBytes = 0, std::optional<records::Date> lastUsed = std::nullopt)
{
    devdata::InstalledApp out{.url = records::FileURL::path(path), .name = name, .bundleBytes = bundleBytes, .lastUsed = lastUsed};
    // Zero data bytes means no data location at all, not a location of size zero.
    if (dataBytes > 0)
        out.dataLocations.push_back(devdata::AppDataLocation{
            .url = records::FileURL::directory("/home/me/.config/" + name), .kind = "Configuration", .bytes = dataBytes});
    return out;
}

} // namespace korvane::desktop::testing
