#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/platform/ToolLookup.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane::devdata {

namespace {

std::vector<std::string> pathEntries(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        // Empty and relative entries would name the tool's working folder.
        if (end > start && path[start] == '/') out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::string> passwordDatabaseShell()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_shell ||
        result->pw_shell[0] == '\0')
        return std::nullopt;
    return std::string(result->pw_shell);
}

} // namespace

std::string ShellEnvironment::path() { return toolPath().path; }

namespace {

ToolPath probedToolPath(const Environment& environment)
{
    auto path = ShellEnvironment::trusted(ShellEnvironment::resolve(environment));
    const auto shell = ShellEnvironment::loginShell(environment);
    if (const auto found = platform::findTool(shell, {}); !found.problem.empty())
        path.notes.insert(path.notes.begin(), found.refusal(shell) + " The usual tool folders were used instead.");
    return path;
}

// The login shell being asked now, and the environment it was asked with.
struct RunningProbe {
    Environment environment;
    std::shared_future<ToolPath> answer;
};

std::mutex probeMutex;
std::optional<RunningProbe> runningProbe;

} // namespace

ToolPath ShellEnvironment::toolPath()
{
    const auto environment = processEnvironment();
    std::promise<ToolPath> promise;
    {
        std::unique_lock lock(probeMutex);
        if (runningProbe) {
            // Readings that start together (the first ones of a launch) share one login shell.
            if (runningProbe->environment == environment) {
                auto answer = runningProbe->answer;
                lock.unlock();
                return answer.get();
            }
            lock.unlock();
            return probedToolPath(environment);
        }
        runningProbe = RunningProbe{environment, promise.get_future().share()};
    }
    try {
        auto path = probedToolPath(environment);
        {
            // Forgotten before it is handed over: a reading that starts after this one ended
            // asks the shell again, so a changed start-up file counts at once.
            std::lock_guard lock(probeMutex);
            runningProbe.reset();
        }
        promise.set_value(path);
        return path;
    } catch (...) {
        {
            std::lock_guard lock(probeMutex);
            runningProbe.reset();
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

ToolPath ShellEnvironment::trusted(std::string_view path)
{
    ToolPath out;
    for (const auto& entry : pathEntries(path)) {
        const auto check = platform::checkToolFolder(entry);
        if (check.usable) {
            if (!out.path.empty()) out.path += ':';
            out.path += entry;
        } else if (!check.problem.empty()) {
            out.notes.push_back("Korvane left " + entry + " out of the tools' PATH: " + check.problem);
            out.leftOut.push_back({entry, check.problem});
        }
    }
    return out;
}

std::optional<std::string> ToolPath::refusalFor(const std::string& executable) const
{
    if (executable.find('/') != std::string::npos || platform::findTool(executable, path).path) return std::nullopt;
    for (const auto& folder : leftOut) {
        const auto file = folder.folder + "/" + executable;
        if (::access(file.c_str(), X_OK) == 0)
            return std::string(ToolCommandResult::toolRefusalLead) + executable + ": it is only in " + folder.folder +
                   ", left out of the tools' PATH: " + folder.problem;
    }
    return std::nullopt;
}

std::string ShellEnvironment::resolve(const Environment& environment, double timeoutSeconds)
{
    // Start-up files may read their working folder (version managers look for settings there
    // and above it), so the shell starts where the tools run, or not at all.
    const auto folder = platform::toolWorkingFolder();
    if (!folder.path) return withExtras(fallbackPath);

    // The shell is a program like any tool: one that someone else could have changed never starts.
    const auto shell = platform::findTool(loginShell(environment), {});
    if (!shell.path) return withExtras(fallbackPath);

    platform::ProcessRequest request;
    request.workingDirectory = *folder.path;
    request.executable = *shell.path;
    request.arguments = {"-ilc", std::string(probeCommand)};
    request.environment.assign(environment.begin(), environment.end());
    request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::duration<double>(timeoutSeconds));
    // Its own session keeps an interactive shell off the user's terminal; at the limit its
    // whole group is stopped and reaped, so no shell outlives the probe.
    request.newSession = true;
    request.terminationGrace = std::chrono::milliseconds(500);
    request.keptTail = 1 << 20;

    auto result = platform::ProcessLauncher::run(request);
    // A shell that ended by itself has printed everything, even when something it started
    // kept the pipe open until the limit.
    const bool finished = result.outcome == platform::ProcessOutcome::exited ||
                          (result.outcome == platform::ProcessOutcome::timedOut && !result.stoppedChild);
    std::optional<std::string> found;
    if (finished) found = parse(result.standardOutput);
    return withExtras(found ? *found : std::string(fallbackPath));
}

std::string ShellEnvironment::loginShell(const Environment& environment)
{
    auto shell = environment.find("SHELL");
    if (shell != environment.end() && !shell->second.empty()) return shell->second;
    return passwordDatabaseShell().value_or("/bin/sh");
}

std::optional<std::string> ShellEnvironment::parse(std::string_view output)
{
    auto first = output.find(marker);
    if (first == std::string_view::npos) return std::nullopt;
    auto start = first + marker.size();
    auto second = output.find(marker, start);
    if (second == std::string_view::npos || second == start) return std::nullopt;
    return std::string(output.substr(start, second - start));
}

std::string ShellEnvironment::withExtras(std::string_view path)
{
    return withExtras(path, platform::homeDirectory());
}

std::string ShellEnvironment::withExtras(std::string_view path, std::string_view home)
{
    auto entries = pathEntries(path);
    const std::string base = home == "/" ? std::string() : std::string(home);
    const std::vector<std::string> extras{
        base + "/.local/bin",   base + "/.cargo/bin",  base + "/go/bin",
        base + "/.bun/bin",     base + "/.volta/bin",  base + "/.local/share/pnpm",
        "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin",
    };
    for (const auto& extra : extras)
        if (std::find(entries.begin(), entries.end(), extra) == entries.end()) entries.push_back(extra);
    std::string out;
    for (const auto& entry : entries) {
        if (!out.empty()) out += ':';
        out += entry;
    }
    return out;
}

} // namespace korvane::devdata
