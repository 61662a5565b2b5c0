/*
 * Builds the cleanup suggestions for the whole computer from data already gathered: project
 * records, developer data measurements, Docker usage, the disk map and the application inventory.
 * The entry point settles the paths, runs six builders that each turn some of this data into
 * items, then drops small items and orders the rest. The builders pass nothing to each other, so
 * double counting is limited by what they leave out: the folder builder subtracts bytes of
 * projects, generated folders and developer data, and the developer data builder leaves Docker to
 * its own builder. When the map, the Docker reading or the inventory is absent, the builders that
 * need it return fewer items or none.
 */
#include "Presentation/ComputerCleanupPlanner.hpp"

#include "Presentation/IdleProjects.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/AppRemoval.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataTexts.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace korvane::desktop::ComputerCleanupPlanner {

using devdata::DevDataCategory;
using devdata::GeneratedFolderFind;
using records::FileURL;
using records::ProjectState;

namespace {

// "Installer packages", to begin a sentence.
std::string installerPackages()
{
    std::string words(platform_words::installerPackage);
    // The word must not be empty, since front() is undefined on an empty string. The cast to
    // unsigned char matters because toupper is undefined for negative char values. Only the first
    // byte changes.
    words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
    return words + "s";
}

std::string counted(std::size_t count, std::string_view word) { return countedText(count, word); }

// Prefers the paths given with the inputs and derives them from home only when there are none.
// plan() stores the result in its copy, so its builders take the first branch, while a builder
// called on its own still gets usable paths.
ComputerPaths pathsOf(const ComputerPlanInputs& inputs)
{
    return inputs.paths ? *inputs.paths : ComputerPaths::forHome(inputs.home.standardized().path());
}


// "/a/b" gives "b", and a path without a slash comes back whole. A trailing slash would give an
// empty string, so pass paths without one.
std::string lastComponent(std::string_view path)
{
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/a/b" gives "/a", while "/a" and "/" both give "/", so an absolute path never yields an empty
// parent. A path without a slash is returned unchanged.
std::string parentOf(std::string_view path)
{
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool isIdle(const records::ProjectRecord& project) { return IdleProjects::counts(project); }

} // namespace

const std::set<std::string>& managedByTheirApp()
{
    // Compared with target.id, so the spelling must match exactly. A listed target gets no item,
    // not even one that is only shown, but its measurement still counts in coveredBytes, so
    // folderItems doesn't report the same bytes as an unexplained folder.
    static const std::set<std::string> ids{"claude-desktop-vm", "claude-agent-sessions", "codex-runtimes"};
    return ids;
}

ComputerPlan plan(const ComputerPlanInputs& given)
{
    // The copy lets the paths be filled in once; with the caller's inputs passed on as they are,
    // each builder that needs paths would derive them again.
    ComputerPlanInputs inputs = given;
    if (!inputs.paths) inputs.paths = pathsOf(given);

    std::vector<ComputerPlanItem> all;
    // The order of the builders shows in the result only as a tie-break: the stable sort below
    // keeps it for items of equal tier and size.
    for (auto* builder : {projectItems, developerDataItems, dockerItems, trashItems, folderItems, appItems}) {
        auto items = builder(inputs);
        std::move(items.begin(), items.end(), std::back_inserter(all));
    }
    // Applied to finished items, so it is the sum over a group that has to reach the minimum:
    // three idle projects of 40 MB each make one item of 120 MB, which stays.
    std::erase_if(all, [](const ComputerPlanItem& item) { return item.bytes < minimumItemBytes; });
    // The tier outweighs the size: a 200 MB item of an earlier tier stands before a 50 GB item of
    // a later one. Within a tier the largest comes first.
    std::stable_sort(all.begin(), all.end(), [](const ComputerPlanItem& a, const ComputerPlanItem& b) {
        if (a.tier != b.tier) return a.tier < b.tier;
        return a.bytes > b.bytes;
    });
    return ComputerPlan{std::move(all)};
}

// Gives up to three items: idle projects, projects in work, and generated folders outside the scan
// locations. The first two are sums over the project records and need no map; the third comes from
// the map alone and offers to add locations instead of cleaning.
std::vector<ComputerPlanItem> projectItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    std::size_t idleCount = 0, activeCount = 0;
    std::uint64_t idleBytes = 0, activeBytes = 0;
    for (const auto& project : inputs.projects) {
        // Projects with nothing to reclaim are left out of the counts too, so the number in a
        // title is that of projects that would free something.
        if (project.reclaimableBytes == 0) continue;
        // Idleness is tested first, so a project is never counted in both groups even if its state
        // is also active or recent. One that is neither idle, active nor recent adds to no item.
        if (isIdle(project)) {
            ++idleCount;
            idleBytes += project.reclaimableBytes;
        } else if (project.state == ProjectState::active || project.state == ProjectState::recent) {
            ++activeCount;
            activeBytes += project.reclaimableBytes;
        }
    }
    if (idleCount > 0)
        out.push_back({.id = "projects-idle",
                       .tier = ComputerPlanTier::safe,
                       .title = "Rebuildable folders in " + counted(idleCount, "idle project"),
                       .detail = "node_modules, builds and caches in projects you haven't touched lately. They move to "
                                 "the Trash after a Git check, with Put Back.",
                       .bytes = idleBytes,
                       .symbol = "arrow.triangle.branch",
                       .action = {ComputerPlanAction::Worktrees{}},
                       .actionTitle = "Review"});
    if (activeCount > 0)
        out.push_back({.id = "projects-active",
                       .tier = ComputerPlanTier::review,
                       .title = "Rebuildable folders in " + counted(activeCount, "project") + " you're working on",
                       .detail = "They come back with the next install or build, which will be slower.",
                       .bytes = activeBytes,
                       .symbol = "bolt",
                       .action = {ComputerPlanAction::Worktrees{}},
                       .actionTitle = "Review"});

    if (!inputs.map) return out;
    std::vector<std::string> locations;
    // The closing slash makes the prefix test stop at a folder border: "/home/u/code/" matches
    // "/home/u/code/site" but not "/home/u/codex".
    for (const auto& location : inputs.locations) locations.push_back(location.standardized().path() + "/");
    std::vector<GeneratedFolderFind> outside;
    for (const auto& find : inputs.map->generated) {
        // The find gets a closing slash as well, so one whose path equals a location counts as
        // inside it.
        const std::string probe = find.path + "/";
        const bool inside = std::any_of(locations.begin(), locations.end(),
                                        [&](const std::string& location) { return probe.starts_with(location); });
        if (!inside) outside.push_back(find);
    }
    const auto folders = projectFolders(outside, inputs.home);
    std::uint64_t total = 0;
    std::set<std::string> parents;
    // Bytes are summed over the finds, but projects are counted once each through the set: two
    // generated folders of one project add both sizes and one project to the title.
    for (const auto& find : outside) {
        total += find.bytes;
        parents.insert(find.projectPath());
    }
    // Covers both no finds outside the locations and finds that all measure zero.
    if (total == 0 || folders.empty()) return out;

    const std::string home = inputs.home.standardized().path();
    std::string detail = "In ";
    // projectFolders returns the largest first, so these are the four largest. With six folders
    // the text names four and ends with "and 2 more".
    for (std::size_t index = 0; index < std::min<std::size_t>(folders.size(), 4); ++index) {
        if (index > 0) detail += ", ";
        detail += compactHomePath(folders[index].first.path(), home) + " (" + byteText(folders[index].second) + ")";
    }
    if (folders.size() >= 5) detail += ", and " + std::to_string(folders.size() - 4) + " more";
    detail += ". Scan these folders to review them project by project.";
    std::vector<FileURL> urls;
    // The action carries every folder, also those the text only counts as "more".
    for (const auto& folder : folders) urls.push_back(folder.first);
    out.push_back({.id = "projects-outside",
                   .tier = ComputerPlanTier::safe,
                   .title = "node_modules and builds in " + counted(parents.size(), "project") + " Korvane doesn't scan yet",
                   .detail = std::move(detail),
                   .bytes = total,
                   .symbol = "folder.badge.plus",
                   .action = {ComputerPlanAction::AddLocations{std::move(urls)}},
                   .actionTitle = "Scan Folders"});
    return out;
}

// Works in two passes. The first assigns each find to a folder at most two levels below home, or
// to its direct parent when it lies outside home. The second merges siblings into their common
// parent. The order vectors remember which folder was seen first, because std::map iterates by
// key; with the stable sort at the end, folders of equal size keep that order.
std::vector<std::pair<FileURL, std::uint64_t>> projectFolders(const std::vector<GeneratedFolderFind>& finds, const FileURL& homeURL)
{
    const std::string home = homeURL.standardized().path();
    // A home of "/" already ends in a slash; adding another would give a prefix that standardized
    // paths don't start with.
    const std::string homePrefix = home == "/" ? "/" : home + "/";
    std::vector<std::string> order;
    std::map<std::string, std::uint64_t> totals;
    auto add = [&](const std::string& folder, std::uint64_t bytes) {
        auto [entry, inserted] = totals.emplace(folder, 0);
        if (inserted) order.push_back(folder);
        entry->second += bytes;
    };
    for (const auto& find : finds) {
        std::string folder;
        if (find.path.starts_with(homePrefix)) {
            std::vector<std::string> components;
            std::string_view rest = std::string_view(find.path).substr(homePrefix.size());
            // Cuts the rest at its slashes and ignores empty pieces, so a doubled slash adds no
            // component. The piece after the last slash is taken before the loop ends.
            while (!rest.empty()) {
                auto slash = rest.find('/');
                auto component = rest.substr(0, slash);
                if (!component.empty()) components.emplace_back(component);
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            // Below home, "code/site/node_modules" has three components and keeps "code/site";
            // "code/site/web/node_modules" keeps the same two, so both add to one folder.
            // "site/node_modules" keeps only "site", as keeping two would offer the generated
            // folder itself. A single component is kept as it is.
            const std::size_t kept = components.size() >= 3 ? 2 : 1;
            // Takes the closing slash off again, since each component brings its own. With home
            // "/" this leaves an empty string, and the first component turns it into "/name".
            folder = homePrefix.substr(0, homePrefix.size() - 1);
            for (std::size_t index = 0; index < std::min(kept, components.size()); ++index) folder += "/" + components[index];
        } else {
            folder = parentOf(find.path);
        }
        add(folder, find.bytes);
    }

    // Folders that hold unrelated things. Their subfolders stay separate entries, so the user
    // isn't asked to scan a whole container for the sake of two projects in it.
    static const std::set<std::string> containers{"Documents", "Desktop", "Downloads", "Library", ".config", ".codex", "Projects"};
    std::map<std::string, std::vector<std::string>> groups;
    std::vector<std::string> groupOrder;
    for (const auto& folder : order) {
        auto parent = parentOf(folder);
        auto [group, inserted] = groups.emplace(parent, std::vector<std::string>{});
        if (inserted) groupOrder.push_back(parent);
        group->second.push_back(folder);
    }
    std::vector<std::string> resultOrder;
    std::map<std::string, std::uint64_t> result;
    auto keep = [&](const std::string& folder, std::uint64_t bytes) {
        auto [entry, inserted] = result.emplace(folder, 0);
        if (inserted) resultOrder.push_back(folder);
        entry->second += bytes;
    };
    for (const auto& parent : groupOrder) {
        const auto& members = groups[parent];
        // "code/a" and "code/b" below home become "code", while "Projects/a" and "Projects/b" stay
        // apart. A lone folder keeps its own path. Folders directly in home or outside it don't
        // merge either, since that would offer home itself or a folder beyond it.
        const bool merges = members.size() >= 2 && parent != home && parent.starts_with(homePrefix) &&
                            containers.count(lastComponent(parent)) == 0;
        // keep() adds to an existing entry, so the members of a merged group sum up under the
        // parent. If the parent was already a result of its own, from a generated folder directly
        // inside it, both amounts end in that one entry.
        for (const auto& folder : members) keep(merges ? parent : folder, totals[folder]);
    }
    std::vector<std::pair<FileURL, std::uint64_t>> out;
    for (const auto& folder : resultOrder) out.emplace_back(FileURL::directory(folder), result[folder]);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

// Each target gets at most one item, from one of three branches: a clean that can run while
// keeping what's in use, a clean that would remove everything and is only shown, or informational
// data. Docker is skipped here because dockerItems reports it in more detail.
std::vector<ComputerPlanItem> developerDataItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    for (const auto& measurement : inputs.measurements) {
        const auto& target = measurement.target;
        if (target.probe == devdata::DevDataProbe::docker || managedByTheirApp().count(target.id) > 0) continue;
        // A ticked row runs this clean, so the row counts what it frees and nothing more.
        const auto clean = target.cleaning.isInformational()
                               ? std::nullopt
                               : DevDataCleaningPlan::target(measurement, devdata::DevDataCleanLevel::keepInUse, inputs.now);
        // An empty clean has two causes: the target is informational, or no clean exists that
        // keeps what's in use. The next branch asks isInformational() again to tell them apart.
        if (clean) {
            // A prune of what nothing uses promises no figure before it runs: the cache's size is the most.
            const bool unknown = measurement.keepInUseIsUnknown();
            // This branch has no minimum of its own. A clean that can run needs only
            // minimumItemBytes, applied in plan(), while the two branches that just show data ask
            // for minimumShownDeveloperBytes.
            out.push_back({.id = "devdata-" + target.id,
                           .tier = ComputerPlanTier::safe,
                           .title = target.name,
                           .detail = target.whySafe,
                           .bytes = unknown ? measurement.freeableBytes : clean->estimatedBytes,
                           .symbol = std::string(devdata::symbol(target.category)),
                           .isUpperBound = unknown,
                           .freesUnknown = unknown,
                           .action = {ComputerPlanAction::CleanDeveloperData{target.id}},
                           .actionTitle = "Clean…"});
        } else if (!target.cleaning.isInformational()) {
            // Only a clean of everything would free it: shown for the user to choose on its own page.
            if (measurement.freeableBytes < minimumShownDeveloperBytes) continue;
            const auto command = DevDataListTexts::onlyCommandCleaningAll(measurement);
            out.push_back({.id = "devdata-" + target.id,
                           .tier = ComputerPlanTier::review,
                           .title = target.name,
                           .detail = target.whySafe + " Not ticked: " +
                                     (command ? "its only clean, " + *command + ", removes all of it, what's in use too."
                                              : "keeping what's in use leaves all of it."),
                           .bytes = measurement.freeableBytes,
                           .symbol = std::string(devdata::symbol(target.category)),
                           .action = {ComputerPlanAction::ShowDeveloperData{target.id}},
                           .actionTitle = "Show"});
        } else if (measurement.onDiskBytes >= minimumShownDeveloperBytes) {
            // Nothing here can be freed by a clean, so the item reports the space the data takes
            // on disk, and the minimum is tested against that figure as well.
            out.push_back({.id = "devdata-" + target.id,
                           .tier = ComputerPlanTier::review,
                           .title = target.name,
                           .detail = target.summary + " " + target.whySafe,
                           .bytes = measurement.onDiskBytes,
                           .symbol = std::string(devdata::symbol(target.category)),
                           .action = {ComputerPlanAction::ShowDeveloperData{target.id}},
                           .actionTitle = "Show"});
        }
    }
    return out;
}

// Gives up to two items, split by what a loss would mean. Build cache and unused images can be
// built or pulled again and share one safe item; volumes may hold the only copy of their data and
// go to the review tier.
std::vector<ComputerPlanItem> dockerItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    if (!inputs.docker) return out;
    const auto& docker = *inputs.docker;
    const std::uint64_t cleanable = docker.buildCache.reclaimableBytes + docker.unusedImageBytes();
    if (cleanable > 0)
        out.push_back({.id = "docker-cleanable",
                       .tier = ComputerPlanTier::safe,
                       .title = "Docker build cache and unused images",
                       .detail = "Cache no build uses and images no container uses. Containers and volumes are never touched.",
                       .bytes = cleanable,
                       .symbol = "shippingbox",
                       .action = {ComputerPlanAction::Docker{}},
                       .actionTitle = "Review"});
    std::size_t unusedCount = 0;
    std::uint64_t unusedBytes = 0;
    for (const auto& volume : docker.volumes)
        if (volume.links < 1) {
            ++unusedCount;
            unusedBytes += volume.sizeBytes;
        }
    // Tests the bytes, not the count, so unused volumes that all measure zero give no item. When
    // there is one, its title still counts the empty volumes among them.
    if (unusedBytes > 0)
        out.push_back({.id = "docker-volumes",
                       .tier = ComputerPlanTier::review,
                       .title = counted(unusedCount, "Docker volume") + " no container uses",
                       .detail = "Volumes hold databases and uploads, so none is ticked for you. Tick one you're sure about "
                                 "on the Docker page.",
                       .bytes = unusedBytes,
                       .symbol = "cylinder.split.1x2",
                       .action = {ComputerPlanAction::Docker{}},
                       .actionTitle = "Show"});
    return out;
}

// The size comes from the disk map, so it is as old as that map and doesn't follow what was
// trashed or emptied since. The action only opens the Trash; emptying it is left to the user.
std::vector<ComputerPlanItem> trashItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    if (!inputs.map) return out;
    const auto paths = pathsOf(inputs);
    const auto* node = inputs.map->node(paths.trash);
    if (node == nullptr || node->bytes == 0) return out;
    out.push_back({.id = "trash",
                   .tier = ComputerPlanTier::safe,
                   .title = "The Trash",
                   .detail = "What's in the Trash still takes space until it's emptied. Check it, then Empty Trash in your " +
                             std::string(platform_words::fileManager) + ".",
                   .bytes = node->bytes,
                   .symbol = "trash",
                   .action = {ComputerPlanAction::OpenTrash{}},
                   .actionTitle = "Open Trash"});
    return out;
}

