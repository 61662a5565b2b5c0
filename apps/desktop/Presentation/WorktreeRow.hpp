#pragma once

#include "Models/SafetySignalDisplay.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/PackageManager.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/ProjectState.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// One project as the worktree screens show it.
struct WorktreeRow {
    std::string id;
    // The branch, or the agent label of a detached worktree.
    std::string branchName;
    std::string repositoryName;
    std::string groupID;
    records::FileURL path;
    std::string compactPath;
    records::PackageManager packageManager = records::PackageManager::unknown;
    records::Date lastActivity;
    records::ProjectState state = records::ProjectState::active;
    // What the Status column sorts by.
    std::int64_t stateRank = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t reclaimableBytes = 0;
    bool isGitWorktree = false;
    std::optional<SafetyBadge> gitBadge;
    std::optional<SafetyBadge> usageBadge;
    std::optional<std::string> wakeCommand;
    // Without a lockfile: the manager's plain install, which is not exact.
    std::optional<std::string> plainInstallCommand;
    // Repository name, branch label and full path, case folded (Unicode, not only ASCII), one per line.
    std::string searchKey;

    WorktreeRow() = default;
    // `home` names the agent folders for the branch label.
    WorktreeRow(const records::ProjectRecord& project, std::string groupID, const std::optional<safety::ProjectUsage>& usage,
                const records::FileURL& home);

    // The Git badge, then the usage badge, each when present.
    std::vector<SafetyBadge> badges() const;

    static std::int64_t rank(records::ProjectState state);

    bool operator==(const WorktreeRow&) const = default;
};

} // namespace korvane::desktop
