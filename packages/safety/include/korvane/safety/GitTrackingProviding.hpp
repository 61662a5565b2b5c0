#pragma once

#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::safety {

enum class WorkingTreeLocation {
    notInRepository,
    // The folder is the top-level folder of its working tree.
    topLevel,
    // Inside a working tree, below its top level.
    insideWorkingTree,
};

// How the safety engine asks Git about a folder. Every operation may throw any
// std::exception; its what() is the reason shown to the user.
class GitTrackingProviding {
public:
    virtual ~GitTrackingProviding() = default;

    virtual WorkingTreeLocation workingTreeLocation(const records::FileURL& folder) const = 0;

    // For each asked name (entries directly in `folder`, spelled as listed), the number of
    // files Git tracks at or below that entry. Every asked name must be a key, spelled as asked.
    virtual std::map<std::string, std::int64_t> trackedFileCounts(const records::FileURL& folder,
                                                                  const std::vector<std::string>& entryNames) const = 0;

    // The asked names (spelled as asked) that Git's ignore rules exclude.
    virtual std::set<std::string> ignoredEntryNames(const records::FileURL& folder,
                                                    const std::vector<std::string>& entryNames) const = 0;
};

} // namespace korvane::safety
