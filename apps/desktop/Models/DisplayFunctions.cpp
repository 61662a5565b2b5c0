/*
 * Turns raw values into short display texts: relative dates, home-relative paths, byte sizes,
 * counts with nouns and joined lists. A relative date takes two ICU steps, a calendar that finds
 * the largest unit in which the dates differ and a formatter that words that amount; an ICU
 * failure at either step gives an empty string. Path shortening is a pure text comparison, and the
 * overload for URLs supplies the current home directory to it. Nothing is kept between calls
 * except the one English locale.
 */
#include "Models/DisplayFunctions.hpp"

#include "korvane/records/Text.hpp"
#include "korvane/platform/Paths.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <array>
#include <memory>

namespace korvane::desktop {

namespace {

// The texts are English, so the phrases are too.
const icu::Locale& englishLocale()
{
    static const icu::Locale locale("en");
    return locale;
}

} // namespace

std::string korvaneActivity(records::Date date, records::Date now)
{
    if (date == records::Date::distantPast()) return "No activity";

    UErrorCode status = U_ZERO_ERROR;
    // No time zone is passed, so the calendar counts in ICU's default zone. ICU calls do nothing
    // once the status holds a failure, so the single check below covers both constructions.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(englishLocale(), status));
    icu::RelativeDateTimeFormatter formatter(englishLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};

    // The largest calendar unit whose difference is not zero, as a calendar counts it:
    // 23:59 yesterday seen at 00:01 is two minutes ago, not yesterday.
    struct Step {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr std::array<Step, 7> steps{{
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    }};
    // ICU dates are milliseconds since the epoch, hence the factor of 1000.
    calendar->setTime(now.unixTime() * 1000.0, status);
    const UDate target = date.unixTime() * 1000.0;
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& step : steps) {
        // The result is negative when the target lies in the past. The call also moves the
        // calendar towards the target by the amount it returns, which is why the units must run
        // from large to small. Seen from Wednesday 10:00, Tuesday 09:00 gives 0 years, 0 months, 0
        // weeks and then -1 day, worded "yesterday". When all seven are zero, the amount stays 0
        // with seconds as the unit.
        amount = calendar->fieldDifference(target, step.field, status);
        unit = step.unit;
        if (U_FAILURE(status)) return {};
        if (amount != 0) break;
    }

    icu::UnicodeString phrase;
    formatter.format(static_cast<double>(amount), unit, phrase, status);
    if (U_FAILURE(status)) return {};
    std::string text;
    phrase.toUTF8String(text);
    return text;
}

std::string korvaneActivity(records::Date date)
{
    return korvaneActivity(date, records::Date::now());
}

std::string compactHomePath(std::string_view path, std::string_view home)
{
    if (home.empty() || !path.starts_with(home)) return std::string(path);
    std::string_view rest = path.substr(home.size());
    // The remainder must be empty or start at a slash. With home "/home/me", the path
    // "/home/me/src" leaves "/src" and becomes "~/src", while home itself becomes "~".
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    return "~" + std::string(rest);
}

records::FileURL homeFolderURL()
{
    return records::FileURL::directory(platform::homeDirectory());
}

std::string korvaneCompactPath(const records::FileURL& url)
{
    return compactHomePath(url.path(), platform::homeDirectory());
}

std::string byteText(std::uint64_t bytes)
{
    return bytes == 0 ? std::string("0 KB") : records::formatByteCount(bytes);
}

std::string countedText(std::size_t count, std::string_view one)
{
    return countedText(count, one, std::string(one) + "s");
}

std::string countedText(std::size_t count, std::string_view one, std::string_view many)
{
    // Zero takes the plural, as in "0 containers".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string out;
    for (const auto& text : texts) {
        if (!out.empty()) out += separator;
        out += text;
    }
    return out;
}

} // namespace korvane::desktop
