#pragma once

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace korvane::testing {

// A user who owns none of the tests' files.
inline constexpr uid_t anotherUserID = 65534;

// Runs `check` in a forked child, as another user when we are root (permissions bind only
// then), and answers whether it passed: `check` returned true, or for one returning nothing,
// no expectation failed in the child (whose failures are printed from there).
template <class Check>
bool asAnotherUser(Check&& check)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(anotherUserID) != 0 || ::setuid(anotherUserID) != 0))
            ::_exit(2);
        bool passed = true;
        if constexpr (std::is_same_v<std::invoke_result_t<Check>, bool>)
            passed = check();
        else
            check();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(passed && !::testing::Test::HasFailure() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What rerunAsAnotherUser did.
struct Rerun {
    // The test ran in a child process as another user; its failures are this test's.
    bool ran = false;
    // Why it could not, when not empty.
    std::string skipReason;
};

// Whether another user can reach and run `path`: every folder above it searchable by others.
inline bool othersCanRun(fs::path path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    for (path = path.parent_path();; path = path.parent_path()) {
        if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
        if (path == path.root_path()) return true;
    }
}

// For tests of permissions, which do not bind root: as root, runs the current test again in
// a new process of this test program as another user (no groups, a home of its own) and waits
// for it; anyone else runs it here (`ran` false, no reason). The child builds its own fixture.
inline Rerun rerunAsAnotherUser()
{
    if (::geteuid() != 0) return {};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto program = fs::canonical("/proc/self/exe");
    if (!othersCanRun(program)) return {false, "another user cannot run " + program.string() + " here"};

    // A home the other user owns, removed afterwards like any temporary folder.
    TemporaryFolder home;
    if (::chown(home.path().c_str(), anotherUserID, anotherUserID) != 0 || ::chmod(home.path().c_str(), 0700) != 0)
        return {false, "the other user's home could not be made"};

    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> arguments{program.string(), filter, "--gtest_color=no"};
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_", 0) == 0 || text.rfind("TMPDIR=", 0) == 0) continue;
        environment.push_back(text);
    }
    environment.push_back("HOME=" + home.path().string());
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (auto& text : texts) out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    };
    auto argv = pointers(arguments);
    auto envp = pointers(environment);

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return {false, "fork failed"};
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(anotherUserID) != 0 || ::setuid(anotherUserID) != 0 ||
            ::chdir(home.path().c_str()) != 0)
            ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 125 || WEXITSTATUS(status) == 126))
        return {false, "the test program could not be started as another user"};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed when run as user " << anotherUserID << " (its output is above)";
    return {true, {}};
}

} // namespace korvane::testing

// Runs the rest of the test as another user when we are root (see rerunAsAnotherUser).
#define KORVANE_AS_ANOTHER_USER()                                                           \
    if (const auto korvaneRerun = ::korvane::testing::rerunAsAnotherUser(); korvaneRerun.ran) \
        return;                                                                             \
    else if (!korvaneRerun.skipReason.empty())                                              \
    GTEST_SKIP() << korvaneRerun.skipReason
