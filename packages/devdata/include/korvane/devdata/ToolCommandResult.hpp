#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    // Korvane never started the tool, for safety: `output` is its sentence saying why, and the
    // failure is Korvane's refusal, not the tool's answer.
    bool refused = false;

    // How the sentence begins when the tools' working folder is refused, and when the tool
    // itself is ("Korvane won't run docker: …").
    static constexpr std::string_view refusalLead = "The tool wasn't run.";
    static constexpr std::string_view toolRefusalLead = "Korvane won't run ";
    bool wasRefused() const { return refused; }
    // Whether a sentence shown for a failure is one of those refusals.
    static bool isRefusal(std::string_view text) { return text.starts_with(refusalLead) || text.starts_with(toolRefusalLead); }

    // A short text for the user; nothing when the run succeeded.
    std::optional<std::string> failureReason() const;

    bool operator==(const ToolCommandResult&) const = default;
};

} // namespace korvane::devdata
