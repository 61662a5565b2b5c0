/*
 * Runs ProjectScanner over temporary folders with real Git and checks the records, issues, errors
 * and progress reports it gives. A test lays out files and repositories, calls scan and compares
 * the result with the reports, which the fixture gathers in one list. File ages are set by hand to
 * place projects on either side of the activity limits. Two tests look at parallel work: reports
 * must come on the calling thread and in walking order although measurements finish in another
 * order, and work per repository must run on other threads.
 */
#include "korvane/records/Cancellation.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"
#include "korvane/scanner/ScannerError.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::scanner;
using records::Date;
using records::FileURL;
using records::GeneratedItemExclusion;
using records::GitWorkingState;
using records::ProjectState;
using records::ScanIssue;
using Phase = ScanProgress::Phase;

namespace {

namespace fs = std::filesystem;

constexpr double day = 86'400;

// A temporary folder under its link-free path, so that the paths Git prints equal ours.
class TemporaryFolder : public korvane::testing::TemporaryFolder {
public:
    fs::path operator/(const std::string& relative) const { return path() / relative; }
    // Without an argument this gives the folder itself, which serves as the scan root.
    FileURL url(const std::string& relative = {}) const
    {
        return FileURL::directory(relative.empty() ? path().string() : (path() / relative).string());
    }
};

void write(const fs::path& path, const std::string& contents = "x") { korvane::testing::writeFile(path, contents); }

// Every file and link below `folder` (the folder's own entries included) as modified `age` seconds ago.
void age(const fs::path& folder, double seconds)
{
    auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        std::chrono::duration<double>(seconds));
    auto since = when.time_since_epoch();
    // utimensat takes the access time first and the modification time second. Both get the same
    // moment, split into whole seconds and the remaining nanoseconds.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    times[0].tv_nsec = times[1].tv_nsec =
        (std::chrono::duration_cast<std::chrono::nanoseconds>(since) % std::chrono::seconds(1)).count();
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // is_directory follows links, so the second condition is needed to keep links to folders
        // in the loop; AT_SYMLINK_NOFOLLOW then sets the time of the link and not of its target.
        // Folders keep the time they have.
        if (it->is_directory() && !it->is_symlink()) continue;
        // A failed ASSERT returns from this function only; the calling test goes on, already
        // marked as failed.
        ASSERT_EQ(::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << it->path();
    }
}

// Scans with real Git, in a home folder of the test's own.
class ProjectScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string at once, because setenv may invalidate the pointer from getenv. The
        // optional stays empty if HOME wasn't set, so TearDown can tell that from an empty value
        // and unset it again.
        if (const char* old = ::getenv("HOME")) previousHome_ = old;
        ::setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (previousHome_)
            ::setenv("HOME", previousHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    void git(const fs::path& folder, std::vector<std::string> arguments)
    {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/git";
        // Options given with -c must stand before the Git command. They supply the identity a
        // commit needs and a fixed branch name, since the test's own home folder holds no Git
        // configuration.
        request.arguments = {"-c", "user.name=Korvane Test", "-c", "user.email=test@example.com",
                             "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = {{"HOME", home_.path().string()}, {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
        request.workingDirectory = folder.string();
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(30));
        auto result = platform::ProcessLauncher::run(request);
        ASSERT_TRUE(result.outcome == platform::ProcessOutcome::exited && result.status == 0)
            << "git " << arguments[0] << " in " << folder << ": " << result.standardError << result.failureReason;
    }

    // A repository on "main" with one commit of `files`.
    void repository(const fs::path& folder, const std::vector<std::string>& files)
    {
        fs::create_directories(folder);
        for (const auto& file : files) write(folder / file, file);
        git(folder, {"init", "-q"});
        // Takes files that were already in the folder as well, so a .gitignore written before this
        // call is part of the commit and already applies to it.
        git(folder, {"add", "-A"});
        git(folder, {"commit", "-q", "-m", "first"});
    }

    // Appends to reports without clearing them, so a test that scans more than once and looks at
    // the reports has to empty the list in between.
    ScanResult scan(const FileURL& root, const ProjectScanner::CancellationTest& isCancelled = {})
    {
        return scanner().scan(root, isCancelled, [this](const ScanProgress& p) { reports.push_back(p); });
    }

    static ProjectScanner scanner()
    {
        return ProjectScanner(git::GitRepositoryDiscoverer(), storage::StorageMeasurer(),
                              std::make_shared<GitCLITrackingProvider>(git::GitCommandRunner()));
    }

    // A folder of its own, so that Git's home isn't inside the scanned root.
    TemporaryFolder home_;
    TemporaryFolder work;
    std::vector<ScanProgress> reports;

private:
    std::optional<std::string> previousHome_;
};

