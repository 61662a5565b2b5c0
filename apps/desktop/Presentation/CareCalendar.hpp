#pragma once

#include "korvane/records/Date.hpp"

#include <optional>
#include <string>

namespace korvane::desktop {

// The Gregorian calendar in the process's local time zone (TZ, read again through tzset), as the
// care features count days, weeks and months. Local times that a clock change skips or repeats
// resolve as a user expects: a skipped time becomes the first time that exists after it, a
// repeated time its first occurrence.
struct CareCalendar {
    // 1 is Sunday … 7 is Saturday: the day weeks start on.
    int firstWeekday = 1;
    // An ICU locale for names of days and months; empty for the user's.
    std::string locale;

    struct Fields {
        int year = 0;
        // 1 … 12
        int month = 0;
        int day = 0;
        // 1 is Sunday … 7 is Saturday
        int weekday = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    Fields fields(records::Date date) const;
    // The local time of those fields (day may run past the month's end or below 1), or none
    // when it lies beyond what the system can represent.
    std::optional<records::Date> date(int year, int month, int day, int hour = 0, int minute = 0) const;

    std::optional<records::Date> startOfDay(records::Date date) const;
    bool isSameDay(records::Date a, records::Date b) const;
    bool isSameMonth(records::Date a, records::Date b) const;
    // The first moment of the week that holds `date`.
    std::optional<records::Date> startOfWeek(records::Date date) const;
    std::optional<records::Date> startOfMonth(records::Date date) const;
    // Local midnight `days` days after the day of `startOfDay` (which should be a day's start).
    std::optional<records::Date> addingDays(records::Date startOfDay, int days) const;
    // The first of the month `months` after the month of `startOfMonth`, at midnight.
    std::optional<records::Date> addingMonths(records::Date startOfMonth, int months) const;
    // The first time strictly after `after` that falls on `weekday` at `hour`:`minute`.
    std::optional<records::Date> nextDate(records::Date after, int weekday, int hour, int minute) const;

    // Full names in the calendar's locale.
    std::string weekdayName(records::Date date) const;
    std::string monthName(records::Date date) const;
};

} // namespace korvane::desktop