// Lists the places of developer data and of application data. folderItems skips a home folder only
// if its path equals one of these; developer data deeper inside a folder is subtracted through
// coveredBytes instead. Paths are standardized so that plain string comparison works.
std::vector<std::string> coveredPaths(const ComputerPlanInputs& inputs)
{
    std::vector<std::string> out;
    for (const auto& measurement : inputs.measurements)
        for (const auto& location : measurement.locations) out.push_back(location.standardized().path());
    if (inputs.inventory)
        for (const auto& app : inputs.inventory->apps)
            for (const auto& data : app.dataLocations) out.push_back(data.url.standardized().path());
    return out;
}

// A measurement has one size for all its locations, so it is counted whole as soon as one of them
// lies inside the path. Using any_of instead of adding per location keeps a measurement with two
// locations in the same folder from counting twice.
std::uint64_t coveredBytes(std::string_view path, const ComputerPlanInputs& inputs)
{
    std::uint64_t total = 0;
    for (const auto& measurement : inputs.measurements)
        if (std::any_of(measurement.locations.begin(), measurement.locations.end(),
                        [&](const FileURL& location) { return isInside(location.standardized().path(), path); }))
            total += measurement.onDiskBytes;
    return total;
}

// The first match wins, so a media or document folder keeps its kind even if its name starts with
// a dot. Paths are compared as exact strings and must be written the same way in the map and in
// the path table. The check for an empty name protects front().
FolderKind folderKind(std::string_view path, std::string_view name, const ComputerPaths& paths)
{
    auto listed = [&](const std::vector<std::string>& folders) {
        return std::find(folders.begin(), folders.end(), path) != folders.end();
    };
    if (path == paths.downloads) return {"Downloads", "Old downloads, videos and archives add up.", "arrow.down.circle"};
    if (listed(paths.mediaFolders))
        return {std::string(name), "Your media. Move what you don't need nearby to an external drive.", "photo.on.rectangle"};
    if (listed(paths.documentFolders))
        return {std::string(name), "Your files, besides the projects Korvane already counted.", "doc"};
    if (!name.empty() && name.front() == '.')
        return {"Hidden folder " + std::string(name), "A tool keeps data here. Check what it is before deleting anything.",
                "eye.slash"};
    return {std::string(name), "Check what's inside.", "folder"};
}

