#pragma once

#include <compare>

namespace korvane::records {

// A point in time as seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    double secondsSinceReferenceDate = 0;

    static constexpr double unixOffset = 978307200.0;

    // 1 January of year 1, older than every real date.
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date fromUnix(double seconds) { return Date{seconds - unixOffset}; }
    static Date now();

    constexpr double unixTime() const { return secondsSinceReferenceDate + unixOffset; }
    constexpr double timeIntervalSince(Date other) const
    {
        return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
    }
    constexpr Date addingTimeInterval(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }

    constexpr auto operator<=>(const Date&) const = default;
};

} // namespace korvane::records
