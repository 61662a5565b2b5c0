/*
 * Drives a ScanController from start to finish with scripted scan work, a scripted usage reader
 * and hand-moved time, and checks the state it shows and the events it sends. A test queues
 * scripts, builds the controller with make(), starts a scan and advances the timers, which is what
 * moves worker reports onto the screen. Scripts are taken in the order they were added, and a held
 * one keeps its scan open until the test releases it. Workers run on the fixture's own pool, so a
 * check that nothing more arrives first lets workers end and then runs the event loop. Two tests
 * skip the controller and call ScanWork::scanAll directly.
 */
#include "Controllers/ScanController.hpp"
#include "Support/FakeScanWork.hpp"
#include "Support/ManualTime.hpp"
#include "korvane/scanner/ScannerError.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace korvane::desktop {
namespace {

namespace ev = scan_events;
using records::Date;
using records::FileURL;
using Phase = scanner::ScanProgress::Phase;
using testing::FakeScanWork;
using testing::ManualClock;
using testing::ManualTimerFactory;
using testing::output;
using testing::progress;
using testing::project;
using testing::waitUntil;

// Keeps the order of the list, so comparing with it checks the position of each project as well as
// its presence.
std::vector<std::string> ids(const std::vector<records::ProjectRecord>& projects)
{
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.id);
    return out;
}

// A usage reader whose answers the test hands out, one per set of folders asked about.
class FakeUsage {
public:
    using Answer = std::map<FileURL, safety::ProjectUsage>;

    // The returned function holds a bare pointer to this object, so the fake must outlive every
    // sweep that uses it. A call blocks its own thread until an answer turns up, which lets a test
    // decide in which order sweeps finish.
    ScanWork::UsageReader reader()
    {
        return [this](const std::vector<FileURL>& folders) {
            {
                // The question is recorded under a lock of its own, which is gone before the loop
                // locks again. std::mutex cannot be locked twice by one thread, so one guard
                // around both would not work.
                std::lock_guard guard(lock_);
                asked_.push_back(folders);
            }
            for (;;) {
                {
                    std::lock_guard guard(lock_);
                    // The whole list of folders is the key, so {a, b} and {b, a} are different
                    // questions. A copy is returned and the entry stays, so asking about the same
                    // folders later gets the same answer at once.
                    if (auto found = answers_.find(folders); found != answers_.end()) return found->second;
                    // Reached only when no exact answer exists, so a scripted answer wins over the
                    // blanket one.
                    if (answerEverything_) {
                        Answer all;
                        for (const auto& folder : folders) all.emplace(folder, safety::ProjectUsage::free());
                        return all;
                    }
                }
                // The inner block has already given up the lock here, which leaves answer() and
                // answerEverythingFree() free to get in while the sweep waits.
                QThread::msleep(1);
            }
        };
    }
    // A sweep over exactly these folders answers `answer`.
    void answer(std::vector<FileURL> folders, Answer answer)
    {
        // Works before or after the sweep has asked, because a waiting reader looks again about
        // every millisecond. A second answer for the same folders replaces the first.
        std::lock_guard guard(lock_);
        answers_[std::move(folders)] = std::move(answer);
    }
    // Every sweep without an answer of its own reports every folder free, or waits.
    void answerEverythingFree(bool free = true)
    {
        std::lock_guard guard(lock_);
        answerEverything_ = free;
    }
    // Counts sweeps that have begun, not finished ones, since the question is recorded before the
    // wait. Tests use it to know that a sweep is in flight.
    std::size_t asked()
    {
        std::lock_guard guard(lock_);
        return asked_.size();
    }

private:
    // Guards the three members below, which the test thread and the sweeping threads both use.
    std::mutex lock_;
    std::vector<std::vector<FileURL>> asked_;
    std::map<std::vector<FileURL>, Answer> answers_;
    bool answerEverything_ = false;
};

// Owns all that the controller borrows: time, thread pool, scripted work and usage answers. Each
// test builds its controller through make() and reads what was sent from events.
class ScanControllerTest : public ::testing::Test {
protected:
    ScanControllerTest()
    {
        // By default sweeps answer at once, so tests that don't care about usage leave no reader
        // blocked.
        usage.answerEverythingFree();
    }