// Offers the folders directly in home, each with only the bytes not accounted for elsewhere. The
// cheap tests come first: size, folders of other kinds, exact covered paths. Only then are
// generated folders, projects and developer data subtracted, and the remainder has to pass the
// size test again.
std::vector<ComputerPlanItem> folderItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    if (!inputs.map) return out;
    const auto paths = pathsOf(inputs);
    const std::string home = inputs.home.standardized().path();
    const auto* homeNode = inputs.map->node(home);
    if (homeNode == nullptr) return out;
    const auto covered = coveredPaths(inputs);

    // The Library, the stores' application data and the Trash are counted by their own kinds.
    std::vector<std::string> ownKinds = paths.libraryFolders;
    ownKinds.insert(ownKinds.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
    ownKinds.push_back(paths.trash);

    for (const auto& child : homeNode->children) {
        if (child.bytes < minimumHomeFolderBytes) continue;
        // Mind the direction: the child is skipped when one of these folders lies inside it, not
        // the other way round. A hidden folder that merely contains a store's data folder is
        // therefore left out whole.
        if (std::any_of(ownKinds.begin(), ownKinds.end(), [&](const std::string& folder) { return isInside(folder, child.path); }))
            continue;
        if (std::find(covered.begin(), covered.end(), child.path) != covered.end()) continue;

        // Each byte once: a project's rebuildable folders that the map found too are not counted again.
        std::vector<const GeneratedFolderFind*> finds;
        std::uint64_t elsewhere = 0;
        // A find inside one already kept is passed over, so nested generated folders count once.
        // This relies on the map listing an outer folder before the ones within it.
        for (const auto& find : inputs.map->generated) {
            if (!isBelow(find.path, child.path)) continue;
            if (std::any_of(finds.begin(), finds.end(), [&](const auto* kept) { return isInside(find.path, kept->path); }))
                continue;
            finds.push_back(&find);
            elsewhere += find.bytes;
        }
        for (const auto& project : inputs.projects) {
            const std::string projectPath = project.path.standardized().path();
            if (!isBelow(projectPath, child.path)) continue;
            std::uint64_t alreadyFound = 0;
            for (const auto& item : project.generatedItems) {
                if (item.exclusion) continue;
                // Joined and standardized so that it can be compared with the paths the map
                // reports.
                const std::string itemPath = standardizedPath(projectPath + "/" + item.relativePath);
                if (std::any_of(finds.begin(), finds.end(), [&](const auto* find) { return isInside(itemPath, find->path); }))
                    alreadyFound += item.bytes;
            }
            // Adds only what the map didn't already supply: with 5 GB reclaimable and 3 GB of it
            // found above, 2 GB are added. The min() keeps the unsigned subtraction from wrapping
            // when the items found sum to more than the project's figure; then nothing is added.
            elsewhere += project.reclaimableBytes - std::min(alreadyFound, project.reclaimableBytes);
        }
        elsewhere += coveredBytes(child.path, inputs);
        // The first test protects the second, as the unsigned difference would wrap to a huge
        // number if more were counted elsewhere than the folder holds. A 10 GB folder with 8.5 GB
        // counted elsewhere leaves 1.5 GB, under the 2 GB minimum, and is dropped.
        if (elsewhere >= child.bytes || child.bytes - elsewhere < minimumHomeFolderBytes) continue;

        const auto kind = folderKind(child.path, child.name, paths);
        std::string detail = kind.detail;
        if (!child.children.empty()) {
            std::string largest = "Largest inside: ";
            // Takes the first three children as they come, so the wording depends on the map
            // listing children by size. Their sizes are the full ones, without the subtraction
            // above, and one of them can exceed the bytes of the item.
            for (std::size_t index = 0; index < std::min<std::size_t>(child.children.size(), 3); ++index) {
                if (index > 0) largest += ", ";
                largest += child.children[index].name + " " + byteText(child.children[index].bytes);
            }
            detail = largest + ". " + kind.detail;
        }
        out.push_back({.id = "folder-" + child.path,
                       .tier = ComputerPlanTier::review,
                       .title = kind.title + " — " + compactHomePath(child.path, home),
                       .detail = std::move(detail),
                       .bytes = child.bytes - elsewhere,
                       .symbol = kind.symbol,
                       .action = {ComputerPlanAction::Reveal{FileURL::directory(child.path)}},
                       .actionTitle = std::string(platform_words::showInFileManager)});
    }
    return out;
}

