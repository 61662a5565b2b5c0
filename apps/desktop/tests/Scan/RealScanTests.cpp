// The scan workflow over the real engines: real Git repositories and linked worktrees in a
// temporary folder, the project scanner, the recommendation context and the process table.
#include "Controllers/ScanController.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "Support/ManualTime.hpp"

#include <QDeadlineTimer>

#include <atomic>
#include "korvane/records/Cancellation.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/scanner/ScannerError.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

namespace korvane::desktop {
namespace {

namespace ev = scan_events;
namespace fs = std::filesystem;
using records::FileURL;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;

// Gives every test its own home and work folder, so the repositories are built from nothing and
// the scan meets no projects but these. Tests call layOut first, then hand the work folder or part
// of it to the scanner.
class RealScanTest : public ::testing::Test {
protected:
    // Runs one git command and waits for it. A failure is recorded with git's error output and
    // returns from this helper; as usual with ASSERT in a helper, that alone does not end the
    // calling test.
    void git(const fs::path& folder, std::vector<std::string> arguments)
    {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/git";
        // Identity, default branch and signing are passed on the command line, so commits succeed
        // on a machine with no git configuration, and the first branch is called main whatever
        // git's own default is.
        request.arguments = {"-c", "user.name=Korvane Test", "-c", "user.email=test@example.com",
                             "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        // Git takes its -c options before the subcommand, so the caller's arguments have to come
        // last.
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        // HOME is the temporary folder, which keeps a developer's personal git settings out of the
        // result.
        request.environment = {{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
        request.workingDirectory = folder.string();
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(30));
        auto result = platform::ProcessLauncher::run(request);
        ASSERT_TRUE(result.outcome == platform::ProcessOutcome::exited && result.status == 0)
            << "git " << arguments[0] << " in " << folder << ": " << result.standardError << result.failureReason;
    }

    // Leaves the repository with one commit on main. That commit is needed before layOut can
    // create branches and worktrees from it.
    void repository(const fs::path& folder, const std::vector<std::string>& files)
    {
        fs::create_directories(folder);
        for (const auto& file : files) writeFile(folder / file, "content of " + file + "\n");
        // Written before `add -A`, so the ignore rule is part of the first commit and is checked
        // out in the linked worktrees too. The node_modules folders added later therefore never
        // show up as changes.
        writeFile(folder / ".gitignore", "node_modules/\n");
        git(folder, {"init", "-q"});
        git(folder, {"add", "-A"});
        git(folder, {"commit", "-q", "-m", "first"});
    }

    // A repository "web" with installed dependencies and two linked worktrees (one on a branch
    // merged into main), and two repositories both named "app", each with a worktree on "topic":
    // merged in the first, not in the second.
    void layOut()
    {
        repository(work.path() / "web", {"package.json", "package-lock.json", "src/index.js"});
        // These 20,000 bytes are the lower bound that the snapshot test expects to be reclaimable
        // in "web".
        writeFile(work.path() / "web/node_modules/left-pad/index.js", std::string(20000, 'x'));
        // The branch points at main's only commit and gets none of its own, so main already
        // contains it: it counts as merged.
        git(work.path() / "web", {"branch", "shipped"});
        git(work.path() / "web", {"worktree", "add", "-q", "../web-shipped", "shipped"});
        git(work.path() / "web", {"worktree", "add", "-q", "-b", "feature", "../web-feature"});
        // This file is what makes the worktree count as an agent workspace. It stays uncommitted,
        // since only `src` is added below.
        writeFile(work.path() / "web-feature/.claude/settings.json", "{}");
        writeFile(work.path() / "web-feature/src/feature.js", "new work\n");
        git(work.path() / "web-feature", {"add", "src"});
        // The extra commit exists on "feature" alone, so this branch is not merged into main.
        git(work.path() / "web-feature", {"commit", "-q", "-m", "feature"});
        // Only projects with something to give back get a recommendation.
        for (const auto* worktree : {"web-shipped", "web-feature"})
            writeFile(work.path() / worktree / "node_modules/left-pad/index.js", std::string(20000, 'x'));

        repository(work.path() / "a/app", {"README.md"});
        git(work.path() / "a/app", {"branch", "topic"});
        // The path is relative to the repository, so this lands in a/app-topic, beside a/app and
        // not inside it. "topic" has no commit of its own and is merged.
        git(work.path() / "a/app", {"worktree", "add", "-q", "../app-topic", "topic"});
        repository(work.path() / "b/app", {"README.md"});
        git(work.path() / "b/app", {"worktree", "add", "-q", "-b", "topic", "../app-topic"});
        // The same names as under a/, but here "topic" gains a commit that main lacks. Matching
        // merged branches by name without regard to the repository would wrongly include this one.
        writeFile(work.path() / "b/app-topic/more.txt", "unmerged work\n");
        git(work.path() / "b/app-topic", {"add", "-A"});
        git(work.path() / "b/app-topic", {"commit", "-q", "-m", "more"});
    }

    // Tests can pass their own work function, usually a wrapper around the real one, to slow a
    // scan down or disturb it while the engines stay real.
    ScanController::Environment environment(ScanWork::Work work = ScanWork::defaultWork())
    {
        ScanController::Environment environment;
        environment.work = std::move(work);
        environment.homeDirectory = FileURL::directory(home.path().string());
        // The pool belongs to the fixture, so it outlives the controllers, which are locals of the
        // test bodies.
        environment.pool = &pool;
        return environment;
    }

    std::string at(const std::string& relative) const { return (work.path() / relative).string(); }

    // The order of these members matters. homeVariable reads home's path when it is built, so home
    // must come first. Destruction runs backwards: the pool goes first and waits for its threads,
    // so no scan is still running when the folders go.
    TemporaryFolder home;
    TemporaryFolder work;
    ScopedEnvironment homeVariable{"HOME", home.path().string()};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", std::nullopt};
    QThreadPool pool;
};

// Returns a pointer into the given vector, valid while that vector is left alone, or null when no
// project has exactly this path.
const records::ProjectRecord* projectAt(const std::vector<records::ProjectRecord>& projects, const std::string& path)
{
    for (const auto& project : projects)
        if (project.path.path() == path) return &project;
    return nullptr;
}

// The event that ended the latest scan (a usage sweep may report after it).
const ScanEvent& lastEnding(const std::vector<ScanEvent>& events)
{
    // Searches from the newest event back: for Completed followed by UsageRefreshed it returns
    // Completed.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (!std::holds_alternative<ev::UsageRefreshed>(*it)) return *it;
    // Reached when there is nothing but usage reports. The list must not be empty, as front()
    // needs an element.
    return events.front();
}

TEST_F(RealScanTest, ScansRepositoriesAndWorktreesIntoTheSnapshotWithoutBlockingTheEventLoop)
{
    layOut();
    // The engine also holds on, on its own thread, until the main thread has turned ten times while
    // it scans: a blocked loop would never get there.
    std::atomic<int> ticksWhileScanning = 0;
    auto slowed = [inner = ScanWork::defaultWork(), &ticksWhileScanning](
                      const FileURL& location, const auto& isCancelled, const auto& progress) {
        // The real scan finishes first and its output is then held back, so the controller still
        // counts as scanning while the ticks add up.
        auto output = inner(location, isCancelled, progress);
        // The limit turns a blocked event loop into a failed check instead of a hang: after 60
        // seconds the scan goes on, and the tick count further down is too low.
        QDeadlineTimer deadline(60'000);
        while (ticksWhileScanning < 10 && !deadline.hasExpired()) QThread::msleep(1);
        return output;
    };
    ScanController scanController(environment(slowed));
    scanController.folders().setScanLocations(FileURL::directory(work.path().string()), {});
    WorkspacePresenter presenter(&scanController, UIRefreshThrottle{0.5, std::nullopt});
    std::vector<ScanEvent> events;
    QEventLoop loop;
    QObject::connect(&scanController, &ScanController::scanEvent, [&](const ScanEvent& event) {
        events.push_back(event);
        presenter.ingest(event, "");
        // Waits for the usage sweep and not just for Completed, because the checks below also read
        // the usage of the projects. A failure quits at once.
        if (std::holds_alternative<ev::UsageRefreshed>(event)) loop.quit();
        if (std::holds_alternative<ev::Failed>(event)) loop.quit();
    });

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // Ticks count only during the scan. At 10 ms apart, the ten that the engine waits for take
        // roughly a tenth of a second.
        if (scanController.isScanning()) ++ticksWhileScanning;
    });
    ticker.start();
    // A last resort, longer than the engine's own 60-second limit, so that a scan that never
    // reports cannot hang the test.
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    scanController.scan();
    // scan() returns with the work still under way; its result arrives once the loop below runs.
    EXPECT_TRUE(scanController.isScanning());
    loop.exec();

    ASSERT_FALSE(scanController.isScanning());
    ASSERT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<ev::Failed>(e); }), 0);
    ASSERT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<ev::Completed>(e); }));
    // A loop that kept turning fired the timer again and again while the engine worked.
    EXPECT_GE(ticksWhileScanning.load(), 10) << "in " << elapsed.elapsed() << " ms";

    const auto& snapshot = presenter.snapshot();
    // Seven worktrees fall into three groups. The two repositories called "app" share a name but
    // must keep separate ids.
    ASSERT_EQ(snapshot.groups.size(), 3u);
    EXPECT_EQ(snapshot.groups[0].name, "app");
    EXPECT_EQ(snapshot.groups[1].name, "app");
    EXPECT_EQ(snapshot.groups[2].name, "web");
    EXPECT_NE(snapshot.groups[0].id, snapshot.groups[1].id);
    for (const auto& group : snapshot.groups) EXPECT_FALSE(group.isLocal);

    // Sorted, so the comparisons do not depend on the order of rows within a group.
    auto rowPaths = [&](const RepositoryGroup& group) {
        std::vector<std::string> paths;
        for (const auto& id : group.rowIDs) paths.push_back(snapshot.rowsByID.at(id).path.path());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    EXPECT_EQ(rowPaths(snapshot.groups[0]), (std::vector<std::string>{at("a/app"), at("a/app-topic")}));
    EXPECT_EQ(rowPaths(snapshot.groups[1]), (std::vector<std::string>{at("b/app"), at("b/app-topic")}));
    EXPECT_EQ(rowPaths(snapshot.groups[2]), (std::vector<std::string>{at("web"), at("web-feature"), at("web-shipped")}));

    // Three worktrees of "web" and two for each "app" make seven projects.
    EXPECT_EQ(snapshot.totals.projectCount, 7);
    EXPECT_EQ(snapshot.totals.repositoryCount, 3);
    EXPECT_EQ(snapshot.rows.size(), 7u);
    std::uint64_t total = 0, reclaimable = 0;
    for (const auto& row : snapshot.rows) {
        total += row.totalBytes;
        reclaimable += row.reclaimableBytes;
        EXPECT_TRUE(row.isGitWorktree) << row.path.path();
    }
    EXPECT_EQ(snapshot.totals.totalBytes, total);
    EXPECT_EQ(snapshot.totals.reclaimableBytes, reclaimable);
    const auto& web = snapshot.rowsByID.at(projectAt(scanController.projects(), at("web"))->id);
    EXPECT_GE(web.reclaimableBytes, 20000u); // its installed dependencies
    EXPECT_EQ(web.branchName, "main");
    // "web" has a package-lock.json, which `npm ci` needs to install from.
    EXPECT_EQ(web.wakeCommand, std::optional<std::string>("npm ci --ignore-scripts"));
    EXPECT_EQ(snapshot.rowsByID.at(projectAt(scanController.projects(), at("web-feature"))->id).branchName, "feature");
    // This repository holds nothing but a README and its ignore file, so there is nothing to
    // reclaim.
    EXPECT_EQ(snapshot.rowsByID.at(projectAt(scanController.projects(), at("a/app"))->id).reclaimableBytes, 0u);
    // Usage of every shown project was swept from the real process table.
    EXPECT_EQ(scanController.projectUsage().size(), 7u);
    EXPECT_GE(presenter.snapshot().version, 1);

    // The recommendations know the agent workspace and the merged branch of the right repository.
    const auto* shipped = projectAt(scanController.projects(), at("web-shipped"));
    const auto* merged = projectAt(scanController.projects(), at("a/app-topic"));
    const auto* unmerged = projectAt(scanController.projects(), at("b/app-topic"));
    const auto* agent = projectAt(scanController.projects(), at("web-feature"));
    // kindsOf reads through these pointers, so a missing project has to stop the test here.
    ASSERT_TRUE(shipped && merged && unmerged && agent);
    // Keeps repeats, so comparing with a one-element list also proves that the project got no
    // second recommendation.
    auto kindsOf = [&](const records::ProjectRecord* p) {
        std::vector<advisor::RecommendationKind> kinds;
        for (const auto& r : scanController.recommendations())
            if (r.projectID() == p->id) kinds.push_back(r.kind());
        return kinds;
    };
    EXPECT_EQ(kindsOf(shipped), (std::vector{advisor::RecommendationKind::mergedBranch}));
    // a/app-topic is merged but has nothing to give back; the context still names it (next test).
    EXPECT_TRUE(kindsOf(merged).empty());
    EXPECT_TRUE(kindsOf(unmerged).empty());
    // Its branch has a commit of its own, so the agent workspace is the one reason given.
    EXPECT_EQ(kindsOf(agent), (std::vector{advisor::RecommendationKind::agentWorkspace}));
}

