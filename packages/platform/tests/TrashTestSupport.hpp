#pragma once

#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace trash_test {

namespace fs = std::filesystem;

using ScopedEnv = korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;

// A home folder and a data home of their own, so the home Trash is a test folder.
struct IsolatedHome {
    TemporaryFolder root;
    ScopedEnv home{"HOME", root / "home"};
    ScopedEnv dataHome{"XDG_DATA_HOME", root / "home/.local/share"};
    IsolatedHome() { fs::create_directories(root.path() / "home/.local/share"); }
    std::string trash() const { return root / "home/.local/share/Trash"; }
};

using korvane::testing::readFile;
using korvane::testing::writeFile;

// A tmpfs of its own: a real second disk. Absent where mounting is not allowed.
class ScratchMount {
public:
    explicit ScratchMount(const std::string& at) : at_(at)
    {
        fs::create_directories(at);
        mounted_ = ::mount("korvane-test", at.c_str(), "tmpfs", 0, "size=16m,mode=0755") == 0;
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

// A bind mount of `source` at `at`, made in a mount namespace of the calling thread's own
// so nothing leaks onto the machine; absent (with the reason in `why()`) where unsharing
// or mounting is not allowed.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& at) : at_(at)
    {
        fs::create_directories(at);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("a private mount namespace is not allowed here: ") + std::strerror(errno);
            return;
        }
        if (::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("a bind mount is not allowed here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    ~BindMount()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string at_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace trash_test

#include "korvane/platform/ProcessTable.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace trash_test {

struct CommandOutput {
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
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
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

// What `gio trash --list` shows for the current XDG_DATA_HOME (it needs a
// session bus and gvfs's trash backend); absent with the reason in `why`.
inline std::optional<std::string> gioTrash(const std::vector<std::string>& arguments, std::string& why)
{
    if (!onPath("gio") || !onPath("dbus-run-session")) {
        why = "gio or dbus-run-session is not installed (libglib2.0-bin, dbus-daemon)";
        return std::nullopt;
    }
    std::vector<std::string> command{"timeout", "60", "dbus-run-session", "--", "gio", "trash"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto result = runCommand(command);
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
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace trash_test
