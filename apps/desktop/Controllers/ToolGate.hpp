#pragma once

#include "Presentation/ReliefStep.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace korvane::desktop {

// The one place that keeps a tool from running twice at once, whichever feature starts it (a
// developer-data clean, Free Space Now, Autopilot). The application model owns it; here it is
// only asked. An empty gate lets everything run.
struct ToolGate {
    // Before a step runs `tool`: nothing lets it run, a text says why it can't now.
    std::function<std::optional<std::string>(const std::string& tool)> enter;
    // Once a step let in has ended.
    std::function<void(const std::string& tool)> leave;
};

// Runs `step` through the gate: skipped with the gate's reason when it refuses, else run and the
// gate told when it ends.
inline void runThroughGate(const ToolGate& gate, const ReliefStep& step, std::function<void(ReliefStepResult)> done)
{
    if (!step.run) {
        done(ReliefStepResult::failed("It didn't finish."));
        return;
    }
    if (!step.tool || !gate.enter) {
        step.run(std::move(done));
        return;
    }
    if (auto reason = gate.enter(*step.tool)) {
        done(ReliefStepResult::skipped(*reason));
        return;
    }
    step.run([leave = gate.leave, tool = *step.tool, done = std::move(done)](ReliefStepResult result) {
        if (leave) leave(tool);
        done(std::move(result));
    });
}

} // namespace korvane::desktop
