#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::devdata {

// What one tool run returned.
struct ToolCommandResult {
    // 127 when the tool is missing or could not be started, 126 when it was refused (the output
    // says why); -1 when the tool was stopped at the time limit or its output could not be read.
    std::int32_t exitStatus = 0;
    // The kept tail of the combined standard output and standard error.
    std::string output{};
    // The time limit passed and the tool was asked to stop.
    bool timedOut = false;

    bool succeeded() const { return exitStatus == 0 && !timedOut; }

    // A short text for the user; nothing when the run succeeded.
    std::optional<std::string> failureReason() const;

    bool operator==(const ToolCommandResult&) const = default;
};

} // namespace korvane::devdata