    ~ScanControllerTest() override
    {
        // Held scripts and waiting sweeps are let go first, because waitForDone() below has no
        // time limit and would hang on a blocked worker. The last processEvents() runs calls that
        // workers queued, while the fixture's members still exist.
        work.releaseAll();
        usage.answerEverythingFree();
        controller.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    // Each call replaces the controller, so a reference from an earlier call is dead afterwards.
    // Scripts and collected events are kept; restart() is what clears those. An empty root means
    // that no root is set.
    ScanController& make(const std::string& root = "/w/root", std::vector<std::string> additional = {})
    {
        ScanController::Environment environment;
        environment.work = work.work();
        environment.homeDirectory = FileURL::directory("/home/tester");
        environment.usageReader = usage.reader();
        environment.clock = clock;
        environment.timers = timers;
        // The controller gets only a pointer; the fixture owns the pool.
        environment.pool = &pool;
        controller = std::make_unique<ScanController>(std::move(environment));
        std::vector<FileURL> more;
        for (const auto& path : additional) more.push_back(FileURL::directory(path));
        // Folders are set before the event handler is connected, so events holds only what comes
        // after the setup.
        controller->folders().setScanLocations(root.empty() ? std::nullopt : std::optional(FileURL::directory(root)), more);
        // There is no receiver object in this connection, so Qt calls the lambda directly in the
        // thread that emits, and events needs no event loop to fill.
        QObject::connect(controller.get(), &ScanController::scanEvent, [this](const ScanEvent& event) { events.push_back(event); });
        return *controller;
    }

    // Ends every scan and starts over with no scripts and no events.
    void restart()
    {
        // Same order as the destructor: unblock, destroy, wait, then deliver what is queued.
        // Scripts are dropped only once the pool is empty, since a running worker may still be
        // using one. Usage answers are left alone, so a sweep without an answer would block the
        // wait.
        work.releaseAll();
        controller.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
        work.reset();
        events.clear();
    }

    // Moves time in drain steps until the engine's outcome has been delivered.
    bool finishScan()
    {
        // Each poll moves the clock by one 0.1 s drain interval, so the time that has passed at
        // the end depends on how long the worker took. Tests that check exact timing advance the
        // timers themselves.
        return waitUntil([&] {
            timers->advance(0.1);
            return !controller->isScanning();
        });
    }

    template <class T>
    std::size_t count() const
    {
        // std::count_if returns a signed number; the cast lets tests compare with unsigned
        // literals such as 1u.
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [](const ScanEvent& e) { return std::holds_alternative<T>(e); }));
    }

    // Must stay above timers, whose initializer uses it, so that timers and controller share one
    // time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    QThreadPool pool;
    FakeScanWork work;
    FakeUsage usage;
    // Declared after the pool, the work and the usage reader, so it would also be destroyed before
    // them if a test left it in place.
    std::unique_ptr<ScanController> controller;
    std::vector<ScanEvent> events;
};

TEST_F(ScanControllerTest, ProgressIsDrainedEvery100msAsOneBatch)
{
    auto& script = work.add();
    auto a = project("a", "/w/root/a");
    auto b = project("b", "/w/root/b");
    // Four reports but only two different ids: a comes twice and must still give one row.
    script.reports = {progress(Phase::discovering, 1), progress(Phase::measuring, 1, a), progress(Phase::measuring, 1, a),
                      progress(Phase::measuring, 1, b)};
    script.reports.back().repositories = {records::RepositoryRecord{"r", "repo", FileURL::directory("/w/root"), {}}};
    script.holds = true;
    auto aMeasuredAgain = a;
    aMeasuredAgain.totalBytes = 99;
    script.reportsAfterRelease = {};
    script.output = output("/w/root", {a, b}, Date{4242});

    auto& scanController = make();
    QSignalSpy projectsSpy(&scanController, &ScanController::projectsChanged);
    QSignalSpy progressSpy(&scanController, &ScanController::scanProgressChanged);
    scanController.scan();
    // Checked with no wait in between: Started is sent from inside scan() itself.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<ev::Started>(events[0]).root, FileURL::directory("/w/root"));
    ASSERT_TRUE(scanController.isScanning());
    ASSERT_TRUE(scanController.scanProgress());
    // No report has been applied yet, so this is the progress scan() sets up by itself:
    // discovering, at the root.
    EXPECT_EQ(scanController.scanProgress()->phase, Phase::discovering);
    EXPECT_EQ(scanController.scanProgress()->currentLocation, FileURL::directory("/w/root"));
    // Waits until the worker has handed over all four reports. From here on only the timer decides
    // when they show, so the next checks do not depend on thread speed.
    ASSERT_TRUE(waitUntil([&] { return script.reported == 4; }));

    // Nothing moves before the first 100 ms have passed.
    QCoreApplication::processEvents();
    timers->advance(0.099);
    EXPECT_TRUE(scanController.projects().empty());
    EXPECT_EQ(count<ev::Progressed>(), 0u);
    // Starting the scan may already have notified, so the count is reset to cover the batch alone.
    progressSpy.clear();

    // 0.099 + 0.001 reaches exactly the 0.1 s interval, so this small step sets off the first
    // drain.
    timers->advance(0.001);
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(projectsSpy.count(), 1); // one notification for the batch, however many projects it brings
    ASSERT_EQ(count<ev::Progressed>(), 1u);
    // Four reports become one event, and it carries the last of them, the one for b.
    EXPECT_EQ(std::get<ev::Progressed>(events.back()).progress.latestProject->id, "b");
    EXPECT_EQ(scanController.repositories().size(), 1u);
    EXPECT_EQ(progressSpy.count(), 1);

    // An empty interval applies nothing and sends nothing.
    timers->advance(0.1);
    EXPECT_EQ(count<ev::Progressed>(), 1u);

    script.released = true;
    ASSERT_TRUE(finishScan());
    ASSERT_EQ(count<ev::Completed>(), 1u);
    // The date comes from the scan's own result, not from the manual clock.
    EXPECT_EQ(scanController.lastScannedAt(), Date{4242});
    // The last applied progress stays after success.
    ASSERT_TRUE(scanController.scanProgress());
    EXPECT_EQ(scanController.scanProgress()->latestProject->id, "b");
    EXPECT_EQ(timers->pendingCount(), 0u); // the drain loop ended with the scan
}

