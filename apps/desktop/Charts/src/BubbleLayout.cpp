/*
 * Turns values of age and size into positions on a plot and finds the one nearest a given point.
 * domain() gathers the extents, scale() joins them with the plot and its ticks, and BubbleScale
 * maps each value through the result. nearest() uses that same mapping, so its distances refer to
 * the positions the scale reports. No state is kept between calls.
 */
#include "korvane/charts/BubbleLayout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace korvane::charts {

namespace {

constexpr std::array<std::pair<double, const char*>, 6> markLabels{{
    {1, "1 day"},
    {7, "1 week"},
    {30, "1 month"},
    {90, "3 months"},
    {180, "6 months"},
    {365, "1 year+"},
}};

} // namespace

std::optional<double> BubbleScale::xPosition(double x) const
{
    if (!std::isfinite(x) || x < 0 || !(xUpper > 0)) return std::nullopt;
    // Capping the inset at half the plot sends every value to the centre of a very narrow plot
    // instead of reversing the axis.
    const double half = std::min(inset, plot.width / 2);
    // The square root gives small ages more room: with xUpper 63, an age of 15.75 already stands
    // halfway across.
    return plot.minX() + half + std::sqrt(x / xUpper) * (plot.width - 2 * half);
}

std::optional<double> BubbleScale::yPosition(double value) const
{
    if (!std::isfinite(value)) return std::nullopt;
    const double half = std::min(inset, plot.height / 2);
    // The range starts at the bottom edge because y grows downward, so larger values stand higher.
    return LinearScale{y.lower, y.upper, plot.maxY() - half, plot.minY() + half}.position(value);
}

std::optional<Point> BubbleScale::position(BubbleValue value) const
{
    const auto px = xPosition(value.x);
    const auto py = yPosition(value.y);
    if (!px || !py) return std::nullopt;
    return Point{*px, *py};
}

namespace BubbleLayout {

BubbleDomain domain(std::span<const BubbleValue> values, std::optional<double> zoneStart)
{
    double largestX = 0;
    double largestY = 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        largestX = i == 0 ? values[i].x : std::max(largestX, values[i].x);
        largestY = std::max(largestY, values[i].y);
    }
    double xMax = std::max(largestX, 60.0);
    // A zone starting at 50 gives 80, hence an axis up to 84, even when no age passes 60.
    if (zoneStart) xMax = std::max(xMax, 1.6 * *zoneStart);
    return {xMax, largestY};
}

std::vector<double> xMarks(const BubbleDomain& domain)
{
    std::vector<double> marks;
    for (const auto& [value, label] : markLabels) {
        if (value <= domain.xUpper()) marks.push_back(value);
    }
    return marks;
}

std::optional<std::string> xMarkLabel(double value)
{
    for (const auto& [mark, label] : markLabels) {
        if (mark == value) return std::string(label);
    }
    return std::nullopt;
}

// The square root makes the area, not the width, grow linearly with size. The added 60 keeps a
// size of 0 visible at about 7.7 points, while the largest reaches about 40.7.
double diameter(double y, double yMax) { return std::sqrt((y * 1600) / yMax + 60); }

double largestRadius() { return diameter(1, 1) / 2; }

BubbleScale scale(std::span<const BubbleValue> values, const BubbleDomain& domain, Rect plot, double inset)
{
    inset = std::isfinite(inset) ? std::max(0.0, inset) : 0;
    double lowest = 0;
    for (const BubbleValue& value : values) {
        if (std::isfinite(value.y)) lowest = std::min(lowest, value.y);
    }
    const double highest = std::isfinite(domain.yMax) ? domain.yMax : 1;
    const double tall = std::max(0.0, plot.height - 2 * inset);
    return {plot, domain.xUpper(), niceTicks(lowest, highest, desiredTickCount(tall)), inset};
}

std::optional<std::size_t> nearest(const BubbleScale& scale, std::span<const BubbleValue> values, Point location)
{
    if (!(scale.plot.width > 0) || !(scale.plot.height > 0)) return std::nullopt;
    std::optional<std::size_t> candidate;
    double candidateDistance = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto position = scale.position(values[i]);
        // An unplaceable value is skipped, yet the returned index still counts it.
        if (!position) continue;
        const double d = std::hypot(position->x - location.x, position->y - location.y);
        if (d < hoverDistance && (!candidate || d < candidateDistance)) {
            candidate = i;
            candidateDistance = d;
        }
    }
    return candidate;
}

} // namespace BubbleLayout

} // namespace korvane::charts
