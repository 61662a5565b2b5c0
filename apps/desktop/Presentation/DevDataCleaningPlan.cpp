/*
 * Turns developer data measurements and Docker listings into cleaning plans: the commands or Trash
 * items, the estimate, the way to measure what was freed, and the sentences shown to the user.
 * target() takes one of three routes by the kind of target, and selected() calls it for each
 * ticked measurement. The Docker functions build their commands from inventory entries or options
 * instead. An empty optional means there is nothing to clean that way. Where a plan lists names or
 * figures beside its commands, they are filled in the same loop and share the same order.
 */
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/DockerLanes.hpp"
#include "Models/DisplayFunctions.hpp"

#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/SimulatorRuntimes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvane::desktop {

using devdata::DevDataCleanLevel;
using devdata::DevDataProbe;
using FreedMeasure = devdata::DevDataCleaner::FreedMeasure;

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // The comparison is made by subtraction because a + b would already have wrapped around. With
    // a at 5 below the maximum and b at 10, 10 > 5 holds and the result stays at the maximum.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t freeableSum(const std::vector<devdata::DevDataItem>& items)
{
    std::uint64_t sum = 0;
    for (const auto& item : items) sum = saturatingAdd(sum, item.freeableBytes);
    return sum;
}

// The first list is taken by value, so passing dockerKeeps() copies it and leaves the shared
// static list unchanged.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::string plural(std::size_t count, const std::string& noun) { return countedText(count, noun); }

DevDataCleaningPlan fromTarget(const devdata::DevDataMeasurement& measurement)
{
    // Only what every route of target() shares is set here; the title, estimate, measure and
    // untouched lines are left to the route.
    const auto& target = measurement.target;
    DevDataCleaningPlan plan;
    plan.receiptID = target.id;
    plan.name = target.name;
    plan.whySafe = target.whySafe;
    plan.restore = target.restore;
    plan.guardNames = target.inUseProcesses;
    return plan;
}

DevDataCleaningPlan dockerPlan(std::string receiptID, std::string name)
{
    // The safety and restore texts stay unset, since no measured target stands behind these plans
    // to supply them; each caller writes its own.
    DevDataCleaningPlan plan;
    plan.receiptID = std::move(receiptID);
    plan.name = std::move(name);
    plan.isDocker = true;
    return plan;
}

} // namespace

std::string DevDataCleaningPlan::cacheMayKeepText(std::uint64_t bytes)
{
    return "Up to " + byteText(bytes) +
           " of them may stay as build cache: Docker keeps the layers BuildKit built, and Safe to remove offers them "
           "once the images are gone.";
}

const std::vector<std::string>& DevDataCleaningPlan::projectsAndSettings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> lines{"Your projects, source code and uncommitted work",
                                                "Settings and history of every tool"};
    return lines;
}

const std::vector<std::string>& DevDataCleaningPlan::dockerKeeps()
{
    static const std::vector<std::string> lines{"Containers — running or stopped — and their data",
                                                "Volumes (databases, uploads) and Linux machines"};
    return lines;
}

