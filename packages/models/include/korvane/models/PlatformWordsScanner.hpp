#pragma once

#include <string_view>

// The project scanner's words that name a platform service, in their Linux wording.
namespace korvane::models::platform_words {

// The operating system inside a sentence, as the one that asks for folder access ("macOS" on a Mac).
inline constexpr std::string_view operatingSystemInSentence = "the system";

} // namespace korvane::models::platform_words
