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

// The first candidate that exists and may be executed, and that only this user or root can
// change: the file, every link on the way and every folder they lead through (platform::findTool).
std::optional<std::string> resolve(const std::vector<std::string>& candidates = candidatePaths());

} // namespace GitExecutable

} // namespace korvane::git
