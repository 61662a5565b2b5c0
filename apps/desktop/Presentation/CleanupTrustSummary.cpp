/*
 * Condenses a review into the lists and numbers the sheet shows, all worked out once in the
 * constructor. Helpers choose the Git and process lines by ranking what they find across the
 * projects, while the constructor gathers changes, protected paths and restore steps in item
 * order. The result is a snapshot: later changes to the usage map or the review don't reach it, so
 * a new summary has to be built. The expiry comes from the oldest plan.
 */
#include "Presentation/CleanupTrustSummary.hpp"

#include "Models/PlatformWords.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/PathNames.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"

#include "korvane/safety/WakePlan.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace korvane::desktop {

namespace {

using Kind = SafetyEvidence::Kind;

// Prefers the path relative to the project, which tells apart folders of the same name in
// different places; the last path component is the fallback when no inside path is found.
std::string nameOfCandidate(const safety::CleanupCandidate& candidate, const records::FileURL& projectFolder)
{
    if (auto inside = pathInsideFolder(candidate.path.path(), projectFolder)) return *inside;
    return candidate.path.lastPathComponent();
}


// Only Git worktrees count, and a review without them gets no line. Dirty outranks unknown: with
// one dirty and two unreadable worktrees, the line speaks of the dirty one alone.
std::optional<SafetyEvidence> gitLine(const CleanupReview& review, const std::string& home)
{
    std::vector<const records::ProjectRecord*> worktrees;
    for (const auto& item : review.items)
        if (item.project.isGitWorktree) worktrees.push_back(&item.project);
    std::vector<const records::ProjectRecord*> dirty;
    std::vector<const records::ProjectRecord*> unknown;
    for (const auto* project : worktrees) {
        if (project->gitState.kind() == records::GitWorkingState::Case::dirty) dirty.push_back(project);
        if (project->gitState.kind() == records::GitWorkingState::Case::unknown) unknown.push_back(project);
    }
    if (!dirty.empty()) {
        return SafetyEvidence{Kind::warning, dirty.size() == 1
                                                 ? "Uncommitted changes in " +
                                                       CleanupTrustSummary::projectTitle(*dirty.front(), home) +
                                                       " stay untouched"
                                                 : "Uncommitted changes in " + std::to_string(dirty.size()) +
                                                       " worktrees stay untouched"};
    }
    // Reached only with no dirty worktree, so an empty unknown list means that no worktree
    // reported changes or an unreadable state. Only then may the line say there are none.
    if (unknown.empty()) {
        if (worktrees.empty()) return std::nullopt;
        return SafetyEvidence{Kind::good, "No uncommitted changes"};
    }
    return SafetyEvidence{Kind::unknown,
                          unknown.size() == 1
                              ? "Couldn't read Git status for " +
                                    CleanupTrustSummary::projectTitle(*unknown.front(), home)
                              : "Couldn't read Git status for " + std::to_string(unknown.size()) + " worktrees"};
}

// Counts only projects whose known usage is InUse. A project missing from the map, or with another
// usage, adds nothing, and the closing text therefore promises a later check without claiming that
// the projects are idle.
SafetyEvidence processLine(const CleanupReview& review, const std::map<std::string, safety::ProjectUsage>& usage)
{
    std::vector<std::vector<safety::ProcessUsage>> inUse;
    for (const auto& item : review.items) {
        auto found = usage.find(item.project.id);
        if (found == usage.end()) continue;
        if (const auto* busy = std::get_if<safety::ProjectUsage::InUse>(&found->second.value()))
            inUse.push_back(busy->users);
    }
    // A single busy project has its processes summarised; from two on, only the number of
    // worktrees is given.
    if (inUse.size() == 1)
        return {Kind::warning, ProcessUsageDisplay::summary(inUse.front()) + " \u2014 checked again before anything moves"};
    if (inUse.size() >= 2)
        return {Kind::warning,
                std::to_string(inUse.size()) + " worktrees are in use \u2014 checked again before anything moves"};
    return {Kind::good, "Running processes are checked again right before anything moves"};
}

} // namespace

const std::array<std::string, 4> CleanupTrustSummary::alwaysUntouched{
    "Source code and project configuration",
    "Git history, branches and worktree metadata",
    "Lockfiles and environment files (.env*)",
    "Anything outside the chosen folder, and symbolic links",
};

std::string CleanupTrustSummary::projectTitle(const records::ProjectRecord& project, const std::string& home)
{
    return project.repositoryName + " \u00b7 " + AgentWorktrees::branchLabel(project, records::FileURL::directory(home));
}

