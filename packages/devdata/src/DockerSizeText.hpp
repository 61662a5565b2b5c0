#pragma once

#include "korvane/records/Date.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

// Cutting and trimming the tool outputs that Docker and the simulator tools print.
namespace korvane::devdata::docker_text {

// Pieces between separators, empty pieces dropped.
inline std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// At most two pieces: before and after the first separator, empty pieces dropped.
inline std::vector<std::string_view> splitOnce(std::string_view text, char separator)
{
    auto at = text.find(separator);
    if (at == std::string_view::npos) return text.empty() ? std::vector<std::string_view>{} : std::vector{text};
    std::vector<std::string_view> out;
    if (at > 0) out.push_back(text.substr(0, at));
    if (at + 1 < text.size()) out.push_back(text.substr(at + 1));
    return out;
}

// Spaces and tabs off both ends.
inline std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Exactly `width` decimal digits at `text[at]`.
inline std::optional<int> fixedDigits(std::string_view text, std::size_t at, std::size_t width)
{
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A calendar time with its offset east of UTC; nothing for a day or time that does not exist.
inline std::optional<records::Date> civilDate(int year, int month, int day, int hour, int minute, int second,
                                             int offsetSeconds)
{
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days from 1970-01-01 in the proleptic Gregorian calendar.
    const long y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = era * 146097 + dayOfEra - 719468;
    const double seconds = static_cast<double>(days) * 86400.0 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return records::Date::fromUnix(seconds);
}

} // namespace korvane::devdata::docker_text
