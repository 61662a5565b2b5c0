#pragma once

#include "korvane/models/Date.hpp"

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

    Fields fields(models::Date date) const;
    // The local time of those fields (day may run past the month's end or below 1), or none
    // when it lies beyond what the system can represent.
    std::optional<models::Date> date(int year, int month, int day, int hour = 0, int minute = 0) const;

    std::optional<models::Date> startOfDay(models::Date date) const;
    bool isSameDay(models::Date a, models::Date b) const;
    bool isSameMonth(models::Date a, models::Date b) const;
    // The first moment of the week that holds `date`.
    std::optional<models::Date> startOfWeek(models::Date date) const;
    std::optional<models::Date> startOfMonth(models::Date date) const;
    // Local midnight `days` days after the day of `startOfDay` (which should be a day's start).
    std::optional<models::Date> addingDays(models::Date startOfDay, int days) const;
    // The first of the month `months` after the month of `startOfMonth`, at midnight.
    std::optional<models::Date> addingMonths(models::Date startOfMonth, int months) const;
    // The first time strictly after `after` that falls on `weekday` at `hour`:`minute`.
    std::optional<models::Date> nextDate(models::Date after, int weekday, int hour, int minute) const;

    // Full names in the calendar's locale.
    std::string weekdayName(models::Date date) const;
    std::string monthName(models::Date date) const;
};

} // namespace korvane::desktop
