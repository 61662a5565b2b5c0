#pragma once

#include "Presentation/WorkspaceSnapshot.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// The worktree table's state filter; stored by its raw value.
enum class WorktreeFilter { all, active, recent, dormant };
// Whether the table shows one section per repository or one flat section; stored by its raw value.
enum class WorktreeGrouping { repository, none };

std::string_view rawValue(WorktreeFilter filter);
std::optional<WorktreeFilter> worktreeFilter(std::string_view raw);
const std::vector<WorktreeFilter>& allWorktreeFilters();
std::string_view rawValue(WorktreeGrouping grouping);
std::optional<WorktreeGrouping> worktreeGrouping(std::string_view raw);
const std::vector<WorktreeGrouping>& allWorktreeGroupings();

struct WorktreeQuery {
    std::string text;
    WorktreeFilter filter = WorktreeFilter::all;
};

struct WorktreeSection {
    std::string id;
    std::string title;
    bool isLocal = false;
    std::vector<WorktreeRow> rows;

    bool operator==(const WorktreeSection&) const = default;
};

// One sortable column of the table and its direction, as a column header produces it.
struct WorktreeSortComparator {
    enum class Key { branchName, repositoryName, compactPath, packageManager, lastActivity, stateRank, totalBytes,
                     reclaimableBytes };
    Key key = Key::branchName;
    bool ascending = true;
};
// The first comparator decides; each later one only breaks ties. Empty: no sorting.
using WorktreeSortOrder = std::vector<WorktreeSortComparator>;

struct WorktreeListPresentation {
    WorktreeListPresentation() = delete;

    // The rows that pass the filter and contain the trimmed search text, case folded, sorted stably.
    static std::vector<WorktreeRow> rows(const WorkspaceSnapshot& snapshot, const WorktreeQuery& query,
                                         const WorktreeSortOrder& sortOrder);
    // The rows as one section "All worktrees", or one section per group in the snapshot's group order.
    static std::vector<WorktreeSection> sections(const WorkspaceSnapshot& snapshot, const WorktreeQuery& query,
                                                 const WorktreeSortOrder& sortOrder, WorktreeGrouping grouping);
};

} // namespace korvane::desktop
