#pragma once

#include "Models/SafetySignalDisplay.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/PackageManager.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/ProjectState.hpp"
#include "korvane/records/RepositoryRecord.hpp"
#include "korvane/records/ScanIssue.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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

struct RepositoryGroup {
    std::string id;
    std::string name;
    bool isLocal = false;
    std::vector<std::string> rowIDs;
    std::uint64_t totalBytes = 0;
    std::uint64_t reclaimableBytes = 0;

    static constexpr const char* localID = "korvane.local-projects";
    static constexpr const char* localName = "Local projects";

    bool operator==(const RepositoryGroup&) const = default;
};

struct WorkspaceTotals {
    std::uint64_t totalBytes = 0;
    std::uint64_t reclaimableBytes = 0;
    std::int64_t projectCount = 0;
    // Every repository given, also those that produced no row.
    std::int64_t repositoryCount = 0;
    // Only states that some row has.
    std::map<records::ProjectState, std::int64_t> stateCounts;
    std::map<records::ProjectState, std::uint64_t> reclaimableByState;
    // What the Worktrees sidebar badge shows.
    std::int64_t dormantReclaimableCount = 0;
    std::uint64_t dormantReclaimableBytes = 0;

    bool operator==(const WorkspaceTotals&) const = default;
};

// What every project screen reads: the rows grouped by repository, then the local projects,
// with totals and lookups. Built on the main thread; a plain value.
struct WorkspaceSnapshot {
    std::int64_t version = 0;
    std::vector<WorktreeRow> rows;
    std::vector<RepositoryGroup> groups;
    WorkspaceTotals totals;
    std::vector<records::ScanIssue> issues;
    std::unordered_map<std::string, records::ProjectRecord> projectsByID;
    std::map<std::string, safety::ProjectUsage> usageByID;
    std::unordered_map<std::string, WorktreeRow> rowsByID;
    // At most 20 rows with reclaimable bytes, largest first.
    std::vector<WorktreeRow> largestReclaimable;

    WorkspaceSnapshot() = default;
    WorkspaceSnapshot(std::vector<WorktreeRow> rows, std::vector<RepositoryGroup> groups, WorkspaceTotals totals,
                      std::vector<records::ScanIssue> issues,
                      std::unordered_map<std::string, records::ProjectRecord> projectsByID,
                      std::map<std::string, safety::ProjectUsage> usageByID);

    // Pure and total; rows follow repository order and worktree order, then the other projects.
    // `home` names the agent folders for the branch labels.
    static WorkspaceSnapshot make(const std::vector<records::ProjectRecord>& projects,
                                  const std::vector<records::RepositoryRecord>& repositories,
                                  const std::map<std::string, safety::ProjectUsage>& usage,
                                  const std::vector<records::ScanIssue>& issues, const records::FileURL& home);
    // With the current user's home folder.
    static WorkspaceSnapshot make(const std::vector<records::ProjectRecord>& projects,
                                  const std::vector<records::RepositoryRecord>& repositories,
                                  const std::map<std::string, safety::ProjectUsage>& usage,
                                  const std::vector<records::ScanIssue>& issues);

    static const WorkspaceSnapshot& empty();

    // Compares what the screens show: rows, groups, totals, issues and usage; not the version
    // or the lookups, so a rebuild that changes nothing visible is no news.
    bool operator==(const WorkspaceSnapshot& other) const;
};

} // namespace korvane::desktop
