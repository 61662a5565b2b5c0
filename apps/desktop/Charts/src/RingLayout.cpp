/*
 * Computes the geometry of a ring chart and resolves a pointer to one of its parts. sectors()
 * gives angles and radii, outline() trims a sector for the gap, and pointAt() turns an angle and
 * radius into a position. In the other direction, angleValue() yields a running total that
 * partAt() turns into an index. The two directions agree only if the total passed to angleValue()
 * is the sum of the plotted values.
 */
#include "korvane/charts/RingLayout.hpp"

#include <cmath>
#include <numbers>

namespace korvane::charts::RingLayout {

namespace {

constexpr double fullTurn = 2 * std::numbers::pi;
constexpr double selectionGap = 0.06;

} // namespace

double plottedValue(double value) { return value > 0 ? value : 0; }

// A thickness of 0.3 gives 0.64, so an unselected sector, ending at 0.94, is 0.3 of the radius
// thick and a selected one 0.36.
double innerRatio(double thickness) { return 1 - thickness - selectionGap; }

double outerRatio(bool selected) { return selected ? selectedOuterRatio : unselectedOuterRatio; }

std::optional<std::size_t> partAt(std::span<const double> values, double x)
{
    if (values.empty()) return std::nullopt;
    double running = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        running += plottedValue(values[i]);
        // A zero part adds nothing, so the part before it has already matched: with 2, 0 and 3, x
        // = 2 gives index 0 and x = 2.5 gives index 2.
        if (x <= running) return i;
    }
    return values.size() - 1;
}

std::vector<RingSector> sectors(std::span<const double> values, PartSelection selection, double thickness,
                                double radius)
{
    double total = 0;
    for (const double value : values) total += plottedValue(value);

    std::vector<RingSector> result;
    if (!(total > 0)) return result;
    double running = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = plottedValue(values[i]);
        if (value > 0) {
            result.push_back({
                .index = i,
                .startAngle = running / total * fullTurn,
                .endAngle = (running + value) / total * fullTurn,
                .innerRadius = innerRatio(thickness) * radius,
                .outerRadius = outerRatio(selection.selects(i)) * radius,
                .opacity = selection.dims(i) ? 0.5 : 1.0,
            });
        }
        running += value;
    }
    return result;
}

double angleValue(Point pointer, Point center, double total)
{
    // Passing x first and the flipped y second puts 0 at the top and turns clockwise. The left
    // half comes out negative and is raised by a full turn: straight left becomes three quarters
    // of the total.
    double angle = std::atan2(pointer.x - center.x, center.y - pointer.y);
    if (angle < 0) angle += fullTurn;
    return angle / fullTurn * total;
}

bool isOnRing(Point pointer, Point center, double radius, double thickness)
{
    const double distance = std::hypot(pointer.x - center.x, pointer.y - center.y);
    return distance >= innerRatio(thickness) * radius && distance <= radius;
}

std::optional<SectorOutline> outline(const RingSector& sector, double halfGap)
{
    const double sweep = sector.endAngle - sector.startAngle;
    if (!(sweep > 0) || !(sector.outerRadius > sector.innerRadius)) return std::nullopt;

    // Points `halfGap` from a ray at radius r lie asin(halfGap / r) inside it.
    const auto insetAngle = [&](double r) { return r > halfGap ? std::asin(halfGap / r) : std::numbers::pi / 2; };
    const double middle = sector.startAngle + sweep / 2;

    SectorOutline result;
    result.outerRadius = sector.outerRadius;
    const double outerInset = insetAngle(sector.outerRadius);
    if (sweep >= std::numbers::pi) {
        // The offset edges of a wide sector never meet; keep them on their rays' sides.
        result.outerStart = sector.startAngle + outerInset;
        result.outerEnd = sector.endAngle - outerInset;
    } else {
        // Where the two offset edges meet: nothing is left outside that radius.
        const double apex = halfGap / std::sin(sweep / 2);
        // With halfGap 1.2 and a sweep of 60 degrees the apex is at 2.4; a sector ending within
        // that radius vanishes.
        if (apex >= sector.outerRadius) return std::nullopt;
        result.outerStart = sector.startAngle + outerInset;
        result.outerEnd = sector.endAngle - outerInset;
        if (apex > sector.innerRadius) {
            result.innerRadius = apex;
            result.innerStart = middle;
            result.innerEnd = middle;
            return result;
        }
    }
    result.innerRadius = sector.innerRadius;
    // A thickness above 0.94 makes the inner radius negative; it is taken as 0 and the sector
    // comes to a point at the centre.
    if (sector.innerRadius <= 0) {
        result.innerRadius = 0;
        result.innerStart = middle;
        result.innerEnd = middle;
        return result;
    }
    // The inset angle grows as the radius shrinks, keeping the gap equally wide along the edge:
    // for 1.2 points it is about 0.02 at radius 60 and 0.04 at radius 30.
    const double innerInset = insetAngle(sector.innerRadius);
    result.innerStart = sector.startAngle + innerInset;
    result.innerEnd = sector.endAngle - innerInset;
    return result;
}

Point pointAt(Point center, double radius, double angle)
{
    return {center.x + radius * std::sin(angle), center.y - radius * std::cos(angle)};
}

} // namespace korvane::charts::RingLayout