CleanupTrustSummary::CleanupTrustSummary(const CleanupReview& review,
                                         const std::map<std::string, safety::ProjectUsage>& usage,
                                         const std::string& home)
{
    // The totals cover every item, including those without candidates that get no change group
    // below. Three items, one of them empty, give a projectCount of 3 and two groups.
    for (const auto& item : review.items) bytes += item.plan.estimatedBytes();
    candidateCount = review.candidateCount();
    projectCount = review.items.size();

    for (const auto& item : review.items) {
        if (item.plan.candidates.empty()) continue;
        ChangeGroup group{item.plan.id, projectTitle(item.project, home), {}};
        // The plan id in front keeps entries apart when candidates of different plans share an id;
        // protected paths get the same prefix.
        for (const auto& candidate : item.plan.candidates)
            group.items.push_back(ChangeItem{item.plan.id + ":" + candidate.id, nameOfCandidate(candidate, item.project.path),
                                             candidate.path, candidate.reason, candidate.estimatedBytes});
        whatChanges.push_back(std::move(group));
    }

    whySafe.push_back({Kind::good, "Every folder is generated data your package manager can rebuild"});
    if (auto git = gitLine(review, home)) whySafe.push_back(*git);
    whySafe.push_back(processLine(review, usage));
    whySafe.push_back({Kind::neutral, "Folders that changed since this review are skipped, never moved"});

    untouched.assign(alwaysUntouched.begin(), alwaysUntouched.end());

    for (const auto& item : review.items)
        for (const auto& reason : item.plan.protectedReasons)
            protectedPaths.push_back(ProtectedPath{item.plan.id + ":" + reason.path.path(), projectTitle(item.project, home),
                                                   reason.path.lastPathComponent(), reason.reason});

    restore.push_back({"put-back", "Put Back",
                       "Right after the cleanup, or any time later from Activity, as long as the folders are still in "
                       "the Trash.",
                       std::nullopt});
    // Our Trash writes a .trashinfo beside every item, so the file manager's own Restore works too.
    restore.push_back({"file-manager", std::string(platform_words::fileManagerTitle),
                       "Everything goes to the Trash, not deleted: " + std::string(platform_words::fileManagersRestore) +
                           " works too. Disk space returns when the Trash is emptied.",
                       std::nullopt});
    // Holds the commands already listed, so projects that share a reinstall command get one step
    // between them.
    std::set<std::string> commands;
    std::vector<std::string> withoutLockfile;
    std::optional<std::string> plainCommand;
    for (const auto& item : review.items) {
        safety::WakePlan plan;
        // A throw here means that no regular plan could be made for the project. It then falls
        // back to a plain install, and if there is none either, it adds no reinstall step. The
        // continue in the handler keeps the still empty plan from being used.
        try {
            plan = safety::WakeCommandBuilder().make(item.project, false);
        } catch (const std::exception&) {
            if (auto plain = safety::WakeCommandBuilder().plainInstall(item.project)) {
                withoutLockfile.push_back(projectTitle(item.project, home));
                plainCommand = plain->displayCommand();
            }
            continue;
        }
        auto command = plan.displayCommand();
        // insert reports false for a command seen before, and the first project that had it keeps
        // the step.
        if (!commands.insert(command).second) continue;
        restore.push_back({"wake-" + std::string(records::rawValue(item.project.packageManager)), "Reinstall dependencies",
                           "Or rebuild them from the lockfile. Scripts stay disabled until you review them.",
                           std::move(command)});
    }
    // Nothing pins what an install of these brings back: no exact reinstall is promised.
    if (!withoutLockfile.empty()) {
        std::string names;
        // Joins as a sentence would: "A", "A and B", "A, B and C".
        for (std::size_t i = 0; i < withoutLockfile.size(); ++i)
            names += (i == 0 ? "" : i + 1 == withoutLockfile.size() ? " and " : ", ") + withoutLockfile[i];
        restore.push_back({"no-lockfile", "Reinstall dependencies",
                           std::string(noLockfileSentence) + " (" + names +
                               "), so what comes back may differ from what is there now.",
                           std::move(plainCommand)});
    }

    // Until the loop ends, expiresAt holds the earliest creation time, not an expiry. Plans made
    // at 10:00 and 10:05 leave 10:00.
    for (const auto& item : review.items)
        if (!expiresAt || item.plan.createdAt < *expiresAt) expiresAt = item.plan.createdAt;
    // The age limit is added once, to the oldest plan, so the review expires as soon as its first
    // plan does. An empty review has no expiry.
    if (expiresAt) expiresAt = expiresAt->addingTimeInterval(safety::CleanupPlan::maximumAge);
}

} // namespace korvane::desktop