// Takes applications in the inventory's order and stops at maximumUnusedApps, so that order
// decides which ones are left out when more qualify.
std::vector<devdata::InstalledApp> unusedApps(const ComputerPlanInputs& inputs)
{
    std::vector<devdata::InstalledApp> out;
    if (!inputs.inventory) return out;
    for (const auto& app : inputs.inventory->apps) {
        if (out.size() >= maximumUnusedApps) break;
        // Application and data count together: a 250 MB application with 60 MB of data passes the
        // 300 MB minimum, though neither would alone.
        if (app.bundleBytes + app.dataBytes() < minimumUnusedAppBytes) continue;
        // The lookup uses the standardized path, so runningApps has to hold paths in that form for
        // a running application to be recognized.
        if (inputs.runningApps.count(app.url.standardized().path()) > 0) continue;
        // A distribution package belongs to the system.
        if (app.isApple && !app.isAppStore) continue;
        // No figure means no use was ever recorded, and such an application passes this test. With
        // a figure, 29 days is skipped and 30 is kept.
        const auto idle = app.idleDays(inputs.now);
        if (idle && *idle < unusedAppIdleDays) continue;
        // Dated from only part of its data: used at least that recently, not proven unused.
        if (app.lastUsedIsLowerBound) continue;
        out.push_back(app);
    }
    return out;
}

