#pragma once

#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// Receives the tool's output as it comes, decoded; called on the running thread.
using OutputSink = std::function<void(std::string_view)>;

// Runs developer tools as a terminal would find them on the login shell's PATH, in a session of
// their own, under a time limit, keeping a tail of the output. A tool file that someone else
// could have changed (platform::findTool) does not run: the result and the sink say why.
// They run in the user's private tools folder (platform::toolWorkingFolder), never in a shared
// one; without that folder nothing runs and the result says why.
struct ToolCommandRunner {
    static constexpr std::chrono::milliseconds defaultGrace{1000};

    double timeout;
    // The most bytes of output the result keeps; the sink still sees everything.
    int outputLimit;
    // Between the polite stop at the time limit and SIGKILL to the tool's whole group.
    std::chrono::milliseconds terminationGrace = defaultGrace;
    // Asked while the tool runs; true stops its whole group as the time limit would.
    std::function<bool()> isCancelled;
    // The PATH to run with, once a caller has asked the login shell for it; absent, each run asks.
    std::optional<std::string> path;
    // The folders of the user's PATH left out of `path`: a tool found only there is refused, and
    // said so, rather than reported missing.
    std::vector<ToolPath::LeftOut> leftOut;

    ToolCommandRunner(double timeout, int outputLimit) : timeout(timeout), outputLimit(outputLimit) {}

    // Probes the login shell's PATH first unless `path` holds one, then runs; blocks the calling
    // thread and never throws.
    ToolCommandResult run(const ToolCommand& command, const OutputSink& onOutput = {}) const;

    // The run with an explicit PATH. Nothing the tool started outlives the call when the time
    // limit passes: its group is stopped and the tool reaped.
    static ToolCommandResult runBlocking(const ToolCommand& command, const std::string& path, double timeout,
                                         int outputLimit, const OutputSink& onOutput = {},
                                         std::chrono::milliseconds terminationGrace = defaultGrace,
                                         const std::function<bool()>& isCancelled = {});
};

} // namespace korvane::devdata
