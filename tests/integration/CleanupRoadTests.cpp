// One cleanup along the whole road, with nothing faked: real Git, the real
// measurer and classifier, /proc, the freedesktop Trash and the history
// database, all inside a home folder of the test's own.

#include "korvane/advisor/RecommendationEngine.hpp"
#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/safety/CleanupExecutor.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/safety/TrashRestorer.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"
#include "korvane/storage/StorageMeasurer.hpp"
#include "korvane/testing/Mounts.hpp"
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Handed to posix_spawn by Sleeper, so the child inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvane;
using records::CandidateResult;
using records::CleanupStatus;
using records::FileURL;
using korvane::testing::TemporaryTree;
using korvane::testing::ScopedEnvironment;

// In seconds, the unit age() takes: 60 * day is 5,184,000.
constexpr double day = 86'400;

// Every non-folder entry below `folder` as last changed `seconds` ago; folders keep
// their times, so the fingerprint taken after the scan still matches.
void age(const fs::path& folder, double seconds)
{
    auto when = std::chrono::system_clock::now() -
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    auto since = when.time_since_epoch();
    // Entry 0 is the access time and entry 1 the modification time; both get the same moment.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // utimensat wants the nanoseconds as the part below one second, so the whole seconds are taken
    // out: 12.25 seconds become 12 and 250,000,000.
    times[0].tv_nsec = times[1].tv_nsec =
        (std::chrono::duration_cast<std::chrono::nanoseconds>(since) % std::chrono::seconds(1)).count();
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // A repository's .git folder is neither entered nor changed. In a linked worktree .git is
        // a plain file, which does not match here and is aged like the others.
        if (it->path().filename() == ".git" && it->is_directory()) {
            it.disable_recursion_pending();
            continue;
        }
        // is_directory() follows links, so a link to a folder needs the second test to be aged as
        // an entry of its own.
        if (it->is_directory() && !it->is_symlink()) continue;
        // Without AT_SYMLINK_NOFOLLOW the time of a link's target would be set and the link would
        // keep its recent one. A failure ends this function but not the caller.
        ASSERT_EQ(::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << it->path();
    }
}

// What a folder holds, entry by entry: kind, permission bits, contents or link
// target, and each file's modification time and identity, so that "put back"
// can be compared exactly.
struct EntryState {
    char kind = '?';
    unsigned permissions = 0;
    std::string contents;
    // The two times stay zero for folders and links, so for those the kind, permissions, identity
    // and link target decide.
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    ino_t inode = 0;
    // Being defaulted, the comparison takes in a newly added field by itself.
    bool operator==(const EntryState&) const = default;
};

// Maps each path relative to `folder` to its state, for example "node_modules/tool/bin.js".
// Because the keys leave out the folder's own name, a folder can be compared with itself after a
// rename, as the swap test does with src.
std::map<std::string, EntryState> contentsOf(const fs::path& folder)
{
    std::map<std::string, EntryState> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // lstat describes a link itself; stat would report its target and hide that it is a link.
        struct stat info {};
        EXPECT_EQ(::lstat(it->path().c_str(), &info), 0) << it->path();
        EntryState state;
        // Drops the file type and keeps the permission bits with setuid, setgid and sticky:
        // 0100644 becomes 0644.
        state.permissions = info.st_mode & 07777;
        state.inode = info.st_ino;
        if (S_ISDIR(info.st_mode)) {
            state.kind = 'd';
            // A .git folder is listed but not entered, so changes Git makes to its own files do
            // not count as differences.
            if (it->path().filename() == ".git") it.disable_recursion_pending();
        } else if (S_ISLNK(info.st_mode)) {
            state.kind = 'l';
            state.contents = fs::read_symlink(it->path()).string();
        } else {
            state.kind = 'f';
            state.contents = korvane::testing::readFile(it->path());
            state.modifiedSeconds = info.st_mtim.tv_sec;
            state.modifiedNanoseconds = info.st_mtim.tv_nsec;
        }
        out[fs::relative(it->path(), folder).string()] = state;
    }
    return out;
}

