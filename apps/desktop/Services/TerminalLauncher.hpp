#pragma once

#include "korvane/records/FileURL.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// A terminal emulator found on this computer.
struct TerminalApplication {
    // What the user reads: the name it was found by.
    std::string name;
    // The executable's absolute path.
    std::string program;

    bool operator==(const TerminalApplication&) const = default;
};

// In the order they are tried, after $TERMINAL.
const std::vector<std::string>& knownTerminals();

// The first present of $TERMINAL (a name looked up on the search path, or an absolute path; never
// split into words) and the known terminals, each looked up on `searchPath` (a PATH value, relative
// entries skipped).
std::optional<TerminalApplication> findTerminal(const std::optional<std::string>& terminalVariable,
                                                const std::string& searchPath);
// The same from this process's $TERMINAL and $PATH.
std::optional<TerminalApplication> findTerminal();

// Opens a terminal in a folder.
class TerminalLauncher {
public:
    virtual ~TerminalLauncher() = default;
    // Nothing once the terminal started, else "Couldn't open <name>: <reason>".
    virtual std::optional<std::string> open(const records::FileURL& folder, const TerminalApplication& terminal) = 0;
};

// Starts the terminal directly, no shell, no arguments, with the folder as its working folder, and
// lets it run on after Korvane quits.
class ProcessTerminalLauncher final : public TerminalLauncher {
public:
    std::optional<std::string> open(const records::FileURL& folder, const TerminalApplication& terminal) override;
};

} // namespace korvane::desktop