std::optional<DevDataCleaningPlan> DevDataCleaningPlan::target(const devdata::DevDataMeasurement& measurement,
                                                               DevDataCleanLevel level, records::Date now)
{
    const auto& target = measurement.target;

    // The order of the routes matters: a target with a Trash rule is handled here whatever its
    // probe, and the command route at the end takes only what the first two leave.
    if (target.cleaning.trashRule()) {
        auto items = measurement.itemsFor(level);
        if (!items) return std::nullopt;
        auto plan = fromTarget(measurement);
        plan.title = "Move " + std::to_string(items->size()) + " " + (items->size() == 1 ? "item" : "items") + " of " +
                     target.name + " to the Trash";
        plan.estimatedBytes = freeableSum(*items);
        // The items are moved out last, after the title has read their count and the estimate
        // their sizes.
        plan.trashItems = std::move(*items);
        plan.untouched = level == DevDataCleanLevel::keepInUse
                             ? joined({"Anything changed recently, or kept as the newest"}, projectsAndSettings())
                             : projectsAndSettings();
        plan.locations = measurement.locations;
        // This route moves items and sets no commands, so there are no figures per command to
        // give.
        plan.freed = FreedMeasure::perCommand({});
        plan.remeasureTargetID = target.id;
        return plan;
    }

    if (target.probe == DevDataProbe::simulatorRuntimes) {
        auto items = measurement.itemsFor(level);
        if (!items) return std::nullopt;
        auto plan = fromTarget(measurement);
        std::string names;
        std::vector<std::uint64_t> figures;
        // Each runtime adds one command and one figure in the same step, so the figure at an index
        // belongs to the command at that index.
        for (const auto& item : *items) {
            if (!names.empty()) names += ", ";
            names += item.name;
            plan.commands.push_back(devdata::SimulatorRuntimes::deleteCommand(item));
            figures.push_back(item.freeableBytes);
        }
        plan.title = "Delete " + names;
        plan.estimatedBytes = freeableSum(*items);
        plan.freed = FreedMeasure::perCommand(std::move(figures));
        plan.untouched = {"Your simulators and their apps' data"};
        // Cleaning everything may delete the newest runtimes too, so this promise is made at the
        // keep-in-use level only.
        if (level == DevDataCleanLevel::keepInUse) plan.untouched.push_back("The newest runtime of each platform");
        plan.remeasureTargetID = target.id;
        return plan;
    }

    // No commands for this level means the target cannot be cleaned at it, and no plan is made.
    auto commands = target.cleaning.commands(level);
    if (!commands) return std::nullopt;
    auto plan = fromTarget(measurement);
    plan.commands = std::move(*commands);
    // A figure older than the review window may no longer be true; the cleaner then measures first.
    const double age = now.timeIntervalSince(measurement.measuredAt);
    std::optional<std::uint64_t> before;
    // The comparison is strict: a measurement exactly freshMeasurementSeconds old leaves the
    // figure empty.
    if (age < freshMeasurementSeconds) before = measurement.freeableBytes;
    plan.title = std::string(level == DevDataCleanLevel::keepInUse ? "Keep what's in use" : "Clean everything") + ": " +
                 target.name;
    // Each level promises its own figure; a prune of what nothing uses frees a part known only once
    // it has run, so it promises none and the cleaner measures before and after.
    plan.estimatedBytes = level == DevDataCleanLevel::keepInUse ? measurement.keepInUseBytes : measurement.freeableBytes;
    // Docker plans get neither locations nor a target to measure again, and the earlier figure
    // goes unused: the engine's own totals tell what was freed, not the size of folders.
    if (target.probe == DevDataProbe::docker) {
        plan.untouched = joined(dockerKeeps(), projectsAndSettings());
        // What the engine gives back, as its totals say: an image prune prints less than it frees
        // when its layers go on as build cache until the prune after it.
        plan.freed = FreedMeasure::engineTotalsOfSteps();
        plan.isDocker = true;
    } else {
        plan.untouched = projectsAndSettings();
        plan.locations = measurement.locations;
        plan.freed = FreedMeasure::measure(target, measurement.locations, before);
        plan.remeasureTargetID = target.id;
    }
    return plan;
}

DevDataCleaningPlan DevDataCleaningPlan::dockerBuildCache(bool everything, std::optional<int> unusedForDays,
                                                          std::uint64_t estimatedBytes)
{
    auto plan = dockerPlan("docker-build-cache", "Docker build cache");
    // With everything off and 7 days given, the command becomes "docker builder prune -f --filter
    // until=168h". The -f answers Docker's confirmation prompt, which would otherwise wait for
    // input.
    devdata::ToolCommand command{"docker", {"builder", "prune"}};
    if (everything) command.arguments.push_back("-a");
    command.arguments.push_back("-f");
    if (unusedForDays) {
        command.arguments.push_back("--filter");
        // The filter takes a duration, which has no unit for days, so days become hours: 7 gives
        // "168h". Widening before the multiplication keeps a large number of days from overflowing
        // an int.
        command.arguments.push_back("until=" + std::to_string(static_cast<long long>(*unusedForDays) * 24) + "h");
    }
    plan.commands = {std::move(command)};
    if (everything) {
        plan.title = "Clean all build cache";
        plan.whySafe = "Builds recreate their cache; the next build of each image takes longer.";
    } else if (!unusedForDays) {
        plan.title = "Clean unused build cache";
        plan.whySafe = "Only cache no build references is removed.";
    } else {
        plan.title = "Clean build cache unused for " + std::to_string(*unusedForDays) + " days";
        plan.whySafe = "Only cache no build references, and none used in the last " + std::to_string(*unusedForDays) +
                       " days, is removed.";
    }
    plan.estimatedBytes = estimatedBytes;
    plan.restore = "The next build recreates what it needs.";
    plan.untouched = joined(joined({"Images and the cache builds are using"}, dockerKeeps()), projectsAndSettings());
    plan.freed = FreedMeasure::dockerReported();
    return plan;
}