TEST_F(ScanControllerTest, RescanningTheSameRootUpdatesShownProjectsById)
{
    auto a = project("a", "/w/root/a");
    auto b = project("b", "/w/root/b");
    auto c = project("c", "/w/root/c");
    // Not held, so the first scan ends by itself and puts a and b on screen.
    work.add().output = output("/w/root", {a, b}, Date{1});
    auto& second = work.add();
    // Same id with a new size, which must change the existing row rather than add one.
    auto newerB = b;
    newerB.totalBytes = 5;
    second.reports = {progress(Phase::measuring, 0, newerB), progress(Phase::measuring, 0, c)};
    second.holds = true;
    second.output = output("/w/root", {newerB, c}, Date{2});

    auto& scanController = make();
    scanController.scan();
    ASSERT_TRUE(finishScan());
    scanController.scan();
    // Results of the same root stay on screen while the new scan streams over them.
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(waitUntil([&] { return second.reported == 2; }));
    timers->advance(0.1);
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a", "b", "c"}));
    // b kept its place at index 1 and took the new size of 5, while the unknown c went to the end.
    EXPECT_EQ(scanController.projects()[1].totalBytes, 5u);
    second.released = true;
    ASSERT_TRUE(finishScan());
    // A project that is gone disappears with the final result.
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"b", "c"}));
}

TEST_F(ScanControllerTest, NothingWithoutARootAndOnlyBlockedWhileACleanupRuns)
{
    // No script is queued here: without a root, scan() must return before it asks for any work or
    // sends an event.
    auto& idle = make("");
    idle.scan();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(idle.isScanning());

    auto& script = work.add();
    script.holds = true;
    script.reports = {progress(Phase::measuring, 0, project("a", "/w/root/a"))};
    script.output = output("/w/root", {project("a", "/w/root/a")});
    // This destroys the first controller, so idle must not be used from here on.
    auto& scanController = make();
    bool cleaning = false;
    // The guard reads cleaning by reference, so setting the variable below changes its answer
    // without installing it again.
    scanController.setCanStartScan([&] { return !cleaning; });
    scanController.scan();
    ASSERT_TRUE(waitUntil([&] { return script.reported == 1; }));
    timers->advance(0.1);
    // Drops Started and the progress so far, so that the blocked attempt can be checked as the
    // only event.
    events.clear();

    cleaning = true;
    scanController.scan();
    // The guard is asked before the running scan is replaced. If it came later, this attempt would
    // have cancelled that scan or sent a second Started.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ev::BlockedByCleanup>(events[0]));
    // The running scan goes on and nothing was cleared.
    EXPECT_TRUE(scanController.isScanning());
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
    script.released = true;
    ASSERT_TRUE(finishScan());
    EXPECT_EQ(count<ev::Completed>(), 1u);
}

TEST_F(ScanControllerTest, AReplacedScanSendsNothingMoreAndItsBatchesAreDropped)
{
    auto& first = work.add();
    first.holds = true;
    // Makes the first engine carry on after it has been replaced, so that it really delivers late
    // reports and a late result.
    first.ignoresCancellation = true;
    first.reportsAfterRelease = {progress(Phase::measuring, 0, project("stale", "/w/root/stale"))};
    first.output = output("/w/root", {project("stale", "/w/root/stale")}, Date{1});
    auto& second = work.add();
    second.holds = true;
    second.output = output("/w/root", {project("fresh", "/w/root/fresh")}, Date{2});

    auto& scanController = make();
    scanController.scan();
    // The first scan must have taken its script before the second starts, or the two could get
    // each other's.
    ASSERT_TRUE(waitUntil([&] { return work.calls() == 1; }));
    scanController.scan();
    ASSERT_TRUE(waitUntil([&] { return work.calls() == 2; }));
    // The first engine goes on, reports into its own accumulator and ends, all for nothing.
    first.released = true;
    ASSERT_TRUE(waitUntil([&] { return first.finished.load(); }));
    // Limited to 50 ms because the second script is still held, so the pool cannot become empty
    // here.
    pool.waitForDone(50);
    // Five rounds of queued calls and drain steps give the old reports and the old ending every
    // chance to show up before their absence is checked.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        timers->advance(0.1);
    }
    EXPECT_TRUE(scanController.isScanning());
    EXPECT_TRUE(scanController.projects().empty());
    EXPECT_EQ(count<ev::Started>(), 2u);
    // A replaced scan gets no closing event at all, not even Cancelled, so there can be more
    // Started events than endings.
    EXPECT_EQ(count<ev::Completed>() + count<ev::Cancelled>() + count<ev::Failed>(), 0u);

    second.released = true;
    ASSERT_TRUE(finishScan());
    EXPECT_EQ(count<ev::Completed>(), 1u);
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"fresh"}));
    EXPECT_EQ(scanController.lastScannedAt(), Date{2});
}

