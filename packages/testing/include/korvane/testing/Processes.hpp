/*
 * Starts real programs with posix_spawnp and this process's current environment. runCommand()
 * waits for its program to end and collects the output; gioTrash() builds on it after onPath() has
 * found the programs it needs. SleepingProcess instead leaves its child running for a test to look
 * at, and owns it until stop() has killed and reaped it.
 */
#pragma once

#include "korvane/platform/ProcessTable.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Handed to both spawns, so a variable a test has set with setenv, such as XDG_DATA_HOME, reaches
// the child.
extern char** environ;

// Real programs a test starts and watches.
namespace korvane::testing {

struct CommandOutput {
    // Stays -1 when the pipe or the spawn failed, and is -1 too for a program ended by a signal.
    int status = -1;
    std::string output;
};

// Runs a program directly (no shell), standard output and error captured together.
inline CommandOutput runCommand(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates lose close-on-exec, so the program keeps 1 and 2 while the original pipe ends
    // close at exec. The parent must close its own write end too, or the read loop would never see
    // the end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    // Points into `arguments`, which outlives the spawn.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    CommandOutput result;
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return result;
    }
    char buffer[4096];
    // Drained before waitpid: a program that fills the pipe blocks until someone reads, so waiting
    // first could hang both sides.
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// What `gio trash` answers for the current XDG_DATA_HOME (it needs a session bus and gvfs's
// trash backend); absent with the reason in `why`.
inline std::optional<std::string> gioTrash(const std::vector<std::string>& arguments, std::string& why)
{
    if (!onPath("gio") || !onPath("dbus-run-session")) {
        why = "gio or dbus-run-session is not installed (libglib2.0-bin, dbus-daemon)";
        return std::nullopt;
    }
    // `timeout` ends a stuck bus or backend after 60 seconds with a non-zero status, which becomes
    // a reason in `why`.
    std::vector<std::string> command{"timeout", "60", "dbus-run-session", "--", "gio", "trash"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto result = runCommand(command);
    // The text is checked as well as the status, so output holding this message counts as absent
    // even with status 0.
    if (result.status != 0 || result.output.find("Operation not supported") != std::string::npos) {
        why = "gio can't read the Trash here (gvfs missing?): " + result.output;
        return std::nullopt;
    }
    return result.output;
}

// A real `sleep` whose current folder is `folder`; killed and reaped at the end.
class SleepingProcess {
public:
    explicit SleepingProcess(const std::string& folder)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        char name[] = "sleep";
        char duration[] = "300";
        char* argv[] = {name, duration, nullptr};
        if (::posix_spawnp(&pid_, "sleep", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0) return;
        // Wait until exec has replaced the forked copy.
        for (int i = 0; i < 10000; ++i) {
            auto entry = korvane::platform::readProcess(pid_);
            if (entry && entry->name == "sleep") break;
            ::usleep(1000);
        }
    }
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;
    ~SleepingProcess() { stop(); }
    void stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Makes a second stop(), such as the destructor's, do nothing; the reaped pid may by then
        // belong to another process.
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace korvane::testing
