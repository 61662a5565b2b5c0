/*
 * Defines the two extents of a developer-data clean, with a title and a fixed text form for each.
 */
#pragma once

#include "korvane/records/RawValue.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace korvane::devdata {

enum class DevDataCleanLevel { keepInUse, everything };

std::string_view title(DevDataCleanLevel level);

} // namespace korvane::devdata

template <>
struct korvane::records::RawValues<korvane::devdata::DevDataCleanLevel> {
    using L = korvane::devdata::DevDataCleanLevel;
    // A new level needs a row here and a larger array size.
    static constexpr std::array<std::pair<L, std::string_view>, 2> table{{
        {L::keepInUse, "keepInUse"},
        {L::everything, "everything"},
    }};
};
