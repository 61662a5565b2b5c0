#pragma once

#include <korvane/charts/TrendLayout.hpp>

#include <optional>
#include <span>
#include <vector>

// A straight line through the newest points of a daily series: how much it loses a day, when it reaches 0,
// and the two points that draw the forecast.
namespace korvane::desktop::Forecast {

// Least-squares slope in value units per day over the newest `window` points; none with fewer than 3 of
// them or when they all share one date.
std::optional<double> slopePerDay(std::span<const charts::TrendPoint> points, int window);

// Whole days until the newest value reaches 0 at the current slope, at most 999; none unless the series falls.
std::optional<int> daysUntilFull(std::span<const charts::TrendPoint> points, int window);

// The newest point and where the line reaches 0, or `horizon` days after it; empty unless the series falls.
std::vector<charts::TrendPoint> line(std::span<const charts::TrendPoint> points, int window, double horizon);

} // namespace korvane::desktop::Forecast
