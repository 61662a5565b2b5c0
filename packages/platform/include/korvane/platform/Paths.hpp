#pragma once

#include <string>

// Where the user's folders are. Each answer is an absolute path without a trailing "/".
namespace korvane::platform {

// $HOME when it is an absolute path, else the password database's entry.
std::string homeDirectory();

// $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_CONFIG_HOME when absolute, else their
// defaults below the home folder (relative values are ignored, as XDG base
// directories require).
std::string dataHome();
std::string cacheHome();
std::string configHome();

} // namespace korvane::platform