// Gives one item for all leftovers, one for all installers and one for each unused application.
// They share one tier, so in the plan they are ordered among themselves by size alone.
std::vector<ComputerPlanItem> appItems(const ComputerPlanInputs& inputs)
{
    std::vector<ComputerPlanItem> out;
    if (!inputs.inventory) return out;
    const auto& inventory = *inputs.inventory;
    const std::string restore = std::string(records::platform_words::fileManagersPutBack);
    if (inventory.leftoverBytes() > 0) {
        std::string names;
        // Up to three names serve as examples; the count in the title and the bytes cover every
        // leftover.
        for (std::size_t index = 0; index < std::min<std::size_t>(inventory.leftovers.size(), 3); ++index) {
            if (index > 0) names += ", ";
            names += inventory.leftovers[index].url.lastPathComponent();
        }
        out.push_back({.id = "apps-leftovers",
                       .tier = ComputerPlanTier::apps,
                       .title = "Data left by " + counted(inventory.leftovers.size(), "app") + " that aren't installed",
                       .detail = "Folders in " + std::string(platform_words::yourDataFolders) + " no installed app claims, like " +
                                 names + ". Check each one; they move to the Trash, with " + restore + ".",
                       .bytes = inventory.leftoverBytes(),
                       .symbol = "questionmark.folder",
                       .action = {ComputerPlanAction::Apps{AppsFilter::leftovers()}},
                       .actionTitle = "Review"});
    }
    if (inventory.installerBytes() > 0)
        out.push_back({.id = "apps-installers",
                       .tier = ComputerPlanTier::apps,
                       .title = counted(inventory.installers.size(), "installer") + " in Downloads",
                       .detail = installerPackages() + " you already installed from. They move to the Trash, with " + restore + ".",
                       .bytes = inventory.installerBytes(),
                       .symbol = "opticaldiscdrive",
                       .action = {ComputerPlanAction::Apps{AppsFilter::installers()}},
                       .actionTitle = "Review"});
    const auto paths = pathsOf(inputs);
    for (const auto& app : unusedApps(inputs)) {
        // Uses the same inputs.now as unusedApps, so the days shown agree with the figure that let
        // the application through.
        const auto idle = app.idleDays(inputs.now);
        std::string lastUse = idle ? "Last used " + std::to_string(*idle) + " days ago" : "Never seen in use";
        if (idle && app.lastUsedIsEstimate) lastUse += " (by its data)";
        // The id and the filter are built from the path rather than the name, so two installed
        // copies with the same name remain separate items.
        out.push_back({.id = "app-" + app.url.path(),
                       .tier = ComputerPlanTier::apps,
                       .title = app.name,
                       .detail = lastUse + ". App " + byteText(app.bundleBytes) + ", its data " + byteText(app.dataBytes()) + ".",
                       .bytes = app.dataBytes() + app.bundleBytes,
                       .symbol = "app.dashed",
                       .action = {ComputerPlanAction::Apps{AppsFilter::app(app.url.path())}},
                       .actionTitle = "Review",
                       .removeCommand = packageRemoveCommand(app.url.path(), paths)});
    }
    return out;
}

} // namespace korvane::desktop::ComputerCleanupPlanner
