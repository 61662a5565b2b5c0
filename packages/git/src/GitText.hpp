#pragma once

#include <string>
#include <string_view>

namespace korvane::git::internal {

// Git's output without the white space and line ends around it.
inline std::string trimmed(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(whitespace);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace korvane::git::internal
