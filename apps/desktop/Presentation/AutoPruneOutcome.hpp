#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane::desktop {

// What one automatic prune run did.
struct AutoPruneOutcome {
    std::uint64_t freedBytes = 0;
    // Names, in run order.
    std::vector<std::string> pruned;
    // Name → reason or message.
    std::map<std::string, std::string> skipped;
    std::map<std::string, std::string> failed;

    bool isEmpty() const { return pruned.empty() && skipped.empty() && failed.empty(); }
    bool operator==(const AutoPruneOutcome&) const = default;
};

} // namespace korvane::desktop
