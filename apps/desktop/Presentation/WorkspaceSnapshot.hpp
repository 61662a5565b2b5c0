#pragma once

#include "Presentation/WorktreeRow.hpp"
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