TEST_F(RealScanTest, RecommendationContextMatchesMergedBranchesInTheirOwnRepository)
{
    layOut();
    // Calls the work function directly, on the test's own thread, with no controller or event
    // loop.
    scanner::ScanResult result = ScanWork::defaultWork()(FileURL::directory(work.path().string()),
                                                               [] { return false; }, [](const auto&) {})
                                     .result;
    auto context = ScanWork::recommendationContext(result, [] { return false; });
    auto idAt = [&](const std::string& path) { return projectAt(result.projects, path)->id; };
    EXPECT_TRUE(context.lockedProjectIDs.empty());
    EXPECT_EQ(context.agentWorkspaceProjectIDs, (std::unordered_set<std::string>{idAt(at("web-feature"))}));
    // Both branches called "topic" are in the result, but only the one under a/ may appear.
    EXPECT_EQ(context.mergedBranchProjectIDs.projectIDs(),
              (std::unordered_set<std::string>{idAt(at("web-shipped")), idAt(at("a/app-topic"))}));

    // Asked between projects and between repositories: a cancelled context stops with the error.
    for (int allowed : {0, 3, static_cast<int>(result.projects.size()) + 1}) {
        // The check grants `allowed` questions and cancels on the next: 0 cancels at the first, 3
        // at the fourth. With seven projects the last value is 8, so the context must ask at least
        // nine times, which takes it beyond one question per project.
        int asked = 0;
        EXPECT_THROW(ScanWork::recommendationContext(result, [&] { return asked++ >= allowed; }),
                     records::CancellationError)
            << allowed;
    }
    scanner::ScanResult none;
    auto empty = ScanWork::recommendationContext(none, [] { return false; });
    EXPECT_TRUE(empty.agentWorkspaceProjectIDs.empty());
    EXPECT_TRUE(empty.mergedBranchProjectIDs.projectIDs().empty());
}

