/*
 * Runs Git as a child process with the hardening arguments ahead of the caller's and a reduced
 * environment, and hands back its exit status and text. Calls go through launchGit, which streams
 * both outputs into buffers drawing on one process-wide budget and turns launch failures, timeouts
 * and cancellation into exceptions; execute leaves a non-zero exit for its caller to judge. A
 * status call also needs the repository's filter drivers, which are read from its configuration,
 * checked, and then switched off on the command line. execute does all of that in one call, while
 * filterDrivers and executeStatus split it so that one lookup can serve several worktrees.
 */
#include "korvane/git/GitCommandRunner.hpp"

#include "GitText.hpp"
#include "korvane/git/GitEnvironment.hpp"
#include "korvane/git/GitExecutable.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/ProcessLauncher.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <unordered_set>

namespace korvane::git {

namespace {

using platform::ProcessOutcome;

// Seconds granted to a call made through run, whose callers cannot choose a timeout.
constexpr double runTimeout = 20;
// Between SIGTERM and SIGKILL, and then the wait for SIGKILL to take.
constexpr std::chrono::milliseconds stopGrace{1000};

using internal::trimmed;

// Begins the argument list of a launch. The options have to stand before the subcommand, because
// Git reads its global options only there.
std::vector<std::string> withHardening()
{
    return {GitCommandRunner::hardeningArguments.begin(), GitCommandRunner::hardeningArguments.end()};
}

// Bytes as Git printed them, not yet known to be UTF-8: requireText has to pass before they are
// parsed or returned.
struct RawRun {
    int status = 0;
    std::string stdout;
    std::string stderr;
};

// Past this much output (both streams together) a call is stopped: no answer the system reads
// comes near it, and a git printing without end would otherwise hold all of it in memory.
constexpr std::size_t outputLimit = GitCommandRunner::outputLimit;

// Carries no text because the buffers that throw it don't know the command; launchGit catches it
// and names the command in the error it throws instead.
struct OutputTooLarge {};

// The sum of the capacities of the live buffers. Atomic, since calls on several threads take from
// the budget and give back at the same time.
std::atomic<std::size_t> bufferedOutput{0};

// One stream of one call, its room taken from the shared budget before it is mapped. Its pages
// are its own, mapped here and given back to the system when the call ends: held by the
// allocator, a large buffer's room stays with the process once freed (the allocator maps only
// what is larger than the largest it freed before), so floods of output on several threads
// would keep up to a budget each. Grown by remapping, so the bytes never move and the old room
// is never held beside the new.
class OutputBuffer {
public:
    OutputBuffer() = default;
    // A copy would unmap the same pages and give the same share of the budget back twice.
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer()
    {
        if (bytes_) ::munmap(bytes_, capacity_);
        bufferedOutput -= capacity_;
    }

    void append(std::string_view chunk)
    {
        const std::size_t needed = size_ + chunk.size();
        // Doubling keeps the number of remaps low. The cap cannot fall below what is needed,
        // because launchGit refuses a total above outputLimit before it appends.
        if (needed > capacity_) grow(std::min(outputLimit, std::max(needed, capacity_ * 2)));
        std::memcpy(bytes_ + size_, chunk.data(), chunk.size());
        size_ += chunk.size();
    }
    std::string take() const { return bytes_ ? std::string(bytes_, size_) : std::string(); }

private:
    // Takes the increase from the budget before mapping it and returns it when mapping fails, so
    // the counter covers the pages before they exist. A throw leaves the bytes already held
    // untouched.
    void grow(std::size_t wanted)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages: with 4096-byte pages, 5000 wanted bytes become (5000 + 4095) /
        // 4096 = 2 pages, so 8192.
        const std::size_t capacity = (wanted + page - 1) / page * page;
        // fetch_add returns the total from before, so the increase is added once more to get the
        // total after this claim. If two threads each want the last free 8 KiB, the second sees a
        // total over the budget and gives its claim back.
        if (bufferedOutput.fetch_add(capacity - capacity_) + (capacity - capacity_) > GitCommandRunner::sharedOutputBudget) {
            bufferedOutput -= capacity - capacity_;
            throw OutputTooLarge{};
        }
        void* room = bytes_ ? ::mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE)
                            : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed remap leaves the old mapping valid, and bytes_ and capacity_ still describe it,
        // so the destructor releases the right pages.
        if (room == MAP_FAILED) {
            bufferedOutput -= capacity - capacity_;
            throw std::bad_alloc();
        }
        bytes_ = static_cast<char*>(room);
        capacity_ = capacity;
    }

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    // Mapped, and taken of the budget.
    std::size_t capacity_ = 0;
};

