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

// $XDG_RUNTIME_DIR when absolute, else empty: the system sets none up for this session.
std::string runtimeDirectory();

} // namespace korvane::platform