TEST_F(ScanControllerTest, CancelAndFailurePutBackWhatWasShownBefore)
{
    auto a = project("a", "/w/root/a");
    // One way for a scan to stop early. The loop below expects the same restored state from each
    // case and only the closing event differs.
    struct Case {
        const char* name;
        // Runs after holds is set, so a case that should end by itself sets released to let its
        // engine go on.
        std::function<void(FakeScanWork::Script&)> setUp;
        // Stop through cancelScan() instead of waiting for the engine.
        bool userCancels;
        // Chooses the expected closing event: Failed with the description below, or Cancelled with
        // restoredPrevious set.
        bool failed;
        std::string description;
    } cases[] = {
        {"cancelled during discovery", [](auto& s) { s.reports = {progress(Phase::discovering, 3)}; }, true, false, ""},
        {"cancelled during measuring",
         [&](auto& s) { s.reports = {progress(Phase::measuring, 1, project("new", "/w/root/new"))}; }, true, false, ""},
        {"engine stops with the cancellation error",
         [](auto& s) {
             s.released = true;
             // The engine reports a cancellation although nobody called cancelScan(). It has to
             // end as Cancelled, not as Failed with an error text.
             s.fail = [] { throw records::CancellationError(); };
         },
         false, false, ""},
        {"root disappears mid-scan",
         [](auto& s) {
             s.released = true;
             // The scan finds a new project before it fails, yet only a may be left on screen at
             // the end.
             s.reports = {progress(Phase::measuring, 1, project("new", "/w/root/new"))};
             s.fail = [] { throw scanner::ScannerError::rootDoesNotExist(FileURL::directory("/w/root")); };
         },
         false, true, scanner::ScannerError::rootDoesNotExist(FileURL::directory("/w/root")).what()},
        {"root becomes unreadable",
         [](auto& s) {
             s.released = true;
             s.fail = [] { throw scanner::ScannerError::rootUnreadable(FileURL::directory("/w/root")); };
         },
         false, true, scanner::ScannerError::rootUnreadable(FileURL::directory("/w/root")).what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts are taken in order and events are read from the back, so each case needs a clean
        // start.
        restart();
        // Gives every restored property a value that differs from its empty state, so a forgotten
        // one shows up in the checks.
        auto first = output("/w/root", {a}, Date{77});
        first.result.issues = {records::ScanIssue(FileURL::directory("/w/root/x"), records::ScanIssue::Kind::unreadable, "x")};
        first.recommendations = {advisor::Recommendation("a", advisor::RecommendationKind::dormantWorktree, 1, "why")};
        work.add().output = first;
        auto& script = work.add();
        script.holds = true;
        c.setUp(script);

        auto& scanController = make();
        scanController.scan();
        ASSERT_TRUE(finishScan());
        scanController.scan();
        EXPECT_TRUE(scanController.scanIssues().empty()); // cleared when a scan starts
        // Cases without reports compare 0 with 0 and pass at once.
        ASSERT_TRUE(waitUntil([&] { return script.reported == static_cast<int>(script.reports.size()); }));
        timers->advance(0.1);
        if (c.userCancels) {
            // Takes effect within the call, which is why the checks below need no waiting in this
            // branch.
            scanController.cancelScan();
        } else {
            ASSERT_TRUE(finishScan());
        }
        EXPECT_FALSE(scanController.isScanning());
        // Unlike success, which leaves the last progress in place, a cancelled or failed scan
        // clears it.
        EXPECT_FALSE(scanController.scanProgress());
        EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
        EXPECT_EQ(scanController.scanIssues(), first.result.issues);
        EXPECT_EQ(scanController.recommendations(), first.recommendations);
        EXPECT_EQ(scanController.lastScannedAt(), Date{77});
        if (c.failed) {
            ASSERT_TRUE(std::holds_alternative<ev::Failed>(events.back()));
            EXPECT_EQ(std::get<ev::Failed>(events.back()).description, c.description);
        } else {
            ASSERT_TRUE(std::holds_alternative<ev::Cancelled>(events.back()));
            EXPECT_TRUE(std::get<ev::Cancelled>(events.back()).restoredPrevious);
        }
        // The stopped engine's own ending adds nothing.
        const auto sent = events.size();
        // Scripts of user-cancelled cases have not been released yet, so this comes before the
        // wait without a limit.
        script.released = true;
        pool.waitForDone();
        QCoreApplication::processEvents();
        // Two drain intervals, enough for a drain loop that was left running to show itself.
        timers->advance(0.2);
        EXPECT_EQ(events.size(), sent);
    }
}

TEST_F(ScanControllerTest, ANewRootClearsTheScreenAndCancellingRestoresNothing)
{
    work.add().output = output("/w/old", {project("a", "/w/old/a")});
    auto& script = work.add();
    script.holds = true;
    auto& scanController = make("/w/old");
    scanController.scan();
    ASSERT_TRUE(finishScan());
    // Only the setting changes here. The checks for an empty screen come after scan(), which
    // starts the new root without the old root's results.
    scanController.folders().setScanLocations(FileURL::directory("/w/new"), {});
    scanController.scan();
    EXPECT_TRUE(scanController.projects().empty());
    EXPECT_FALSE(scanController.lastScannedAt());
    scanController.cancelScan();
    EXPECT_TRUE(scanController.projects().empty());
    ASSERT_TRUE(std::holds_alternative<ev::Cancelled>(events.back()));
    // Nothing had been shown for /w/new, so there is nothing to go back to, and the results of
    // /w/old must not return under the new root.
    EXPECT_FALSE(std::get<ev::Cancelled>(events.back()).restoredPrevious);
    EXPECT_EQ(std::get<ev::Cancelled>(events.back()).root, FileURL::directory("/w/new"));
    // A second cancel has no scan to stop.
    const auto sent = events.size();
    scanController.cancelScan();
    EXPECT_EQ(events.size(), sent);
}

TEST_F(ScanControllerTest, AScanReplacedTwiceStillPutsBackWhatWasShownBeforeTheFirst)
{
    work.add().output = output("/w/root", {project("a", "/w/root/a")}, Date{5});
    // Both scans report the same folder under different ids, n0 and n1. Rows are matched by id, so
    // they do not replace each other.
    for (int i = 0; i < 2; ++i) {
        auto& s = work.add();
        s.holds = true;
        s.reports = {progress(Phase::measuring, 0, project("n" + std::to_string(i), "/w/root/n"))};
    }
    auto& scanController = make();
    scanController.scan();
    ASSERT_TRUE(finishScan());
    scanController.scan();
    // Scripts are indexed in the order they were added: 0 is the finished scan, 1 and 2 are the
    // held ones.
    ASSERT_TRUE(waitUntil([&] { return work[1].reported == 1; }));
    timers->advance(0.1);
    scanController.scan();
    ASSERT_TRUE(waitUntil([&] { return work[2].reported == 1; }));
    timers->advance(0.1);
    // a, n0 and n1: the second rescan streams over what the first one had already put on screen.
    EXPECT_EQ(scanController.projects().size(), 3u);
    // Must go back to the last finished result, {a}. Saving the screen anew at each start would
    // bring back {a, n0}, rows from a scan that never ended.
    scanController.cancelScan();
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(scanController.lastScannedAt(), Date{5});
}

TEST_F(ScanControllerTest, BroadRootIsReportedAfterStartedAndStillScans)
{
    // The third form names the home folder with a redundant "./", so the path has to be normalized
    // before it is compared.
    for (const std::string root : {"/", "/home/tester", "/home/tester/./"}) {
        SCOPED_TRACE(root);
        restart();
        work.add().output = output(root, {});
        auto& scanController = make(root);
        scanController.scan();
        ASSERT_GE(events.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<ev::Started>(events[0]));
        EXPECT_TRUE(std::holds_alternative<ev::BroadRoot>(events[1]));
        ASSERT_TRUE(finishScan());
        EXPECT_EQ(count<ev::Completed>(), 1u);
    }
    restart();
    // One script for each of the two locations that follow.
    work.add();
    work.add();
    // Neither counts as broad: one lies below the home folder, the other only begins with the same
    // letters. A plain string prefix test would get the second one wrong.
    auto& narrow = make("/home/tester/src", {"/home/testerx"});
    narrow.scan();
    // No need to finish the scan, since the loop above shows that BroadRoot is sent from within
    // scan().
    EXPECT_EQ(count<ev::BroadRoot>(), 0u);
}

TEST_F(ScanControllerTest, TwoLocationsMergeFirstIdsWinAndProgressContinues)
{
    records::RepositoryRecord r1{"r1", "one", FileURL::directory("/w/a/one"), {}};
    records::RepositoryRecord r2{"r2", "two", FileURL::directory("/w/b/two"), {}};
    // Same id at two paths, so the path tells which location's record was kept.
    auto shared1 = project("shared", "/w/a/shared");
    auto shared2 = project("shared", "/w/b/shared");
    auto issue = records::ScanIssue(FileURL::directory("/w/x"), records::ScanIssue::Kind::gitFailed, "boom");
    advisor::Recommendation recommendation("shared", advisor::RecommendationKind::agentWorkspace, 3, "agent");

    auto& first = work.add();
    auto firstDone = progress(Phase::completed, 1, shared1);
    firstDone.totalRepositories = 1;
    firstDone.measuredProjects = 2;
    firstDone.totalProjects = 2;
    firstDone.issueCount = 1;
    firstDone.repositories = {r1};
    first.reports = {firstDone};
    first.output = output("/w/a", {shared1, project("p1", "/w/a/p1")}, Date{1}, {r1}, {issue});
    first.output.recommendations = {recommendation};
    auto& second = work.add();
    auto secondMeasuring = progress(Phase::measuring, 1, shared2);
    secondMeasuring.totalRepositories = 1;
    secondMeasuring.measuredProjects = 1;
    secondMeasuring.totalProjects = 3;
    // r1 comes up again in the second location, to compare how progress and the merged result
    // treat a repeat.
    secondMeasuring.repositories = {r2, r1};
    auto secondDiscovering = progress(Phase::discovering, 0);
    auto secondDone = secondMeasuring;
    secondDone.phase = Phase::completed;
    second.reports = {secondDiscovering, secondMeasuring, secondDone};
    second.output = output("/w/b", {shared2, project("p2", "/w/b/p2")}, Date{2}, {r2, r1}, {issue});
    second.output.recommendations = {recommendation};

    std::vector<scanner::ScanProgress> reports;
    // 900 differs from both locations' own dates, 1 and 2, which shows that a merged result is
    // stamped by the clock callback.
    clock->set(Date{900});
    auto merged = ScanWork::scanAll({FileURL::directory("/w/a"), FileURL::directory("/w/b")}, work.work(),
                                          [] { return false; }, [&](const auto& p) { reports.push_back(p); },
                                          [&] { return clock->now(); });

    EXPECT_EQ(merged.result.root, FileURL::directory("/w/a"));
    EXPECT_EQ(merged.result.scannedAt, Date{900});
    // {shared, p1} followed by {shared, p2}: the second shared is skipped and the remaining order
    // is kept.
    EXPECT_EQ(ids(merged.result.projects), (std::vector<std::string>{"shared", "p1", "p2"}));
    EXPECT_EQ(merged.result.projects[0].path, shared1.path); // the first location's record wins
    // r1, then r2 and r1 again, gives r1 and r2, because repositories are merged by id too.
    ASSERT_EQ(merged.result.repositories.size(), 2u);
    EXPECT_EQ(merged.result.repositories[0].id, "r1");
    EXPECT_EQ(merged.result.issues.size(), 2u); // issues and recommendations are not deduplicated
    EXPECT_EQ(merged.recommendations.size(), 2u);

    // One report from the first location and three from the second; merging adds none of its own.
    ASSERT_EQ(reports.size(), 4u);
    // The first location's completed report reaches the sink as measuring.
    EXPECT_EQ(reports[0].phase, Phase::measuring);
    EXPECT_EQ(reports[0].repositories, (std::vector<records::RepositoryRecord>{r1}));
    // Counts continue across locations: R = 1, P = 2, I = 1 from the first.
    EXPECT_EQ(reports[1].phase, Phase::discovering);
    EXPECT_EQ(reports[1].discoveredRepositories, 1);
    // This report brings no repositories, and the ones already sent for the first location are not
    // repeated.
    EXPECT_TRUE(reports[1].repositories.empty());
    // Earlier totals are added to the location's own numbers: repositories 1 + 1 = 2, measured
    // projects 2 + 1 = 3, total projects 2 + 3 = 5, issues 1 + 0 = 1.
    EXPECT_EQ(reports[2].discoveredRepositories, 2);
    EXPECT_EQ(reports[2].totalRepositories, 2);
    EXPECT_EQ(reports[2].measuredProjects, 3);
    EXPECT_EQ(reports[2].totalProjects, 5);
    EXPECT_EQ(reports[2].issueCount, 1);
    // Progress puts r1 in front of the second location's {r2, r1} and keeps the repeat, unlike the
    // final result.
    EXPECT_EQ(reports[2].repositories, (std::vector<records::RepositoryRecord>{r1, r2, r1}));
    // Only the last location may report completed; an earlier one would make the whole scan look
    // finished too soon.
    EXPECT_EQ(reports[3].phase, Phase::completed);
}

TEST_F(ScanControllerTest, ScanAllStopsBetweenLocationsAndOneLocationPassesThrough)
{
    work.add().output = output("/w/a", {project("a", "/w/a/a")});
    work.add();
    int asked = 0;
    // The first question is answered with false and later ones with true, so /w/a is started and
    // /w/b is not, and its finished result is given up with the exception.
    EXPECT_THROW(ScanWork::scanAll({FileURL::directory("/w/a"), FileURL::directory("/w/b")}, work.work(),
                                         [&] { return ++asked > 1; }, [](const auto&) {}, [] { return Date{}; }),
                 records::CancellationError);
    EXPECT_EQ(work.calls(), 1u);
    // An empty list of locations has no result to return and ends with the same exception.
    EXPECT_THROW(ScanWork::scanAll({}, work.work(), [] { return false; }, [](const auto&) {}, [] { return Date{}; }),
                 records::CancellationError);

    // A fresh fake is needed because the fixture's still has the script for /w/b in its queue.
    FakeScanWork single;
    auto& s = single.add();
    s.reports = {progress(Phase::completed, 4)};
    s.output = output("/w/one/", {}, Date{3});
    std::vector<scanner::ScanProgress> reports;
    auto result = ScanWork::scanAll({FileURL::directory("/w/one")}, single.work(), [] { return false; },
                                          [&](const auto& p) { reports.push_back(p); }, [] { return Date{99}; });
    // With one location nothing is merged, so the date stays 3 and the clock's 99 is not used.
    EXPECT_EQ(result.result.scannedAt, Date{3}); // the work's own result, unchanged
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].phase, Phase::completed);
}

