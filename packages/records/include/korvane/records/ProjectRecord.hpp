#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/GitWorkingState.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/PackageManager.hpp"
#include "korvane/records/ProjectState.hpp"
#include "korvane/records/StorageEstimate.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::records {

// One project folder: a Git worktree or a plain local project.
struct ProjectRecord {
    std::string id;
    std::string repositoryName;
    std::string branchName;
    FileURL path;
    PackageManager packageManager = PackageManager::unknown;
    Date lastSourceActivity = Date::distantPast();
    ProjectState state = ProjectState::active;
    std::uint64_t totalBytes = 0;
    std::uint64_t reclaimableBytes = 0;
    std::vector<FileURL> generatedPaths;
    bool isGitWorktree = false;
    std::uint64_t logicalBytes = 0;
    std::uint64_t allocatedBytes = 0;
    std::uint64_t sharedBytes = 0;
    std::vector<StorageUncertainty> storageUncertainty;
    GitWorkingState gitState = GitWorkingState::unknown("Not inspected");
    std::vector<GeneratedItem> generatedItems;
    // The folder holds its package manager's lockfile, so an install can reproduce the tree.
    // pnpm, yarn and bun are only ever inferred from one; npm also from a bare package.json.
    bool hasLockfile = true;

    // The state of a record read without one.
    static const GitWorkingState& notInspectedGitState();

    StorageEstimate storageEstimate() const;

    bool operator==(const ProjectRecord&) const = default;

    json::Json toJSON() const;
    static ProjectRecord fromJSON(const json::Json& value);
};

} // namespace korvane::records
