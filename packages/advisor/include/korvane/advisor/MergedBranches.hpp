#pragma once

#include "korvane/models/ProjectRecord.hpp"
#include "korvane/models/RepositoryRecord.hpp"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::advisor {

// The branches of one repository merged into its base branch; throws when Git
// can't tell, and the repository then contributes nothing.
using MergedBranchReader = std::function<std::vector<std::string>(const models::RepositoryRecord& repository)>;

// The ids of the worktree projects whose branch is merged in the repository
// that lists the project's folder among its worktrees. Branches are never
// matched across repositories, so two repositories that share a name keep
// their merged branches apart. Each repository with a project is read once.
std::unordered_set<std::string> mergedBranchProjectIDs(const std::vector<models::RepositoryRecord>& repositories,
                                                       const std::vector<models::ProjectRecord>& projects,
                                                       const MergedBranchReader& readMergedBranches);

} // namespace korvane::advisor
