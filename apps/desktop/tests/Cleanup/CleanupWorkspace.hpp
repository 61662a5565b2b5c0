/*
 * Gives cleanup tests a throwaway home on the real file system, plus helpers that age files,
 * snapshot folders and keep a process busy inside one. Building the fixture sets HOME and
 * XDG_DATA_HOME, SetUp then lays out the repository and worktree, and a test can scan them, pass
 * the found projects to build and then call execute. Events reach the fixture only through listen,
 * so it has to be called on a controller before build, which waits for an event recorded in the
 * shared list.
 */
#pragma once

#include "Support/ManualTime.hpp"

#include "Controllers/CleanupController.hpp"
#include "Controllers/HistoryStore.hpp"

#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"
#include "korvane/storage/StorageMeasurer.hpp"
#include "korvane/testing/TemporaryTree.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

// A home of the test's own with ~/code/shop (a repository on main) and its linked worktree
// ~/code/shop-feature, untouched for sixty days, with real Git, Trash and history database.
namespace korvane::desktop::testing {

namespace fs = std::filesystem;

// Every non-folder entry below `folder` as last changed `seconds` ago.
inline void age(const fs::path& folder, double seconds)
{
    auto when = std::chrono::system_clock::now() -
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    auto since = when.time_since_epoch();
    timespec times[2];
    // Split into whole seconds and a remainder, as utimensat wants tv_nsec between 0 and
    // 999,999,999: 1.5 seconds since the epoch becomes 1 and 500,000,000. Access and modification
    // time get the same value.
    times[0].tv_sec = times[1].tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    times[0].tv_nsec = times[1].tv_nsec =
        (std::chrono::duration_cast<std::chrono::nanoseconds>(since) % std::chrono::seconds(1)).count();
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // A real .git folder is not entered, so Git's own files keep their times. In a linked
        // worktree .git is a plain file, which falls through and is aged like the rest.
        if (it->path().filename() == ".git" && it->is_directory()) {
            it.disable_recursion_pending();
            continue;
        }
        // is_directory follows links, so a link to a folder needs the second test to be aged as an
        // entry; AT_SYMLINK_NOFOLLOW then stamps the link and not its target.
        if (it->is_directory() && !it->is_symlink()) continue;
        ::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// Every entry below a folder: kind, permissions, contents or link target, so "put back" can be compared exactly.
inline std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        // The inode number makes the comparison strict: a file moved away and renamed back on the
        // same file system keeps it, while a copy with equal bytes does not.
        std::string state = std::to_string(info.st_mode) + ":" + std::to_string(info.st_ino) + ":";
        if (S_ISDIR(info.st_mode)) {
            if (it->path().filename() == ".git") it.disable_recursion_pending();
        } else if (S_ISLNK(info.st_mode)) {
            state += fs::read_symlink(it->path()).string();
        } else {
            state += korvane::testing::readFile(it->path()) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec);
        }
        out[fs::relative(it->path(), folder).string()] = state;
    }
    return out;
}

