#include "korvane/platform/ProcessLauncher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

namespace korvane::platform {

namespace {

using Clock = ProcessRequest::Clock;

constexpr auto cancellationInterval = std::chrono::milliseconds(100);
// Reads of one pipe (64 KiB each) between two looks at the deadline and the cancellation test.
constexpr int readsPerBatch = 16;
// Without a pidfd the child's end is noticed by asking waitpid this often.
constexpr auto exitPollInterval = std::chrono::milliseconds(10);

std::string systemError(int code) { return std::strerror(code); }

void closeQuietly(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A reason the request cannot be run as given, or empty. An embedded NUL would silently
// cut an argument short and change what it names, so it is refused.
std::string invalidRequestReason(const ProcessRequest& request)
{
    if (request.executable.empty() || request.executable.front() != '/')
        return "The executable path is not absolute.";
    if (hasNul(request.executable)) return "The executable path contains a NUL byte.";
    for (const auto& argument : request.arguments)
        if (hasNul(argument)) return "An argument contains a NUL byte.";
    for (const auto& [name, value] : request.environment) {
        if (name.empty() || name.find('=') != std::string::npos || hasNul(name))
            return "An environment variable has an invalid name.";
        if (hasNul(value)) return "An environment value contains a NUL byte.";
    }
    if (request.workingDirectory && (request.workingDirectory->empty() || hasNul(*request.workingDirectory)))
        return "The working folder is invalid.";
    return {};
}

// Keeps pipe ends off descriptors 0-2, where the child's dup2 onto the same number would
// leave close-on-exec set.
int aboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;

    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        readEnd = aboveStandardStreams(fds[0]);
        writeEnd = aboveStandardStreams(fds[1]);
        return readEnd >= 0 && writeEnd >= 0;
    }

    ~Pipe()
    {
        closeQuietly(readEnd);
        closeQuietly(writeEnd);
    }
};

class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The end of the child: reaped with its wait status, or given up on by the kernel
// (SIGCHLD ignored) when waitpid no longer knows it.
struct ChildState {
    pid_t pid = -1;
    int pidfd = -1;
    bool reaped = false;
    int waitStatus = 0;
    bool statusKnown = false;

    // Reaps the child if it has ended.
    bool poll()
    {
        if (reaped) return true;
        for (;;) {
            int status = 0;
            pid_t answer = ::waitpid(pid, &status, WNOHANG);
            if (answer == pid) {
                reaped = true;
                statusKnown = true;
                waitStatus = status;
                return true;
            }
            if (answer == 0) return false;
            if (errno == EINTR) continue;
            reaped = true;
            return true;
        }
    }

    // Whether the child has ended, leaving it a zombie: while it is unreaped its pid, and so
    // its group id, cannot be reused, so the group can still be signalled safely.
    bool ended()
    {
        if (reaped || endSeen) return true;
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                endSeen = info.si_pid == pid;
                return endSeen;
            }
            if (errno == EINTR) continue;
            return poll();
        }
    }

    // Waits for the end until `until` without reaping; true when the child has ended.
    bool waitUntil(Clock::time_point until)
    {
        while (!ended()) {
            auto now = Clock::now();
            if (now >= until) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
            if (pidfd >= 0) {
                pollfd entry{pidfd, POLLIN, 0};
                ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            } else {
                std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, exitPollInterval));
            }
        }
        return true;
    }

    void signalGroup(int signal) const
    {
        // The child leads its own group (set before exec), and an unreaped child keeps its
        // pid and so its group id from being reused.
        if (!reaped) ::kill(-pid, signal);
    }

    bool endSeen = false;

    ~ChildState() { closeQuietly(pidfd); }
};

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

struct StreamReader {
    StreamReader(ProcessStream stream, int fd) : stream(stream), fd(fd) {}
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    ProcessStream stream;
    int fd = -1;
    std::string bytes;
    bool truncated = false;
    std::optional<int> readError;

    bool isOpen() const { return fd >= 0; }

    void keep(std::string_view chunk, const std::optional<std::size_t>& tail)
    {
        bytes.append(chunk);
        // Trim only once twice the tail has gathered so trimming stays linear overall.
        if (tail && bytes.size() > std::max<std::size_t>(*tail * 2, 65536)) trim(*tail);
    }

