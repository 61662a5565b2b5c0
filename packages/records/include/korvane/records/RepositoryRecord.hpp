/*
 * Describes a repository and the worktrees it owns as plain values that compare by content and
 * convert to and from JSON. Reading a repository reads its worktrees in turn, and each of those
 * reads its own Git state.
 */
#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/GitWorkingState.hpp"
#include "korvane/records/JSONCoding.hpp"

#include <string>
#include <vector>

namespace korvane::records {

// fromJSON fills this aggregate by position, so a change in field order must be made there too.
struct WorktreeRecord {
    std::string id;
    FileURL path;
    std::string branchName;
    bool isMainWorktree = false;
    GitWorkingState gitState = GitWorkingState::clean();

    // An unknown state counts as not dirty here; look at gitState where that difference matters.
    bool isDirty() const { return gitState.kind() == GitWorkingState::Case::dirty; }

    bool operator==(const WorktreeRecord&) const = default;

    json::Json toJSON() const;
    // Data written before the working state existed carries "isDirty" instead.
    static WorktreeRecord fromJSON(const json::Json& value);
};

// Also filled by position in fromJSON. Its equality depends on the order of the worktrees.
struct RepositoryRecord {
    std::string id;
    std::string repositoryName;
    FileURL root;
    std::vector<WorktreeRecord> worktrees;

    bool operator==(const RepositoryRecord&) const = default;

    json::Json toJSON() const;
    static RepositoryRecord fromJSON(const json::Json& value);
};

} // namespace korvane::records