// One Git process; failures of the launch mapped to the errors of `command`. Cancelling ends the
// process at once and throws records::CancellationError.
RawRun launchGit(const std::string& git, const std::vector<std::string>& arguments, const records::FileURL& directory,
                 double timeout, const std::string& command, const GitCommandRunner::CancellationTest& isCancelled = {})
{
    platform::ProcessRequest request;
    request.executable = git;
    request.arguments = arguments;
    // Built anew for each launch, so a change to this process's HOME, for instance, reaches the
    // next Git call.
    for (auto& variable : GitEnvironment::make(GitEnvironment::current())) request.environment.push_back(variable);
    request.workingDirectory = directory.path();
    request.terminationGrace = stopGrace;
    request.killWait = stopGrace;
    request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::duration<double>(timeout));
    request.isCancelled = isCancelled;
    std::size_t read = 0;
    OutputBuffer standardOutput;
    OutputBuffer standardError;
    // The launcher keeps nothing; the buffers here keep it all, within the budget.
    request.keptTail = 0;
    request.onOutput = [&](platform::ProcessStream stream, std::string_view chunk) {
        read += chunk.size();
        // Thrown through the launcher, which stops and reaps Git first.
        if (read > outputLimit) throw OutputTooLarge{};
        (stream == platform::ProcessStream::standardOutput ? standardOutput : standardError).append(chunk);
    };

    platform::ProcessResult result;
    // Just the size signal is translated here; a std::bad_alloc from a buffer is not caught and
    // leaves as it is.
    try {
        result = platform::ProcessLauncher::run(request);
    } catch (const OutputTooLarge&) {
        throw GitEngineError::outputTooLarge(command);
    }
    // Leaving the switch by exited means Git ran to its end, not that it succeeded: its status may
    // still be non-zero.
    switch (result.outcome) {
    case ProcessOutcome::exited: break;
    case ProcessOutcome::launchFailed: throw GitEngineError::executableUnavailable();
    case ProcessOutcome::cancelled: throw records::CancellationError();
    case ProcessOutcome::timedOut: throw GitEngineError::timedOut(command);
    case ProcessOutcome::readFailed:
        throw GitEngineError::commandFailed("Korvane couldn\u2019t read Git\u2019s output (`" + command +
                                            "`): " + result.failureReason);
    }
    return {result.status, standardOutput.take(), standardError.take()};
}

// Checks stderr too, because its text ends up in error messages as well as in results.
void requireText(const RawRun& run, const std::string& command)
{
    if (!records::isValidUTF8(run.stdout) || !records::isValidUTF8(run.stderr))
        throw GitEngineError::undecodableOutput(command);
}

// For the gaps between Git runs; while one is running, the launcher has the test itself. An empty
// test means that the call cannot be cancelled.
void throwIfCancelled(const GitCommandRunner::CancellationTest& isCancelled)
{
    if (isCancelled && isCancelled()) throw records::CancellationError();
}

// Returns the error rather than throwing it, so call sites keep a visible throw. The fixed
// sentence stands in when Git failed without a word on stderr.
GitEngineError configurationFailure(const RawRun& run)
{
    auto message = trimmed(run.stderr);
    return GitEngineError::commandFailed(message.empty() ? "Git couldn\u2019t read this repository\u2019s configuration."
                                                         : message);
}

} // namespace

// A snapshot: calls on other threads may change the total right after it is read.
std::size_t GitCommandRunner::bufferedOutputBytes() { return bufferedOutput.load(); }

GitCommandRunner::GitCommandRunner() = default;

// Giving an executable turns the lookup off even when it is nullopt: calls then throw
// gitUnavailable and do not fall back to the resolved Git.
GitCommandRunner::GitCommandRunner(std::optional<std::string> executable)
    : usesResolvedGit_(false), executable_(std::move(executable))
{
}

const std::optional<std::string>& GitCommandRunner::executable() const
{
    return usesResolvedGit_ ? GitExecutable::resolved() : executable_;
}

