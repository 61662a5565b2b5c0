#pragma once

#include "Models/KVColor.hpp"
#include "korvane/records/ProjectState.hpp"

#include <string>

namespace korvane::desktop {

// The look of one project state.
struct ProjectStateBadge {
    KVDynamicColor tint;
    std::string systemImage;

    bool operator==(const ProjectStateBadge&) const = default;
};

ProjectStateBadge badge(records::ProjectState state);

// The state's title as badges and filters show it ("In use" for locked).
std::string title(records::ProjectState state);

} // namespace korvane::desktop
