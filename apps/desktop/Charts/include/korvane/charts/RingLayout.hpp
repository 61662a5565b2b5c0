#pragma once

#include "korvane/charts/Geometry.hpp"
#include "korvane/charts/PartSelection.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace korvane::charts {

// One sector of the ring. Angles are in radians, clockwise from twelve o'clock, where
// the first sector starts; radii are in points.
struct RingSector {
    std::size_t index = 0;
    double startAngle = 0;
    double endAngle = 0;
    double innerRadius = 0;
    double outerRadius = 0;
    double opacity = 1;

    bool operator==(const RingSector&) const = default;
};

// A sector's outline after the angular inset: the outer arc from `outerStart` to
// `outerEnd`, the inner arc back from `innerEnd` to `innerStart`. When the inset closes
// the inner arc, the edges meet in one point at `innerRadius` (innerStart == innerEnd).
struct SectorOutline {
    double outerRadius = 0;
    double outerStart = 0;
    double outerEnd = 0;
    double innerRadius = 0;
    double innerStart = 0;
    double innerEnd = 0;

    bool operator==(const SectorOutline&) const = default;
};

namespace RingLayout {

inline constexpr double selectedOuterRatio = 1.0;
inline constexpr double unselectedOuterRatio = 0.94;
inline constexpr double angularInset = 1.2;
inline constexpr double cornerRadius = 3;

// Values of 0 or less are plotted as 0.
double plottedValue(double value);

double innerRatio(double thickness);
double outerRatio(bool selected);

// The part at the running total `x`: the first whose running total reaches x (a value on
// a boundary belongs to the earlier part), the last one beyond the total, none without parts.
std::optional<std::size_t> partAt(std::span<const double> values, double x);

// Sectors of the parts that have area, in part order, for a ring of `radius` points.
std::vector<RingSector> sectors(std::span<const double> values, PartSelection selection, double thickness,
                                double radius);

// The running total at the pointer's angle around `center`, measured clockwise from the
// top as the sectors are drawn, scaled to `total`.
double angleValue(Point pointer, Point center, double total);

// Whether the pointer lies on the band the ring can occupy, from the inner radius to the full radius.
bool isOnRing(Point pointer, Point center, double radius, double thickness);

// Outline of a sector whose straight edges stand `halfGap` points from its boundary rays,
// so neighbours are 2 × halfGap apart; none when nothing is left.
std::optional<SectorOutline> outline(const RingSector& sector, double halfGap);

// A point at `radius` and `angle` (clockwise from the top) around `center`, y downward.
Point pointAt(Point center, double radius, double angle);

} // namespace RingLayout

} // namespace korvane::charts
