#pragma once

#include <map>
#include <string>

namespace korvane::git {

// The minimal environment every Git child gets: nothing that could point Git at another
// repository or configuration survives.
namespace GitEnvironment {

using Environment = std::map<std::string, std::string>;

// HOME, USER, LOGNAME, TMPDIR and XDG_CONFIG_HOME when the parent has them, then a fixed
// PATH, LC_ALL=C and Git's switches against optional locks, prompts and lazy fetches.
Environment make(const Environment& parent);

// This process's environment as it is now.
Environment current();

} // namespace GitEnvironment

} // namespace korvane::git
