#pragma once

#include <string_view>

// The safety engine's words that name a platform service, in their Linux wording.
namespace korvane::models::platform_words {

// Where the user restores an item by hand ("Finder's Put Back" on a Mac).
inline constexpr std::string_view fileManagersPutBack = "your file manager's Restore";

// The operating system as the subject of a sentence ("macOS" on a Mac).
inline constexpr std::string_view operatingSystemSubject = "The system";

} // namespace korvane::models::platform_words
