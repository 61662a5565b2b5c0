#pragma once

#include "korvane/records/FileURL.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::git {

struct WorktreeListEntry {
    records::FileURL path;
    // The short branch name, or "HEAD" for a detached head or a branch outside refs/heads.
    std::string branchName;
    // Only the first record of the output can be the main worktree.
    bool isMainWorktree = false;

    bool operator==(const WorktreeListEntry&) const = default;
};

// Reads `git worktree list --porcelain -z`: attributes end with NUL, an empty one ends a record.
namespace WorktreeListParser {

// Bare records and records without a path give no entry. Never fails.
std::vector<WorktreeListEntry> parse(std::string_view output);

} // namespace WorktreeListParser

} // namespace korvane::git
