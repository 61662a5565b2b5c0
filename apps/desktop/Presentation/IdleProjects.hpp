#pragma once

#include "korvane/records/ProjectRecord.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::desktop {

// One meaning of "idle" on every page, the Projects page's: a dormant project with rebuildable
// folders to give back. A recent one is still being worked on.
struct IdleProjects {
    std::vector<std::string> ids;
    std::uint64_t bytes = 0;

    static bool counts(records::ProjectState state, std::uint64_t reclaimableBytes)
    {
        return state == records::ProjectState::dormant && reclaimableBytes > 0;
    }
    static bool counts(const records::ProjectRecord& project) { return counts(project.state, project.reclaimableBytes); }

    static IdleProjects of(const std::vector<records::ProjectRecord>& projects)
    {
        IdleProjects idle;
        for (const auto& project : projects) {
            if (!counts(project)) continue;
            idle.ids.push_back(project.id);
            idle.bytes += project.reclaimableBytes;
        }
        return idle;
    }
};

} // namespace korvane::desktop
