#pragma once

#include <string>
#include <vector>

namespace korvane::devdata {

// One external program run without a shell; the executable is a name looked up on PATH.
struct ToolCommand {
    std::string executable{};
    std::vector<std::string> arguments{};

    // Executable and arguments joined by single spaces, unquoted, for review sheets and logs.
    std::string display() const;

    bool operator==(const ToolCommand&) const = default;
};

} // namespace korvane::devdata
