/*
 * Converts dated values into plot coordinates and back, and works out which days, value range and
 * ticks the axes need. The day arithmetic runs through local calendar time, so it follows the time
 * zone of the process. dayRange finds the first and last day, which dateTicks steps through and
 * TrendScale takes as its ends. TrendScale puts a value at the middle of its day, while
 * SparklineScale works on exact instants and fits tightly around the data. The functions keep no
 * state between calls.
 */
#include "korvane/charts/TrendLayout.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace korvane::charts {

namespace {

using records::Date;

// Flooring sends a fraction of a second before 1970 to the earlier second: -0.5 becomes -1, where
// a plain cast would give 0. localtime_r fills the local struct rather than a buffer shared
// between threads.
std::tm localTime(Date date)
{
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixTime()));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

Date localMidnight(std::tm parts)
{
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    // The copied flag belongs to the original time of day. On a day when the clocks change it may
    // be wrong for midnight, so -1 has mktime work it out again.
    parts.tm_isdst = -1;
    return Date::fromUnix(static_cast<double>(std::mktime(&parts)));
}

Date dayStartAfter(Date dayStart, int days)
{
    std::tm parts = localTime(dayStart);
    // The day of the month may run past the end of its month, because mktime normalises it:
    // January 31 plus 1 becomes February 1. Counting calendar days instead of adding 86400 seconds
    // keeps the result at midnight across 23- and 25-hour days.
    parts.tm_mday += days;
    return localMidnight(parts);
}

} // namespace

CalendarDay CalendarDay::of(Date date)
{
    const Date start = localMidnight(localTime(date));
    return {start, dayStartAfter(start, 1)};
}

CalendarDay CalendarDay::adding(int days) const
{
    const Date newStart = dayStartAfter(start, days);
    // The end is derived from the new start, since the target day can differ in length from this
    // one.
    return {newStart, dayStartAfter(newStart, 1)};
}

double TrendScale::x(Date date) const
{
    // The domain runs from middle to middle, so the first day sits on the left edge and the last
    // on the right. With 16 days between them on 160 points, a day takes 10 points.
    const LinearScale scale{firstDay.middle().secondsSinceReferenceDate, lastDay.middle().secondsSinceReferenceDate,
                            plot.minX(), plot.maxX()};
    return scale.position(CalendarDay::of(date).middle().secondsSinceReferenceDate);
}

double TrendScale::y(double value) const
{
    // maxY is paired with the lower value, so larger values get smaller y coordinates.
    return LinearScale{values.lower, values.upper, plot.maxY(), plot.minY()}.position(value);
}

Date TrendScale::dateAt(double position) const
{
    const LinearScale scale{firstDay.middle().secondsSinceReferenceDate, lastDay.middle().secondsSinceReferenceDate,
                            plot.minX(), plot.maxX()};
    // The result isn't snapped to a day: with 10 points a day, position 85 reads as 8.5 days after
    // the first day's middle.
    return Date{scale.value(position)};
}

SparklineScale SparklineScale::of(std::span<const TrendPoint> points, Rect plot)
{
    SparklineScale scale{.plot = plot};
    bool first = true;
    for (const TrendPoint& point : points) {
        // A point without a finite value is left out entirely, so its date doesn't widen the range
        // either.
        if (!std::isfinite(point.value)) continue;
        const double date = point.date.secondsSinceReferenceDate;
        if (first) {
            // Seeding from the first usable point keeps 0 out of the range: 104, 100 and 110 span
            // 100 to 110. If no point is usable, the fields keep their initial values.
            scale.firstDate = scale.lastDate = date;
            scale.lowest = scale.highest = point.value;
            first = false;
            continue;
        }
        scale.firstDate = std::min(scale.firstDate, date);
        scale.lastDate = std::max(scale.lastDate, date);
        scale.lowest = std::min(scale.lowest, point.value);
        scale.highest = std::max(scale.highest, point.value);
    }
    return scale;
}

double SparklineScale::x(Date date) const
{
    return LinearScale{firstDate, lastDate, plot.minX(), plot.maxX()}.position(date.secondsSinceReferenceDate);
}

double SparklineScale::y(double value) const
{
    return LinearScale{lowest, highest, plot.maxY(), plot.minY()}.position(value);
}

Date SparklineScale::dateAt(double position) const
{
    return Date{LinearScale{firstDate, lastDate, plot.minX(), plot.maxX()}.value(position)};
}

namespace TrendLayout {

std::optional<std::pair<CalendarDay, CalendarDay>> dayRange(std::span<const TrendPoint> points,
                                                            std::span<const TrendPoint> forecast,
                                                            std::span<const TrendMarker> markers)
{
    std::optional<Date> earliest;
    std::optional<Date> latest;
    const auto include = [&](Date date) {
        if (!std::isfinite(date.secondsSinceReferenceDate)) return;
        earliest = earliest ? std::min(*earliest, date) : date;
        latest = latest ? std::max(*latest, date) : date;
    };
    for (const TrendPoint& point : points) include(point.date);
    for (const TrendPoint& point : forecast) include(point.date);
    for (const TrendMarker& marker : markers) include(marker.date);
    // include sets both ends together, so testing one is enough.
    if (!earliest) return std::nullopt;
    return std::pair{CalendarDay::of(*earliest), CalendarDay::of(*latest)};
}

AxisTicks valueAxis(std::span<const TrendPoint> points, std::span<const TrendPoint> forecast,
                    std::span<const TrendMarker> markers, std::optional<double> threshold, int desiredCount)
{
    // Starting both ends at 0 keeps zero on the axis: values from 40 to 55 give 0 to 55, and a
    // value of -5 moves the lower end down.
    double lowest = 0;
    double highest = 0;
    const auto include = [&](double value) {
        if (!std::isfinite(value)) return;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    };
    for (const TrendPoint& point : points) include(point.value);
    for (const TrendPoint& point : forecast) include(point.value);
    for (const TrendMarker& marker : markers) include(marker.value);
    if (threshold) include(*threshold);
    return niceTicks(lowest, highest, desiredCount);
}

std::vector<Date> dateTicks(const CalendarDay& first, const CalendarDay& last)
{
    std::vector<Date> ticks;
    for (int days = 0;; days += 7) {
        // Counted from the first day each time. A range of 16 days gives ticks at 0, 7 and 14, and
        // day 21 ends the loop. If last lies before first, the list is empty.
        const CalendarDay day = first.adding(days);
        if (day.start > last.start) break;
        ticks.push_back(day.start);
    }
    return ticks;
}

std::optional<TrendPoint> hoveredPoint(std::span<const TrendPoint> points, std::span<const TrendPoint> forecast,
                                       Date hovered)
{
    std::optional<TrendPoint> chosen;
    double chosenDistance = 0;
    const auto consider = [&](const TrendPoint& candidate) {
        const double distance = std::abs(candidate.date.timeIntervalSince(hovered));
        // The strict comparison lets the earlier candidate keep a tie, and measured points are
        // considered before forecast ones. The input needn't be sorted, and with no points at all
        // the result stays empty.
        if (!chosen || distance < chosenDistance) {
            chosen = candidate;
            chosenDistance = distance;
        }
    };
    for (const TrendPoint& point : points) consider(point);
    for (const TrendPoint& point : forecast) consider(point);
    return chosen;
}

std::string hoverText(const std::string& dateText, const std::string& valueText)
{
    return dateText + " \u00B7 " + valueText;
}

} // namespace TrendLayout

} // namespace korvane::charts
