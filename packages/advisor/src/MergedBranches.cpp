/*
 * Links projects to repositories by worktree path, then keeps those whose branch name is in that
 * repository's merged list. The reader is called inside the repository loop, after the path match,
 * so its answer is applied only to that repository's own projects.
 */
#include "korvane/advisor/MergedBranches.hpp"

#include <exception>

namespace korvane::advisor {

using records::ProjectRecord;

MergedBranchProjects MergedBranchProjects::find(const std::vector<records::RepositoryRecord>& repositories,
                                                const std::vector<ProjectRecord>& projects,
                                                const MergedBranchReader& readMergedBranches)
{
    MergedBranchProjects found;
    for (const auto& repository : repositories) {
        std::unordered_set<std::string> worktreePaths;
        // Both sides are standardized before comparison, so different spellings of one path can
        // match.
        for (const auto& worktree : repository.worktrees) worktreePaths.insert(worktree.path.standardized().path());
        std::vector<const ProjectRecord*> own;
        for (const auto& project : projects)
            if (project.isGitWorktree && worktreePaths.count(project.path.standardized().path())) own.push_back(&project);
        // Skips the read when no project could use its result.
        if (own.empty()) continue;

        std::vector<std::string> merged;
        try {
            merged = readMergedBranches(repository);
        } catch (const std::exception&) {
            // Projects found through other repositories are kept.
            continue;
        }
        std::unordered_set<std::string> branches(merged.begin(), merged.end());
        for (const auto* project : own)
            if (branches.count(project->branchName)) found.projectIDs_.insert(project->id);
    }
    return found;
}

} // namespace korvane::advisor
