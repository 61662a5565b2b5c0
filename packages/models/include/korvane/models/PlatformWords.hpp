#pragma once

#include <string_view>

// Engine texts that name a platform service, in their Linux wording.
namespace korvane::models::platform_words {

inline constexpr std::string_view cloneSharingCaveat =
    " Shared copy-on-write blocks make the physical recovery estimate conservative.";

} // namespace korvane::models::platform_words
