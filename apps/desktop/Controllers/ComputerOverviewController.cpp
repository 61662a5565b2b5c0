/*
 * Walks the disk on a thread pool and keeps the resulting map, its progress and its end time as
 * main-thread state that signals its changes. A refresh replaces the walk before it: a shared flag
 * tells the old walk to stop, and a generation number keeps its late reports and result out. A
 * separate loop calls a supplied function at a fixed interval and uses the same generation idea to
 * ignore timers and wake-ups from a loop that was stopped or replaced. The application inventory
 * is a child controller that gets the same services, paths, pool and allowed folders.
 */
#include "Controllers/ComputerOverviewController.hpp"

#include "Controllers/BackgroundWork.hpp"

#include <korvane/devdata/AppInventoryScanner.hpp>
#include <korvane/devdata/DiskMapScanner.hpp>
#include <korvane/devdata/ProcRunningProcesses.hpp>
#include <korvane/platform/PackageDatabase.hpp>
#include <korvane/platform/Paths.hpp>
#include <korvane/safety/CleanupExecutionHooks.hpp>

#include <QPointer>
#include <QThread>

#include <algorithm>

namespace korvane::desktop {

using devdata::DiskMap;
using devdata::DiskMapProgress;
using devdata::DiskMapScanner;
using records::Date;
using records::FileURL;

namespace {

// Created on first use and never deleted, so it is shared by every controller that was given no
// pool of its own.
QThreadPool* utilityPool()
{
    // Kept for the whole run: walks and reads stay behind interactive work.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setThreadPriority(QThread::LowPriority);
        created->setMaxThreadCount(4);
        return created;
    }();
    return pool;
}

devdata::InstalledAppSources currentSources()
{
    return devdata::InstalledAppSources::fromEnvironment(devdata::processEnvironment());
}

std::optional<std::string> dpkgOwner(const std::string& path)
{
    // The answer is keyed by path; a path without an entry gives no owner rather than an error.
    const auto owners = platform::DpkgPackageDatabase().owners({path});
    auto found = owners.find(path);
    if (found == owners.end()) return std::nullopt;
    return found->second;
}

ComputerOverviewController::MapScanner defaultMapScanner()
{
    return [](const FileURLs& allowed, const std::function<void(const DiskMapProgress&)>& progress,
              const std::function<bool()>& isCancelled) {
        // Read anew inside each walk, on the walk's own thread, as is the full disk access check
        // below. A change in either counts from the next refresh without rebuilding the scanner.
        const auto sources = currentSources();
        const auto& home = sources.home;
        const DiskMapScanner scanner(DiskMapScanner::defaultRoots(home), 3, 50'000'000, 40, 20'000'000,
                                     DiskMapScanner::defaultGeneratedExclusions(home, FileURL::directory(sources.dataHome)),
                                     DiskMapScanner::privacyProtectedPaths(home, allowed, DiskMapScanner::hasFullDiskAccess(home)));
        return scanner.scan(progress, isCancelled);
    };
}

} // namespace

ComputerOverviewController::ComputerOverviewController() : ComputerOverviewController(Services{}) {}

ComputerOverviewController::ComputerOverviewController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // Each empty service gets its production counterpart. This has to come before the inventory
    // controller is built, because that one is handed the filled-in services together with
    // `paths_` and `pool_`.
    if (!services_.mapScanner) services_.mapScanner = defaultMapScanner();
    if (!services_.appScanner) services_.appScanner = AppsInventoryController::defaultAppScanner();
    if (!services_.processes) services_.processes = std::make_shared<devdata::ProcRunningProcesses>();
    if (!services_.trash) services_.trash = [](const FileURL& url) { safety::CleanupExecutionHooks::moveToTrash(url); };
    if (!services_.packageOwner) services_.packageOwner = dpkgOwner;
    if (!services_.clock) services_.clock = SystemClock::shared();
    if (!services_.timers) services_.timers = QtTimerFactory::shared();
    if (!services_.wake) services_.wake = LogindWakeSource::shared();
    paths_ = services_.paths ? *services_.paths : ComputerPaths::from(currentSources());
    pool_ = services_.pool ? services_.pool : utilityPool();
    apps_ = std::make_unique<AppsInventoryController>(
        AppsInventoryController::Services{services_.appScanner, services_.processes, services_.trash, services_.packageOwner,
                                          paths_, pool_},
        this);
}

