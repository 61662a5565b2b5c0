#pragma once

#include "korvane/records/FileURL.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::desktop {

// The rest of `path` below `folder`, both standardized, when `path` lies strictly inside it.
// The folder is compared with a trailing "/", so ".../ap" does not contain ".../app/x".
std::optional<std::string> pathInsideFolder(std::string_view path, const records::FileURL& folder);

// How a cleaned item is named to the user: its path inside the project folder when it lies
// there, else its path as stored with the home folder written "~".
std::string shortItemName(std::string_view storedPath, const std::optional<records::FileURL>& projectFolder,
                          std::string_view home);

} // namespace korvane::desktop