// Joins with plain spaces and no quoting, so the result is for messages and must not be run. It
// shows the caller's arguments without the hardening ones.
std::string GitCommandRunner::displayCommand(const std::vector<std::string>& arguments)
{
    std::string command = "git";
    for (const auto& argument : arguments) command += " " + argument;
    return command;
}

GitResult GitCommandRunner::execute(const std::vector<std::string>& arguments, const records::FileURL& directory,
                                    double timeout, const CancellationTest& isCancelled) const
{
    const auto& git = executable();
    if (!git) throw GitEngineError::gitUnavailable();
    const std::string command = displayCommand(arguments);

    std::vector<std::string> full;
    // A status may run the clean filters a repository configures in order to compare file
    // contents, so its drivers are looked up and switched off first. Other subcommands get the
    // hardening arguments alone.
    if (!arguments.empty() && arguments.front() == "status")
        full = statusArguments(arguments, repositoryFilterDrivers(*git, directory, timeout, command));
    else {
        full = withHardening();
        full.insert(full.end(), arguments.begin(), arguments.end());
    }

    // Asked after the driver lookup, so a cancellation that arrived during it stops the call
    // before the main process starts.
    throwIfCancelled(isCancelled);
    auto run = launchGit(*git, full, directory, timeout, command, isCancelled);
    requireText(run, command);
    return {run.status, std::move(run.stdout), std::move(run.stderr)};
}

// Puts the arguments in the order Git needs: hardening, then the -c pairs that switch the drivers
// off, then the subcommand with its options. Throws when there are too many drivers to switch off.
std::vector<std::string> GitCommandRunner::statusArguments(const std::vector<std::string>& arguments,
                                                           const std::vector<std::string>& drivers) const
{
    auto off = neutralizingArguments(drivers);
    auto full = withHardening();
    full.insert(full.end(), off.begin(), off.end());
    auto statusArguments = arguments;
    auto separator = std::find(statusArguments.begin(), statusArguments.end(), "--");
    // Options after "--" would be read as paths, so this one goes in front of it, or at the end
    // when there is none: {"status", "-z", "--", "a"} becomes {"status", "-z",
    // "--ignore-submodules=all", "--", "a"}. Submodules have configurations of their own, which
    // the driver list doesn't cover.
    statusArguments.insert(separator, "--ignore-submodules=all");
    full.insert(full.end(), statusArguments.begin(), statusArguments.end());
    return full;
}

// Does what execute does for a status but trusts the given drivers instead of looking them up.
// They have to come from filterDrivers for this worktree, or for another one of the same
// repository when dependOnWorktree is false.
GitResult GitCommandRunner::executeStatus(const std::vector<std::string>& arguments, const FilterDrivers& drivers,
                                          const records::FileURL& directory, double timeout,
                                          const CancellationTest& isCancelled) const
{
    const auto& git = executable();
    if (!git) throw GitEngineError::gitUnavailable();
    const std::string command = displayCommand(arguments);
    auto full = statusArguments(arguments, drivers.names);
    throwIfCancelled(isCancelled);
    auto run = launchGit(*git, full, directory, timeout, command, isCancelled);
    requireText(run, command);
    return {run.status, std::move(run.stdout), std::move(run.stderr)};
}

// Reads the configuration file directly to spare Git runs in simple cases. It searches for words
// and does not parse, so it may answer yes too often, for example for a word in a comment; that
// merely costs a Git run. No value means the file gave no answer and Git has to be asked.
std::optional<GitCommandRunner::ConfigurationFile> GitCommandRunner::inspectConfiguration(const std::string& commonDirectory)
{
    constexpr off_t largest = 4 * 1024 * 1024;
    const std::string path = commonDirectory + "/config";
    // Non-blocking, so that a FIFO put in its place cannot hold the scan.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string text;
    // The type and size come from the open descriptor, not the path, so they describe the very
    // file that is read below.
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largest;
    if (whole) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t count = ::read(fd, text.data() + done, text.size() - done);
            if (count < 0 && errno == EINTR) continue;
            // An end of file before the expected size means the file shrank; done then falls short
            // and the answer is dropped.
            if (count <= 0) break;
            done += static_cast<std::size_t>(count);
        }
        // Grown since: a file being written is Git's to read.
        char extra;
        whole = done == text.size() && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    // Git ignores case in section and variable names, so "[Filter" has to match as well. Lowering
    // just ASCII letters keeps this independent of the locale.
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    ConfigurationFile file;
    // An include counts because the file it names may define drivers, and worktreeconfig because
    // it brings in a second configuration file.
    file.mayDefineDrivers = text.find("filter") != std::string::npos || text.find("include") != std::string::npos ||
                            text.find("worktreeconfig") != std::string::npos;
    file.mentionsWorktree = text.find("worktree") != std::string::npos;
    return file;
}

