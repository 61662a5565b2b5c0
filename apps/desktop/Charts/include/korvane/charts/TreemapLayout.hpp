#pragma once

#include "korvane/charts/Geometry.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace korvane::charts {

// One drawn cell of a treemap: the item's index and its rectangle inset by half the spacing.
struct TreemapCell {
    std::size_t index = 0;
    Rect rect;

    constexpr bool operator==(const TreemapCell&) const = default;
};

// Squarified treemap. Positive sizes are laid out largest first (equal sizes in index
// order), in rows whose worst aspect ratio does not grow; a size that is not positive
// gets an all-zero rectangle, and so does every size when the total is not positive or
// not a number, or the area is empty.
namespace TreemapLayout {

// One rectangle per size, index for index.
std::vector<Rect> rects(std::span<const double> values, Rect area);

// The cells a treemap view of `size` draws: each rectangle inset by spacing ÷ 2 on every
// side, kept only when the inset is more than 1 point wide and more than 1 point tall.
std::vector<TreemapCell> cells(std::span<const double> values, Size size, double spacing);

} // namespace TreemapLayout

} // namespace korvane::charts
