/*
 * Drives the overview controller and its application inventory through scripted disk walks,
 * application reads, processes, clock, timers and wake events. A refresh starts a walk that blocks
 * on another thread until the test releases it or the controller cancels it, while the application
 * read runs separately and returns a prepared inventory. Tests therefore follow one order: start a
 * refresh, wait for the walk to appear, release it, wait for both halves to end, then check. Time
 * moves only when a test advances it, so schedules and staleness can be checked to the second.
 */
#include "Computer/ComputerFixtures.hpp"

#include "Controllers/ComputerOverviewController.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"

#include <korvane/records/Cancellation.hpp>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace korvane::desktop {
namespace {

using namespace testing;
using records::Date;
using records::FileURL;

// A disk walk the test ends: with a map, with a failure, or by cancelling it.
struct Walk {
    // Guards result, fails and released, which the test writes and the walking thread reads. The
    // two atomics are read by tests without this lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<devdata::DiskMap> result;
    bool fails = false;
    bool released = false;
    std::atomic<bool> sawCancellation = false;
    std::atomic<bool> ended = false;
    std::function<void(const devdata::DiskMapProgress&)> progress;
    // The folders the walk was allowed into.
    FileURLs allowed;

    // A map makes the walk return it; nullopt makes it throw. The outcome and the flag change
    // under one lock, so the walking thread can't see released without the matching result.
    void release(std::optional<devdata::DiskMap> map)
    {
        std::lock_guard lock(mutex);
        result = std::move(map);
        fails = !result;
        released = true;
        changed.notify_all();
    }
};

class ScriptedMapScanner {
public:
    // The returned function captures this, so the scanner object must outlive every walk started
    // through it. Each call blocks its own thread and gets its own Walk, which lets two walks
    // overlap.
    ComputerOverviewController::MapScanner scanner()
    {
        return [this](const FileURLs& allowed, const std::function<void(const devdata::DiskMapProgress&)>& progress,
                      const std::function<bool()>& isCancelled) {
            auto walk = std::make_shared<Walk>();
            // Both fields are filled before the walk is added to the list, so a test that finds
            // the walk can use them at once.
            walk->progress = progress;
            walk->allowed = allowed;
            {
                std::lock_guard lock(mutex_);
                walks_.push_back(walk);
            }
            std::unique_lock lock(walk->mutex);
            // Polls the way the real walk does.
            while (!walk->released) {
                // Reached only while the walk is unreleased: if release comes first, the walk ends
                // with its result even when cancelled. Cancelling doesn't signal the condition
                // variable, so the 5 ms timeout below is what makes the loop notice it.
                if (isCancelled()) {
                    walk->sawCancellation = true;
                    walk->ended = true;
                    throw records::CancellationError();
                }
                walk->changed.wait_for(lock, std::chrono::milliseconds(5));
            }
            // Set before the result is handed back, so seeing it true doesn't mean the controller
            // has handled the outcome yet.
            walk->ended = true;
            if (walk->fails) throw std::runtime_error("The walk failed.");
            return *walk->result;
        };
    }
    // Returns null for a walk that hasn't started, so wait with walkStarted before using the
    // result. The shared pointer keeps a walk usable after its scan has ended.
    std::shared_ptr<Walk> walk(std::size_t index)
    {
        std::lock_guard lock(mutex_);
        return index < walks_.size() ? walks_[index] : nullptr;
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex_);
        return walks_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Walk>> walks_;
};

class FakeProcesses final : public devdata::RunningProcessSource {
public:
    // Starts as an empty table, which differs from nullopt, where there is no list at all.
    std::optional<std::vector<devdata::RunningProcess>> list = std::vector<devdata::RunningProcess>{};
    std::optional<std::vector<devdata::RunningProcess>> processes() const override { return list; }
};

// An empty executable gives an empty name, by the same npos wrap to 0 as in the fixtures.
devdata::RunningProcess process(const std::string& executable)
{
    devdata::RunningProcess out;
    out.executablePath = executable;
    out.name = executable.substr(executable.rfind('/') + 1);
    return out;
}

// One root whose size serves as a marker: maps of GB and 2 * GB compare unequal, which shows which
// walk was published.
devdata::DiskMap mapOf(std::uint64_t bytes)
{
    devdata::DiskMap map;
    map.roots = {node("/home/me", bytes)};
    return map;
}

struct Harness {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Built on the clock the controller also receives, so timers and wall time share one source.
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    std::shared_ptr<FakeWakeSource> wake = std::make_shared<FakeWakeSource>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    ScriptedMapScanner walks;
    // Atomic because reads increment it off the test's thread.
    std::atomic<int> appReads = 0;
    // Copied out by each read without a lock, so set it before starting the refresh that should
    // find it.
    devdata::AppInventory nextInventory{};
    std::mutex readsMutex;
    // The folders each application read was allowed into, in order.
    std::vector<FileURLs> readsAllowed;
    // Declared after the walks, the mutex and the recorded lists that its callbacks use. Members
    // are destroyed in reverse order, so the controller goes before them.
    std::unique_ptr<ComputerOverviewController> controller;
    int finished = 0;

