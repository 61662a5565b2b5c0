#pragma once

#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/git/WorktreeListParser.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/GitWorkingState.hpp"
#include "korvane/records/RepositoryRecord.hpp"
#include "korvane/records/ScanIssue.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::git {

// A folder or repository the discovery skipped, and why.
struct GitDiscoveryFailure {
    records::FileURL path;
    records::ScanIssue::Kind kind;
    std::string message;

    bool operator==(const GitDiscoveryFailure&) const = default;
};

struct GitDiscoveryResult {
    // Sorted by root path.
    std::vector<records::RepositoryRecord> repositories;
    // Folder-walk failures first, then identity failures, then worktree-list failures.
    std::vector<GitDiscoveryFailure> failures;
    // Canonical paths of the folders Git confirmed, in this discovery, as the top level of
    // their working tree; a by-product the answer is not compared on.
    std::vector<std::string> confirmedTopLevels;

    bool operator==(const GitDiscoveryResult& other) const
    {
        return repositories == other.repositories && failures == other.failures;
    }
};

// Finds the Git repositories and worktrees under a folder: one walk for ".git" entries, one
// identity per candidate so a repository's worktrees count once, its worktree list, and each
// inside worktree's working state.
class GitRepositoryDiscoverer {
public:
    using CancellationTest = std::function<bool()>;
    using Progress = std::function<void(std::size_t repositoriesFound)>;

    // The folders that shape the walk's skip list; absent ones are the user's own, read when
    // a discovery starts.
    struct Folders {
        std::optional<records::FileURL> homeDirectory;
        std::optional<records::FileURL> dataHome;
    };

    explicit GitRepositoryDiscoverer(GitCommandRunner runner = GitCommandRunner(), Folders folders = {});

    // Throws GitEngineError::unreadableRoot, or records::CancellationError once `isCancelled`
    // answers true; what cannot be read inside goes to the failures.
    GitDiscoveryResult discover(const records::FileURL& folder, const CancellationTest& isCancelled = {},
                                const Progress& progress = {}) const;

    // Local branches merged into `base`, in Git's order, without `base` itself.
    std::vector<std::string> mergedBranchNames(const records::FileURL& repository, const std::string& base) const;

    // The working state of one worktree folder; never throws.
    records::GitWorkingState workingState(const records::FileURL& worktree) const;

    const GitCommandRunner& runner() const { return runner_; }

private:
    struct Identity {
        std::string commonDirectory;
        records::FileURL topLevel;
    };
    struct Candidates {
        std::vector<records::FileURL> folders;
        std::vector<GitDiscoveryFailure> failures;
    };

    Candidates repositoryRoots(const records::FileURL& folder, const CancellationTest& isCancelled) const;
    Identity repositoryIdentity(const records::FileURL& candidate, const CancellationTest& isCancelled = {}) const;
    // The state with the repository's filter drivers read once: `repositoryDrivers` holds
    // them for the next worktree unless they depend on the worktree. Throws only
    // records::CancellationError.
    records::GitWorkingState workingState(const records::FileURL& worktree,
                                         std::optional<GitCommandRunner::FilterDrivers>& repositoryDrivers,
                                         const CancellationTest& isCancelled) const;
    std::optional<std::pair<Identity, std::vector<WorktreeListEntry>>>
    listedMainWorktree(const records::FileURL& candidate, const CancellationTest& isCancelled = {}) const;
    static void correctSubmoduleMainWorktree(std::vector<WorktreeListEntry>& entries, const Identity& identity);

    GitCommandRunner runner_;
    Folders folders_;
};

} // namespace korvane::git