// A missing folder gives an empty list, so a Trash that was not made yet and one that was emptied
// look the same to callers. The names are sorted because a directory iterator promises no order.
std::vector<std::string> namesIn(const fs::path& folder)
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
        // The change of folder happens in the child before it runs sleep, so the test's own
        // working folder stays as it is.
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        char name[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {name, seconds, nullptr};
        // posix_spawn answers only after the child has exec'd, so its /proc entries name sleep already.
        if (::posix_spawn(&pid_, "/bin/sleep", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sleeper()
    {
        // This guard matters after a failed spawn: kill() with -1 signals every process the user
        // may signal, not a single one.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        // Waiting collects the exit status; without it the killed child would remain as a zombie
        // while the test program runs.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would kill and wait for the same process id a second time, when the system may
    // already have given it to another process.
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A home of the test's own holding ~/code/shop (a repository on main) and its
// linked worktree ~/code/shop-feature, untouched for sixty days.
class CleanupRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of the steps matters. The sources are committed first, so the worktree made
        // from that commit holds them too. The ignored files are written afterwards, because Git
        // does not carry them into a new worktree. Ageing comes last, since each write sets a
        // fresh time.
        tree.folder("home/.local/share");
        tree.folder("home/code");
        tree.file("home/code/shop/package.json", R"({"name":"shop","version":"1.0.0"})" "\n");
        tree.file("home/code/shop/package-lock.json", R"({"name":"shop","lockfileVersion":3,"packages":{}})" "\n");
        tree.file("home/code/shop/.gitignore", "node_modules/\ndist/\n.env\n");
        tree.file("home/code/shop/src/index.js", "console.log('shop');\n");
        // A folder named like build output that the project keeps in Git.
        tree.file("home/code/shop/build/deploy.sh", "#!/bin/sh\necho deploy\n");
        tree.repository("home/code/shop");
        tree.commitAll("home/code/shop");
        // Git runs inside shop, so ../shop-feature becomes its sibling, checked out on the new
        // branch feature.
        ASSERT_EQ(tree.git("home/code/shop", {"worktree", "add", "-q", "-b", "feature", "../shop-feature"}), 0);

        // The main checkout has its own dependencies, which this cleanup must not reach.
        tree.file("home/code/shop/node_modules/left-pad/index.js", "module.exports = 1;\n");

        const auto feature = worktree();
        tree.file("home/code/shop-feature/node_modules/left-pad/package.json", R"({"name":"left-pad"})");
        tree.file("home/code/shop-feature/node_modules/left-pad/index.js", std::string(40'000, 'p'));
        tree.file("home/code/shop-feature/node_modules/tool/bin.js", "#!/usr/bin/env node\n");
        // Mode 0740, made of 0700 for the owner and 0040 for the group, is an unusual one, so a
        // restore that recreated files with default permissions would show up in the comparison.
        fs::permissions(feature / "node_modules/tool/bin.js", fs::perms::owner_all | fs::perms::group_read);
        // The target is relative to .bin and leads to node_modules/tool/bin.js, so the link still
        // resolves when node_modules moves as a whole.
        tree.symlink("../tool/bin.js", "home/code/shop-feature/node_modules/.bin/tool");
        // Two names for one inode. contentsOf() records the inode of both, so a Put Back that
        // split them into separate files would be noticed.
        tree.hardLink("home/code/shop-feature/node_modules/left-pad/index.js",
                      "home/code/shop-feature/node_modules/left-pad/copy.js");
        tree.file("home/code/shop-feature/dist/app.js", std::string(12'000, 'd'));
        tree.file("home/code/shop-feature/dist/app.js.map", "{}");
        // Ignored by Git just like the generated folders, yet it holds data nobody can rebuild.
        // The tests use it to show that being ignored is not enough to be moved.
        tree.file("home/code/shop-feature/.env", "API_TOKEN=do-not-lose-me\n");
        age(feature, 60 * day);
    }

    fs::path home() const { return tree.path("home"); }
    fs::path dataHome() const { return tree.path("home/.local/share"); }
    fs::path trash() const { return dataHome() / "Trash"; }
    fs::path worktree() const { return tree.path("home/code/shop-feature"); }
    fs::path checkout() const { return tree.path("home/code/shop"); }

    static std::shared_ptr<const safety::GitTrackingProviding> git()
    {
        return std::make_shared<scanner::GitCLITrackingProvider>(git::GitCommandRunner());
    }

    // Starts at home/code, so the main checkout and the linked worktree are both found in one
    // scan.
    scanner::ScanResult scan() const
    {
        scanner::ProjectScanner projectScanner(git::GitRepositoryDiscoverer(), storage::StorageMeasurer(), git());
        return projectScanner.scan(FileURL::directory(tree.path("home/code")));
    }

    // The dormant worktree, as the advisor proposes it from the scan.
    records::ProjectRecord proposedProject(const scanner::ScanResult& result) const
    {
        // The checks here are the non-fatal kind because GoogleTest's fatal ones need a function
        // returning void. When nothing matches, the caller gets a default record along with the
        // recorded failure.
        auto proposals = advisor::RecommendationEngine().recommend(result.projects, records::Date::now());
        EXPECT_EQ(proposals.size(), 1u);
        for (const auto& proposal : proposals) {
            EXPECT_EQ(proposal.kind(), advisor::RecommendationKind::dormantWorktree);
            for (const auto& project : result.projects)
                if (project.id == proposal.projectID()) return project;
        }
        ADD_FAILURE() << "no dormant worktree was proposed";
        return {};
    }

    // Declared before the two variables, which take their values from its path. They are destroyed
    // first, so the environment is back to its old values before the folder is removed.
    TemporaryTree tree;
    ScopedEnvironment homeVariable{"HOME", tree.path("home")};
    ScopedEnvironment dataHomeVariable{"XDG_DATA_HOME", tree.path("home/.local/share")};
};

TEST_F(CleanupRoadTest, MovesOnlyIgnoredGeneratedFoldersToTheTrashWithAReceiptAndPutsThemBack)
{
    const auto result = scan();
    ASSERT_EQ(result.projects.size(), 2u);
    const auto project = proposedProject(result);
    ASSERT_EQ(project.path.path(), worktree().string());
    EXPECT_EQ(project.state, records::ProjectState::dormant);
    EXPECT_EQ(project.branchName, "feature");
    EXPECT_EQ(project.packageManager, records::PackageManager::npm);

    const safety::SafetyPolicy policy(project.path, {});
    const auto plan = policy.makePlan(project, project.generatedPaths, records::CleanupMode::trash);
    std::vector<std::string> planned;
    for (const auto& candidate : plan.candidates) planned.push_back(candidate.path.path());
    // The order is checked too, because the receipt's results are later matched to this list by
    // index.
    EXPECT_EQ(planned, (std::vector<std::string>{worktree() / "dist", worktree() / "node_modules"}));
    const auto buildKept = std::find_if(plan.protectedReasons.begin(), plan.protectedReasons.end(),
                                        [&](const auto& reason) { return reason.path.path() == worktree() / "build"; });
    EXPECT_NE(buildKept, plan.protectedReasons.end()) << "the tracked build folder is not reported as kept";
    EXPECT_GT(plan.estimatedBytes(), 0u);

    // Taken after the scan and before the run. It is the reference for what stayed, for the inodes
    // in the Trash and for the state after Put Back.
    const auto before = contentsOf(worktree());
    const auto checkoutBefore = contentsOf(checkout());

    // The location follows XDG_DATA_HOME, which the fixture points into the test's home; the next
    // assertion confirms it before anything is recorded.
    auto store = persistence::openHistoryStore();
    ASSERT_TRUE(fs::exists(dataHome() / "Korvane/history.sqlite"));
    const std::string receiptID = "6f1c2a0e-4b7d-4f53-9a61-0d2f1b9e8c11";
    const auto createdAt = records::Date::now();
    // Built with the same id and creation time that execute() receives below, so the stored row
    // and the returned receipt describe one cleanup.
    const auto plannedReceipt = safety::CleanupExecutor::plannedReceipt(plan, project, receiptID, createdAt);
    std::vector<std::pair<int, int>> progress;
    // The callbacks tie the run to the history: the first stores the planned receipt, the second
    // adds a result under its index, and the last notes the progress as done and total.
    auto hooks = safety::CleanupExecutionHooks::live(
        project, policy, git(), [&] { store->insertPlannedReceipt(plannedReceipt); },
        [&](int index, const CandidateResult& candidateResult) { store->appendResult(receiptID, index, candidateResult); },
        [&](int done, int total) { progress.emplace_back(done, total); });

    records::CleanupReceipt receipt;
    try {
        receipt = safety::CleanupExecutor().execute(plan, project, policy, true, receiptID, createdAt, hooks);
    } catch (const safety::SafetyEngineError& error) {
        FAIL() << "the cleanup was refused: " << error.what();
    }
    // Until this call the row holds the plan and the single results; now it gets the final status,
    // paths and size.
    store->finalizeReceipt(receiptID, receipt.status, receipt.paths, receipt.estimatedBytes);
    // Two candidates give two reports, one after each: 1 of 2, then 2 of 2.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));

    // Exactly the two ignored generated folders left; everything else is where it was.
    auto after = contentsOf(worktree());
    for (const auto& [path, state] : before) {
        // The prefix also covers what lies inside, so "dist/app.js" must be gone together with
        // "dist".
        bool moved = path.starts_with("node_modules") || path.starts_with("dist");
        EXPECT_EQ(after.count(path), moved ? 0u : 1u) << path;
        // Without the count, at() would throw for a missing entry and hide the failure recorded
        // just above.
        if (!moved && after.count(path)) {
            EXPECT_EQ(after.at(path), state) << path;
        }
    }
    // The loop above cannot see entries that appeared, such as a leftover temporary file, so the
    // comparison is also made the other way round.
    for (const auto& [path, state] : after) EXPECT_EQ(before.count(path), 1u) << "new entry " << path;
    EXPECT_TRUE(fs::is_regular_file(worktree() / "build/deploy.sh"));
    EXPECT_EQ(korvane::testing::readFile(worktree() / ".env"), "API_TOKEN=do-not-lose-me\n");
    EXPECT_TRUE(fs::is_regular_file(worktree() / "package-lock.json"));
    EXPECT_EQ(contentsOf(checkout()), checkoutBefore);

    // The freedesktop layout: the moved entry lies in files/, and info/ holds a record of the same
    // name with .trashinfo added.
    EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{"dist", "node_modules"}));
    EXPECT_EQ(namesIn(trash() / "info"), (std::vector<std::string>{"dist.trashinfo", "node_modules.trashinfo"}));
    for (const std::string name : {"dist", "node_modules"}) {
        auto info = korvane::testing::readFile(trash() / "info" / (name + ".trashinfo"));
        // The date differs from run to run, so the comparison stops right after its key.
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + (worktree() / name).string() + "\nDeletionDate="))
            << info;
    }

    // The receipt as the history database gives it back.
    auto history = store->receipts();
    EXPECT_TRUE(history.unreadable.empty());
    ASSERT_EQ(history.receipts.size(), 1u);
    const auto stored = history.receipts.front();
    EXPECT_EQ(stored.id, receiptID);
    EXPECT_EQ(stored.projectID, project.id);
    EXPECT_EQ(stored.status, CleanupStatus::completed);
    EXPECT_EQ(stored.paths, planned);
    EXPECT_EQ(stored.estimatedBytes, plan.estimatedBytes());
    EXPECT_EQ(stored.wakeCommand, std::optional<std::string>("npm ci --ignore-scripts"));
    EXPECT_EQ(stored.branchName, std::optional<std::string>("feature"));
    EXPECT_EQ(stored.results, receipt.results);
    ASSERT_EQ(stored.results.size(), 2u);
    for (std::size_t i = 0; i < stored.results.size(); ++i) {
        const auto& storedResult = stored.results[i];
        EXPECT_EQ(storedResult.path, planned[i]);
        // get_if answers null for another outcome, so the fatal check must come before the fields
        // are read.
        const auto* trashed = std::get_if<CandidateResult::Trashed>(&storedResult.outcome);
        ASSERT_NE(trashed, nullptr) << storedResult.path;
        EXPECT_EQ(trashed->trashPath, (trash() / "files" / fs::path(planned[i]).filename()).string());
        auto identity = platform::fileIdentity(trashed->trashPath);
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(trashed->device, identity->device);
        EXPECT_EQ(trashed->inode, identity->inode);
        // The same inode as before the run shows that the folder was renamed into the Trash; a
        // copy would have a new one.
        EXPECT_EQ(trashed->inode, before.at(fs::path(planned[i]).filename().string()).inode);
        // Kept so that Put Back tells this folder from a later one given the same inode number.
        auto status = platform::entryStatusWithoutLinks(trashed->trashPath);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(trashed->birthTime, status->identity.birthTime);
    }

    // Put Back from the stored receipt, then mark it reverted.
    auto restored = safety::TrashRestorer().restore(stored.results);
    ASSERT_EQ(restored.size(), 2u);
    bool everythingBack = true;
    for (const auto& item : restored) {
        EXPECT_EQ(item.outcome, safety::TrashRestorer::Outcome::restored())
            << item.path << ": " << item.outcome.message().value_or("");
        everythingBack = everythingBack && item.outcome == safety::TrashRestorer::Outcome::restored();
    }
    // Marked only when both folders are home. After a partial restore the status stays completed
    // and the check further down fails.
    if (everythingBack) store->updateReceiptStatus(receiptID, CleanupStatus::reverted);

    // Equality here covers contents, modes, file times, link targets and inodes, so a restore by
    // copying would not pass.
    EXPECT_EQ(contentsOf(worktree()), before);
    EXPECT_EQ(contentsOf(checkout()), checkoutBefore);
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    EXPECT_TRUE(namesIn(trash() / "info").empty());
    auto reread = store->receipts();
    ASSERT_EQ(reread.receipts.size(), 1u);
    EXPECT_EQ(reread.receipts.front().status, CleanupStatus::reverted);
    EXPECT_EQ(reread.receipts.front().results, stored.results);

    // A second Put Back finds everything home, changes nothing and counts nothing as put back.
    for (const auto& item : safety::TrashRestorer().restore(stored.results))
        EXPECT_EQ(item.outcome, safety::TrashRestorer::Outcome::alreadyInPlace()) << item.path;
    EXPECT_EQ(contentsOf(worktree()), before);
}

TEST_F(CleanupRoadTest, AProcessWorkingInTheProjectRefusesTheCleanupBeforeAnythingIsWritten)
{
    const auto result = scan();
    const auto project = proposedProject(result);
    ASSERT_EQ(project.path.path(), worktree().string());
    const safety::SafetyPolicy policy(project.path, {});
    const auto plan = policy.makePlan(project, project.generatedPaths, records::CleanupMode::trash);
    ASSERT_EQ(plan.candidates.size(), 2u);
    const auto before = contentsOf(worktree());

    // It works in src, which is not a candidate: a process elsewhere in the project is enough to
    // refuse the whole cleanup.
    Sleeper sleeper(worktree() / "src");
    ASSERT_GT(sleeper.pid(), 0);

    auto store = persistence::openHistoryStore();
    const std::string receiptID = "0b7e5d7c-1f0a-4a43-8c3e-5e2b9d6a4f20";
    const auto createdAt = records::Date::now();
    // Both counters go up before the store is called, so a callback that then threw would still be
    // counted.
    int begun = 0;
    int recorded = 0;
    auto hooks = safety::CleanupExecutionHooks::live(
        project, policy, git(),
        [&] {
            ++begun;
            store->insertPlannedReceipt(safety::CleanupExecutor::plannedReceipt(plan, project, receiptID, createdAt));
        },
        [&](int index, const CandidateResult& candidateResult) {
            ++recorded;
            store->appendResult(receiptID, index, candidateResult);
        },
        {});

    try {
        safety::CleanupExecutor().execute(plan, project, policy, true, receiptID, createdAt, hooks);
        FAIL() << "the cleanup ran while sleep worked in the project";
    } catch (const safety::SafetyEngineError& error) {
        // as() answers null when the refusal had another cause, and the message then tells which.
        const auto* inUse = error.as<safety::SafetyEngineError::ProjectInUse>();
        ASSERT_NE(inUse, nullptr) << error.what();
        // Exactly one user is expected, so the test program must not be listed beside sleep.
        ASSERT_EQ(inUse->users.size(), 1u) << error.what();
        EXPECT_EQ(inUse->users.front().pid, sleeper.pid());
        EXPECT_EQ(inUse->users.front().name, "sleep");
        EXPECT_EQ(inUse->users.front().workingDirectory, (worktree() / "src").string());
        EXPECT_EQ(std::string(error.what()), "In use by sleep (pid " + std::to_string(sleeper.pid()) + ").");
    }

    // Zero calls show that the refusal comes before the planned receipt is stored, so the history
    // keeps no trace of a cleanup that did not start.
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(store->receipts().receipts.empty());
    EXPECT_EQ(contentsOf(worktree()), before);
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    EXPECT_TRUE(namesIn(trash() / "info").empty());
}


// Someone who can write the project swaps the tracked src/ in under the name of a later
// candidate while the run is under way: the swapped-in folder stays whole, the candidate's
// result says why, and the rest of the run goes on.
enum class SwapMoment { duringTheEarlierMove, duringItsOwnRecheck };
struct SwapCase {
    std::string name;
    records::CleanupMode mode;
    SwapMoment when;
    // GoogleTest uses this to print the parameter; without it a failing case would be shown as raw
    // bytes.
    friend void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }
};

class CandidateSwapTest : public CleanupRoadTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(CandidateSwapTest, TheFolderSwappedInForACandidateStaysAndTheRunGoesOn)
{
    const auto& c = GetParam();
    // A third ignored folder, so that something comes after the swapped one.
    tree.file("home/code/shop-feature/.gitignore", "node_modules/\ndist/\n.env\ncoverage/\n");
    // New files carry the current time, so the worktree is aged again below, as SetUp did.
    tree.file("home/code/shop-feature/coverage/lcov.info", "TN:\n");
    age(worktree(), 60 * day);

    const auto result = scan();
    // Looked up by its path and not through the advisor, so this test does not depend on a
    // proposal being made.
    const auto found = std::find_if(result.projects.begin(), result.projects.end(),
                                    [&](const auto& p) { return p.path.path() == worktree().string(); });
    ASSERT_NE(found, result.projects.end());
    const auto project = *found;
    // The order counts. It puts node_modules between two others: dist is the earlier move that can
    // trigger the swap, and coverage shows that the run continues. The results are checked by
    // these positions.
    std::vector<FileURL> discovered;
    for (const std::string name : {"dist", "node_modules", "coverage"})
        discovered.push_back(FileURL::directory((worktree() / name).string()));
    const safety::SafetyPolicy policy(project.path, {});
    const auto plan = policy.makePlan(project, discovered, c.mode);
    ASSERT_EQ(plan.candidates.size(), 3u);
    // Recorded under its own name before the swap, to be compared later with what lies under
    // node_modules.
    const auto source = contentsOf(worktree() / "src");

    // The real node_modules has to leave first, because a folder cannot be renamed onto one that
    // is not empty. Both renames stay on one file system.
    auto swap = [this] {
        fs::rename(worktree() / "node_modules", tree.path("home/elsewhere"));
        fs::rename(worktree() / "src", worktree() / "node_modules");
    };
    // The history callbacks are empty here; the receipt that execute() returns is what gets
    // checked.
    auto hooks = safety::CleanupExecutionHooks::live(project, policy, git(), [] {}, [](int, const CandidateResult&) {}, {});
    // The live step is kept aside before its hook is replaced. The wrapper calls it after the
    // swap, so the real check meets the changed folder.
    auto recheck = hooks.revalidate;
    hooks.revalidate = [&, recheck](const safety::CleanupCandidate& candidate) {
        if (c.when == SwapMoment::duringItsOwnRecheck && candidate.path.lastPathComponent() == "node_modules") swap();
        return recheck(candidate);
    };
    auto move = hooks.trash;
    hooks.trash = [&, move](const safety::CheckedEntry& entry) {
        // Swaps when dist has reached its move and node_modules still waits for its turn. The
        // removal hook below does the same, so one test body serves both modes.
        if (c.when == SwapMoment::duringTheEarlierMove && entry.url.lastPathComponent() == "dist") swap();
        return move(entry);
    };
    auto remove = hooks.remove;
    hooks.remove = [&, remove](const safety::CheckedEntry& entry) {
        if (c.when == SwapMoment::duringTheEarlierMove && entry.url.lastPathComponent() == "dist") swap();
        remove(entry);
    };

    records::CleanupReceipt receipt;
    try {
        receipt = safety::CleanupExecutor().execute(plan, project, policy, true, "receipt", records::Date::now(), hooks);
    } catch (const safety::SafetyEngineError& error) {
        FAIL() << "the cleanup was refused: " << error.what();
    }

    ASSERT_TRUE(fs::is_directory(worktree() / "node_modules")) << "the swapped-in source folder is gone";
    EXPECT_EQ(contentsOf(worktree() / "node_modules"), source) << "the swapped-in source folder is untouched";
    ASSERT_EQ(receipt.results.size(), 3u);
    // What counts as success depends on the mode: a Trashed outcome for the Trash, a Removed one
    // for permanent removal.
    const auto succeeded = [&](const CandidateResult& r) {
        return c.mode == records::CleanupMode::trash ? std::holds_alternative<CandidateResult::Trashed>(r.outcome)
                                                    : std::holds_alternative<CandidateResult::Removed>(r.outcome);
    };
    EXPECT_TRUE(succeeded(receipt.results[0])) << receipt.results[0].path;
    EXPECT_EQ(receipt.results[1].outcome,
              CandidateResult::Outcome{CandidateResult::Skipped{"Replaced since review by another folder, which stays."}});
    EXPECT_TRUE(succeeded(receipt.results[2])) << "the run goes on after the swapped folder";
    // Two candidates succeeded and one was skipped, so the status is neither completed nor a
    // refusal of the whole run.
    EXPECT_EQ(receipt.status, CleanupStatus::partial);
    EXPECT_FALSE(fs::exists(worktree() / "dist"));
    EXPECT_FALSE(fs::exists(worktree() / "coverage"));
    if (c.mode == records::CleanupMode::trash)
        EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{"coverage", "dist"}));
    else
        EXPECT_TRUE(namesIn(trash() / "files").empty());
}

