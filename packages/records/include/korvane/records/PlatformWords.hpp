#pragma once

#include <string_view>

// Engine texts that name a platform service, in their Linux wording. A build for
// another system would give these its own words.
namespace korvane::records::platform_words {

// The caveat for blocks shared between copies ("APFS sharing" on a Mac).
inline constexpr std::string_view cloneSharingCaveat =
    " Shared copy-on-write blocks make the physical recovery estimate conservative.";

// Where the user restores an item by hand ("Finder's Put Back" on a Mac).
inline constexpr std::string_view fileManagersPutBack = "your file manager's Restore";

// The operating system as the subject of a sentence ("macOS" on a Mac).
inline constexpr std::string_view operatingSystemSubject = "The system";

// The operating system inside a sentence, as the one that asks for folder access ("macOS" on a Mac).
inline constexpr std::string_view operatingSystemInSentence = "the system";

} // namespace korvane::records::platform_words
