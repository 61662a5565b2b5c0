/*
 * Drives a presenter and its scan controller through scripted scans on a hand-moved clock,
 * checking when publishes happen and what they change. Controller events reach the presenter
 * through a connection made in the fixture, and the tests also hand it events directly. Controller
 * and presenter share one clock and one timer factory, so a single advance moves both the
 * controller's draining of results and the presenter's throttle. Workers run on a real thread
 * pool, so tests wait for them before relying on their results.
 */
#include "Controllers/WorkspacePresenter.hpp"
#include "Support/FakeScanWork.hpp"
#include "Support/ManualTime.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

namespace ev = scan_events;
using records::Date;
using records::FileURL;
using records::ProjectState;
using Phase = scanner::ScanProgress::Phase;
using testing::FakeScanWork;
using testing::ManualClock;
using testing::ManualTimerFactory;
using testing::output;
using testing::progress;
using testing::project;
using testing::waitUntil;

class WorkspacePresenterTest : public ::testing::Test {
protected:
    WorkspacePresenterTest()
    {
        ScanController::Environment environment;
        environment.work = work.work();
        environment.homeDirectory = FileURL::directory("/home/tester");
        environment.usageReader = [](const std::vector<FileURL>&) { return std::map<FileURL, safety::ProjectUsage>{}; };
        environment.clock = clock;
        environment.timers = timers;
        environment.pool = &pool;
        scanController = std::make_unique<ScanController>(std::move(environment));
        scanController->folders().setScanLocations(FileURL::directory("/w/root"), {});
        // With no earlier publish to measure from, the first one goes out at once; later ones keep
        // 0.5 s apart.
        presenter = std::make_unique<WorkspacePresenter>(scanController.get(), UIRefreshThrottle{0.5, std::nullopt}, clock, timers);
        QObject::connect(scanController.get(), &ScanController::scanEvent, [this](const ScanEvent& event) {
            events.push_back(event);
            presenter->ingest(event, "status line");
        });
    }
    ~WorkspacePresenterTest() override
    {
        // Held scripts have to be let go first, or waiting for the pool below could hang. The
        // presenter goes before the controller because it was given a raw pointer to it.
        work.releaseAll();
        presenter.reset();
        scanController.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    // Seconds from the fixture's start to the latest publish: a clock at 1000.5 gives 0.5. Needs
    // at least one publish, as the throttle begins without a time.
    double lastPublish() const { return presenter->throttle().lastPublish->secondsSinceReferenceDate - start; }
    void progressed() { presenter->ingest(ev::Progressed{progress(Phase::measuring, 1)}, "measuring"); }
    // Moves time 0.1 s per poll so the controller's timer can collect results. The number of polls
    // varies, so later checks must compare times relatively.
    bool finishScan()
    {
        return waitUntil([&] {
            timers->advance(0.1);
            return !scanController->isScanning();
        });
    }

    // The clock is declared before the timer factory built from it, and its date must match start.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{1000});
    const double start = 1000;
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    QThreadPool pool;
    FakeScanWork work;
    std::unique_ptr<ScanController> scanController;
    std::unique_ptr<WorkspacePresenter> presenter;
    std::vector<ScanEvent> events;
};

TEST_F(WorkspacePresenterTest, ThrottlesToOnePublishPerHalfSecondWithOneTrailingPublish)
{
    auto& script = work.add();
    script.holds = true;
    script.output = output("/w/root", {project("d", "/w/root/d", ProjectState::dormant, 9)});
    // The controller keeps one timer of its own pending during a scan, so each count below is
    // taken on top of it.
    const auto drainTimers = std::size_t{1};

    scanController->scan(); // started: at once
    EXPECT_DOUBLE_EQ(lastPublish(), 0.0);
    ASSERT_TRUE(presenter->scanStatus());
    EXPECT_EQ(presenter->scanStatus()->phase, LiveScanStatus::Phase::discovering(0));
    EXPECT_EQ(presenter->scanStatus()->detail, "status line");

    timers->advance(0.1);
    progressed(); // 0.1 s after the publish: arms one delayed publish for the remaining 0.4 s
    EXPECT_DOUBLE_EQ(lastPublish(), 0.0);
    EXPECT_EQ(timers->pendingCount(), drainTimers + 1);
    EXPECT_NEAR(timers->pendingDelays().back(), 0.4, 1e-9);
    // The status text changes at once even though the publish is still waiting.
    EXPECT_EQ(presenter->scanStatus()->detail, "measuring");

    timers->advance(0.1);
    progressed(); // inside the interval again: nothing new is armed
    EXPECT_EQ(timers->pendingCount(), drainTimers + 1);
    // Time stands at 0.49 s here, just short of the publish due at 0.5 s.
    timers->advance(0.29);
    EXPECT_DOUBLE_EQ(lastPublish(), 0.0);
    timers->advance(0.01);
    EXPECT_NEAR(lastPublish(), 0.5, 1e-9); // the one trailing publish, 0.5 s after the earlier one
    EXPECT_EQ(timers->pendingCount(), drainTimers);

    timers->advance(0.6);
    progressed(); // 0.6 s after the last publish: at once, nothing armed
    EXPECT_NEAR(lastPublish(), 1.1, 1e-9);
    EXPECT_EQ(timers->pendingCount(), drainTimers);

    // The end of a scan cancels an armed publish and publishes once, at once.
    timers->advance(0.1);
    progressed();
    EXPECT_EQ(timers->pendingCount(), drainTimers + 1);
    // Created after the earlier publishes, so it counts only the one that ends the scan.
    QSignalSpy snapshots(presenter.get(), &WorkspacePresenter::snapshotChanged);
    script.released = true;
    // Processes events without moving the clock, so the final publish lands at exactly 1.2 s. The
    // armed one was due at 1.6 s.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !scanController->isScanning();
    }));
    EXPECT_NEAR(lastPublish(), 1.2, 1e-9);
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_FALSE(presenter->scanStatus());
    EXPECT_EQ(presenter->snapshot().rows.size(), 1u);
    EXPECT_EQ(presenter->sidebarBadge(), 1);
    timers->advance(1);
    EXPECT_NEAR(lastPublish(), 1.2, 1e-9); // the cancelled publish never runs
}

