#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/platform/ToolLookup.hpp"

#include "LossyUTF8.hpp"


namespace korvane::devdata {

namespace {

// The combined output's tail. The launcher calls back on the running thread only, so it needs no lock.
class OutputBuffer {
public:
    explicit OutputBuffer(int limit) : limit_(limit > 0 ? static_cast<std::size_t>(limit) : 0) {}

    void append(std::string_view bytes)
    {
        value_.append(bytes);
        // Trimming only past twice the limit keeps the cost linear.
        if (value_.size() > std::max<std::size_t>(limit_ * 2, 65536)) trim();
    }

    std::string text()
    {
        trim();
        return decodeLossyUTF8(value_);
    }

private:
    void trim()
    {
        if (value_.size() > limit_) value_.erase(0, value_.size() - limit_);
    }

    std::size_t limit_;
    std::string value_;
};

std::vector<std::pair<std::string, std::string>> toolEnvironment(const std::string& path)
{
    auto environment = processEnvironment();
    environment["PATH"] = path;
    environment["CI"] = "1";
    environment["NO_COLOR"] = "1";
    environment["HOMEBREW_NO_AUTO_UPDATE"] = "1";
    return {environment.begin(), environment.end()};
}

} // namespace

ToolCommandResult ToolCommandRunner::run(const ToolCommand& command, const OutputSink& onOutput) const
{
    // A PATH chosen once for the run is made of trusted folders already.
    ToolPath trusted;
    if (path) {
        trusted.path = *path;
        trusted.leftOut = leftOut;
    } else {
        trusted = ShellEnvironment::toolPath();
        if (onOutput)
            for (const auto& note : trusted.notes) onOutput(note + "\n");
    }
    if (auto refusal = trusted.refusalFor(command.executable)) {
        if (onOutput) onOutput(*refusal + "\n");
        return ToolCommandResult{126, *refusal, false, true};
    }
    return runBlocking(command, trusted.path, timeout, outputLimit, onOutput, terminationGrace, isCancelled);
}

ToolCommandResult ToolCommandRunner::runBlocking(const ToolCommand& command, const std::string& path, double timeout,
                                                 int outputLimit, const OutputSink& onOutput,
                                                 std::chrono::milliseconds terminationGrace,
                                                 const std::function<bool()>& isCancelled)
{
    // Never a shared folder: the tools read settings from their working folder and every one above it.
    const auto folder = platform::toolWorkingFolder();
    if (!folder.path)
        return ToolCommandResult{-1, std::string(ToolCommandResult::refusalLead) + " " + folder.error, false, true};

    // The tool file is judged as its folders are: one that someone else could have changed
    // does not run, and the log says which and why.
    const auto tool = platform::findTool(command.executable, path);
    if (!tool.path) {
        if (tool.problem.empty())
            return ToolCommandResult{127, command.executable + ": not found on the tools' PATH\n", false};
        const auto refusal = tool.refusal(command.executable);
        if (onOutput) onOutput(refusal + "\n");
        return ToolCommandResult{126, refusal, false, true};
    }

    OutputBuffer buffer(outputLimit);
    StreamingUTF8Decoder live;

    platform::ProcessRequest request;
    request.executable = *tool.path;
    request.arguments = command.arguments;
    request.environment = toolEnvironment(path);
    request.workingDirectory = *folder.path;
    request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::duration<double>(timeout));
    request.terminationGrace = terminationGrace;
    request.newSession = true;
    request.isCancelled = isCancelled;
    // One pipe for both streams, so the output interleaves as the tool writes it.
    request.mergeStandardError = true;
    // Our own buffer keeps the combined tail; the launcher keeps next to nothing.
    request.keptTail = 0;
    request.onOutput = [&](platform::ProcessStream, std::string_view chunk) {
        if (chunk.empty()) return;
        buffer.append(chunk);
        if (onOutput) {
            auto text = live.decode(chunk);
            if (!text.empty()) onOutput(text);
        }
    };

    auto result = platform::ProcessLauncher::run(request);
    if (onOutput) {
        auto rest = live.finish();
        if (!rest.empty()) onOutput(rest);
    }

    switch (result.outcome) {
    case platform::ProcessOutcome::launchFailed:
        return ToolCommandResult{127, result.failureReason, false};
    case platform::ProcessOutcome::exited:
        return ToolCommandResult{result.status, buffer.text(), false};
    case platform::ProcessOutcome::readFailed:
        return ToolCommandResult{-1, buffer.text() + "\n" + result.failureReason, false};
    case platform::ProcessOutcome::timedOut:
    case platform::ProcessOutcome::cancelled:
        break;
    }
    return ToolCommandResult{-1, buffer.text(), true};
}

} // namespace korvane::devdata
