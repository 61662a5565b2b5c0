#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Short texts that controllers and views share, so every screen words them alike.
namespace korvane::desktop {

// "No activity" for the distant past, else the date relative to `now` in English,
// named where a phrase exists ("yesterday", "last week"), with units written out.
std::string korvaneActivity(records::Date date, records::Date now);
std::string korvaneActivity(records::Date date);

// The user's home folder, as a folder URL.
records::FileURL homeFolderURL();

// The URL's path with the current home folder written "~".
std::string korvaneCompactPath(const records::FileURL& url);

// `path` with `home` written "~" when it is the home folder or lies inside it;
// a sibling that only shares the prefix ("/home/meg" beside "/home/me") stays whole.
std::string compactHomePath(std::string_view path, std::string_view home);

// The file-style byte count, with zero written "0 KB" as the screens show it.
std::string byteText(std::uint64_t bytes);

// A count with its noun, singular for one: "1 container", "3 containers"; `many` where adding an
// "s" does not make the plural ("repository", "repositories").
std::string countedText(std::size_t count, std::string_view one);
std::string countedText(std::size_t count, std::string_view one, std::string_view many);

// The texts in order with `separator` between them.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

} // namespace korvane::desktop
