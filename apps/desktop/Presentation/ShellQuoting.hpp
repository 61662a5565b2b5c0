#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// One word as a POSIX shell reads it back unchanged: bare when it holds only characters no
// shell treats specially, else in single quotes with each single quote written '\''.
std::string posixQuoted(std::string_view word);
// The words quoted and joined by single spaces: a command that can be pasted into a shell.
std::string posixCommand(const std::vector<std::string>& words);

} // namespace korvane::desktop
