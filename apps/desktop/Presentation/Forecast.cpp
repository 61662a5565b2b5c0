/*
 * Sorts a copy of a daily series, fits a least-squares line to its newest points and uses the
 * slope to project when the value reaches 0. The projections start from the newest value itself,
 * not from the fitted line, so the drawn forecast joins the end of the history.
 */
#include "Presentation/Forecast.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::desktop::Forecast {

using charts::TrendPoint;

namespace {

constexpr double secondsPerDay = 86'400;
constexpr int dayCap = 999;

// The series oldest first (equal dates keep their order), so the slope and the newest point that the
// days and the line start from come from the same ordering, whatever order the caller passed.
std::vector<TrendPoint> sortedByDate(std::span<const TrendPoint> points)
{
    std::vector<TrendPoint> sorted(points.begin(), points.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TrendPoint& a, const TrendPoint& b) { return a.date < b.date; });
    return sorted;
}

std::optional<double> slopeOfSorted(const std::vector<TrendPoint>& sorted, int window)
{
    // Rejecting small windows first also keeps a negative one from becoming a huge number in the
    // cast below.
    if (window < 3 || sorted.size() < 3) return std::nullopt;
    const std::size_t kept = std::min(sorted.size(), static_cast<std::size_t>(window));
    const auto first = sorted.end() - static_cast<std::ptrdiff_t>(kept);
    // Days are counted from the oldest kept point, which keeps the numbers small and their squares
    // precise.
    const double origin = first->date.secondsSinceReferenceDate;

    double meanX = 0;
    double meanY = 0;
    for (auto it = first; it != sorted.end(); ++it) {
        meanX += (it->date.secondsSinceReferenceDate - origin) / secondsPerDay;
        meanY += it->value;
    }
    meanX /= static_cast<double>(kept);
    meanY /= static_cast<double>(kept);

    double numerator = 0;
    double divisor = 0;
    for (auto it = first; it != sorted.end(); ++it) {
        const double dx = (it->date.secondsSinceReferenceDate - origin) / secondsPerDay - meanX;
        numerator += dx * (it->value - meanY);
        divisor += dx * dx;
    }
    // Zero means all dates are equal. The negated form also turns away a NaN.
    if (!(divisor > 0)) return std::nullopt;
    return numerator / divisor;
}

} // namespace

std::optional<double> slopePerDay(std::span<const TrendPoint> points, int window)
{
    return slopeOfSorted(sortedByDate(points), window);
}

std::optional<int> daysUntilFull(std::span<const TrendPoint> points, int window)
{
    const auto sorted = sortedByDate(points);
    const auto slope = slopeOfSorted(sorted, window);
    if (!slope || !(*slope < 0)) return std::nullopt;
    // A newest value of 100 falling by 4 a day gives 25 days.
    const double quotient = sorted.back().value / -*slope;
    if (!std::isfinite(quotient)) return std::nullopt;
    // A series already at or below 0 is full now.
    return static_cast<int>(std::clamp(std::floor(quotient), 0.0, static_cast<double>(dayCap)));
}

std::vector<TrendPoint> line(std::span<const TrendPoint> points, int window, double horizon)
{
    const auto sorted = sortedByDate(points);
    const auto slope = slopeOfSorted(sorted, window);
    if (!slope || !(*slope < 0) || sorted.empty()) return {};
    const TrendPoint last = sorted.back();
    // With 100 left and a slope of -4, a horizon of 30 ends the line at 0 after 25 days, while a
    // horizon of 10 ends it at 60.
    const double days = std::min(last.value / -*slope, horizon);
    if (!std::isfinite(days)) return {};
    const TrendPoint end{last.date.addingTimeInterval(days * secondsPerDay),
                         std::max(last.value + days * *slope, 0.0)};
    return {last, end};
}

} // namespace korvane::desktop::Forecast