// The pointer refers into result and is valid only while that object lives and its projects are
// unchanged; nullptr means that no project has this path.
const records::ProjectRecord* projectAt(const ScanResult& result, const FileURL& path)
{
    for (const auto& project : result.projects)
        if (project.path.path() == path.path()) return &project;
    return nullptr;
}

// Keeps the order of the projects, so comparing its result checks the sorting as well as the
// contents.
std::vector<std::string> paths(const std::vector<records::ProjectRecord>& projects)
{
    std::vector<std::string> out;
    for (const auto& project : projects) out.push_back(project.path.path());
    return out;
}

} // namespace

TEST_F(ProjectScannerTest, ProgressSequenceStaleWorktreeAndSortedProjects)
{
    repository(work / "a", {"package.json", "src/index.js"});
    git(work / "a", {"worktree", "add", "-q", "-b", "feature", "../z-a"});
    git(work / "a", {"worktree", "add", "-q", "-b", "old", "../gone"});
    // Deleted without telling Git, so Git still lists the worktree and the scan meets a path that
    // isn't there.
    fs::remove_all(work / "gone");
    repository(work / "b", {"README.md"});

    auto result = scan(work.url());

    const std::string root = work.path().string();
    EXPECT_EQ(result.root, work.url());
    ASSERT_EQ(result.repositories.size(), 2u);
    // Visited as a, gone, z-a, b; returned by path.
    EXPECT_EQ(paths(result.projects), (std::vector<std::string>{root + "/a", root + "/b", root + "/z-a"}));
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0], ScanIssue(work.url("gone"), ScanIssue::Kind::staleWorktree,
                                          "This Git worktree is no longer present on disk. It was skipped and no files were changed."));

    // One row per report. Four worktrees are planned, gone included, but gone raises the issue
    // count instead of measuredProjects: after a there are 1 project and 0 issues, after gone 1
    // and 1, after z-a 2 and 1. The completed row has the 3 projects made as its total, and its
    // latest project is z-a, the last by path, although b was measured last.
    struct Expected {
        Phase phase;
        std::int64_t discovered, total, measured, totalProjects;
        std::string location;
        bool repositories;
        std::string latest;
        std::int64_t issues;
    } expected[] = {
        {Phase::discovering, 0, 0, 0, 0, root, false, "", 0},
        {Phase::discovering, 1, 0, 0, 0, root, false, "", 0},
        {Phase::discovering, 2, 0, 0, 0, root, false, "", 0},
        {Phase::measuring, 2, 2, 0, 4, root, true, "", 0},
        {Phase::measuring, 2, 2, 1, 4, root + "/a", true, root + "/a", 0},
        {Phase::measuring, 2, 2, 1, 4, root + "/gone", true, root + "/a", 1},
        {Phase::measuring, 2, 2, 2, 4, root + "/z-a", true, root + "/z-a", 1},
        {Phase::measuring, 2, 2, 3, 4, root + "/b", true, root + "/b", 1},
        {Phase::completed, 2, 2, 3, 3, root, true, root + "/z-a", 1},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both lists and more
    // reports than rows would read past the table.
    ASSERT_EQ(reports.size(), std::size(expected));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& p = reports[i];
        const auto& e = expected[i];
        EXPECT_EQ(p.phase, e.phase) << i;
        EXPECT_EQ(p.discoveredRepositories, e.discovered) << i;
        EXPECT_EQ(p.totalRepositories, e.total) << i;
        EXPECT_EQ(p.measuredProjects, e.measured) << i;
        EXPECT_EQ(p.totalProjects, e.totalProjects) << i;
        ASSERT_TRUE(p.currentLocation) << i;
        EXPECT_EQ(p.currentLocation->path(), e.location) << i;
        // The repository list stays empty while discovering and is complete from the first
        // measuring report on.
        EXPECT_EQ(p.repositories, e.repositories ? result.repositories : std::vector<records::RepositoryRecord>{}) << i;
        EXPECT_EQ(p.latestProject ? p.latestProject->path.path() : "", e.latest) << i;
        EXPECT_EQ(p.issueCount, e.issues) << i;
    }

    // A linked worktree takes its repository name from the main folder, a, and the branch from its
    // own checkout.
    const auto* linked = projectAt(result, work.url("z-a"));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->repositoryName, "a");
    EXPECT_EQ(linked->branchName, "feature");
    EXPECT_TRUE(linked->isGitWorktree);
    EXPECT_EQ(linked->gitState, GitWorkingState::clean());
    EXPECT_EQ(linked->state, ProjectState::active);
}

