/*
 * Joins project records, repositories and usage into the rows, groups and totals that the project
 * screens read. make first indexes the projects by path and id, then walks the repositories and
 * claims each project whose path matches a worktree, and finally gathers the unclaimed ones into a
 * local group. Each row passes through one helper that updates the totals and its group together,
 * so the sums agree. The constructor then derives the id lookup and the list of largest rows from
 * the finished rows.
 */
#include "Presentation/WorkspaceSnapshot.hpp"

#include "Presentation/IdleProjects.hpp"
#include "korvane/platform/Paths.hpp"

#include <algorithm>
#include <unordered_set>

namespace korvane::desktop {

namespace {

std::string pathKey(const records::FileURL& url)
{
    // Project and worktree paths must both go through this before they are compared; a missed
    // match would put a repository's project in the local group.
    return url.standardized().path();
}

} // namespace

WorkspaceSnapshot::WorkspaceSnapshot(std::vector<WorktreeRow> rowList, std::vector<RepositoryGroup> groupList,
                                     WorkspaceTotals totalValues, std::vector<records::ScanIssue> issueList,
                                     std::unordered_map<std::string, records::ProjectRecord> projects,
                                     std::map<std::string, safety::ProjectUsage> usage)
    : rows(std::move(rowList)),
      groups(std::move(groupList)),
      totals(std::move(totalValues)),
      issues(std::move(issueList)),
      projectsByID(std::move(projects)),
      usageByID(std::move(usage))
{
    // Reads the member rows, since rowList has been moved from by now. The lookup holds copies, so
    // changing rows later does not update it.
    for (const auto& row : rows) rowsByID.emplace(row.id, row);
    for (const auto& row : rows)
        if (row.reclaimableBytes > 0) largestReclaimable.push_back(row);
    // Sorting comes before the cut to 20, so the largest survive; rows of equal size keep their
    // order from rows.
    std::stable_sort(largestReclaimable.begin(), largestReclaimable.end(),
                     [](const WorktreeRow& a, const WorktreeRow& b) { return a.reclaimableBytes > b.reclaimableBytes; });
    if (largestReclaimable.size() > 20) largestReclaimable.resize(20);
}

WorkspaceSnapshot WorkspaceSnapshot::make(const std::vector<records::ProjectRecord>& projects,
                                          const std::vector<records::RepositoryRecord>& repositories,
                                          const std::map<std::string, safety::ProjectUsage>& usage,
                                          const std::vector<records::ScanIssue>& issues)
{
    return make(projects, repositories, usage, issues, records::FileURL::directory(platform::homeDirectory()));
}

WorkspaceSnapshot WorkspaceSnapshot::make(const std::vector<records::ProjectRecord>& projects,
                                          const std::vector<records::RepositoryRecord>& repositories,
                                          const std::map<std::string, safety::ProjectUsage>& usage,
                                          const std::vector<records::ScanIssue>& issues, const records::FileURL& home)
{
    std::unordered_map<std::string, const records::ProjectRecord*> byPath;
    std::unordered_map<std::string, records::ProjectRecord> byID;
    for (const auto& project : projects) {
        // The pointers refer into projects, which outlives this map. When two projects share a
        // path, emplace keeps the first, and the other can only reach the local group.
        byPath.emplace(pathKey(project.path), &project);
        byID.emplace(project.id, project);
    }

    std::vector<WorktreeRow> rows;
    std::vector<RepositoryGroup> groups;
    WorkspaceTotals totals;
    // Holds the ids that already have a row. A project listed by two repositories goes to the
    // first, so its bytes are counted once.
    std::unordered_set<std::string> seen;

    auto usageOf = [&](const std::string& id) -> std::optional<safety::ProjectUsage> {
        if (auto found = usage.find(id); found != usage.end()) return found->second;
        return std::nullopt;
    };
    auto count = [&](const WorktreeRow& row) {
        totals.totalBytes += row.totalBytes;
        totals.reclaimableBytes += row.reclaimableBytes;
        // Indexing creates a missing entry at zero, so a state appears in both maps as soon as one
        // row has it, even with no reclaimable bytes.
        totals.stateCounts[row.state] += 1;
        totals.reclaimableByState[row.state] += row.reclaimableBytes;
        if (IdleProjects::counts(row.state, row.reclaimableBytes)) {
            totals.dormantReclaimableCount += 1;
            totals.dormantReclaimableBytes += row.reclaimableBytes;
        }
    };
    auto addRow = [&](const records::ProjectRecord& project, const std::string& groupID, RepositoryGroup& group) {
        WorktreeRow row(project, groupID, usageOf(project.id), home);
        // The row must be counted and its id and sizes read before it is moved into rows below.
        count(row);
        group.rowIDs.push_back(row.id);
        group.totalBytes += row.totalBytes;
        group.reclaimableBytes += row.reclaimableBytes;
        rows.push_back(std::move(row));
    };

    for (const auto& repository : repositories) {
        RepositoryGroup group{repository.id, repository.repositoryName, false, {}, 0, 0};
        for (const auto& worktree : repository.worktrees) {
            auto found = byPath.find(pathKey(worktree.path));
            // A worktree with no matching project record gets no row.
            if (found == byPath.end()) continue;
            const auto& project = *found->second;
            if (!seen.insert(project.id).second) continue;
            addRow(project, repository.id, group);
        }
        // Groups without rows are dropped here, yet repositoryCount below still includes their
        // repositories.
        if (!group.rowIDs.empty()) groups.push_back(std::move(group));
    }
    RepositoryGroup local{RepositoryGroup::localID, RepositoryGroup::localName, true, {}, 0, 0};
    // Whatever the repositories did not claim follows in the order of projects, which puts the
    // local group last.
    for (const auto& project : projects) {
        if (!seen.insert(project.id).second) continue;
        addRow(project, RepositoryGroup::localID, local);
    }
    if (!local.rowIDs.empty()) groups.push_back(std::move(local));

    totals.projectCount = static_cast<std::int64_t>(rows.size());
    totals.repositoryCount = static_cast<std::int64_t>(repositories.size());
    return WorkspaceSnapshot(std::move(rows), std::move(groups), std::move(totals), issues, std::move(byID), usage);
}

const WorkspaceSnapshot& WorkspaceSnapshot::empty()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const WorkspaceSnapshot snapshot;
    return snapshot;
}

bool WorkspaceSnapshot::operator==(const WorkspaceSnapshot& other) const
{
    return rows == other.rows && groups == other.groups && totals == other.totals && issues == other.issues &&
           usageByID == other.usageByID;
}

} // namespace korvane::desktop