// Finds the drivers for a later executeStatus. The status arguments are used just to name the
// command in errors, so a failure here reads as a failure of the status the caller wanted.
GitCommandRunner::FilterDrivers GitCommandRunner::filterDrivers(const std::vector<std::string>& statusArguments,
                                                                const records::FileURL& directory, double timeout,
                                                                const CancellationTest& isCancelled) const
{
    const auto& git = executable();
    if (!git) throw GitEngineError::gitUnavailable();
    const std::string command = displayCommand(statusArguments);
    throwIfCancelled(isCancelled);

    // Every scope in one run, each key after its scope; only the repository's own files
    // count, as with --local and --worktree. Conditional includes and per-worktree files
    // are asked for too: they make the answer hold for this worktree only.
    auto arguments = withHardening();
    for (const char* item : {"config", "--includes", "-z", "--show-scope", "--name-only", "--get-regexp",
                             "^(filter|includeif)\\.|^extensions\\.worktreeconfig$"})
        arguments.emplace_back(item);
    auto run = launchGit(*git, arguments, directory, timeout, command, isCancelled);
    requireText(run, command);
    // git config exits with 1 when no key matches, which here means a repository without drivers.
    if (run.status != 0 && run.status != 1) throw configurationFailure(run);

    FilterDrivers drivers;
    std::string keys;
    std::string_view output = run.stdout;
    std::size_t start = 0;
    std::size_t fields = 0;
    // Fields come in pairs: for "local", NUL, "filter.lfs.clean", NUL, the scope ends at 5, the
    // key runs from 6 to 22, and start moves to 23, the end. A scope without a key is an error,
    // while a missing last NUL is accepted.
    while (start < output.size()) {
        if (++fields % 8192 == 0) throwIfCancelled(isCancelled);
        auto scopeEnd = output.find('\0', start);
        if (scopeEnd == std::string_view::npos) throw configurationFailure(run);
        auto keyEnd = output.find('\0', scopeEnd + 1);
        if (keyEnd == std::string_view::npos) keyEnd = output.size();
        std::string_view scope = output.substr(start, scopeEnd - start);
        std::string_view key = output.substr(scopeEnd + 1, keyEnd - scopeEnd - 1);
        start = keyEnd + 1;
        // Drivers from the system's or the user's own configuration are not collected, so they are
        // not switched off either.
        if (scope != "local" && scope != "worktree") continue;
        if (key.starts_with("filter.")) {
            keys.append(key);
            keys.push_back('\0');
        } else {
            // The pattern lets through just two other kinds of key, conditional includes and
            // extensions.worktreeconfig, and both can make worktrees differ.
            drivers.dependOnWorktree = true;
        }
    }
    drivers.names = filterDriverNames(keys, isCancelled);
    return drivers;
}

// For callers that want the output or an exception. On a failure the message is Git's stderr, or
// its stdout when stderr is blank.
std::string GitCommandRunner::run(const std::vector<std::string>& arguments, const records::FileURL& directory) const
{
    auto result = execute(arguments, directory, runTimeout);
    if (result.status == 0) return std::move(result.stdout);
    auto message = trimmed(result.stderr);
    throw GitEngineError::commandFailed(message.empty() ? std::move(result.stdout) : std::move(message));
}

// The lookup behind execute's status calls. It asks for the two scopes in separate runs, so each
// of them gets the full timeout.
std::vector<std::string> GitCommandRunner::repositoryFilterDrivers(const std::string& git,
                                                                   const records::FileURL& directory, double timeout,
                                                                   const std::string& command) const
{
    auto query = [&](const char* scope) {
        auto arguments = withHardening();
        for (const char* item : {"config", scope, "--includes", "-z", "--name-only", "--get-regexp", "^filter\\."})
            arguments.emplace_back(item);
        auto run = launchGit(git, arguments, directory, timeout, command);
        requireText(run, command);
        return run;
    };

    auto local = query("--local");
    if (local.status != 0 && local.status != 1) throw configurationFailure(local);
    std::string keys = std::move(local.stdout);

    // Per-worktree configuration is optional: most repositories have none.
    auto worktree = query("--worktree");
    if (worktree.status == 0) {
        // Keeps the last local key and the first worktree key apart; the empty piece this can
        // leave is skipped by filterDriverNames.
        keys.push_back('\0');
        keys += worktree.stdout;
    }
    return filterDriverNames(keys);
}