TEST_F(ProjectScannerTest, CancellationStopsAtOnceAndReturnsNothing)
{
    repository(work / "a", {"package.json"});
    repository(work / "b", {"package.json"});
    repository(work / "c", {"package.json"});

    struct Case {
        const char* what;
        // Cancels once a report matches.
        std::function<bool(const ScanProgress&)> trigger;
        // Counts the triggering report too. The start and the first repository make 2; the start,
        // three repositories, the start of measuring and the first project make 6.
        std::size_t reportsBefore;
    } cases[] = {
        {"before the start", nullptr, 0},
        {"while discovering", [](const ScanProgress& p) { return p.discoveredRepositories == 1; }, 2},
        {"after the first project", [](const ScanProgress& p) { return p.measuredProjects == 1; }, 6},
    };
    for (const auto& c : cases) {
        reports.clear();
        // A case without a trigger is cancelled from the start, so the scan has to ask before its
        // first report.
        bool cancelled = !c.trigger;
        std::size_t askedAfterCancel = 0;
        // Counts the questions answered with "yes". Exactly one is expected: the first such answer
        // must end the scan, with no later step asking again.
        auto isCancelled = [&] {
            if (cancelled) ++askedAfterCancel;
            return cancelled;
        };
        auto progress = [&](const ScanProgress& p) {
            EXPECT_FALSE(cancelled) << c.what << ": a report after the cancellation";
            reports.push_back(p);
            if (c.trigger && c.trigger(p)) cancelled = true;
        };
        EXPECT_THROW(scanner().scan(work.url(), isCancelled, progress), records::CancellationError) << c.what;
        EXPECT_EQ(reports.size(), c.reportsBefore) << c.what;
        EXPECT_EQ(askedAfterCancel, 1u) << c.what << ": went on after being told to stop";
    }
}

// Real Git answers, the first projects' the slowest, so projects measured together finish in
// the reverse of their order; it counts the location questions and the calls running at once.
class SlowFirstGit : public safety::GitTrackingProviding {
public:
    safety::WorkingTreeLocation workingTreeLocation(const FileURL& folder) const override
    {
        {
            // Several threads may call this at the same time, so the list needs the lock. It is
            // released before Git runs, so that the calls themselves can still overlap.
            std::lock_guard lock(mutex_);
            locations.push_back(folder.path());
        }
        return git_.workingTreeLocation(folder);
    }
    std::map<std::string, std::int64_t> trackedFileCounts(const FileURL& folder,
                                                          const std::vector<std::string>& names) const override
    {
        int running = ++running_;
        // Raises peak to running if that is higher. When another thread changed peak first, the
        // failed exchange loads the new value into seen and the loop compares again, so a higher
        // peak isn't overwritten by a lower one.
        for (int seen = peak.load(); running > seen && !peak.compare_exchange_weak(seen, running);) {
        }
        auto name = folder.lastPathComponent();
        // The last digit of the folder name sets the delay: r0 sleeps 15 * 9 = 135 ms, r7 sleeps
        // 30 ms and r0-feature9 not at all. A name without a final digit, such as ui, ranks as 0
        // and waits longest.
        int rank = name.size() > 1 && std::isdigit(static_cast<unsigned char>(name.back())) ? name.back() - '0' : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(15 * (9 - rank)));
        // Lowered before the real call, so peak measures the overlap of the sleeps alone.
        --running_;
        return git_.trackedFileCounts(folder, names);
    }
    std::set<std::string> ignoredEntryNames(const FileURL& folder, const std::vector<std::string>& names) const override
    {
        return git_.ignoredEntryNames(folder, names);
    }

    mutable std::vector<std::string> locations;
    mutable std::atomic<int> peak{0};

private:
    GitCLITrackingProvider git_;
    mutable std::mutex mutex_;
    mutable std::atomic<int> running_{0};
};

