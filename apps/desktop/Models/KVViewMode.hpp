#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvane::desktop {

// The choice between a map and a list that several pages offer; pages store the raw value.
enum class KVViewMode { map, list };

inline constexpr std::array<KVViewMode, 2> allViewModes{KVViewMode::map, KVViewMode::list};

constexpr std::string_view rawValue(KVViewMode mode)
{
    return mode == KVViewMode::map ? "map" : "list";
}

constexpr std::optional<KVViewMode> viewMode(std::string_view raw)
{
    if (raw == "map") return KVViewMode::map;
    if (raw == "list") return KVViewMode::list;
    return std::nullopt;
}

constexpr std::string_view title(KVViewMode mode)
{
    return mode == KVViewMode::map ? "Map" : "List";
}

constexpr std::string_view systemImage(KVViewMode mode)
{
    return mode == KVViewMode::map ? "square.grid.3x3.square" : "list.bullet";
}

} // namespace korvane::desktop
