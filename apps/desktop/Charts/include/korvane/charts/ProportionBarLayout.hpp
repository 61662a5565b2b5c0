#pragma once

#include "korvane/charts/PartSelection.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace korvane::charts {

// One segment of the bar, from `x` across `width` points; the bar is clipped to its own width.
struct BarSegment {
    std::size_t index = 0;
    double x = 0;
    double width = 0;
    double opacity = 1;

    bool operator==(const BarSegment&) const = default;
};

namespace ProportionBarLayout {

inline constexpr double gap = 2;
inline constexpr double minimumWidth = 2;

// Values of 0 or less count as 0; a total below 1 counts as 1.
double total(std::span<const double> values);

// One segment per part, left to right, `gap` apart: each its share of the width left after
// the gaps, but at least `minimumWidth` when its value is above 0. The minimum is given to a
// segment by itself; the others do not shrink for it.
std::vector<BarSegment> segments(std::span<const double> values, double width, bool selectable,
                                 PartSelection selection);

// The segment under `x`, if any: a gap, a segment of no width or a place past the bar's
// own width hits nothing.
std::optional<std::size_t> segmentAt(std::span<const BarSegment> segments, double x, double width);

} // namespace ProportionBarLayout

} // namespace korvane::charts
