#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::git {

// Where the git executable is.
namespace GitExecutable {

// Looked up once per process on first use and kept, also when nothing was found.
const std::optional<std::string>& resolved();

// The places looked at, in order: /usr/local/bin, /usr/bin, then Homebrew's (macOS-style, then Linux).
const std::vector<std::string>& candidatePaths();

// The first candidate that exists, is not a folder and may be executed (links followed), in a
// folder that only this user or root can change (platform::checkToolFolder), where its link ends too.
std::optional<std::string> resolve(const std::vector<std::string>& candidates = candidatePaths());

} // namespace GitExecutable

} // namespace korvane::git