    Harness()
    {
        ComputerOverviewController::Services services;
        services.mapScanner = walks.scanner();
        services.appScanner = [this](const FileURLs& allowed, const std::function<bool()>&) {
            {
                // The folders are recorded before the counter goes up, so a test that sees a count
                // of 2 also finds two recorded lists.
                std::lock_guard lock(readsMutex);
                readsAllowed.push_back(allowed);
            }
            ++appReads;
            return nextInventory;
        };
        services.processes = processes;
        // Throws, so a test that reached the Trash by accident would not pass it off as a
        // successful move.
        services.trash = [](const FileURL&) { throw std::runtime_error("No Trash in this test."); };
        services.packageOwner = [](const std::string&) { return std::nullopt; };
        services.paths = ComputerPaths::forHome("/home/me");
        services.clock = clock;
        services.timers = timers;
        services.wake = wake;
        controller = std::make_unique<ComputerOverviewController>(std::move(services));
        QObject::connect(controller.get(), &ComputerOverviewController::refreshFinished, [this] { ++finished; });
    }

    // Waits for the walk to enter the scanner, since refresh returns before its thread gets there.
    // Walks are counted from the start of the harness, finished ones included.
    bool walkStarted(std::size_t count)
    {
        return waitUntil([&] { return walks.count() >= count; });
    }
    // The walk and the application read end independently, so both must be idle. The scanning flag
    // is already set when refresh returns, so this can't succeed before the work has begun.
    bool refreshEnded()
    {
        return waitUntil([&] { return !controller->isScanning() && !controller->apps().isReadingApps(); });
    }
    // Returns a copy taken under the lock, because a late read may still append.
    std::vector<FileURLs> appReadsAllowed()
    {
        std::lock_guard lock(readsMutex);
        return readsAllowed;
    }
};

TEST(ComputerOverviewControllerTest, AFailedFirstRefreshEndsWithoutAMapAndTheNextStaleCheckTriesAgain)
{
    Harness h;
    EXPECT_TRUE(h.controller->hasFullDiskAccess());
    QSignalSpy scanning(h.controller.get(), &ComputerOverviewController::isScanningChanged);
    h.controller->refresh();
    EXPECT_TRUE(h.controller->isScanning());
    ASSERT_TRUE(h.walkStarted(1));
    h.walks.walk(0)->release(std::nullopt);
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_FALSE(h.controller->map().has_value());
    // A failed walk also records its end time. The clock hasn't moved, so that time equals now.
    EXPECT_EQ(h.controller->lastScannedAt(), h.clock->now());
    EXPECT_FALSE(h.controller->progress().has_value());
    EXPECT_EQ(h.finished, 1);
    // One change to scanning and one back.
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(h.appReads, 1);

    // The last scan is zero seconds old here, yet a new walk starts: without a map, the age
    // doesn't count.
    h.controller->refreshIfStale(h.clock->now());
    EXPECT_TRUE(h.walkStarted(2));
    h.walks.walk(1)->release(mapOf(GB));
    ASSERT_TRUE(h.refreshEnded());
}

TEST(ComputerOverviewControllerTest, TheMapIsStaleFrom1800SecondsAndAStaleCheckNeverReplacesAWalk)
{
    Harness h;
    h.controller->refresh();
    ASSERT_TRUE(h.walkStarted(1));
    h.walks.walk(0)->release(mapOf(GB));
    ASSERT_TRUE(h.refreshEnded());
    ASSERT_EQ(h.controller->map(), mapOf(GB));
    const Date ended = *h.controller->lastScannedAt();

    // One second short of the limit, so the map still counts as fresh. The negative age on the
    // next line must not start a walk either.
    h.controller->refreshIfStale(ended.addingTimeInterval(1'799));
    h.controller->refreshIfStale(ended.addingTimeInterval(-600)); // the clock was set back
    EXPECT_FALSE(h.controller->isScanning());
    EXPECT_EQ(h.walks.count(), 1u);

    // The limit is inclusive: exactly 1,800 seconds is stale.
    h.controller->refreshIfStale(ended.addingTimeInterval(1'800));
    EXPECT_TRUE(h.controller->isScanning());
    ASSERT_TRUE(h.walkStarted(2));
    // By age this check would want a new walk, but one is running, so the count stays at 2 and the
    // running walk isn't cancelled. An explicit refresh does replace it, as the next test shows.
    h.controller->refreshIfStale(ended.addingTimeInterval(9'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.walks.count(), 2u);
    EXPECT_FALSE(h.walks.walk(1)->sawCancellation);
    h.walks.walk(1)->release(mapOf(2 * GB));
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_EQ(h.controller->map(), mapOf(2 * GB));
}

TEST(ComputerOverviewControllerTest, ASupersededWalkIsCancelledAndOnlyTheNewestOnePublishes)
{
    Harness h;
    QSignalSpy maps(h.controller.get(), &ComputerOverviewController::mapChanged);
    h.controller->refresh();
    ASSERT_TRUE(h.walkStarted(1));
    // Held here so the test can still inspect the walk and call its progress function after it is
    // superseded.
    const auto first = h.walks.walk(0);
    h.clock->advance(10);
    h.controller->refresh();
    ASSERT_TRUE(h.walkStarted(2));

    // The first walk is told to stop instead of walking the whole disk a second time.
    ASSERT_TRUE(waitUntil([&] { return first->ended.load(); }));
    EXPECT_TRUE(first->sawCancellation);
    // Its late progress and its end change nothing.
    first->progress(devdata::DiskMapProgress{.bytes = 5, .files = 1, .currentFolder = "/home/me"});
    // Delivers anything the late report may have queued; without it, the checks below could pass
    // just because nothing had arrived yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.controller->progress().has_value());
    EXPECT_TRUE(h.controller->isScanning());
    // The cancelled walk must not count as a finished refresh, as the newer one is still running.
    EXPECT_EQ(h.finished, 0);

    const auto second = h.walks.walk(1);
    second->progress(devdata::DiskMapProgress{.bytes = 7, .files = 2, .currentFolder = "/opt"});
    ASSERT_TRUE(waitUntil([&] { return h.controller->progress().has_value(); }));
    EXPECT_EQ(h.controller->progress()->bytes, 7u);
    // Moving the clock between start and release tells the two times apart: the scan time checked
    // below must be the end of the walk, not its start.
    h.clock->advance(10);
    second->release(mapOf(3 * GB));
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_EQ(h.controller->map(), mapOf(3 * GB));
    // Two walks ran, but the map changed once.
    EXPECT_EQ(maps.count(), 1);
    EXPECT_EQ(h.finished, 1);
    EXPECT_EQ(h.controller->lastScannedAt(), h.clock->now());
    // The superseded read runs on the utility pool, behind the walks: it may end after the newest.
    EXPECT_TRUE(waitUntil([&] { return h.appReads == 2; })) << "reads: " << h.appReads;

    // An application read leaves the map alone.
    h.controller->apps().refresh();
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_EQ(h.walks.count(), 2u);
    // Two reads came from the two refreshes and one from the call above, which started no walk.
    EXPECT_EQ(h.appReads, 3);
}

TEST(ComputerOverviewControllerTest, TheWalkAndEveryApplicationReadEnterTheChosenFolders)
{
    Harness h;
    const FileURLs chosen{FileURL::directory("/home/me/Code"), FileURL::directory("/home/me/Private/Work")};
    h.controller->setAllowedLocations(chosen);
    h.controller->refresh();
    ASSERT_TRUE(h.walkStarted(1));
    h.walks.walk(0)->release(mapOf(GB));
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_EQ(h.walks.walk(0)->allowed, chosen);
    // One refresh makes one application read, with the same folders as the walk.
    EXPECT_EQ(h.appReadsAllowed(), std::vector<FileURLs>{chosen});

    // A read of the applications alone, after the folders changed, enters the new ones.
    const FileURLs fewer{FileURL::directory("/home/me/Code")};
    h.controller->setAllowedLocations(fewer);
    h.controller->apps().refresh();
    ASSERT_TRUE(h.refreshEnded());
    // Exactly two lists: changing the folders didn't start a read by itself, and the earlier list
    // is unchanged.
    EXPECT_EQ(h.appReadsAllowed(), (std::vector<FileURLs>{chosen, fewer}));
}

TEST(ComputerOverviewControllerTest, SmartScanScheduleOnTheWallClock)
{
    Harness h;
    int runs = 0;
    const Date start = h.clock->now();
    h.controller->startSmartScan(ComputerOverviewController::smartScanEvery, ComputerOverviewController::smartScanFirstAfter, [&] { ++runs; });
    EXPECT_TRUE(h.controller->isSmartScanRunning());
    EXPECT_EQ(h.controller->nextSmartScanAt(), start.addingTimeInterval(15));
    // One second before the first run is due, to pin the 15-second delay from below.
    h.timers->advance(14);
    EXPECT_EQ(runs, 0);
    h.timers->advance(1);
    EXPECT_EQ(runs, 1);
    // The interval counts from the run at 15 s, so the second run is due 21,615 s after the start.
    EXPECT_EQ(h.controller->nextSmartScanAt(), start.addingTimeInterval(15 + 21'600));
    h.timers->advance(21'600);
    EXPECT_EQ(runs, 2);

    // Asleep, the timers stand still; on waking past the due time the run comes at once.
    h.clock->advance(30'000);
    h.wake->wake();
    EXPECT_EQ(runs, 3);
    // The next run is counted from the wake, not from the missed due time 8,400 s earlier.
    EXPECT_EQ(h.controller->nextSmartScanAt(), h.clock->now().addingTimeInterval(21'600));
    // Woken early, it waits only for what is left.
    h.clock->advance(21'000);
    h.wake->wake();
    EXPECT_EQ(runs, 3);
    h.timers->advance(600);
    EXPECT_EQ(runs, 4);

    // A new start stops the old loop before its next run, and comes 15 s later again.
    int newRuns = 0;
    h.controller->startSmartScan(21'600, 15, [&] { ++newRuns; });
    EXPECT_EQ(h.controller->nextSmartScanAt(), h.clock->now().addingTimeInterval(15));
    // The old loop would have been due exactly at the end of this advance, so an unchanged count
    // shows it was stopped. The new loop runs at 15 s and is next due at 21,615 s, hence a single
    // run.
    h.timers->advance(21'600);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(newRuns, 1);

    h.controller->stopSmartScan();
    EXPECT_FALSE(h.controller->isSmartScanRunning());
    EXPECT_FALSE(h.controller->nextSmartScanAt().has_value());
    // Longer than four full intervals, followed by a wake, so neither a leftover timer nor the
    // wake handler can start a stopped loop unnoticed.
    h.timers->advance(100'000);
    h.wake->wake();
    EXPECT_EQ(newRuns, 1);
}

TEST(AppsInventoryControllerTest, RunningAppsComeFromTheProcessTable)
{
    Harness h;
    h.nextInventory.apps = {app("/home/me/Applications/Tool.AppImage", "Tool", GB), app("/opt/Editor", "Editor", GB),
                            app("/opt/Idle", "Idle", GB)};
    // The first entry is the application's own path and the second lies inside its folder; both
    // match. The repeated editor must yield one entry. "/opt/Idler" only shares leading characters
    // with "/opt/Idle", so a plain prefix comparison would wrongly mark Idle as running. The empty
    // path matches nothing.
    h.processes->list = std::vector{process("/home/me/Applications/Tool.AppImage"), process("/opt/Editor/bin/editor"),
                                    process("/opt/Editor/bin/editor"), process("/opt/Idler"), process("")};
    QSignalSpy running(&h.controller->apps(), &AppsInventoryController::runningAppsChanged);
    h.controller->apps().refresh();
    ASSERT_TRUE(h.refreshEnded());
    EXPECT_EQ(h.controller->apps().runningApps(), (PathSet{"/home/me/Applications/Tool.AppImage", "/opt/Editor"}));
    h.controller->apps().refreshRunningApps();
    // The refresh changed the set once; reading the same process table again finds the same set
    // and sends no signal.
    EXPECT_EQ(running.count(), 1);
}

TEST(AppsInventoryControllerTest, ForgetDropsMovedItemsAndTheirTicks)
{
    Harness h;
    h.controller->apps().setAppSelection({"/opt/Editor", "/home/me/.config/Old"});
    // With no inventory loaded, forgetting does nothing, so both ticks stay even though one names
    // the forgotten path.
    h.controller->apps().forget({FileURL::directory("/opt/Editor")});
    EXPECT_FALSE(h.controller->apps().inventory().has_value());
    EXPECT_EQ(h.controller->apps().appSelection().size(), 2u);

    h.nextInventory.apps = {app("/opt/Editor", "Editor", GB), app("/opt/Viewer", "Viewer", GB)};
    h.nextInventory.leftovers = {{.url = FileURL::directory("/home/me/.config/Old"), .bytes = GB}};
    h.nextInventory.installers = {{.url = FileURL::path("/home/me/Downloads/a.deb"), .bytes = GB}};
    h.nextInventory.scannedAt = Date{42};
    h.controller->apps().refresh();
    ASSERT_TRUE(h.refreshEnded());

    QSignalSpy inventories(&h.controller->apps(), &AppsInventoryController::inventoryChanged);
    // A path that isn't in the inventory must leave it untouched and send no signal.
    h.controller->apps().forget({FileURL::directory("/opt/Nothing")});
    EXPECT_EQ(inventories.count(), 0);
    // The first path only equals "/opt/Editor" once its dots are resolved, so matching can't
    // compare the raw text. One call covers both an application and a leftover.
    h.controller->apps().forget({FileURL::path("/opt/x/../Editor"), FileURL::directory("/home/me/.config/Old")});
    ASSERT_TRUE(h.controller->apps().inventory().has_value());
    EXPECT_EQ(h.controller->apps().inventory()->apps.size(), 1u);
    EXPECT_EQ(h.controller->apps().inventory()->apps[0].name, "Viewer");
    EXPECT_TRUE(h.controller->apps().inventory()->leftovers.empty());
    EXPECT_EQ(h.controller->apps().inventory()->installers.size(), 1u);
    // Dropping items isn't a new read, so the scan time stays.
    EXPECT_EQ(h.controller->apps().inventory()->scannedAt, Date{42});
    EXPECT_TRUE(h.controller->apps().appSelection().empty());

    // A read that ends afterwards replaces the inventory with what it found.
    h.controller->apps().refresh();
    ASSERT_TRUE(h.refreshEnded());
    // The prepared inventory still lists Editor and the old leftover, so both return: forgetting
    // lasts only until the next read.
    EXPECT_EQ(h.controller->apps().inventory(), h.nextInventory);
}

TEST(ComputerOverviewControllerTest, PropertiesNotifyOnlyOnChange)
{
    Harness h;
    QSignalSpy filter(&h.controller->apps(), &AppsInventoryController::appsFilterChanged);
    QSignalSpy plan(h.controller.get(), &ComputerOverviewController::planSelectionChanged);
    QSignalSpy review(h.controller.get(), &ComputerOverviewController::pendingProjectReviewChanged);
    // Already the initial value, so no signal. Of the two identical calls that follow, only the
    // first one changes anything, which gives a count of 1.
    h.controller->apps().setAppsFilter(AppsFilter::all());
    h.controller->apps().setAppsFilter(AppsFilter::app("/opt/A"));
    h.controller->apps().setAppsFilter(AppsFilter::app("/opt/A"));
    h.controller->setPlanSelection(std::nullopt);
    // An empty set is a different value from nullopt, the initial state, so this call does notify.
    h.controller->setPlanSelection(PathSet{});
    // Repeats the initial false; only the change to true is counted.
    h.controller->setPendingProjectReview(false);
    h.controller->setPendingProjectReview(true);
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(plan.count(), 1);
    EXPECT_EQ(review.count(), 1);
}

} // namespace
} // namespace korvane::desktop
