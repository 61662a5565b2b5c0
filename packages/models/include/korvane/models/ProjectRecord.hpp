/*
 * Holds what is known about one project as plain public values, with conversion to and from JSON.
 * Nothing here checks the fields against each other, so the code that fills a record keeps its
 * sizes and lists consistent.
 */
#pragma once

#include "korvane/models/Date.hpp"
#include "korvane/models/FileURL.hpp"
#include "korvane/models/GeneratedItem.hpp"
#include "korvane/models/GitWorkingState.hpp"
#include "korvane/models/JSONCoding.hpp"
#include "korvane/models/PackageManager.hpp"
#include "korvane/models/ProjectState.hpp"
#include "korvane/models/StorageEstimate.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::models {

// One project folder: a Git worktree or a plain local project.
struct ProjectRecord {
    std::string id;
    std::string repositoryName;
    std::string branchName;
    FileURL path;
    PackageManager packageManager = PackageManager::unknown;
    // Until an activity date is set, the project compares as older than one with a real date.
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
    // Starts as unknown with a reason, so a project nobody inspected is not mistaken for one with
    // a known Git state.
    GitWorkingState gitState = GitWorkingState::unknown("Not inspected");
    std::vector<GeneratedItem> generatedItems;

    // The state of a record read without one.
    static const GitWorkingState& notInspectedGitState();

    StorageEstimate storageEstimate() const;

    // Compares every field, so a new one joins the comparison by itself and its type needs an
    // operator==.
    bool operator==(const ProjectRecord&) const = default;

    json::Json toJSON() const;
    static ProjectRecord fromJSON(const json::Json& value);
};

} // namespace korvane::models
