#pragma once

#include "Presentation/WorktreeListOptions.hpp"
#include "Presentation/WorktreeRow.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

struct WorkspaceSnapshot;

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
