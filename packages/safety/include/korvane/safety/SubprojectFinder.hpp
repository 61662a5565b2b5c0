#pragma once

#include "korvane/records/FileURL.hpp"

#include <functional>
#include <vector>

namespace korvane::safety {

// Breadth-first search of a project for nested project folders (folders holding marker
// files of their own), one to three levels below the root, within a folder budget.
class SubprojectFinder {
public:
    static constexpr int maximumDepth = 3;
    static constexpr int maximumFolders = 500;

    SubprojectFinder() = default;

    // Standardized folders ordered by path. Never enters never-descend names, symbolic links
    // or nested repositories. Cancellation stops the walk and returns what was found so far.
    std::vector<records::FileURL> find(const records::FileURL& root, const std::function<bool()>& isCancelled = {}) const;
};

} // namespace korvane::safety