TEST_F(ProjectScannerTest, ProjectsMeasuredTogetherAreReportedAndReturnedInTheirOrder)
{
    // Eight repositories and the worktree r0-feature9 make the 9 projects expected below. r1-gone
    // adds a visit and an issue but no project, and packages/ui is a sub-project of r2 that gets
    // no record of its own.
    for (int n = 0; n < 8; ++n) {
        const std::string name = "r" + std::to_string(n);
        write(work / name / ".gitignore", "dist/\n");
        std::vector<std::string> files{"package.json", "src/index.js"};
        if (n == 2) files.push_back("packages/ui/package.json");
        repository(work / name, files);
        write(work / name / "dist/app.js", "built");
    }
    write(work / "r2/packages/ui/dist/ui.js", "built");
    git(work / "r0", {"worktree", "add", "-q", "-b", "feature", "../r0-feature9"});
    // The checkout brings the committed .gitignore along, so dist is ignored in this worktree too.
    write(work / "r0-feature9/dist/app.js", "built");
    git(work / "r1", {"worktree", "add", "-q", "-b", "old", "../r1-gone"});
    fs::remove_all(work / "r1-gone");

    auto git = std::make_shared<SlowFirstGit>();
    const ProjectScanner scanner(git::GitRepositoryDiscoverer(), storage::StorageMeasurer(), git);
    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    auto result = scanner.scan(work.url(), {}, [&](const ScanProgress& p) {
        otherThread |= std::this_thread::get_id() != caller;
        reports.push_back(p);
    });
    EXPECT_FALSE(otherThread) << "progress came from another thread";
    // hardware_concurrency returns 0 when the number is unknown; then, as with a single core, no
    // overlap is demanded.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(git->peak.load(), 1) << "projects were measured one by one";
    }

    // As a walk in order would have met them: every worktree once, measured counting up by one
    // (the removed worktree only adds its issue).
    std::vector<std::string> visited, expectedVisits;
    std::vector<std::int64_t> measured, issueCounts;
    std::string lastRecord;
    for (const auto& p : reports) {
        // Leaves out the report that opens the measuring phase, whose location is the scan root
        // and not a worktree.
        if (p.phase != Phase::measuring || p.currentLocation->path() == work.path().string()) continue;
        visited.push_back(p.currentLocation->path());
        // A removed worktree makes no record, so the latest project has to stay the one before it.
        if (!visited.back().ends_with("-gone")) lastRecord = visited.back();
        measured.push_back(p.measuredProjects);
        issueCounts.push_back(p.issueCount);
        EXPECT_EQ(p.latestProject ? p.latestProject->path.path() : "", lastRecord) << visited.back();
    }
    std::vector<std::int64_t> expectedMeasured, expectedIssues;
    std::int64_t records = 0;
    for (const auto& repository : result.repositories)
        for (const auto& worktree : repository.worktrees) {
            expectedVisits.push_back(worktree.path.path());
            bool gone = worktree.path.lastPathComponent() == "r1-gone";
            // For visits to r0, r0-feature9, r1, r1-gone and r2 the expected counts are 1, 2, 3,
            // 3, 4 and the expected issues 0, 0, 0, 1, 1. Once raised, the issue count stays at 1
            // for the visits that follow.
            expectedMeasured.push_back(records += gone ? 0 : 1);
            expectedIssues.push_back(gone || (!expectedIssues.empty() && expectedIssues.back()) ? 1 : 0);
        }
    EXPECT_EQ(visited, expectedVisits);
    EXPECT_EQ(measured, expectedMeasured);
    EXPECT_EQ(issueCounts, expectedIssues);
    ASSERT_EQ(result.projects.size(), 9u);
    EXPECT_TRUE(std::is_sorted(result.projects.begin(), result.projects.end(),
                               [](const auto& a, const auto& b) { return a.path.path() < b.path.path(); }));
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind(), ScanIssue::Kind::staleWorktree);
    for (const auto& project : result.projects) {
        ASSERT_FALSE(project.generatedItems.empty()) << project.path.path();
        // Git confirmed dist as ignored at the top of each worktree.
        EXPECT_EQ(project.generatedItems[0].relativePath, "dist") << project.path.path();
        EXPECT_FALSE(project.generatedItems[0].exclusion)
            << project.path.path() << ": " << project.generatedItems[0].exclusion->message;
    }

    // The discovery already had Git confirm each worktree as the top of its working tree: only
    // the sub-project is asked about.
    EXPECT_EQ(git->locations, std::vector<std::string>{(work / "r2/packages/ui").string()});

    // Stopped while several are under way: nothing more is reported, the test is asked once more.
    reports.clear();
    bool cancelled = false;
    std::atomic<int> askedAfterCancel{0};
    std::mutex asking;
    EXPECT_THROW(scanner.scan(
                     work.url(),
                     [&] {
                         // The scan may ask from several threads, so the flag and the count share
                         // a lock. The flag is set in one place, the progress callback, which has
                         // to take the same lock to write it.
                         std::lock_guard lock(asking);
                         if (cancelled) ++askedAfterCancel;
                         return cancelled;
                     },
                     [&](const ScanProgress& p) {
                         EXPECT_FALSE(cancelled) << "a report after the cancellation";
                         // Two projects have been reported while more remain, so results that are
                         // finished or under way after this point must be dropped without a
                         // report.
                         if (p.measuredProjects == 2) {
                             std::lock_guard lock(asking);
                             cancelled = true;
                         }
                     }),
                 records::CancellationError);
    EXPECT_EQ(askedAfterCancel.load(), 1);
}