TEST_F(ScanControllerTest, CachedResultsShowOnceAndARescanCancelledRestoresThem)
{
    korvane::testing::TemporaryFolder folder;
    // Real folders on disk are needed here, because only the file system can tell that link and
    // real are the same place.
    std::filesystem::create_directories(folder.path() / "real");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const auto real = (folder.path() / "real").string();
    scanner::ScanResult cached;
    cached.root = FileURL::directory(folder.path().string() + "/link"); // the same folder, through a link
    cached.projects = {project("a", real + "/a")};
    cached.repositories = {records::RepositoryRecord{"r", "repo", FileURL::directory(real), {}}};
    auto& rescan = work.add();
    rescan.holds = true;

    auto& scanController = make(real);
    scanner::ScanResult elsewhere = cached;
    elsewhere.root = FileURL::directory("/w/other");
    // A refusal does not use up the single chance: the next call, with the matching root, still
    // succeeds.
    EXPECT_FALSE(scanController.showCachedResults(elsewhere, Date{10}));
    ASSERT_TRUE(scanController.showCachedResults(cached, Date{10}));
    EXPECT_TRUE(events.empty()); // the caller publishes to the presenter itself
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(scanController.recommendations().empty());
    EXPECT_EQ(scanController.lastScannedAt(), Date{10});
    EXPECT_FALSE(scanController.showCachedResults(cached, Date{11})); // once per run
    // Showing cached results starts a usage sweep of its own, just as a finished scan does.
    ASSERT_TRUE(waitUntil([&] { return usage.asked() == 1; }));

    scanController.scan();
    EXPECT_FALSE(scanController.showCachedResults(cached, Date{12})); // nor while scanning
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
    scanController.cancelScan();
    // Cached results count as something shown before, so cancelling the rescan brings them back
    // with their date of 10.
    EXPECT_EQ(ids(scanController.projects()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(scanController.lastScannedAt(), Date{10});
    EXPECT_TRUE(std::get<ev::Cancelled>(events.back()).restoredPrevious);

    // Replaces the controller, so scanController is dead from here on. The new one has shown
    // nothing yet, which leaves the missing root as the reason for the refusal.
    auto& fresh = make("");
    EXPECT_FALSE(fresh.showCachedResults(cached, Date{10})); // no root
}

TEST_F(ScanControllerTest, OnlyTheNewestUsageSweepApplies)
{
    usage.answerEverythingFree(false); // answers only what the test hands out
    auto a = project("a", "/w/root/a");
    auto b = project("b", "/w/root/b");
    auto c = project("c", "/w/root/c");
    auto twin = project("twin", "/w/root/a"); // shares a's folder: the first id wins
    work.add().output = output("/w/root", {a, b});
    auto& scanController = make();
    scanController.scan();
    // Set before the scan can publish, for the sweep that publishing starts. The answer leaves out
    // b, so the map checked below holds only a.
    usage.answer({a.path, b.path}, {{a.path, safety::ProjectUsage::free()}});
    ASSERT_TRUE(finishScan());
    ASSERT_TRUE(waitUntil([&] { return count<ev::UsageRefreshed>() == 1; }));
    EXPECT_EQ(scanController.projectUsage(), (ProjectUsageMap{{"a", safety::ProjectUsage::free()}}));

    QSignalSpy usageSpy(&scanController, &ScanController::projectUsageChanged);
    const auto inUse = safety::ProjectUsage::inUse({{42, "node", "/w/root/b"}});
    // The answer given further down is keyed {a, b, c}, so the sweep must ask about each folder
    // once and in sorted order, whatever order the projects come in. twin adds no folder because
    // it shares a's.
    scanController.refreshProjectUsage({b, a, twin, c}); // older
    scanController.refreshProjectUsage({b});             // newest
    // One sweep from the publish and these two. Both must be waiting before answers are handed
    // out, or the finishing order would be left to chance.
    ASSERT_TRUE(waitUntil([&] { return usage.asked() == 3; }));
    // The newest finishes first and applies.
    usage.answer({b.path}, {{b.path, inUse}, {FileURL::directory("/w/elsewhere"), safety::ProjectUsage::free()}});
    ASSERT_TRUE(waitUntil([&] { return count<ev::UsageRefreshed>() == 2; }));
    EXPECT_EQ(scanController.projectUsage().at("b"), inUse);
    // A sweep updates only the projects it covered; it does not replace the whole map.
    EXPECT_EQ(scanController.projectUsage().at("a"), safety::ProjectUsage::free()); // not in the sweep: kept
    EXPECT_EQ(scanController.projectUsage().size(), 2u);                            // the folder outside the index is ignored
    EXPECT_EQ(usageSpy.count(), 1);
    // The older one finishes later and is dropped.
    usage.answer({a.path, b.path, c.path},
                 {{a.path, safety::ProjectUsage::unknown("gone")}, {b.path, safety::ProjectUsage::free()}});
    // Once the pool is empty the older result can only be waiting in the event queue, and
    // processEvents() delivers it. Without both steps the checks below could pass before it
    // arrived.
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(count<ev::UsageRefreshed>(), 2u);
    EXPECT_EQ(scanController.projectUsage().at("b"), inUse);
    // A sweep that changes nothing still reports that it ran.
    usage.answer({b.path}, {{b.path, inUse}});
    scanController.refreshProjectUsage({b});
    ASSERT_TRUE(waitUntil([&] { return count<ev::UsageRefreshed>() == 3; }));
    // b was already in use, so the map stays equal: the event is sent but the property does not
    // notify.
    EXPECT_EQ(usageSpy.count(), 1);

    // A sweep started before a publish never applies, even when it finishes after it.
    scanController.refreshProjectUsage({a});
    // The fifth question, for {a} alone, has no answer yet, so this sweep stays open while the
    // next scan publishes.
    ASSERT_TRUE(waitUntil([&] { return usage.asked() == 5; }));
    work.add().output = output("/w/root", {a, c});
    scanController.scan();
    usage.answer({a.path, c.path}, {{a.path, safety::ProjectUsage::free()}, {c.path, safety::ProjectUsage::free()}});
    ASSERT_TRUE(finishScan());
    // The fourth event belongs to the sweep for {a, c} that the new publish started.
    ASSERT_TRUE(waitUntil([&] { return count<ev::UsageRefreshed>() == 4; }));
    // Lets the outdated sweep finish last. If it were applied, a would turn from free to unknown.
    usage.answer({a.path}, {{a.path, safety::ProjectUsage::unknown("late")}});
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(count<ev::UsageRefreshed>(), 4u);
    // b was dropped by the publish, which no longer shows it.
    EXPECT_EQ(scanController.projectUsage(),
              (ProjectUsageMap{{"a", safety::ProjectUsage::free()}, {"c", safety::ProjectUsage::free()}}));
    scanController.refreshProjectUsage({});
    // Six in all: two from publishes and four from refreshes, so the empty call added none.
    EXPECT_EQ(usage.asked(), 6u); // an empty list asks nothing
}

TEST_F(ScanControllerTest, PropertiesNotifyOnlyOnRealChanges)
{
    // Both scans give equal projects and the same date, so the second has nothing new to announce
    // apart from running.
    work.add().output = output("/w/root", {project("a", "/w/root/a")}, Date{3});
    work.add().output = output("/w/root", {project("a", "/w/root/a")}, Date{3});
    auto& scanController = make();
    QSignalSpy scanning(&scanController, &ScanController::isScanningChanged);
    QSignalSpy projects(&scanController, &ScanController::projectsChanged);
    QSignalSpy last(&scanController, &ScanController::lastScannedAtChanged);
    QSignalSpy roots(&scanController.folders(), &ScanLocations::rootChanged);
    scanController.scan();
    ASSERT_TRUE(finishScan());
    scanController.scan();
    ASSERT_TRUE(finishScan());
    // Two scans, each switching the flag on and off again.
    EXPECT_EQ(scanning.count(), 4);
    // The count stays at 1 only if the rescan neither clears the list at its start nor notifies
    // when it publishes an equal one.
    EXPECT_EQ(projects.count(), 1);
    EXPECT_EQ(last.count(), 1);
    // Setting the root it already has must not look like a change.
    scanController.folders().setScanLocations(FileURL::directory("/w/root"), {});
    EXPECT_EQ(roots.count(), 0);
    EXPECT_EQ(scanController.property("isScanning").toBool(), false);
}

} // namespace
} // namespace korvane::desktop