// Two modes times two moments make four cases, and the generator uses each case's name as the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    EveryModeAndMoment, CandidateSwapTest,
    ::testing::Values(SwapCase{"TrashSwappedWhileTheFolderBeforeItMoves", records::CleanupMode::trash,
                               SwapMoment::duringTheEarlierMove},
                      SwapCase{"TrashSwappedDuringItsOwnRecheck", records::CleanupMode::trash,
                               SwapMoment::duringItsOwnRecheck},
                      SwapCase{"PermanentSwappedWhileTheFolderBeforeItGoes", records::CleanupMode::hibernate,
                               SwapMoment::duringTheEarlierMove},
                      SwapCase{"PermanentSwappedDuringItsOwnRecheck", records::CleanupMode::hibernate,
                               SwapMoment::duringItsOwnRecheck}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

} // namespace

// The whole home on a small disk filled to its last byte: the cleanup that gives space back is
// recorded and runs, to the Trash (which frees nothing by itself, but is the user's first step)
// and removed for good alike.
class FullDiskRoadTest : public CleanupRoadTest, public ::testing::WithParamInterface<records::CleanupMode> {
protected:
    // The mount is checked before the base class builds its files, so a skipped test does no setup
    // on the ordinary disk.
    void SetUp() override
    {
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
        CleanupRoadTest::SetUp();
    }