TEST_F(ProjectScannerTest, StatesAtTheirBoundaries)
{
    struct Case {
        const char* name;
        std::optional<double> age;
        ProjectState expected;
    } cases[] = {
        {"six-days-23-hours", 7 * day - 3600, ProjectState::active},
        {"seven-days", 7 * day, ProjectState::recent},
        {"twenty-nine-days-23-hours", 30 * day - 3600, ProjectState::recent},
        {"thirty-days", 30 * day, ProjectState::dormant},
        {"no-files", std::nullopt, ProjectState::dormant},
    };
    // Ages are set before the scan, so a file is slightly older than stated when it is judged. The
    // cases at 7 and 30 days therefore fall just past the limit, and those below a limit keep an
    // hour in hand for a slow run.
    for (const auto& c : cases) {
        if (c.age) {
            write(work / c.name / "package.json", "{}");
            write(work / c.name / "src/deep/index.js");
            age(work / c.name, *c.age);
        } else {
            // An empty ".git" folder makes the folder a project without giving it any file.
            fs::create_directories(work / c.name / ".git");
        }
    }
    auto before = Date::now();
    auto result = scan(work.url());
    ASSERT_EQ(result.projects.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto* project = projectAt(result, work.url(c.name));
        ASSERT_TRUE(project) << c.name;
        EXPECT_EQ(project->state, c.expected) << c.name;
        // Allows a minute for the time between setting the ages and reading the clock. A project
        // without files has no age to compare and gets distantPast instead.
        if (c.age)
            EXPECT_NEAR(before.timeIntervalSince(project->lastSourceActivity), *c.age, 60) << c.name;
        else
            EXPECT_EQ(project->lastSourceActivity, Date::distantPast());
    }
    // The empty ".git" is no repository Git can read.
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind(), ScanIssue::Kind::gitFailed);
}

TEST_F(ProjectScannerTest, GeneratedFoldersAndSourceActivity)
{
    // Outside Git, node_modules is eligible and dist is not (Git cannot confirm it).
    write(work / "deps/package.json", "{}");
    write(work / "deps/src/index.js");
    // Has to come before the next two writes: the files under node_modules are then the new ones,
    // and deps would be active if they counted.
    age(work / "deps", 40 * day);
    write(work / "deps/node_modules/left-pad/index.js");
    write(work / "deps/src/node_modules/copied.js");
    write(work / "built/package.json", "{}");
    // After this the one fresh file is in dist, which isn't eligible outside Git. It therefore
    // counts as activity and makes built active, although its package.json is 40 days old.
    age(work / "built", 40 * day);
    write(work / "built/dist/app.js");

    auto result = scan(work.url());
    const auto* deps = projectAt(result, work.url("deps"));
    const auto* built = projectAt(result, work.url("built"));
    ASSERT_TRUE(deps && built);
    // Files below an eligible generated folder's name, at any depth, are no source activity.
    EXPECT_EQ(deps->state, ProjectState::dormant);
    ASSERT_EQ(deps->generatedItems.size(), 1u);
    EXPECT_EQ(deps->generatedItems[0].relativePath, "node_modules");
    EXPECT_TRUE(deps->generatedItems[0].isEligible());
    EXPECT_EQ(deps->generatedPaths, (std::vector<FileURL>{work.url("deps/node_modules")}));
    EXPECT_EQ(deps->reclaimableBytes, deps->generatedItems[0].bytes);
    EXPECT_GT(deps->reclaimableBytes, 0u);
    // A generated folder that may not be cleaned holds files like any other.
    EXPECT_EQ(built->state, ProjectState::active);
    ASSERT_EQ(built->generatedItems.size(), 1u);
    EXPECT_EQ(built->generatedItems[0].exclusion,
              (GeneratedItemExclusion{GeneratedItemExclusion::Code::notIgnoredByGit,
                                      "Not in a Git repository, so Korvane can't confirm this folder is generated."}));
    // An excluded item stays in generatedItems with its reason, but adds neither a path nor bytes
    // to what can be reclaimed.
    EXPECT_TRUE(built->generatedPaths.empty());
    EXPECT_EQ(built->reclaimableBytes, 0u);
}

