#pragma once

#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RepositoryRecord.hpp"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::advisor {

// The branches of one repository merged into its base branch; throws when Git
// can't tell, and the repository then contributes nothing.
using MergedBranchReader = std::function<std::vector<std::string>(const records::RepositoryRecord& repository)>;

// The worktree projects whose branch is merged in their own repository: the one
// that lists the project's folder among its worktrees. Only `find` fills it, so
// branches are never matched by repository name and two repositories that share
// a name keep their merged branches apart.
class MergedBranchProjects {
public:
    // None.
    MergedBranchProjects() = default;

    // Reads each repository that holds a project once.
    static MergedBranchProjects find(const std::vector<records::RepositoryRecord>& repositories,
                                     const std::vector<records::ProjectRecord>& projects,
                                     const MergedBranchReader& readMergedBranches);

    bool contains(const std::string& projectID) const { return projectIDs_.count(projectID) > 0; }
    const std::unordered_set<std::string>& projectIDs() const { return projectIDs_; }

private:
    std::unordered_set<std::string> projectIDs_;
};

} // namespace korvane::advisor