    // As a member of the derived class it is mounted after the tree exists and before SetUp()
    // writes into home, so the projects, the history and the Trash share its 32 MiB. It is
    // destroyed before the tree.
    korvane::testing::SmallDisk disk{tree.path("home"), 32 * 1024 * 1024};
};

TEST_P(FullDiskRoadTest, ACleanupStillRecordsAndRunsAtZeroBytesFree)
{
    const auto project = proposedProject(scan());
    const safety::SafetyPolicy policy(project.path, {});
    const auto plan = policy.makePlan(project, project.generatedPaths, GetParam());
    ASSERT_EQ(plan.candidates.size(), 2u);
    // Korvane has run on this disk before the disk filled.
    auto store = persistence::openHistoryStore();
    // The projects, the plan and the history database must exist by now, since creating them needs
    // free space.
    ASSERT_EQ(disk.fill(), 0u);

    const std::string receiptID = "full-disk";
    const auto createdAt = records::Date::now();
    // The insert and the appends run on the full disk, so a store that needed fresh space at this
    // point would make the test fail.
    auto hooks = safety::CleanupExecutionHooks::live(
        project, policy, git(),
        [&] { store->insertPlannedReceipt(safety::CleanupExecutor::plannedReceipt(plan, project, receiptID, createdAt)); },
        [&](int index, const CandidateResult& result) { store->appendResult(receiptID, index, result); },
        [](int, int) {});
    records::CleanupReceipt receipt;
    try {
        receipt = safety::CleanupExecutor().execute(plan, project, policy, true, receiptID, createdAt, hooks);
    } catch (const safety::SafetyEngineError& error) {
        FAIL() << "the cleanup did not run: " << error.what();
    }
    // Closing the record is checked separately, because in the Trash mode the run has freed no
    // space by then.
    ASSERT_NO_THROW(store->finalizeReceipt(receiptID, receipt.status, receipt.paths, receipt.estimatedBytes));

    EXPECT_EQ(receipt.status, CleanupStatus::completed);
    // Reports the message of each failed candidate, which the status alone would not explain.
    for (const auto& result : receipt.results)
        if (const auto* failed = std::get_if<CandidateResult::Failed>(&result.outcome))
            ADD_FAILURE() << result.path << ": " << failed->message;
    EXPECT_FALSE(fs::exists(worktree() / "node_modules"));
    EXPECT_FALSE(fs::exists(worktree() / "dist"));
    if (GetParam() == records::CleanupMode::trash) {
        EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{"dist", "node_modules"}));
        EXPECT_EQ(namesIn(trash() / "info"), (std::vector<std::string>{"dist.trashinfo", "node_modules.trashinfo"}));
    }
    const auto history = store->receipts();
    ASSERT_EQ(history.receipts.size(), 1u);
    EXPECT_EQ(history.receipts.front().status, CleanupStatus::completed);
    // Reading the results back shows that the appends made on the full disk were kept.
    EXPECT_EQ(history.receipts.front().results, receipt.results);
}

// The mode's raw value becomes the test's suffix, so the two runs can be told apart in the output.
INSTANTIATE_TEST_SUITE_P(TrashAndRemoval, FullDiskRoadTest,
                         ::testing::Values(records::CleanupMode::trash, records::CleanupMode::hibernate),
                         [](const auto& info) { return std::string(records::rawValue(info.param)); });