ComputerOverviewController::~ComputerOverviewController()
{
    // Raise the flag before waiting below, or the wait would last as long as a full walk. A pool
    // passed in by the caller is not waited for.
    cancel(scanCancelled_);
    // Its read is cancelled as it goes.
    apps_.reset();
    // The walks read the catalog and the home folder's tables; let the cancelled ones stop before
    // those go (at exit they are statics).
    if (!services_.pool) utilityPool()->waitForDone();
}

// The walk holds its own reference to the flag, so it still sees the store after this side lets
// go. An empty flag is fine: nothing is running.
void ComputerOverviewController::cancel(Flag& flag)
{
    if (flag) flag->store(true);
    flag.reset();
}

void ComputerOverviewController::refresh()
{
    // The replaced walk stops at its next check instead of walking the whole disk a second time.
    cancel(scanCancelled_);
    // A cancelled walk can still answer. If walk 1 is replaced by walk 2, its outcome arrives with
    // generation 1, fails the comparison with 2 and leaves the scanning state to walk 2.
    const std::uint64_t generation = ++scanGeneration_;
    setIsScanning(true);
    setProgress(std::nullopt);
    apps_->refresh();

    // A new flag for each walk: lowering a shared one again could revive a walk that was just told
    // to stop.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    scanCancelled_ = cancelled;
    QPointer<ComputerOverviewController> self(this);
    auto progress = [self, generation](const DiskMapProgress& report) {
        // The report comes from the walking thread, so the controller and its generation are
        // looked at only once the call has reached the main thread.
        deliverToMainThread([self, generation, report] {
            if (self && self->scanGeneration_ == generation) self->setProgress(report);
        });
    };
    runInBackground(
        pool_, this,
        [scanner = services_.mapScanner, allowed = allowedLocations_, progress, cancelled] {
            return scanner(allowed, progress, [cancelled] { return cancelled->load(); });
        },
        [this, generation](BackgroundOutcome<DiskMap> outcome) {
            if (generation != scanGeneration_) return;
            scanCancelled_.reset();
            // After a failure the previous map stays; the end time moves on all the same.
            if (outcome.value) setMap(std::move(*outcome.value));
            setLastScannedAt(services_.clock->now());
            setIsScanning(false);
            setProgress(std::nullopt);
            // Sent last, so listeners find the map, the end time and the cleared scanning state
            // already in place.
            emit refreshFinished();
        });
}

// Running applications are refreshed on every call, the disk only when needed. A recent end time
// is not enough by itself: a failed first walk sets the time but leaves no map, so the next call
// walks again. A walk under way is left alone, since `refresh` would cancel it and begin from
// zero.
void ComputerOverviewController::refreshIfStale(Date now)
{
    apps_->refreshRunningApps();
    if (lastScannedAt_ && now.timeIntervalSince(*lastScannedAt_) < staleAfter && map_) return;
    if (isScanning_) return;
    refresh();
}

void ComputerOverviewController::startSmartScan(double every, double firstAfter, std::function<void()> run)
{
    // Stopping raises the generation, so it must come before the generation is captured below.
    stopSmartScan();
    loopEvery_ = every;
    loopRun_ = std::move(run);
    const std::uint64_t generation = loopGeneration_;
    setNextSmartScanAt(services_.clock->now().addingTimeInterval(firstAfter));
    setLoopRunning(true);
    QPointer<ComputerOverviewController> self(this);
    loopWake_ = services_.wake->observeWake(this, [self, generation] {
        if (self) self->loopWoke(generation);
    });
    scheduleLoop(firstAfter);
}

