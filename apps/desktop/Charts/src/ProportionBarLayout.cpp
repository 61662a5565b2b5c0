/*
 * Divides a bar's width among values and finds the segment under a position. segmentAt() works on
 * the list segments() returns.
 */
#include "korvane/charts/ProportionBarLayout.hpp"

#include <algorithm>

namespace korvane::charts::ProportionBarLayout {

double total(std::span<const double> values)
{
    double sum = 0;
    for (const double value : values) sum += value > 0 ? value : 0;
    // The floor of 1 keeps the division in segments() defined; values summing to 0.5 therefore
    // fill only half the available width.
    return std::max(1.0, sum);
}

std::vector<BarSegment> segments(std::span<const double> values, double width, bool selectable,
                                 PartSelection selection)
{
    const double whole = total(values);
    const double gaps = std::max(static_cast<double>(values.size()) - 1, 0.0) * gap;
    std::vector<BarSegment> result;
    result.reserve(values.size());
    double x = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double minimum = values[i] > 0 ? minimumWidth : 0;
        // Across 102 points, values 1 and 3 leave 100 after the gap and get 25 and 75, the second
        // starting at 27. A negative share is lifted to the minimum.
        const double segmentWidth = std::max((width - gaps) * values[i] / whole, minimum);
        result.push_back({
            .index = i,
            .x = x,
            .width = segmentWidth,
            .opacity = selectable && selection.dims(i) ? 0.4 : 1.0,
        });
        x += segmentWidth + gap;
    }
    return result;
}

std::optional<std::size_t> segmentAt(std::span<const BarSegment> segments, double x, double width)
{
    if (x < 0 || x >= width) return std::nullopt;
    for (const BarSegment& segment : segments) {
        if (x >= segment.x && x < segment.x + segment.width) return segment.index;
    }
    return std::nullopt;
}

} // namespace korvane::charts::ProportionBarLayout
