/*
 * Turns measurements that were already taken into the offers of the free-space-now sheet. Control
 * enters at plan, which gathers offers that act and offers that only show a target, sorts the two
 * groups apart and joins them. The string ids built here tie the rest together: defaultSelection
 * returns a set of them and selectedBytes matches such a set against the same suggestions. No
 * state is kept between calls, so a selection only means something beside the list it was made
 * from.
 */
#include "Presentation/ReliefPlanner.hpp"

#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/IdleProjects.hpp"

#include <algorithm>
#include <set>

namespace korvane::desktop {

namespace {

using Kind = ReliefSuggestion::Kind;
using devdata::DevDataProbe;
using records::ProjectState;

// The sort is stable, so offers of equal size keep the order in which they were added. That makes
// the building order in actions and looks the tie-breaker.
void sortLargestFirst(std::vector<ReliefSuggestion>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
}

// The braces fill ReliefSuggestion in the order its fields are declared, so moving or inserting a
// field there has to be matched here. The two flags sit side by side at each call: first whether
// the bytes are a maximum, then whether the step deletes for good.
ReliefSuggestion suggestion(std::string id, Kind kind, std::string title, std::string detail, std::uint64_t bytes,
                            bool isUpperBound, bool isPermanent, std::optional<std::string> caution = std::nullopt)
{
    return {std::move(id), std::move(kind), std::move(title), std::move(detail), bytes, isUpperBound, isPermanent,
            std::move(caution)};
}

bool isTrashCleaned(const devdata::DevDataMeasurement& measurement)
{
    return measurement.target.cleaning.trashRule() != nullptr;
}

// Offers are appended in a fixed order, and the Trash offer at the end depends on what was added
// before it.
std::vector<ReliefSuggestion> actions(const ReliefInputs& inputs)
{
    std::vector<ReliefSuggestion> list;
    // Targets with a probe are left out here; the simulator runtimes, which have one, get their
    // own offer below. The threshold is inclusive: 100,000,000 bytes is offered, 99,999,999 is
    // not.
    for (const auto& m : inputs.measurements)
        if (m.target.automatable && !m.target.probe && m.freeableBytes >= ReliefPlanner::actionThreshold)
            list.push_back(suggestion("prune-" + m.target.id, Kind{Kind::Prune{m.target.id}}, "Prune the " + m.target.name,
                                      m.target.whySafe, m.freeableBytes, true, true));

    if (inputs.docker) {
        const auto& docker = *inputs.docker;
        if (docker.buildCache.reclaimableBytes >= ReliefPlanner::actionThreshold)
            list.push_back(suggestion("docker-build-cache", Kind{Kind::DockerBuildCache{}}, "Docker build cache",
                                      "Only cache no build uses. The next build recreates what it needs.",
                                      docker.buildCache.reclaimableBytes, false, true));
        auto unused = docker.unusedImages();
        // What the images' plan promises: layers BuildKit built may stay behind as build cache.
        const auto promised =
            DevDataCleaningPlan::dockerImagesPromise(docker.unusedImageBytes(), docker.buildCache.imageLayerBytes)
                .promised();
        // The promised figure is both tested and shown, so an offer never appears with a size
        // below the threshold.
        if (promised >= ReliefPlanner::actionThreshold && !unused.empty()) {
            // Entries that share an image id count as one image. Three entries with the ids a, a
            // and b are offered as "2 unused Docker images".
            std::set<std::string> distinct;
            for (const auto& image : unused) distinct.insert(image.imageID);
            const int count = static_cast<int>(distinct.size());
            list.push_back(suggestion(
                "docker-images", Kind{Kind::DockerImages{count}},
                std::to_string(count) + " unused Docker image" + (count == 1 ? "" : "s"),
                "No container uses them. Pull or rebuild one when you need it again. Containers and volumes are never "
                "touched.",
                promised, false, true));
        }
    }

    // These offers go by keepInUseBytes, where prunes go by freeableBytes. They are not marked
    // permanent because the items move to the Trash.
    for (const auto& m : inputs.measurements)
        if (isTrashCleaned(m) && m.keepInUseBytes >= ReliefPlanner::actionThreshold)
            list.push_back(suggestion("trash-" + m.target.id, Kind{Kind::Trash{m.target.id}}, "Old " + m.target.name,
                                      m.target.whySafe, m.keepInUseBytes, false, false));

    auto runtimes = std::find_if(inputs.measurements.begin(), inputs.measurements.end(),
                                 [](const auto& m) { return m.target.probe == DevDataProbe::simulatorRuntimes; });
    // The end check must come first, since there may be no measurement with this probe to read
    // from.
    if (runtimes != inputs.measurements.end() && runtimes->keepInUseBytes >= ReliefPlanner::actionThreshold) {
        std::string names;
        // Items with a keepReason stay out of the title. With A, a kept B and C, the names read
        // "A, C".
        for (const auto& item : runtimes->items)
            if (!item.keepReason) names += (names.empty() ? "" : ", ") + item.name;
        list.push_back(suggestion("simulator-runtimes", Kind{Kind::SimulatorRuntimes{}},
                                  "Unused simulator runtimes (" + names + ")", runtimes->target.whySafe,
                                  runtimes->keepInUseBytes, false, true,
                                  "Xcode downloads a runtime again if you need it."));
    }

    auto [idle, idleBytes] = IdleProjects::of(inputs.projects);
    // The threshold is tested once on the total for the idle projects, so small projects can
    // qualify together.
    if (idleBytes >= ReliefPlanner::actionThreshold) {
        const auto count = idle.size();
        list.push_back(suggestion("folders-idle", Kind{Kind::Folders{idle}},
                                  "Rebuildable folders in " + std::to_string(count) + " idle project" +
                                      (count == 1 ? "" : "s"),
                                  "Dependencies, build output and caches move to the Trash after you review them, with "
                                  "Put Back. Source and Git history never move.",
                                  idleBytes, false, false));
    }

    // Recently used projects are touched on only when the disk is critical or emergency. Each gets
    // an offer of its own, with a bar of 1 GB instead of 100 MB and a caution, because clearing
    // them slows the next build.
    if (inputs.level == advisor::DiskLevel::critical || inputs.level == advisor::DiskLevel::emergency)
        for (const auto& project : inputs.projects)
            if (project.state == ProjectState::active && project.reclaimableBytes >= ReliefPlanner::activeProjectThreshold)
                list.push_back(suggestion(
                    "folders-active-" + project.id, Kind{Kind::Folders{{project.id}}},
                    "Build folders in " + project.repositoryName,
                    "You've worked on it in the last week. They move to the Trash after a review, with Put Back.",
                    project.reclaimableBytes, false, false, "The next build or install will be slower."));

    // This reads the list built so far, so it has to stay after the Trash offers. One such offer
    // is enough to add the emptying step even when trashedBytes is 0, since the run itself may
    // fill the Trash. The bytes shown cover only what is there already.
    const bool movesToTrash =
        std::any_of(list.begin(), list.end(), [](const auto& s) { return s.kind.template is<Kind::Trash>(); });
    if (movesToTrash || inputs.trashedBytes >= ReliefPlanner::actionThreshold)
        list.push_back(suggestion("empty-trash", Kind{Kind::EmptyTrash{}}, "Empty Korvane's items in the Trash",
                                  "Space from cleanups, including what this run moves to the Trash, only comes back "
                                  "once the Trash is emptied. Only folders Korvane moved are deleted, each only if it "
                                  "is still the same item.",
                                  inputs.trashedBytes, false, true, "Put Back won't be possible afterwards."));
    return list;
}

std::vector<ReliefSuggestion> looks(const ReliefInputs& inputs)
{
    std::vector<ReliefSuggestion> tools;
    // The automatable test is the reverse of the one for prunes, so one measurement can't yield
    // both a prune and a tool to review.
    for (const auto& m : inputs.measurements)
        if (m.target.cleaning.toolCommandLists() && !m.target.automatable && !m.target.probe &&
            m.freeableBytes >= ReliefPlanner::lookThreshold)
            tools.push_back(suggestion("look-" + m.target.id, Kind{Kind::OpenTarget{m.target.id}}, m.target.name,
                                       "Review it in Developer Data \u2014 it keeps what you might still use.",
                                       m.freeableBytes, true, false));
    sortLargestFirst(tools);
    // The cut relies on the sort before it: the three that stay are the largest. Informational
    // targets are not cut.
    if (tools.size() > 3) tools.resize(3);

    std::vector<ReliefSuggestion> shown;
    for (const auto& m : inputs.measurements)
        if (m.target.cleaning.isInformational() && m.freeableBytes >= ReliefPlanner::informationalThreshold)
            shown.push_back(suggestion(
                "look-" + m.target.id, Kind{Kind::OpenTarget{m.target.id}}, m.target.name,
                "It holds your data or is managed by its own app, so Korvane won't clean it. Show where it lives.",
                m.freeableBytes, false, false));
    sortLargestFirst(shown);

    // plan sorts the joined list again, so both groups mix by size there. The order here only
    // settles ties, with tools first.
    tools.insert(tools.end(), shown.begin(), shown.end());
    return tools;
}

} // namespace

// Written as exclusions, so a new kind counts as a step until it is named here.
// ReliefSheetPresentation::isSelectable tests the same two kinds and has to change along with it.
bool ReliefSuggestion::Kind::canRunAsStep() const
{
    return !is<Folders>() && !is<OpenTarget>();
}

// The groups are sorted before they are joined, so a 20 GB target to look at still comes after a
// 100 MB action.
std::vector<ReliefSuggestion> ReliefPlanner::plan(const ReliefInputs& inputs)
{
    auto result = actions(inputs);
    auto look = looks(inputs);
    sortLargestFirst(result);
    sortLargestFirst(look);
    result.insert(result.end(), look.begin(), look.end());
    return result;
}

// Trash moves, simulator runtimes and emptying the Trash start unselected and are left for the
// user to choose.
std::set<std::string> ReliefPlanner::defaultSelection(const std::vector<ReliefSuggestion>& suggestions)
{
    std::set<std::string> ids;
    for (const auto& s : suggestions)
        if (s.kind.is<Kind::Prune>() || s.kind.is<Kind::DockerImages>() || s.kind.is<Kind::DockerBuildCache>())
            ids.insert(s.id);
    return ids;
}

// Moving to the Trash frees nothing by itself, so Trash offers count only when emptying is
// selected too. A 3 GB prune with a 2 GB Trash offer gives 3 GB; adding an emptying step of 1 GB
// gives 6 GB. Upper bounds are added in full, and ids without a suggestion add nothing.
std::uint64_t ReliefPlanner::selectedBytes(const std::vector<ReliefSuggestion>& suggestions,
                                           const std::set<std::string>& selection)
{
    // Settled before the loop because the list is sorted by size, so the emptying step may come
    // after the Trash offers that depend on it.
    const bool emptyChosen = std::any_of(suggestions.begin(), suggestions.end(), [&](const auto& s) {
        return s.kind.template is<Kind::EmptyTrash>() && selection.contains(s.id);
    });
    std::uint64_t bytes = 0;
    for (const auto& s : suggestions) {
        if (!selection.contains(s.id)) continue;
        const auto& k = s.kind;
        if (k.is<Kind::Prune>() || k.is<Kind::DockerImages>() || k.is<Kind::DockerBuildCache>() ||
            k.is<Kind::SimulatorRuntimes>() || k.is<Kind::EmptyTrash>() || (k.is<Kind::Trash>() && emptyChosen))
            bytes += s.bytes;
    }
    return bytes;
}

} // namespace korvane::desktop