std::optional<DevDataCleaningPlan> DevDataCleaningPlan::dockerCacheOfRemovedImages(
    const std::vector<devdata::DockerInventory::BuildCache::Entry>& entries)
{
    auto plan = dockerPlan("docker-build-cache", "Docker build cache");
    for (const auto& entry : entries) {
        // An entry whose id yields no command is skipped whole, so its bytes stay out of the
        // estimate and the item names keep step with the commands.
        auto command = devdata::DockerInventory::pruneCacheEntryCommand(entry.id);
        if (!command) continue;
        plan.commands.push_back(std::move(*command));
        // Docker's short ids have 12 characters too; an id shorter than that is used as it is.
        plan.commandItems.push_back("Build cache " + entry.id.substr(0, 12));
        plan.estimatedBytes = saturatingAdd(plan.estimatedBytes, entry.bytes);
    }
    if (plan.commands.empty()) return std::nullopt;
    plan.title = "Clean the build cache of removed images";
    plan.whySafe = "Only the layers of images Korvane removed, which Docker kept as cache, are removed; Docker keeps "
                   "any a build or an image uses again.";
    plan.restore = "The next build of those images recreates what it needs.";
    plan.untouched = joined(joined({"Images and the rest of the build cache"}, dockerKeeps()), projectsAndSettings());
    // What the engine gives back, as its totals say.
    plan.freed = FreedMeasure::engineTotals();
    return plan;
}

DevDataCleaningPlan::DockerImagesPromise DevDataCleaningPlan::dockerImagesPromise(std::uint64_t uniqueBytes,
                                                                                  std::uint64_t layersInCache)
{
    // The second figure is capped by the first, since no more can stay than the images hold alone.
    // With 3 GB unique, 5 GB of layers in the cache give 3 GB, and 1 GB gives 1 GB.
    return {uniqueBytes, std::min(uniqueBytes, layersInCache)};
}

