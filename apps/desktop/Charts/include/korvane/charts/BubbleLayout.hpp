#pragma once

#include "korvane/charts/ChartScale.hpp"
#include "korvane/charts/Geometry.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::charts {

// Where a bubble stands: `x` an age in days, `y` a size in bytes.
struct BubbleValue {
    double x = 0;
    double y = 0;

    bool operator==(const BubbleValue&) const = default;
};

struct BubbleDomain {
    double xMax = 60;
    double yMax = 1;

    // The horizontal axis runs from 0 to 5 % past xMax.
    double xUpper() const { return 1.05 * xMax; }

    bool operator==(const BubbleDomain&) const = default;
};

// The plot area with its square-root x scale (0 to the domain's xUpper) and its linear
// y scale (the automatic ticks' span). Values map into the plot less `inset` on every side,
// so bubbles up to that radius stay inside it.
struct BubbleScale {
    Rect plot;
    double xUpper = 63;
    AxisTicks y;
    double inset = 0;

    // Position of a value on the horizontal axis; none for a negative or non-finite value.
    std::optional<double> xPosition(double x) const;
    std::optional<double> yPosition(double y) const;
    // Both positions, or none when either cannot be given.
    std::optional<Point> position(BubbleValue value) const;
};

namespace BubbleLayout {

inline constexpr double hoverDistance = 40;

// xMax: the largest age, 1.6 × the zone's start and 60, whichever is largest;
// yMax: the largest size, but at least 1.
BubbleDomain domain(std::span<const BubbleValue> values, std::optional<double> zoneStart);

// Of 1, 7, 30, 90, 180 and 365 days, those within the axis.
std::vector<double> xMarks(const BubbleDomain& domain);
// "1 day" … "1 year+" for the mark values; none for any other value.
std::optional<std::string> xMarkLabel(double value);

// √((y × 1600) ÷ yMax + 60) points across.
double diameter(double y, double yMax);

// Half the diameter of the largest size: the radius no bubble exceeds.
double largestRadius();

// `inset` keeps the values that far from every edge of `plot`; the ticks are chosen for the
// height left between.
BubbleScale scale(std::span<const BubbleValue> values, const BubbleDomain& domain, Rect plot, double inset = 0);

// The bubble strictly within 40 points of `location`, nearest first, the earlier one on a
// tie; none when the plot has no area yet. Both points are in the same coordinates as the plot.
std::optional<std::size_t> nearest(const BubbleScale& scale, std::span<const BubbleValue> values, Point location);

} // namespace BubbleLayout

} // namespace korvane::charts
