/*
 * Builds the table row of one project, working out its texts, badges and commands once in the
 * constructor, so that later filtering, sorting and searching need only the row itself.
 */
#include "Presentation/WorktreeRow.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/KVColor.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/safety/WakePlan.hpp"

#include <variant>

namespace korvane::desktop {

using records::ProjectState;

std::int64_t WorktreeRow::rank(ProjectState state)
{
    // Spells out the order of the states, independent of their enumerator values: ascending starts
    // with dormant, descending with hibernated.
    switch (state) {
    case ProjectState::dormant: return 0;
    case ProjectState::recent: return 1;
    case ProjectState::active: return 2;
    case ProjectState::locked: return 3;
    case ProjectState::protected_: return 4;
    case ProjectState::hibernated: return 5;
    }
    return 0;
}

WorktreeRow::WorktreeRow(const records::ProjectRecord& project, std::string group,
                         const std::optional<safety::ProjectUsage>& usage, const records::FileURL& home)
    : id(project.id),
      branchName(AgentWorktrees::branchLabel(project, home)),
      repositoryName(project.repositoryName),
      groupID(std::move(group)),
      path(project.path),
      compactPath(korvaneCompactPath(project.path)),
      packageManager(project.packageManager),
      lastActivity(project.lastSourceActivity),
      state(project.state),
      stateRank(rank(project.state)),
      totalBytes(project.totalBytes),
      reclaimableBytes(project.reclaimableBytes),
      isGitWorktree(project.isGitWorktree),
      gitBadge(rowBadge(project.gitState, project.isGitWorktree))
{
    // Absent usage and results other than InUse leave the badge unset, so a missing badge doesn't
    // prove the project idle.
    if (usage) {
        if (const auto* inUse = std::get_if<safety::ProjectUsage::InUse>(&usage->value()))
            usageBadge = SafetyBadge{"In use", KVColor::warning, "bolt.horizontal.circle",
                                     ProcessUsageDisplay::summary(inUse->users)};
    }
    try {
        // plainInstall is asked only after building the wake command throws, so at most one of the
        // two commands is set; both stay empty when neither is possible.
        wakeCommand = safety::WakeCommandBuilder().make(project, false).displayCommand();
    } catch (const std::exception&) {
        // No lockfile install for this project: no wake command.
        if (auto plain = safety::WakeCommandBuilder().plainInstall(project)) plainInstallCommand = plain->displayCommand();
    }
    // Must use the same case folding as the search text in WorktreeListPresentation, or matches
    // get lost. Repository "Shop" on branch "Main" starts the key with "shop", a line feed and
    // "main".
    searchKey = records::caseFolded(repositoryName + "\n" + branchName + "\n" + path.path());
}

std::vector<SafetyBadge> WorktreeRow::badges() const
{
    std::vector<SafetyBadge> all;
    if (gitBadge) all.push_back(*gitBadge);
    if (usageBadge) all.push_back(*usageBadge);
    return all;
}

} // namespace korvane::desktop