TEST_F(RealScanTest, ARootThatIsGoneOrVanishesMidScanFailsAndPutsBackThePreviousResults)
{
    layOut();
    std::atomic<bool> removeDuringScan = false;
    auto vanishing = [&, inner = ScanWork::defaultWork()](const FileURL& location, const auto& isCancelled,
                                                                 const auto& progress) {
        // Forwards every report, but can delete the root just before doing so. This runs within
        // the scan while the test sets the flag from outside, hence the atomic.
        return inner(location, isCancelled, [&](const scanner::ScanProgress& report) {
            // By the measuring phase the scanner has already found the root, so the failure comes
            // from the middle of the scan and not from its opening check.
            if (removeDuringScan && report.phase == scanner::ScanProgress::Phase::measuring) {
                // With an error code, remove_all reports filesystem errors without throwing into
                // the scanner. A second measuring report is harmless, since removing a missing
                // path is not an error.
                std::error_code ignored;
                fs::remove_all(location.path(), ignored);
            }
            progress(report);
        });
    };
    ScanController scanController(environment(vanishing));
    scanController.folders().setScanLocations(FileURL::directory(at("web")), {});
    std::vector<ScanEvent> events;
    QObject::connect(&scanController, &ScanController::scanEvent, [&](const ScanEvent& event) { events.push_back(event); });
    auto waitForEnd = [&] {
        return testing::waitUntil([&] { return !scanController.isScanning(); }, 60'000);
    };

    scanController.scan();
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(std::holds_alternative<ev::Completed>(lastEnding(events)));
    // A copy, so the later comparison is with the results as they stood before the failed scan.
    const auto shown = scanController.projects();
    ASSERT_FALSE(shown.empty());

    // Removed while it is measured: the scan fails and the previous results are shown again.
    const auto shownAt = scanController.lastScannedAt();
    removeDuringScan = true;
    scanController.scan();
    ASSERT_TRUE(waitForEnd());
    // Refers to an element of `events`, so it may be used only until the list changes again.
    const auto& ending = lastEnding(events);
    ASSERT_TRUE(std::holds_alternative<ev::Failed>(ending));
    // Here the system's own message is expected; the scan that starts without a root, below, must
    // give the scanner's error instead.
    EXPECT_NE(std::get<ev::Failed>(ending).description.find("No such file or directory"), std::string::npos)
        << std::get<ev::Failed>(ending).description;
    EXPECT_EQ(scanController.projects(), shown);
    EXPECT_EQ(scanController.lastScannedAt(), shownAt);
    EXPECT_FALSE(fs::exists(at("web")));

    // Gone before the scan starts: the scanner's own error.
    removeDuringScan = false;
    // Without this, lastEnding could find the Failed of the previous scan and the check would pass
    // on old news.
    events.clear();
    scanController.scan();
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(std::holds_alternative<ev::Failed>(lastEnding(events)));
    EXPECT_EQ(std::get<ev::Failed>(lastEnding(events)).description,
              scanner::ScannerError::rootDoesNotExist(FileURL::directory(at("web"))).what());
    EXPECT_FALSE(scanController.isScanning());
    EXPECT_FALSE(scanController.scanProgress());
}

TEST_F(RealScanTest, AnUnreadableRootFailsWithTheScannersOwnError)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    layOut();
    // Takes the permissions from the owner as well. The folder still exists, so the error must be
    // "unreadable" and not "does not exist".
    fs::permissions(work.path() / "web", fs::perms::none);
    ScanController scanController(environment());
    scanController.folders().setScanLocations(FileURL::directory(at("web")), {});
    std::vector<ScanEvent> events;
    QObject::connect(&scanController, &ScanController::scanEvent, [&](const ScanEvent& event) { events.push_back(event); });
    scanController.scan();
    ASSERT_TRUE(testing::waitUntil([&] { return !scanController.isScanning(); }, 60'000));
    ASSERT_TRUE(std::holds_alternative<ev::Failed>(lastEnding(events)));
    EXPECT_EQ(std::get<ev::Failed>(lastEnding(events)).description,
              scanner::ScannerError::rootUnreadable(FileURL::directory(at("web"))).what());
    // This was the controller's first scan, so there are no earlier results to put back.
    EXPECT_TRUE(scanController.projects().empty());
}

} // namespace
} // namespace korvane::desktop