    void trim(std::size_t tail)
    {
        if (bytes.size() <= tail) return;
        bytes.erase(0, bytes.size() - tail);
        truncated = true;
    }

    // Reads what is there now, at most one batch, so a child that writes without pause still
    // leaves room for the deadline and the cancellation test; closes at the end of the stream or
    // on an error.
    void drain(const ProcessRequest& request)
    {
        std::array<char, 65536> buffer;
        for (int reads = 0; fd >= 0 && reads < readsPerBatch; ++reads) {
            ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count > 0) {
                std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
                if (request.onOutput) request.onOutput(stream, chunk);
                keep(chunk, request.keptTail);
                continue;
            }
            if (count == 0) {
                closeQuietly(fd);
                return;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            readError = errno;
            closeQuietly(fd);
            return;
        }
    }

    ~StreamReader() { closeQuietly(fd); }
};

ProcessResult launchFailure(std::string reason)
{
    ProcessResult result;
    result.outcome = ProcessOutcome::launchFailed;
    result.failureReason = std::move(reason);
    return result;
}

// Stops a child that outlived its deadline or was cancelled; always ends with it reaped,
// by this thread or, when even SIGKILL does not end it in time, by a background thread.
void stopChild(ChildState& child, const ProcessRequest& request)
{
    bool ended = child.ended();
    if (!ended) {
        child.signalGroup(SIGTERM);
        ended = child.waitUntil(Clock::now() + request.terminationGrace);
    }
    // Whatever is left of the group (a descendant that ignores SIGTERM, or one holding our
    // pipes after the child ended) goes too, while the unreaped child still pins the group id.
    child.signalGroup(SIGKILL);
    if (ended || child.waitUntil(Clock::now() + request.killWait)) {
        child.poll();
        return;
    }
    pid_t pid = child.pid;
    child.reaped = true;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Reads both pipes and watches the child until it has ended and both pipes are at their end,
// or until the deadline, a cancellation or a failure of poll itself.
ProcessOutcome drainUntilEnd(const ProcessRequest& request, ChildState& child, StreamReader (&readers)[2],
                             int& pollError, bool& heldByDescendant)
{
    std::optional<Clock::time_point> descendantDeadline;
    for (;;) {
        bool ended = child.ended();
        if (ended && !readers[0].isOpen() && !readers[1].isOpen()) return ProcessOutcome::exited;

        if (request.isCancelled && request.isCancelled()) return ProcessOutcome::cancelled;
        auto now = Clock::now();
        if (request.deadline && now >= *request.deadline) return ProcessOutcome::timedOut;
        // The child is done but something it started still holds a pipe: give it the grace
        // to finish writing, not the whole time limit.
        if (ended && !descendantDeadline) descendantDeadline = now + request.terminationGrace;
        if (descendantDeadline && now >= *descendantDeadline) {
            heldByDescendant = true;
            return ProcessOutcome::exited;
        }

        std::chrono::milliseconds wait(-1);
        auto shorten = [&wait](std::chrono::milliseconds limit) {
            if (wait.count() < 0 || limit < wait) wait = limit;
        };
        if (request.deadline)
            shorten(std::chrono::ceil<std::chrono::milliseconds>(*request.deadline - now));
        if (request.isCancelled) shorten(cancellationInterval);
        if (descendantDeadline) shorten(std::chrono::ceil<std::chrono::milliseconds>(*descendantDeadline - now));
        if (!ended && child.pidfd < 0) shorten(exitPollInterval);

        std::array<pollfd, 3> entries{};
        nfds_t count = 0;
        for (auto& reader : readers)
            if (reader.isOpen()) entries[count++] = pollfd{reader.fd, POLLIN, 0};
        if (!ended && child.pidfd >= 0) entries[count++] = pollfd{child.pidfd, POLLIN, 0};

        int ready = ::poll(entries.data(), count, static_cast<int>(std::min<long long>(wait.count(), 60'000)));
        if (ready < 0 && errno != EINTR) {
            // Nothing can be waited on safely any more: stop the child, report why.
            pollError = errno;
            return ProcessOutcome::readFailed;
        }
        for (auto& reader : readers)
            if (reader.isOpen()) reader.drain(request);
    }
}

} // namespace

Clock::time_point ProcessRequest::deadlineAfter(std::chrono::duration<double> timeLimit)
{
    // Ten years stands for "never" and keeps the clock arithmetic from overflowing.
    constexpr double longest = 10.0 * 365 * 24 * 3600;
    double seconds = timeLimit.count();
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    seconds = std::min(seconds, longest);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

ProcessResult ProcessLauncher::run(const ProcessRequest& request)
{
    if (auto reason = invalidRequestReason(request); !reason.empty()) return launchFailure(std::move(reason));

    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) return launchFailure(systemError(errno));

    SpawnSettings settings;
    auto* actions = &settings.actions_;
    auto* attributes = &settings.attributes_;
    if (request.workingDirectory)
        posix_spawn_file_actions_addchdir_np(actions, request.workingDirectory->c_str());
    posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions, out.writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions, request.mergeStandardError ? out.writeEnd : err.writeEnd, STDERR_FILENO);

    // Our own signal mask and ignored signals (SIGPIPE, often) must not reach the child.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setsigmask(attributes, &noSignals);
    posix_spawnattr_setsigdefault(attributes, &allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.newSession) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(attributes, 0);
    }
    posix_spawnattr_setflags(attributes, flags);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environmentEntries;
    environmentEntries.reserve(request.environment.size());
    for (const auto& [name, value] : request.environment) environmentEntries.push_back(name + "=" + value);
    std::vector<char*> envp;
    envp.reserve(environmentEntries.size() + 1);
    for (auto& entry : environmentEntries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    ChildState child;
    int spawnError = ::posix_spawn(&child.pid, request.executable.c_str(), actions, attributes, argv.data(), envp.data());
    if (spawnError != 0) return launchFailure(systemError(spawnError));

    // Only the child may hold the write ends, or we would never see the end of the streams.
    closeQuietly(out.writeEnd);
    closeQuietly(err.writeEnd);
    child.pidfd = openPidfd(child.pid);

    StreamReader readers[2] = {{ProcessStream::standardOutput, std::exchange(out.readEnd, -1)},
                               {ProcessStream::standardError, std::exchange(err.readEnd, -1)}};
    if (request.mergeStandardError) closeQuietly(readers[1].fd);
    for (auto& reader : readers)
        if (reader.isOpen()) ::fcntl(reader.fd, F_SETFL, ::fcntl(reader.fd, F_GETFL) | O_NONBLOCK);

    ProcessOutcome stopReason = ProcessOutcome::exited;
    int pollError = 0;
    bool heldByDescendant = false;
    try {
        stopReason = drainUntilEnd(request, child, readers, pollError, heldByDescendant);
    } catch (...) {
        // A throwing callback must not leave the child running or unreaped.
        for (auto& reader : readers) closeQuietly(reader.fd);
        stopChild(child, request);
        throw;
    }

    ProcessResult result;
    if (stopReason != ProcessOutcome::exited || heldByDescendant) {
        // Closing our ends first means a descendant that keeps the pipes open cannot hold us,
        // and a child blocked writing to them gets EPIPE.
        for (auto& reader : readers) closeQuietly(reader.fd);
        result.stoppedChild = !child.ended();
        stopChild(child, request);
    } else {
        child.poll();
    }
    if (child.statusKnown && WIFSIGNALED(child.waitStatus)) {
        result.signaled = true;
        result.status = WTERMSIG(child.waitStatus);
    } else if (child.statusKnown && WIFEXITED(child.waitStatus)) {
        result.status = WEXITSTATUS(child.waitStatus);
    }

    for (auto& reader : readers)
        if (request.keptTail) reader.trim(*request.keptTail);
    result.standardOutput = std::move(readers[0].bytes);
    result.standardError = std::move(readers[1].bytes);
    result.standardOutputTruncated = readers[0].truncated;
    result.standardErrorTruncated = readers[1].truncated;

    if (stopReason != ProcessOutcome::exited) {
        result.outcome = stopReason;
        if (pollError != 0) result.failureReason = systemError(pollError);
        return result;
    }
    for (auto& reader : readers) {
        if (reader.readError) {
            result.outcome = ProcessOutcome::readFailed;
            result.failureReason = systemError(*reader.readError);
            return result;
        }
    }
    result.outcome = ProcessOutcome::exited;
    return result;
}

} // namespace korvane::platform
