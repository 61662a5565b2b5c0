#pragma once

#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/GitWorkingState.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane::scanner {

// Turns one chosen folder into its repositories, one measured and classified record per
// worktree present on disk, and the issues met. Without any worktree record, the folder
// itself or else its immediate sub-folders count as local projects when they carry
// project markers. Holds no mutable state; a scan blocks its thread while a bounded pool of
// threads measures its projects.
class ProjectScanner {
public:
    // Asked before each worktree and fallback folder and during every walk, by one of the
    // scan's threads at a time, and not again once it answered true.
    using CancellationTest = std::function<bool()>;
    // Called synchronously on the scanning thread, in order: measuring reports count the
    // projects up by one, whatever order the pool finishes them in.
    using ProgressHandler = std::function<void(const ScanProgress&)>;
    // More work for each repository found, run on the measuring pool beside the projects'
    // measurements (each repository's before its worktrees'), from any of its threads. What it
    // throws is its own to keep: an exception other than a cancellation is dropped.
    using RepositoryWork = std::function<void(const records::RepositoryRecord& repository, const CancellationTest& isCancelled)>;

    ProjectScanner(git::GitRepositoryDiscoverer gitDiscoverer, storage::StorageMeasurer storageMeasurer,
                   std::shared_ptr<const safety::GitTrackingProviding> gitTracking);

    // Reports discovering, then measuring, then completed. Throws ScannerError for a root that
    // is missing or cannot be listed, records::CancellationError when stopped (nothing is
    // returned), the discovery's errors unchanged, and std::system_error when the fallback
    // cannot list the root's children.
    ScanResult scan(const records::FileURL& root, const CancellationTest& isCancelled = {},
                    const ProgressHandler& progress = {}, const RepositoryWork& repositoryWork = {}) const;

    const git::GitRepositoryDiscoverer& gitDiscoverer() const { return gitDiscoverer_; }
    const storage::StorageMeasurer& storageMeasurer() const { return storageMeasurer_; }
    const std::shared_ptr<const safety::GitTrackingProviding>& gitTracking() const { return gitTracking_; }

private:
    records::ProjectRecord projectRecord(const records::FileURL& path, const std::string& repositoryName,
                                        const std::string& branchName, bool isGitWorktree,
                                        const records::GitWorkingState& gitState,
                                        const std::shared_ptr<const safety::GitTrackingProviding>& git,
                                        const CancellationTest& isCancelled) const;

    static bool isProjectRoot(const records::FileURL& folder);
    // The newest modification time of a source file, or nothing when there is none.
    static std::optional<records::Date> latestSourceActivity(const records::FileURL& folder,
                                                            const std::set<std::string>& excludedNames,
                                                            const CancellationTest& isCancelled);

    git::GitRepositoryDiscoverer gitDiscoverer_;
    storage::StorageMeasurer storageMeasurer_;
    std::shared_ptr<const safety::GitTrackingProviding> gitTracking_;
};

} // namespace korvane::scanner
