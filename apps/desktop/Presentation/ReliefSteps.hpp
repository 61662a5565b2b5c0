#pragma once

#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/ReliefStep.hpp"

#include <korvane/records/CleanupReceipt.hpp>

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// What a step or a run says when it cannot go on.
struct ReliefTexts {
    static constexpr const char* busy = "Free Space Now is still running. Try again when it has finished.";
    static constexpr const char* closed = "Korvane was closed.";
    static constexpr const char* notFinished = "It didn't finish.";
    static constexpr const char* cleanupRunning = "A cleanup is running.";
};

// The step of a developer-data cleaning plan: the texts of its row and the operation the caller
// supplies. A plan with Trash entries is a Trash step, whose commands never run. `home` is the
// folder written "~" in the rows (the user's home folder when empty).
ReliefStep reliefStep(const DevDataCleaningPlan& plan, std::string id, ReliefStep::Run run, std::string home = {});

// The tool a plan runs, for the gate: "docker" for every Docker plan, else the target's id,
// the same whether a person or Autopilot ("auto:" + id) started it.
std::string cleaningTool(const DevDataCleaningPlan& plan);

// What a finished run says.
class CleanUpSummary {
public:
    CleanUpSummary() = delete;

    // completed when every row succeeded, failed when none did even in part, else partial.
    static records::CleanupStatus status(const std::vector<ReliefRowStatus>& statuses);
    // "42 s", "2 min 5 s", "2 h 2 min".
    static std::string duration(double seconds);
    // The closing note of the finished sheet; none when nothing was done.
    static std::optional<std::string> note(const std::vector<ReliefRowStatus>& statuses);
};

} // namespace korvane::desktop
