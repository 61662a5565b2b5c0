/*
 * Converts moments to wall-clock fields in the process's local time zone and back, and builds day,
 * week and month arithmetic on that pair. The boundary and stepping methods split a moment with
 * fields(), change the numbers without range checks, and let date() normalise them and settle
 * clock changes. Nothing is cached between calls; the results depend on the time zone,
 * firstWeekday and, for names, locale.
 */
#include "Presentation/CareCalendar.hpp"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace korvane::desktop {

namespace {

// Wall-clock fields as if they were UTC: a number that orders local times.
std::time_t wallSeconds(std::tm fields)
{
    fields.tm_isdst = 0;
    return ::timegm(&fields);
}

std::tm localFields(std::time_t seconds)
{
    std::tm result{};
    ::localtime_r(&seconds, &result);
    return result;
}

// Rounds down, so half a second before 1970 becomes -1 rather than 0.
std::time_t toTimeT(records::Date date) { return static_cast<std::time_t>(std::floor(date.unixTime())); }

icu::Locale localeOf(const std::string& locale)
{
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

// Months count from 1 and weekdays from 1 for Sunday. The zone is reloaded first because
// localtime_r need not do that itself.
CareCalendar::Fields CareCalendar::fields(records::Date date) const
{
    ::tzset();
    auto local = localFields(toTimeT(date));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday + 1,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Out-of-range numbers carry over: month 14 is February of the next year, day 0 the last day of
// the previous month.
std::optional<records::Date> CareCalendar::date(int year, int month, int day, int hour, int minute) const
{
    ::tzset();
    std::tm wanted{};
    wanted.tm_year = year - 1900;
    wanted.tm_mon = month - 1;
    wanted.tm_mday = day;
    wanted.tm_hour = hour;
    wanted.tm_min = minute;
    const std::time_t wall = wallSeconds(wanted);

    std::vector<std::time_t> matches;
    std::vector<std::time_t> tried;
    // mktime may shift the time when the daylight-saving hint is wrong, so each hint is tried and
    // only a result that reads back as the wanted wall time counts as a match.
    for (int dst : {0, 1, -1}) {
        std::tm attempt = wanted;
        attempt.tm_isdst = dst;
        std::time_t seconds = ::mktime(&attempt);
        // mktime returns -1 both for failure and for the second before 1970; comparing wall times
        // tells them apart.
        if (seconds == static_cast<std::time_t>(-1) && wallSeconds(localFields(-1)) != wall) continue;
        tried.push_back(seconds);
        if (wallSeconds(localFields(seconds)) == wall) matches.push_back(seconds);
    }
    // A wall time that occurs twice when clocks go back gives the earlier moment.
    if (!matches.empty()) return records::Date::fromUnix(static_cast<double>(*std::min_element(matches.begin(), matches.end())));
    if (tried.empty()) return std::nullopt;

    // Skipped by a clock change: the first moment whose wall time lies beyond the wanted one.
    std::time_t low = *std::min_element(tried.begin(), tried.end()) - 2 * 86'400;
    std::time_t high = *std::max_element(tried.begin(), tried.end()) + 2 * 86'400;
    if (wallSeconds(localFields(low)) >= wall || wallSeconds(localFields(high)) <= wall) return std::nullopt;
    // Throughout, low reads at or before the wanted time and high after it. If clocks jump from
    // 02:00 to 03:00 and 02:30 is wanted, high ends on 03:00.
    while (high - low > 1) {
        std::time_t middle = low + (high - low) / 2;
        if (wallSeconds(localFields(middle)) > wall)
            high = middle;
        else
            low = middle;
    }
    return records::Date::fromUnix(static_cast<double>(high));
}

std::optional<records::Date> CareCalendar::startOfDay(records::Date when) const
{
    auto f = fields(when);
    return date(f.year, f.month, f.day);
}

bool CareCalendar::isSameDay(records::Date a, records::Date b) const
{
    auto x = fields(a);
    auto y = fields(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

bool CareCalendar::isSameMonth(records::Date a, records::Date b) const
{
    auto x = fields(a);
    auto y = fields(b);
    return x.year == y.year && x.month == y.month;
}

std::optional<records::Date> CareCalendar::startOfWeek(records::Date when) const
{
    auto f = fields(when);
    // The second modulo keeps the step within 0 to 6: for Sunday (1) with weeks starting Monday
    // (2), -1 becomes 6 days back.
    int back = ((f.weekday - firstWeekday) % 7 + 7) % 7;
    return date(f.year, f.month, f.day - back);
}

std::optional<records::Date> CareCalendar::startOfMonth(records::Date when) const
{
    auto f = fields(when);
    return date(f.year, f.month, 1);
}

// Counts calendar days, not 24-hour spans, and drops the time of day.
std::optional<records::Date> CareCalendar::addingDays(records::Date start, int days) const
{
    auto f = fields(start);
    return date(f.year, f.month, f.day + days);
}

// Lands on the first of the month, so 31 January plus one month is 1 February.
std::optional<records::Date> CareCalendar::addingMonths(records::Date start, int months) const
{
    auto f = fields(start);
    return date(f.year, f.month + months, 1);
}

std::optional<records::Date> CareCalendar::nextDate(records::Date after, int weekday, int hour, int minute) const
{
    auto f = fields(after);
    // Offset 0 allows a later time today; offset 7 reaches the same weekday next week when today's
    // time has passed.
    for (int offset = 0; offset <= 8; ++offset) {
        std::tm day{};
        day.tm_year = f.year - 1900;
        day.tm_mon = f.month - 1;
        day.tm_mday = f.day + offset;
        day.tm_hour = 12;
        ::timegm(&day); // normalises the day and fills in its weekday
        if (day.tm_wday + 1 != weekday) continue;
        auto candidate = date(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, hour, minute);
        // Strictly later, so asking at exactly the scheduled minute gives the following week.
        if (candidate && *candidate > after) return candidate;
    }
    return std::nullopt;
}

std::string CareCalendar::weekdayName(records::Date when) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(localeOf(locale), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    int index = fields(when).weekday;
    // ICU's weekday names start at index 1 with Sunday, matching fields(); month names start at 0.
    return index < count ? utf8(names[index]) : std::string();
}

std::string CareCalendar::monthName(records::Date when) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(localeOf(locale), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    int index = fields(when).month - 1;
    return index >= 0 && index < count ? utf8(names[index]) : std::string();
}

} // namespace korvane::desktop
