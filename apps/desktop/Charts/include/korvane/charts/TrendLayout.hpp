#pragma once

#include "korvane/charts/ChartScale.hpp"
#include "korvane/charts/Geometry.hpp"

#include "korvane/records/Date.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::charts {

// A dated value of a trend chart (bytes in every present use); its date is its identity.
struct TrendPoint {
    records::Date date;
    double value = 0;

    bool operator==(const TrendPoint&) const = default;
};

// A labelled dated value drawn as a round mark; `label` is its spoken name.
struct TrendMarker {
    records::Date date;
    double value = 0;
    std::string label;

    bool operator==(const TrendMarker&) const = default;
};

// A local calendar day, from its midnight to the next.
struct CalendarDay {
    records::Date start;
    records::Date end;

    records::Date middle() const { return records::Date{(start.secondsSinceReferenceDate + end.secondsSinceReferenceDate) / 2}; }

    static CalendarDay of(records::Date date);
    // The day `days` calendar days after this one.
    CalendarDay adding(int days) const;

    bool operator==(const CalendarDay&) const = default;
};

// The trend chart's plot: each value stands at the middle of its calendar day, the days
// running from `firstDay` to `lastDay` across the plot's width.
struct TrendScale {
    Rect plot;
    CalendarDay firstDay;
    CalendarDay lastDay;
    AxisTicks values;

    double x(records::Date date) const;  // the middle of the date's day
    double y(double value) const;
    records::Date dateAt(double x) const; // the instant under a horizontal position
};

// The sparkline's plot: dates as they are, and values spanning the full height.
struct SparklineScale {
    Rect plot;
    double firstDate = 0;
    double lastDate = 0;
    double lowest = 0;
    double highest = 0;

    static SparklineScale of(std::span<const TrendPoint> points, Rect plot);

    double x(records::Date date) const;
    double y(double value) const;
    records::Date dateAt(double x) const;
};

namespace TrendLayout {

// The days the series and markers cover, or none when there is nothing dated.
std::optional<std::pair<CalendarDay, CalendarDay>> dayRange(std::span<const TrendPoint> points,
                                                            std::span<const TrendPoint> forecast,
                                                            std::span<const TrendMarker> markers);

// The value axis over every value and the threshold, always including 0.
AxisTicks valueAxis(std::span<const TrendPoint> points, std::span<const TrendPoint> forecast,
                    std::span<const TrendMarker> markers, std::optional<double> threshold, int desiredCount);

// The date axis: every seventh day from the first.
std::vector<records::Date> dateTicks(const CalendarDay& first, const CalendarDay& last);

// The candidate of `points` then `forecast` nearest in time to `hovered`; the earlier in
// that order on a tie, so a measured point beats a forecast one.
std::optional<TrendPoint> hoveredPoint(std::span<const TrendPoint> points, std::span<const TrendPoint> forecast,
                                       records::Date hovered);

// The read-out of a hovered point: its date text, " · ", its value text.
std::string hoverText(const std::string& dateText, const std::string& valueText);

} // namespace TrendLayout

} // namespace korvane::charts
