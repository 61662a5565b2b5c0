#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// The folder xdg-user-dirs names XDG_<name>_DIR in "<configHome>/user-dirs.dirs"; only its
// two forms, "$HOME/..." and an absolute path, count. Absent when not named there.
std::optional<std::string> userDirectory(std::string_view name, const std::string& home, const std::string& configHome);

// The DOWNLOAD folder, else "<home>/Downloads".
std::string downloadDirectory(const std::string& home, const std::string& configHome);

} // namespace korvane::platform
