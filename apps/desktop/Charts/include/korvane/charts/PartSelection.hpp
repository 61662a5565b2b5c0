#pragma once

#include <cstddef>
#include <optional>

namespace korvane::charts {

// The caller's selection as the parts' charts see it: whether an identifier is held,
// and the index of the part it names, if any part has it.
struct PartSelection {
    bool active = false;
    std::optional<std::size_t> index;

    static constexpr PartSelection none() { return {}; }
    static constexpr PartSelection of(std::optional<std::size_t> index) { return {true, index}; }

    constexpr bool selects(std::size_t part) const { return active && index == part; }
    constexpr bool dims(std::size_t part) const { return active && index != part; }

    constexpr bool operator==(const PartSelection&) const = default;
};

} // namespace korvane::charts