inline std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A `sleep` working inside a folder, ended and reaped when the guard goes.
class Sleeper {
public:
    explicit Sleeper(const fs::path& workingFolder)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        char name[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {name, seconds, nullptr};
        // posix_spawn returns its error and may leave the pid unspecified, so a failure is turned
        // back into -1, which the destructor tests for.
        if (::posix_spawn(&pid_, "/bin/sleep", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sleeper()
    {
        // kill with -1 would signal every process the user may signal, and 0 the test's own
        // process group, so without a child nothing may be sent.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class CleanupWorkspace : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.folder("home/.local/share");
        tree.file("home/code/shop/package.json", R"({"name":"shop","version":"1.0.0"})" "\n");
        tree.file("home/code/shop/package-lock.json", R"({"name":"shop","lockfileVersion":3,"packages":{}})" "\n");
        tree.file("home/code/shop/.gitignore", "node_modules/\ndist/\n.turbo/\n.env\n");
        tree.file("home/code/shop/src/index.js", "console.log('shop');\n");
        tree.repository("home/code/shop");
        tree.commitAll("home/code/shop");
        // The worktree gets its files from the commit, .gitignore included, so the commit has to
        // come first; that makes the node_modules, dist, .turbo and .env written below ignored
        // there too.
        ASSERT_EQ(tree.git("home/code/shop", {"worktree", "add", "-q", "-b", "feature", "../shop-feature"}), 0);
        tree.file("home/code/shop/node_modules/left-pad/index.js", "module.exports = 1;\n");

        tree.file("home/code/shop-feature/node_modules/left-pad/package.json", R"({"name":"left-pad"})");
        tree.file("home/code/shop-feature/node_modules/left-pad/index.js", std::string(40'000, 'p'));
        tree.symlink("../left-pad/index.js", "home/code/shop-feature/node_modules/.bin/pad");
        tree.file("home/code/shop-feature/dist/app.js", std::string(12'000, 'd'));
        tree.file("home/code/shop-feature/.turbo/cache.json", "{}");
        tree.file("home/code/shop-feature/.env", "API_TOKEN=do-not-lose-me\n");
        // Ageing comes last, since any later write would give a file a fresh time. 60 times 86,400
        // is 5,184,000 seconds; the main checkout is left recent.
        age(worktree(), 60 * 86'400.0);
    }

    fs::path home() const { return tree.path("home"); }
    // Stub tools live here, not below /tmp: a tool there is one that others could have changed.
    fs::path toolBin() const { return programs.path() / "bin"; }
    fs::path trash() const { return home() / ".local/share/Trash"; }
    fs::path worktree() const { return tree.path("home/code/shop-feature"); }
    fs::path checkout() const { return tree.path("home/code/shop"); }
    fs::path database() const { return home() / ".local/share/Korvane/history.sqlite"; }

    scanner::ScanResult scan() const
    {
        scanner::ProjectScanner projectScanner(git::GitRepositoryDiscoverer(), storage::StorageMeasurer(),
                                               std::make_shared<scanner::GitCLITrackingProvider>());
        return projectScanner.scan(records::FileURL::directory(tree.path("home/code")));
    }

    records::ProjectRecord projectAt(const fs::path& path)
    {
        for (const auto& project : scan().projects)
            if (project.path.path() == path.string()) return project;
        ADD_FAILURE() << "no project at " << path;
        return {};
    }

    // Builds a review and waits for its answer; the events it sent are kept.
    void build(CleanupController& controller, const std::vector<records::ProjectRecord>& projects)
    {
        // With 3 events already recorded the search below starts at index 3, so the answer to an
        // earlier build cannot end this wait.
        const auto before = events.size();
        controller.buildPlans(projects, records::CleanupMode::trash);
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(events.begin() + static_cast<long>(before), events.end(), [](const auto& event) {
                return event.kind != CleanupController::Event::Kind::preparing;
            });
        }));
    }

    std::optional<CleanupReviewOutcome> execute(CleanupController& controller)
    {
        // The outer optional tells whether the callback ran, the inner one is what it delivered,
        // which may itself be empty. The return value merges the two, but a missing answer has by
        // then failed the test.
        std::optional<std::optional<CleanupReviewOutcome>> answer;
        EXPECT_TRUE(controller.executeCurrentReview([&](auto outcome) { answer = std::move(outcome); }));
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 30'000));
        return answer.value_or(std::nullopt);
    }

    void listen(CleanupController& controller)
    {
        QObject::connect(&controller, &CleanupController::cleanupEvent, [this](const CleanupController::Event& event) { events.push_back(event); });
    }

    // Members are built in this order and destroyed in reverse: the tree must exist before the two
    // variables take paths from it, and it outlives them.
    korvane::testing::TemporaryTree tree;
    korvane::testing::TemporaryFolder programs{korvane::testing::testProgramFolder()};
    korvane::testing::ScopedEnvironment homeVariable{"HOME", tree.path("home")};
    korvane::testing::ScopedEnvironment dataVariable{"XDG_DATA_HOME", tree.path("home/.local/share")};
    std::vector<CleanupController::Event> events;
};

} // namespace korvane::desktop::testing
