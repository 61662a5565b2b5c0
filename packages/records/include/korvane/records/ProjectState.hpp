/*
 * Ties the states of a project to the texts they are stored under, for rawValue and fromRawValue
 * to look up.
 */
#pragma once

#include "korvane/records/RawValue.hpp"

namespace korvane::records {

// protected_ ends in an underscore because protected is a C++ keyword; its stored text has none.
enum class ProjectState { active, recent, dormant, protected_, locked, hibernated };

template <>
struct RawValues<ProjectState> {
    // The size must equal the number of rows: a spare row would be value-initialized to active
    // with an empty text, and fromRawValue("") would then find it.
    static constexpr std::array<std::pair<ProjectState, std::string_view>, 6> table{{
        {ProjectState::active, "active"},
        {ProjectState::recent, "recent"},
        {ProjectState::dormant, "dormant"},
        {ProjectState::protected_, "protected"},
        {ProjectState::locked, "locked"},
        {ProjectState::hibernated, "hibernated"},
    }};
};

} // namespace korvane::records
