#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Runs one outside program to its end without a shell and without letting it hang the caller.
namespace korvane::platform {

enum class ProcessStream { standardOutput, standardError };

struct ProcessRequest {
    using Clock = std::chrono::steady_clock;

    // Absolute path; the PATH is never searched.
    std::string executable;
    // Passed as argv[1...] exactly as given (argv[0] is the executable).
    std::vector<std::string> arguments;
    // The child's whole environment, in this order; nothing of ours is inherited.
    std::vector<std::pair<std::string, std::string>> environment;
    // Absent: the child starts in the caller's current folder.
    std::optional<std::string> workingDirectory;
    // true: standard error goes into the standard-output pipe, so the two interleave as the
    // child writes them (everything then arrives as standardOutput).
    bool mergeStandardError = false;

    // Absent: no time limit.
    std::optional<Clock::time_point> deadline;
    // Between SIGTERM to the child's group and SIGKILL to it.
    std::chrono::milliseconds terminationGrace{1000};
    // After SIGKILL, how long the call waits for the child before leaving its reaping to a
    // background thread.
    std::chrono::milliseconds killWait{1000};

    // true: setsid (no controlling terminal). false: only a new process group.
    // Either way the child leads its own group and every stop signals the whole group.
    bool newSession = true;

    // Called on the calling thread with each chunk as it is read. When it throws, the child is
    // stopped and reaped before the exception leaves run().
    std::function<void(ProcessStream, std::string_view)> onOutput;
    // Absent: every byte is kept. Otherwise only the last this-many bytes of each stream.
    std::optional<std::size_t> keptTail;

    // Asked at least every 100 ms while the child runs; true stops it like a deadline.
    std::function<bool()> isCancelled;

    static Clock::time_point deadlineAfter(std::chrono::duration<double> timeLimit);
};

enum class ProcessOutcome {
    // The child ended before the deadline and both pipes reached their end, or were closed
    // after the grace because only a descendant still held them (that group is then killed).
    exited,
    // Nothing ran: bad request, missing or non-executable file, bad working folder.
    launchFailed,
    // Reading a pipe failed; the child still ran to its end (unless waiting itself failed,
    // when it was stopped).
    readFailed,
    // The deadline passed before the child ended and both pipes were read to their end.
    timedOut,
    // The cancellation test asked to stop.
    cancelled,
};

struct ProcessResult {
    ProcessOutcome outcome = ProcessOutcome::launchFailed;

    // The exit code, or the signal number when a signal ended the child (then `signaled` is
    // true); for a stopped child, the status its stop gave. -1 when no status was seen.
    int status = -1;
    bool signaled = false;

    // Whether the child itself was still running and had to be stopped (for timedOut and
    // cancelled, false when only a descendant held a pipe open).
    bool stoppedChild = false;

    // The bytes read, in order (only the kept tail when one was asked for).
    std::string standardOutput;
    std::string standardError;
    bool standardOutputTruncated = false;
    bool standardErrorTruncated = false;

    // For launchFailed and readFailed: what went wrong, as the system describes it.
    // A read failure on standard output is reported before one on standard error.
    std::string failureReason;
};

class ProcessLauncher {
public:
    // Blocks until the child has ended and its output is read, or until the deadline
    // or a cancellation. Standard input is /dev/null; both output pipes are drained
    // together, so a child that fills one never blocks while we wait on the other. At
    // the deadline our pipe ends are closed (a descendant holding them open cannot hang
    // the call) and, when the child itself still runs, its group gets SIGTERM and after
    // the grace SIGKILL. The child is always reaped. Never throws for anything the child does.
    static ProcessResult run(const ProcessRequest& request);
};

} // namespace korvane::platform