std::optional<DevDataCleaningPlan> DevDataCleaningPlan::dockerImages(
    const std::vector<devdata::DockerInventory::Image>& images, std::uint64_t layersInCache)
{
    std::vector<devdata::DockerInventory::Image> candidates;
    // Images in use are dropped before anything is derived, so the commands, the count and the
    // estimate all cover the same candidates.
    for (const auto& image : images)
        if (image.containers <= 0) candidates.push_back(image);
    // One image at a time, so that each refusal is the image's own and the rest still go.
    auto removals = devdata::DockerInventory::removals(candidates);
    if (removals.empty()) return std::nullopt;

    // The set counts images, not rows: an image listed under two names can appear as two
    // candidates with one id.
    std::set<std::string> ids;
    bool someHasNames = false;
    for (const auto& image : candidates) {
        ids.insert(image.imageID);
        if (image.names.size() >= 2) someHasNames = true;
    }
    const auto count = ids.size();
    // Candidates with the ids A, A and B give a count of 2 against 3 rows, so some image has
    // several names. A single row holding two names is caught by the flag instead.
    const bool severalNames = count < candidates.size() || someHasNames;

    auto plan = dockerPlan("docker-images", "Docker images");
    plan.title = "Remove " + plural(count, "unused image");
    plan.whySafe = std::string("No container uses ") + (count == 1 ? "it" : "them") +
                   ". Layers other images share stay.";
    if (severalNames) plan.whySafe += " An image with more than one name is removed by every name.";
    // One item is named as itself, here and on its receipt.
    if (removals.size() == 1) plan.name = "Docker image " + removals.front().name;
    // The names are moved out here, so the plan's own name has to be taken from the removals
    // before this loop.
    for (auto& removal : removals) {
        plan.commands.push_back(std::move(removal.command));
        plan.commandItems.push_back(std::move(removal.name));
    }
    // The engine gives back what its totals lose: layers BuildKit built stay as cache.
    const auto promise = dockerImagesPromise(devdata::DockerInventory::uniqueBytes(candidates), layersInCache);
    plan.estimatedBytes = promise.promised();
    // The warning is added only when some of the promised bytes may remain as cache.
    if (promise.mayStay > 0) plan.whySafe += " " + cacheMayKeepText(promise.mayStay);
    plan.freed = FreedMeasure::engineTotals();
    plan.removesDockerImages = true;
    plan.restore = "`docker pull` or rebuild an image when you need it again.";
    plan.untouched = joined(joined({"Images a container uses"}, dockerKeeps()), projectsAndSettings());
    return plan;
}

std::optional<DevDataCleaningPlan> DevDataCleaningPlan::dockerVolumes(
    const std::vector<devdata::DockerInventory::Volume>& volumes)
{
    // These pointers refer to the caller's list, which outlives them; nothing is copied, and
    // volumes attached to a container are left out.
    std::vector<const devdata::DockerInventory::Volume*> chosen;
    for (const auto& volume : volumes)
        if (volume.links <= 0) chosen.push_back(&volume);
    if (chosen.empty()) return std::nullopt;

    auto plan = dockerPlan("docker-volumes", "Docker volumes");
    if (chosen.size() == 1) plan.name = "Docker volume " + DockerLanes::shortVolumeName(*chosen.front());
    plan.title = "Remove " + plural(chosen.size(), "volume");
    std::vector<std::uint64_t> figures;
    for (const auto* volume : chosen) {
        // The name comes from Docker's output; after "--" it cannot pass for an option.
        plan.commands.push_back({"docker", {"volume", "rm", "--", volume->name}});
        plan.estimatedBytes = saturatingAdd(plan.estimatedBytes, volume->sizeBytes);
        // Kept in the order of the commands, so that each volume's size can be credited to its own
        // removal.
        figures.push_back(volume->sizeBytes);
    }
    plan.freed = FreedMeasure::perItem(std::move(figures));
    const std::string which = chosen.size() == 1 ? "it" : "them";
    plan.whySafe = "No container is attached to " + which + ". You chose " + which + " yourself.";
    // Nothing can bring a volume back, so the restore text carries the warning instead.
    plan.restore = "Volumes don't go to the Trash: what they held is gone.";
    plan.untouched = joined({"Volumes a container is attached to", "Containers — running or stopped — and their data"},
                            projectsAndSettings());
    return plan;
}

std::vector<DevDataCleaningPlan> DevDataCleaningPlan::selected(const std::set<std::string>& ids,
                                                               const std::vector<devdata::DevDataMeasurement>& measurements,
                                                               records::Date now)
{
    std::vector<DevDataCleaningPlan> plans;
    // The plans follow the order of the measurements, not of the ids, and an id without a
    // measurement is ignored.
    for (const auto& measurement : measurements) {
        if (!ids.count(measurement.target.id)) continue;
        // An informational target, or one that offers no keep-in-use cleaning, gives no plan even
        // when its id was ticked.
        if (measurement.target.cleaning.isInformational() || !measurement.offersKeepInUse()) continue;
        // A joint clean uses the keep-in-use level only. target() may still return nothing, so
        // there can be fewer plans than ids.
        if (auto plan = target(measurement, devdata::DevDataCleanLevel::keepInUse, now)) plans.push_back(std::move(*plan));
    }
    return plans;
}

} // namespace korvane::desktop