// Turns NUL-separated keys into unique driver names in order of first appearance, and throws on
// the first key it cannot take apart: one driver left active would defeat the purpose of the list.
std::vector<std::string> GitCommandRunner::filterDriverNames(std::string_view keys, const CancellationTest& isCancelled)
{
    constexpr std::string_view prefix = "filter.";
    auto allowed = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    };

    std::vector<std::string> names;
    // A configuration may hold hundreds of thousands of drivers: each name is looked up once.
    std::unordered_set<std::string_view> seen;
    // The views in seen point into keys, which must therefore stay unchanged until the loop is
    // over.
    std::size_t start = 0;
    std::size_t count = 0;
    while (start <= keys.size()) {
        if (++count % 4096 == 0) throwIfCancelled(isCancelled);
        auto end = keys.find('\0', start);
        if (end == std::string_view::npos) end = keys.size();
        std::string_view key = keys.substr(start, end - start);
        start = end + 1;
        if (key.empty()) continue;

        if (!key.starts_with(prefix)) throw GitEngineError::unsafeFilterDriver();
        // A driver name may itself contain dots, so the variable begins after the last one:
        // "filter.a.b.clean" gives "a.b". In "filter.clean" the last dot is at 6, inside the
        // seven-character prefix, so there is no name and the key is refused.
        auto lastDot = key.rfind('.');
        if (lastDot < prefix.size()) throw GitEngineError::unsafeFilterDriver();
        std::string_view name = key.substr(prefix.size(), lastDot - prefix.size());
        // The name goes into a "-c name=value" argument, which Git splits at an equals sign, so a
        // name holding one could not be switched off reliably.
        if (name.empty() || !std::all_of(name.begin(), name.end(), allowed)) throw GitEngineError::unsafeFilterDriver();
        if (seen.insert(name).second) names.emplace_back(name);
    }
    return names;
}

// Empty commands leave Git nothing to run for this driver. required has to be false as well, or
// Git would treat the missing filter as an error.
std::vector<std::string> GitCommandRunner::neutralizingArguments(std::string_view filter)
{
    std::string base = "filter." + std::string(filter) + ".";
    return {"-c", base + "clean=", "-c", base + "smudge=", "-c", base + "process=", "-c", base + "required=false"};
}

// Stays within a quarter of the system's limit, as arguments and environment share that room: 2
// MiB allows 512 KiB, or maxNeutralizingBytes if that is smaller. With no usable answer from the
// system the fixed maximum applies.
std::size_t GitCommandRunner::neutralizingByteLimit()
{
    long system = ::sysconf(_SC_ARG_MAX);
    if (system <= 0) return maxNeutralizingBytes;
    return std::min(maxNeutralizingBytes, static_cast<std::size_t>(system) / 4);
}

// Gives up with an error instead of returning a partial list, so a status never runs with some of
// the drivers still active.
std::vector<std::string> GitCommandRunner::neutralizingArguments(const std::vector<std::string>& drivers)
{
    if (drivers.size() > maxNeutralizedDrivers) throw GitEngineError::tooManyFilterDrivers();
    const std::size_t limit = neutralizingByteLimit();
    std::vector<std::string> all;
    // Eight strings per driver: four "-c" and four settings. For "lfs" with 8-byte pointers they
    // count as 4 * 11 for the options plus 26 + 27 + 28 + 34 for the settings, 159 bytes in all.
    all.reserve(drivers.size() * 8);
    std::size_t bytes = 0;
    for (const auto& driver : drivers) {
        for (auto& argument : neutralizingArguments(driver)) {
            // Each argument costs its text, its terminating NUL and its pointer.
            bytes += argument.size() + 1 + sizeof(char*);
            all.push_back(std::move(argument));
        }
        if (bytes > limit) throw GitEngineError::tooManyFilterDrivers();
    }
    return all;
}

} // namespace korvane::git