void ComputerOverviewController::stopSmartScan()
{
    // A timer or wake-up callback already on its way carries the old number and returns without
    // doing anything.
    ++loopGeneration_;
    loopTimer_.reset();
    loopWake_.reset();
    loopRun_ = {};
    setLoopRunning(false);
    setNextSmartScanAt(std::nullopt);
}

void ComputerOverviewController::scheduleLoop(double seconds)
{
    const std::uint64_t generation = loopGeneration_;
    // Storing the new handle replaces the previous one, so the loop holds one timer at a time.
    loopTimer_ = services_.timers->singleShot(std::max(seconds, 0.0), this, [this, generation] { loopTurn(generation); });
}

void ComputerOverviewController::loopTurn(std::uint64_t generation)
{
    if (!loopRunning_ || generation != loopGeneration_) return;
    setNextSmartScanAt(services_.clock->now().addingTimeInterval(loopEvery_));
    // Called through a copy because `run` may stop or restart the loop, which overwrites
    // `loopRun_` while the function is still executing.
    auto run = loopRun_;
    if (run) run();
    // `run` may have replaced or stopped the loop.
    if (!loopRunning_ || generation != loopGeneration_) return;
    scheduleLoop(loopEvery_);
}

void ComputerOverviewController::loopWoke(std::uint64_t generation)
{
    if (!loopRunning_ || generation != loopGeneration_ || !nextSmartScanAt_) return;
    // Timers do not count the time asleep: wait only for what is left of the wall-clock wait.
    const double left = nextSmartScanAt_->timeIntervalSince(services_.clock->now());
    // With 3600 seconds to wait, 600 spent awake and 1800 asleep leave 1200, and the timer is set
    // again for those. After 4000 asleep the result is negative and the turn runs now. The old
    // timer goes first: its generation is still current, so `loopTurn` would accept it as a second
    // turn.
    if (left <= 0) {
        loopTimer_.reset();
        loopTurn(generation);
    } else {
        scheduleLoop(left);
    }
}

// Setting an equal value sends no signal, and the member is changed before the signal, so slots
// read the new value. Where the type is a const reference, the move is a plain copy.
#define KORVANE_SETTER(name, member, type, signal)        \
    void ComputerOverviewController::name(type value)          \
    {                                                     \
        if (member == value) return;                      \
        member = std::move(value);                        \
        emit signal();                                    \
    }

KORVANE_SETTER(setMap, map_, OptionalDiskMap, mapChanged)
KORVANE_SETTER(setProgress, progress_, OptionalDiskMapProgress, progressChanged)
KORVANE_SETTER(setIsScanning, isScanning_, bool, isScanningChanged)
KORVANE_SETTER(setLastScannedAt, lastScannedAt_, OptionalDate, lastScannedAtChanged)
KORVANE_SETTER(setNextSmartScanAt, nextSmartScanAt_, OptionalDate, nextSmartScanAtChanged)
KORVANE_SETTER(setLoopRunning, loopRunning_, bool, isSmartScanRunningChanged)
KORVANE_SETTER(setPendingProjectReview, pendingProjectReview_, bool, pendingProjectReviewChanged)
KORVANE_SETTER(setPlanSelection, planSelection_, const OptionalPathSet&, planSelectionChanged)

#undef KORVANE_SETTER

void ComputerOverviewController::setAllowedLocations(const FileURLs& locations)
{
    // The application reads enter the same folders as the walk.
    apps_->setAllowedLocations(locations);
    // The inventory has been told by now even if the list is unchanged. No walk starts here: a
    // running one keeps the list it copied, and the new list applies from the next refresh.
    if (allowedLocations_ == locations) return;
    allowedLocations_ = locations;
    emit allowedLocationsChanged();
}

} // namespace korvane::desktop
