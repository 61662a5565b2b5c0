/*
 * Maps each project state to a badge, made of a tint and an icon name, and to a title. Both
 * functions are plain lookups without shared state, so a new state needs a case in each.
 */
#include "Models/ProjectStateDisplay.hpp"

namespace korvane::desktop {

using records::ProjectState;

ProjectStateBadge badge(ProjectState state)
{
    switch (state) {
    case ProjectState::active: return {KVColor::active, "bolt.fill"};
    case ProjectState::recent: return {KVColor::recent, "clock"};
    case ProjectState::dormant: return {KVColor::accent, "moon.zzz.fill"};
    case ProjectState::protected_: return {KVColor::protected_, "lock.shield"};
    case ProjectState::locked: return {KVColor::warning, "lock.fill"};
    case ProjectState::hibernated: return {KVColor::hibernated, "moon.zzz"};
    }
    // Reached for a value that matches no case above; it still gets a neutral badge, whereas title
    // returns an empty string.
    return {KVColor::protected_, "questionmark.circle"};
}

std::string title(ProjectState state)
{
    switch (state) {
    case ProjectState::active: return "Active";
    case ProjectState::recent: return "Recent";
    case ProjectState::dormant: return "Dormant";
    case ProjectState::protected_: return "Protected";
    case ProjectState::locked: return "In use";
    case ProjectState::hibernated: return "Hibernated";
    }
    return {};
}

} // namespace korvane::desktop
