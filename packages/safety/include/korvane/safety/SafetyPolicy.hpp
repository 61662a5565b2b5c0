#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/StorageEstimate.hpp"
#include "korvane/safety/CleanupPlan.hpp"
#include "korvane/safety/ProjectBoundary.hpp"

#include <set>
#include <string>
#include <vector>

namespace korvane::safety {

// Turns one scanned project into a fingerprinted CleanupPlan: the folders that may
// move, each with its reason and expected bytes, and the paths that stay.
class SafetyPolicy {
public:
    // Resolves symbolic links in the root, standardizes it and lowercases the names.
    SafetyPolicy(const records::FileURL& projectRoot, const std::set<std::string>& customGeneratedNames);

    const records::FileURL& projectRoot() const { return projectRoot_; }
    const std::set<std::string>& customGeneratedNames() const { return customGeneratedNames_; }
    const ProjectBoundary& boundary() const { return boundary_; }

    // Candidates in the order of the discovered paths, each pinned to the folder found there
    // and its parent; refusals first, then the project's excluded items. Throws nothing of
    // its own: an unmeasurable folder counts 0 bytes.
    CleanupPlan makePlan(const records::ProjectRecord& project, const std::vector<records::FileURL>& discoveredPaths,
                         records::CleanupMode mode) const;

    // Whether the disk still matches the plan: each candidate's kind, device,
    // inode and modification time, its pin (the folder and its parent, birth times
    // included), and the project's id and path.
    bool isCurrent(const CleanupPlan& plan, const records::ProjectRecord& project) const;

private:
    records::FileURL projectRoot_;
    std::set<std::string> customGeneratedNames_;
    ProjectBoundary boundary_;
};

} // namespace korvane::safety