TEST_F(ProjectScannerTest, WorktreeRecordWithGitConfirmedItemsAndSubprojects)
{
    write(work / "web/.gitignore", "dist/\nnode_modules/\n");
    // The ignore file doesn't name build, so keep.txt is committed and its folder is excluded
    // later. The pattern node_modules/ has no leading slash and so also matches below packages/ui,
    // which keeps the working tree clean after the writes that follow.
    repository(work / "web", {"package.json", "build/keep.txt", "packages/ui/package.json"});
    write(work / "web/node_modules/left-pad/index.js", std::string(10'000, 'n'));
    write(work / "web/dist/app.js", std::string(5'000, 'd'));
    write(work / "web/packages/ui/node_modules/x/index.js", std::string(3'000, 'u'));

    auto result = scan(work.url());
    ASSERT_EQ(result.projects.size(), 1u);
    const auto& web = result.projects[0];
    EXPECT_EQ(web.id, records::stableIdentifier((work / "web").string()));
    EXPECT_EQ(web.repositoryName, "web");
    EXPECT_EQ(web.branchName, "main");
    // No lock file was written, so package.json alone leads to npm.
    EXPECT_EQ(web.packageManager, records::PackageManager::npm);
    EXPECT_EQ(web.gitState, GitWorkingState::clean());

    std::vector<std::string> relative;
    for (const auto& item : web.generatedItems) relative.push_back(item.relativePath);
    EXPECT_EQ(relative, (std::vector<std::string>{"build", "dist", "node_modules", "packages/ui/node_modules"}));
    EXPECT_EQ(web.generatedItems[0].exclusion,
              (GeneratedItemExclusion{GeneratedItemExclusion::Code::trackedByGit, "Contains 1 file tracked by Git."}));
    EXPECT_EQ(web.generatedPaths, (std::vector<FileURL>{work.url("web/dist"), work.url("web/node_modules"),
                                                        work.url("web/packages/ui/node_modules")}));
    // Leaves out item 0, build, which is excluded because of its tracked file.
    std::uint64_t eligible = web.generatedItems[1].bytes + web.generatedItems[2].bytes + web.generatedItems[3].bytes;
    EXPECT_EQ(web.reclaimableBytes, eligible);
    // 10,000 + 5,000 + 3,000 bytes were written into the eligible folders. The space they take on
    // disk depends on the file system, so a lower bound is checked instead of an exact size.
    EXPECT_GE(web.reclaimableBytes, 18'000u);
    EXPECT_EQ(web.totalBytes, web.allocatedBytes);
    EXPECT_GE(web.totalBytes, web.reclaimableBytes);
    EXPECT_GE(web.logicalBytes, 18'000u);
    EXPECT_EQ(web.sharedBytes, 0u);
}

TEST_F(ProjectScannerTest, SharedPackageStoreOnlyForPnpm)
{
    struct Case {
        const char* name;
        const char* lockfile;
        std::vector<records::StorageUncertainty> expected;
    } cases[] = {
        {"pnpm-app", "pnpm-lock.yaml", {records::StorageUncertainty::sharedPackageStore}},
        {"npm-app", "package-lock.json", {}},
    };
    for (const auto& c : cases) {
        write(work / c.name / "package.json", "{}");
        write(work / c.name / c.lockfile, "lock");
        // Both projects get the same folders, .pnpm included, so the lock file alone accounts for
        // the different expectation.
        write(work / c.name / "node_modules/.pnpm/pkg/index.js", std::string(4096, 'p'));
        fs::create_hard_link(work / c.name / "node_modules/.pnpm/pkg/index.js", work / c.name / "node_modules/index.js");
    }
    auto result = scan(work.url());
    for (const auto& c : cases) {
        const auto* project = projectAt(result, work.url(c.name));
        ASSERT_TRUE(project) << c.name;
        EXPECT_EQ(project->storageUncertainty, c.expected) << c.name;
        // The logical size counts the hard-linked file under both its names: 2 * 4096, plus 2
        // bytes of package.json and 4 of the lock file, which makes 8198.
        EXPECT_EQ(project->logicalBytes, 2 * 4096u + 2 + 4) << c.name;
    }
}

TEST_F(ProjectScannerTest, RootAsLocalProject)
{
    write(work / "package.json", "{}");
    // The root is a project itself, so sub must not show up as a second one.
    write(work / "sub/package.json", "{}");
    auto result = scan(work.url());
    ASSERT_EQ(result.projects.size(), 1u);
    const auto& project = result.projects[0];
    EXPECT_EQ(project.path, work.url());
    EXPECT_EQ(project.repositoryName, work.path().filename().string());
    EXPECT_EQ(project.branchName, "Local project");
    EXPECT_FALSE(project.isGitWorktree);
    EXPECT_EQ(project.gitState, GitWorkingState::unknown("Not a Git working tree"));
    ASSERT_GE(reports.size(), 3u);
    // The last report is the completed one; the one before it comes from the fallback that takes
    // the root as a local project when there is no repository.
    const auto& fallback = reports[reports.size() - 2];
    EXPECT_EQ(fallback.phase, Phase::measuring);
    EXPECT_EQ(fallback.totalProjects, 1);
    EXPECT_EQ(fallback.measuredProjects, 1);
}

TEST_F(ProjectScannerTest, ChildrenAsLocalProjects)
{
    // package.json and Cargo.toml both mark a child folder as a project. The hidden folder, the
    // folder without a marker and the loose file must not appear, and neither must the link, which
    // would bring in app a second time.
    write(work / "app/package.json", "{}");
    write(work / "tool/Cargo.toml", "");
    write(work / ".hidden/package.json", "{}");
    write(work / "notes/readme.txt");
    write(work / "loose-file.json");
    fs::create_directory_symlink(work / "app", work / "link-to-app");

    auto result = scan(work.url());
    const std::string root = work.path().string();
    EXPECT_EQ(paths(result.projects), (std::vector<std::string>{root + "/app", root + "/tool"}));
    EXPECT_EQ(result.projects[0].repositoryName, "app");
    EXPECT_EQ(result.projects[0].branchName, "Local project");
    EXPECT_TRUE(result.issues.empty());
}

TEST_F(ProjectScannerTest, EmptyRootStillReportsTheFallback)
{
    write(work / "notes/readme.txt");
    auto result = scan(work.url());
    EXPECT_TRUE(result.projects.empty());
    // The four are the discovery, the start of measuring with nothing planned, the fallback with a
    // total of 1, and the end, where the total is 0 again because no project came of it.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].phase, Phase::discovering);
    EXPECT_EQ(reports[1].phase, Phase::measuring);
    EXPECT_EQ(reports[1].totalProjects, 0);
    EXPECT_EQ(reports[2].phase, Phase::measuring);
    EXPECT_EQ(reports[2].totalProjects, 1);
    EXPECT_EQ(reports[3].phase, Phase::completed);
    EXPECT_EQ(reports[3].measuredProjects, 0);
    EXPECT_EQ(reports[3].totalProjects, 0);
    EXPECT_FALSE(reports[3].latestProject);
}

TEST_F(ProjectScannerTest, VanishedWorktreesLeaveTheRootAsLocalProject)
{
    TemporaryFolder outside;
    // The main folder lies outside the scan root, so the root contains nothing of this repository
    // but the worktree.
    repository(outside / "main", {"package.json"});
    git(outside / "main", {"worktree", "add", "-q", "-b", "feature", (work / "old").string()});
    // Moved without Git: Git still lists the old place, and only the old place is inside.
    fs::rename(work / "old", work / "new");
    write(work / "package.json", "{}");

    auto result = scan(work.url());
    ASSERT_EQ(result.repositories.size(), 1u);
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind(), ScanIssue::Kind::staleWorktree);
    EXPECT_EQ(result.issues[0].path(), work.url("old"));
    // A repository was found, but no worktree of it could be measured. The root is then taken as a
    // local project, just as if there were no repository.
    ASSERT_EQ(result.projects.size(), 1u);
    EXPECT_EQ(result.projects[0].path, work.url());
    EXPECT_FALSE(result.projects[0].isGitWorktree);
}

TEST_F(ProjectScannerTest, UnlistableWorktreeBecomesAnIssue)
{
    repository(work / "a", {"package.json"});
    git(work / "a", {"worktree", "add", "-q", "-b", "feature", "../file-now"});
    // Afterwards the path exists again, but as a plain file. The scan has to tell this from a
    // removed worktree: the issue is unreadable, not staleWorktree, and its message carries the
    // system's reason.
    fs::remove_all(work / "file-now");
    write(work / "file-now", "no longer a folder");

    auto result = scan(work.url());
    EXPECT_EQ(paths(result.projects), (std::vector<std::string>{(work / "a").string()}));
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind(), ScanIssue::Kind::unreadable);
    EXPECT_EQ(result.issues[0].path(), work.url("file-now"));
    EXPECT_NE(result.issues[0].message().find("Not a directory"), std::string::npos) << result.issues[0].message();
}

TEST_F(ProjectScannerTest, RootErrors)
{
    write(work / "plain-file", "not a folder");
    struct Case {
        FileURL root;
        ScannerError::Case kind;
        std::string description;
    } cases[] = {
        {work.url("missing"), ScannerError::Case::rootDoesNotExist,
         "The selected scan folder does not exist: " + (work / "missing").string()},
        {work.url("missing/../missing/deeper"), ScannerError::Case::rootDoesNotExist,
         "The selected scan folder does not exist: " + (work / "missing/deeper").string()},
        {work.url("plain-file"), ScannerError::Case::rootUnreadable,
         "Korvane can\u2019t read plain-file. Allow access when the system asks, then choose the folder again."},
    };
    // The second root contains a ".." step, and its message must show the path with that step
    // resolved. An exception of another type isn't caught below and fails the test.
    for (const auto& c : cases) {
        reports.clear();
        try {
            scan(c.root);
            ADD_FAILURE() << c.root.path() << " was scanned";
        } catch (const ScannerError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.root.path();
            EXPECT_EQ(error.description(), c.description);
        }
        // The root is checked before the first progress report, so a refused root leaves the list
        // empty.
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(ProjectScannerTest, FolderBehindAClosedParentIsUnreadableNotMissing)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    fs::create_directories(work / "closed/inside");
    // Without permissions on closed, a lookup below it is refused, which doesn't tell whether
    // inside exists. closed itself can be found through its parent but not listed. Neither may be
    // reported as missing.
    fs::permissions(work / "closed", fs::perms::none);
    struct Case {
        std::string relative;
        ScannerError::Case kind;
    } cases[] = {
        {"closed/inside", ScannerError::Case::rootUnreadable},
        {"closed", ScannerError::Case::rootUnreadable},
    };
    for (const auto& c : cases) {
        try {
            scan(work.url(c.relative));
            ADD_FAILURE() << c.relative;
        } catch (const ScannerError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.relative;
        }
    }
}

namespace {

TEST_F(ProjectScannerTest, EachRepositorysOwnWorkRunsOnThePoolBesideTheMeasurements)
{
    for (int n = 0; n < 6; ++n) repository(work / ("r" + std::to_string(n)), {"package.json"});
    const auto caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    std::multiset<std::string> asked;
    int running = 0;
    int together = 0;
    bool onCaller = false;
    // Each call waits until another is under way too (or a bound passes), which only work run
    // side by side can meet.
    const bool several = std::thread::hardware_concurrency() > 1;
    auto perRepository = [&](const records::RepositoryRecord& repository, const ProjectScanner::CancellationTest&) {
        std::unique_lock lock(mutex);
        asked.insert(repository.root.lastPathComponent());
        onCaller |= std::this_thread::get_id() == caller;
        ++running;
        together = std::max(together, running);
        changed.notify_all();
        // Waiting releases the mutex, so another call can enter and raise together to 2. That
        // value isn't lowered again, so later calls pass at once. If the calls came one by one,
        // the wait would end after 20 seconds and the test would fail on together instead of
        // hanging.
        if (several) changed.wait_for(lock, std::chrono::seconds(20), [&] { return together > 1; });
        --running;
        // Thrown after running has been lowered, so the count stays right; the lock is released as
        // the exception leaves.
        if (repository.root.lastPathComponent() == "r3") throw std::runtime_error("git failed");
    };
    const auto result = scanner().scan(work.url(), {}, [this](const ScanProgress& p) { reports.push_back(p); }, perRepository);
    EXPECT_EQ(asked, (std::multiset<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
    EXPECT_FALSE(onCaller) << "run on the scanning thread, not the pool";
    if (several) {
        EXPECT_GT(together, 1) << "each repository's work waited for the one before";
    }
    // What it threw is its own: every project is measured and reported as before.
    EXPECT_EQ(result.projects.size(), 6u);
    EXPECT_TRUE(result.issues.empty());
    // measuredProjects may not fall from one measuring report to the next and must end at 6, with
    // r3 counted although its own work failed.
    std::int64_t last = 0;
    for (const auto& p : reports) {
        if (p.phase != Phase::measuring) continue;
        EXPECT_GE(p.measuredProjects, last);
        last = p.measuredProjects;
    }
    EXPECT_EQ(last, 6);

    // A cancellation it raises stops the scan.
    EXPECT_THROW(scanner().scan(work.url(), {}, {},
                                [](const records::RepositoryRecord&, const ProjectScanner::CancellationTest&) {
                                    // The type decides: the runtime_error above stays without
                                    // effect on the scan, while this one reaches the caller.
                                    throw records::CancellationError();
                                }),
                 records::CancellationError);
}

} // namespace