TEST_F(WorkspacePresenterTest, VersionsGrowOnlyWithNewsAndTheBadgeOnlyAtTheEnd)
{
    auto dormant = project("d", "/w/root/d", ProjectState::dormant, 9);
    auto& first = work.add();
    first.reports = {progress(Phase::measuring, 1, dormant)};
    first.holds = true;
    first.output = output("/w/root", {dormant, project("e", "/w/root/e", ProjectState::dormant, 4)});
    work.add().output = output("/w/root", {dormant, project("e", "/w/root/e", ProjectState::dormant, 4)});

    QSignalSpy badge(presenter.get(), &WorkspacePresenter::sidebarBadgeChanged);
    scanController->scan();
    EXPECT_EQ(presenter->snapshot().version, 0); // the empty start is no news
    // The report comes from a pool thread in real time. It must have arrived before the clock
    // moves, or the drain could find nothing to show.
    ASSERT_TRUE(waitUntil([&] { return first.reported == 1; }));
    timers->advance(0.6); // drained at 0.1 s, shown by the trailing publish at 0.5 s
    EXPECT_EQ(presenter->snapshot().version, 1);
    EXPECT_EQ(presenter->snapshot().rows.size(), 1u);
    EXPECT_EQ(presenter->sidebarBadge(), 0); // never while scanning
    first.released = true;
    ASSERT_TRUE(finishScan());
    EXPECT_EQ(presenter->snapshot().version, 2);
    EXPECT_EQ(presenter->sidebarBadge(), 2);

    // The same results again: the snapshot and its version stay, the publish time moves.
    scanController->scan();
    ASSERT_TRUE(finishScan());
    EXPECT_EQ(presenter->snapshot().version, 2);
    // Taken relative to the scan's end, whose time depends on the polling. The next 0.1 s lies
    // inside the throttle interval, so a throttled publish would leave this value unchanged.
    const double before = lastPublish();
    timers->advance(0.1);
    // After the scan ended a usage refresh publishes at once.
    presenter->ingest(ev::UsageRefreshed{}, "");
    EXPECT_GT(lastPublish(), before);
    EXPECT_EQ(presenter->snapshot().version, 2);

    presenter->ingest(ev::RootSelected{}, "");
    EXPECT_EQ(presenter->sidebarBadge(), 0);
    // One change from 0 to 2 at the first scan's end and one back to 0 on the root selection; the
    // second scan left it at 2 and signalled nothing.
    EXPECT_EQ(badge.count(), 2);

    presenter->ingest(ev::BroadRoot{}, "broad");
    EXPECT_EQ(presenter->scanStatus(), (LiveScanStatus{LiveScanStatus::Phase::discovering(0), "broad", 0}));
    presenter->ingest(ev::BlockedByCleanup{}, "");
    EXPECT_TRUE(presenter->scanStatus());
    // The root selection went to the presenter alone, so the controller still has both projects
    // and the badge returns to 2.
    presenter->publishBoundary();
    EXPECT_EQ(presenter->sidebarBadge(), 2);
}

} // namespace
} // namespace korvane::desktop
