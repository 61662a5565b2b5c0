#pragma once

#include "korvane/devdata/DevDataCleanLevel.hpp"
#include "korvane/devdata/DevDataCleaner.hpp"
#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// What one developer-data or Docker cleaning will do, said before anything runs: the commands
// or the entries bound for the Trash, the bytes it should free, the review texts, the tools
// that block it and what is measured again afterwards. The builders only read their inputs.
struct DevDataCleaningPlan {
    // The receipt is filed under "devdata:" + this; callers may prefix it ("auto:").
    std::string receiptID;
    std::string name;
    std::string title;
    std::vector<devdata::ToolCommand> commands;
    // Not empty: the user's name of what each command removes, one per command.
    std::vector<std::string> commandItems;
    std::uint64_t estimatedBytes = 0;
    std::string whySafe;
    std::vector<std::string> untouched;
    std::string restore;
    // Guard paths of the in-use check, the receipt's paths of a command run, and the folders
    // Trash items must lie inside.
    std::vector<records::FileURL> locations;
    std::vector<std::string> guardNames;
    devdata::DevDataCleaner::FreedMeasure freed;
    bool isDocker = false;
    // It removes Docker images, whose layers the engine may keep as build cache.
    bool removesDockerImages = false;
    std::optional<std::string> remeasureTargetID;
    // Not empty: a Trash plan, whose commands never run.
    std::vector<devdata::DevDataItem> trashItems;

    static const std::vector<std::string>& projectsAndSettings();
    // "Up to N of them may stay as build cache: …", said before images are removed.
    static std::string cacheMayKeepText(std::uint64_t bytes);
    static const std::vector<std::string>& dockerKeeps();

    // Measurements younger than this pass their freeable bytes on as the "before" figure.
    static constexpr double freshMeasurementSeconds = 600;

    // Nothing when there is nothing to run at that level.
    static std::optional<DevDataCleaningPlan> target(const devdata::DevDataMeasurement& measurement,
                                                     devdata::DevDataCleanLevel level, records::Date now);
    static DevDataCleaningPlan dockerBuildCache(bool everything, std::optional<int> unusedForDays,
                                                std::uint64_t estimatedBytes);
    // Exactly these build-cache records, one prune each: the layers removed images left behind.
    // Nothing when none has an id Docker's filter can match alone.
    static std::optional<DevDataCleaningPlan> dockerCacheOfRemovedImages(
        const std::vector<devdata::DockerInventory::BuildCache::Entry>& entries);
    // What removing images of these unique bytes surely gives back: up to `layersInCache` (the
    // image layers the build cache holds) may stay behind as cache until a build-cache prune.
    struct DockerImagesPromise {
        std::uint64_t uniqueBytes = 0;
        std::uint64_t mayStay = 0;
        std::uint64_t promised() const { return uniqueBytes - mayStay; }
    };
    static DockerImagesPromise dockerImagesPromise(std::uint64_t uniqueBytes, std::uint64_t layersInCache);
    // Nothing when every image is in use. `layersInCache` is the bytes of image layers the build
    // cache holds (BuildCache::imageLayerBytes): up to that much of the images stays behind as
    // cache, so only the rest is promised.
    static std::optional<DevDataCleaningPlan> dockerImages(const std::vector<devdata::DockerInventory::Image>& images,
                                                           std::uint64_t layersInCache = 0);
    // Nothing when every volume is attached.
    static std::optional<DevDataCleaningPlan> dockerVolumes(
        const std::vector<devdata::DockerInventory::Volume>& volumes);

    // The plans the page's Clean runs for the ticked rows, in the measurements' order: what is
    // safe now (in use kept), nothing for information rows or rows with nothing to free.
    static std::vector<DevDataCleaningPlan> selected(const std::set<std::string>& ids,
                                                     const std::vector<devdata::DevDataMeasurement>& measurements,
                                                     records::Date now);
    // A tool's command removes for good; a Trash plan keeps Put Back.
    bool isPermanent() const { return trashItems.empty(); }

    bool operator==(const DevDataCleaningPlan&) const = default;
};

} // namespace korvane::desktop
