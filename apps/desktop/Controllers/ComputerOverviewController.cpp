#include "Controllers/ComputerOverviewController.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Presentation/AppRemoval.hpp"

#include <korvane/devdata/AppInventoryScanner.hpp>
#include <korvane/devdata/DiskMapScanner.hpp>
#include <korvane/devdata/ProcRunningProcesses.hpp>
#include <korvane/platform/PackageDatabase.hpp>
#include <korvane/platform/Paths.hpp>
#include <korvane/safety/CleanupExecutionHooks.hpp>

#include <QPointer>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace korvane::desktop {

using devdata::AppInventory;
using devdata::DiskMap;
using devdata::DiskMapProgress;
using devdata::DiskMapScanner;
using records::Date;
using records::FileURL;

namespace {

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
    const auto owners = platform::DpkgPackageDatabase().owners({path});
    auto found = owners.find(path);
    if (found == owners.end()) return std::nullopt;
    return found->second;
}

bool isInsideAny(std::string_view path, const std::vector<std::string>& folders, bool strictly)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return strictly ? isBelow(path, folder) : isInside(path, folder); });
}

// Why one item stays, or nothing when it reached the Trash. Runs in the background.
std::optional<std::string> trashOne(const FileURL& location, const ComputerPaths& paths,
                                    const ComputerOverviewController::Trasher& trash,
                                    const ComputerOverviewController::PackageOwner& packageOwner)
{
    const std::string path = location.standardized().path();
    // Flatpak and snap installs leave only through their package manager.
    const bool storeInstall = paths.flatpakID(path) || paths.snapName(path);
    std::optional<std::string> package;
    if (!storeInstall) {
        // The user's data folders, their Trash-able installers and AppImages are never a package's; /opt may be.
        std::vector<std::string> userData = paths.libraryFolders;
        userData.insert(userData.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
        if (!paths.downloads.empty()) userData.push_back(paths.downloads);
        // A variable or user-dirs entry naming the home folder, an ancestor of it or "/" makes no folder of them.
        std::erase_if(userData, [&](const std::string& folder) { return folder.empty() || isInside(paths.home, folder); });
        const bool inUserData = isInsideAny(path, userData, true);
        const bool inOwnApps = isInsideAny(path, paths.ownApplicationFolders, true);
        if (!inUserData && packageOwner) package = packageOwner(path);
        if (!package && !inUserData && !inOwnApps) return std::string(ComputerOverviewController::notOwnText);
    }
    if (storeInstall || package) {
        if (auto command = packageRemoveCommand(path, paths, package))
            return std::string(ComputerOverviewController::packageManagedText) + *command;
        return std::string(ComputerOverviewController::packageManagedWithoutCommandText);
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::string(ComputerOverviewController::goneText);
    if (status.st_uid != ::geteuid()) return std::string(ComputerOverviewController::otherUserText);
    try {
        trash(FileURL::path(path, S_ISDIR(status.st_mode)));
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace

struct ComputerOverviewController::TrashRun {
    FileURLs locations;
    std::size_t next = 0;
    TrashOutcome outcome;
    std::function<void(TrashOutcome)> done;
};

ComputerOverviewController::MapScanner ComputerOverviewController::defaultMapScanner()
{
    return [](const FileURLs& allowed, const std::function<void(const DiskMapProgress&)>& progress,
              const std::function<bool()>& isCancelled) {
        const auto sources = currentSources();
        const auto& home = sources.home;
        const DiskMapScanner scanner(DiskMapScanner::defaultRoots(home), 3, 50'000'000, 40, 20'000'000,
                                     DiskMapScanner::defaultGeneratedExclusions(home, FileURL::directory(sources.dataHome)),
                                     DiskMapScanner::privacyProtectedPaths(home, allowed, DiskMapScanner::hasFullDiskAccess(home)));
        return scanner.scan(progress, isCancelled);
    };
}

ComputerOverviewController::AppScanner ComputerOverviewController::defaultAppScanner()
{
    return [](const FileURLs& allowed, const std::function<bool()>& isCancelled) {
        auto sources = currentSources();
        const auto home = sources.home;
        const devdata::AppInventoryScanner scanner(
            std::move(sources), 50'000'000, &DiskMapScanner::allocatedBytes, &devdata::AppInventoryScanner::noLastUse,
            DiskMapScanner::privacyProtectedPaths(home, allowed, DiskMapScanner::hasFullDiskAccess(home)));
        return scanner.scan(isCancelled);
    };
}

ComputerOverviewController::ComputerOverviewController() : ComputerOverviewController(Services{}) {}

ComputerOverviewController::ComputerOverviewController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    if (!services_.mapScanner) services_.mapScanner = defaultMapScanner();
    if (!services_.appScanner) services_.appScanner = defaultAppScanner();
    if (!services_.processes) services_.processes = std::make_shared<devdata::ProcRunningProcesses>();
    if (!services_.trash) services_.trash = [](const FileURL& url) { safety::CleanupExecutionHooks::moveToTrash(url); };
    if (!services_.packageOwner) services_.packageOwner = dpkgOwner;
    if (!services_.clock) services_.clock = SystemClock::shared();
    if (!services_.timers) services_.timers = QtTimerFactory::shared();
    if (!services_.wake) services_.wake = LogindWakeSource::shared();
    paths_ = services_.paths ? *services_.paths : ComputerPaths::from(currentSources());
    pool_ = services_.pool ? services_.pool : utilityPool();
}

ComputerOverviewController::~ComputerOverviewController()
{
    cancel(scanCancelled_);
    cancel(appsCancelled_);
    // The walks read the catalog and the home folder's tables; let the cancelled ones stop before
    // those go (at exit they are statics).
    if (!services_.pool) utilityPool()->waitForDone();
}

void ComputerOverviewController::cancel(Flag& flag)
{
    if (flag) flag->store(true);
    flag.reset();
}

void ComputerOverviewController::refresh()
{
    // The replaced walk stops at its next check instead of walking the whole disk a second time.
    cancel(scanCancelled_);
    const std::uint64_t generation = ++scanGeneration_;
    setIsScanning(true);
    setProgress(std::nullopt);
    refreshApps();

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    scanCancelled_ = cancelled;
    QPointer<ComputerOverviewController> self(this);
    auto progress = [self, generation](const DiskMapProgress& report) {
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
            if (onFinished_) onFinished_();
        });
}

void ComputerOverviewController::refreshIfStale(Date now)
{
    refreshRunningApps();
    if (lastScannedAt_ && now.timeIntervalSince(*lastScannedAt_) < staleAfter && map_) return;
    if (isScanning_) return;
    refresh();
}

void ComputerOverviewController::refreshApps()
{
    cancel(appsCancelled_);
    const std::uint64_t generation = ++appsGeneration_;
    setIsReadingApps(true);
    refreshRunningApps();

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    appsCancelled_ = cancelled;
    runInBackground(
        pool_, this,
        [scanner = services_.appScanner, allowed = allowedLocations_, cancelled] {
            return scanner(allowed, [cancelled] { return cancelled->load(); });
        },
        [this, generation](BackgroundOutcome<AppInventory> outcome) {
            if (generation != appsGeneration_) return;
            appsCancelled_.reset();
            setIsReadingApps(false);
            if (!outcome.value) return;
            setInventory(*outcome.value);
            updateRunningApps();
            if (onAppsRead_) onAppsRead_(*outcome.value);
        });
}

void ComputerOverviewController::refreshRunningApps()
{
    const auto processes = services_.processes->processes();
    if (!processes) {
        executables_.reset();
        return;
    }
    std::vector<std::string> executables;
    for (const auto& process : *processes)
        if (!process.executablePath.empty()) executables.push_back(standardizedPath(process.executablePath));
    executables_ = std::move(executables);
    updateRunningApps();
}

void ComputerOverviewController::updateRunningApps()
{
    if (!executables_ || !inventory_) return;
    PathSet running;
    for (const auto& app : inventory_->apps) {
        const std::string path = app.url.standardized().path();
        if (std::any_of(executables_->begin(), executables_->end(),
                        [&](const std::string& executable) { return isInside(executable, path); }))
            running.insert(path);
    }
    setRunningApps(std::move(running));
}

void ComputerOverviewController::startSmartScan(double every, double firstAfter, std::function<void()> run)
{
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
    loopTimer_ = services_.timers->singleShot(std::max(seconds, 0.0), this, [this, generation] { loopTurn(generation); });
}

void ComputerOverviewController::loopTurn(std::uint64_t generation)
{
    if (!loopRunning_ || generation != loopGeneration_) return;
    setNextSmartScanAt(services_.clock->now().addingTimeInterval(loopEvery_));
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
    if (left <= 0) {
        loopTimer_.reset();
        loopTurn(generation);
    } else {
        scheduleLoop(left);
    }
}

void ComputerOverviewController::moveToTrash(FileURLs locations, std::function<void(TrashOutcome)> done)
{
    refreshRunningApps();
    auto run = std::make_shared<TrashRun>();
    run->locations = std::move(locations);
    run->done = std::move(done);
    trashNext(run);
}

void ComputerOverviewController::trashNext(const std::shared_ptr<TrashRun>& run)
{
    while (run->next < run->locations.size()) {
        const FileURL location = run->locations[run->next];
        const std::string path = location.standardized().path();
        std::optional<std::string> refusal;
        if (!executables_) {
            refusal = processesUnknownText;
        } else if (runningApps_.count(path) > 0 ||
                   std::any_of(executables_->begin(), executables_->end(),
                               [&](const std::string& executable) { return isInside(executable, path); })) {
            refusal = openText;
        }
        if (refusal) {
            run->outcome.failed.emplace_back(location, *refusal);
            ++run->next;
            continue;
        }
        runInBackground(
            pool_, this,
            [location, paths = paths_, trash = services_.trash, owner = services_.packageOwner] {
                return trashOne(location, paths, trash, owner);
            },
            [this, run, location](BackgroundOutcome<std::optional<std::string>> outcome) {
                if (outcome.error)
                    run->outcome.failed.emplace_back(location, describeError(outcome.error));
                else if (outcome.value && *outcome.value)
                    run->outcome.failed.emplace_back(location, **outcome.value);
                else
                    run->outcome.moved.push_back(location);
                ++run->next;
                trashNext(run);
            });
        return;
    }
    if (run->done) run->done(std::move(run->outcome));
}

void ComputerOverviewController::forget(const FileURLs& locations)
{
    if (!inventory_) return;
    PathSet gone;
    for (const auto& location : locations) gone.insert(location.standardized().path());
    AppInventory kept;
    kept.scannedAt = inventory_->scannedAt;
    auto stays = [&](const FileURL& url) { return gone.count(url.standardized().path()) == 0; };
    for (const auto& app : inventory_->apps)
        if (stays(app.url)) kept.apps.push_back(app);
    for (const auto& leftover : inventory_->leftovers)
        if (stays(leftover.url)) kept.leftovers.push_back(leftover);
    for (const auto& installer : inventory_->installers)
        if (stays(installer.url)) kept.installers.push_back(installer);
    setInventory(std::move(kept));
    PathSet selection = appSelection_;
    for (const auto& path : gone) selection.erase(path);
    setAppSelection(selection);
}

#define KORVANE_SETTER(name, member, type, signal)        \
    void ComputerOverviewController::name(type value)          \
    {                                                     \
        if (member == value) return;                      \
        member = std::move(value);                        \
        emit signal();                                    \
    }

KORVANE_SETTER(setMap, map_, OptionalDiskMap, mapChanged)
KORVANE_SETTER(setInventory, inventory_, OptionalAppInventory, inventoryChanged)
KORVANE_SETTER(setProgress, progress_, OptionalDiskMapProgress, progressChanged)
KORVANE_SETTER(setIsScanning, isScanning_, bool, isScanningChanged)
KORVANE_SETTER(setIsReadingApps, isReadingApps_, bool, isReadingAppsChanged)
KORVANE_SETTER(setLastScannedAt, lastScannedAt_, OptionalDate, lastScannedAtChanged)
KORVANE_SETTER(setRunningApps, runningApps_, PathSet, runningAppsChanged)
KORVANE_SETTER(setNextSmartScanAt, nextSmartScanAt_, OptionalDate, nextSmartScanAtChanged)
KORVANE_SETTER(setLoopRunning, loopRunning_, bool, isSmartScanRunningChanged)
KORVANE_SETTER(setPendingProjectReview, pendingProjectReview_, bool, pendingProjectReviewChanged)
KORVANE_SETTER(setAppsFilter, appsFilter_, const AppsFilter&, appsFilterChanged)
KORVANE_SETTER(setAppSelection, appSelection_, const PathSet&, appSelectionChanged)
KORVANE_SETTER(setPlanSelection, planSelection_, const OptionalPathSet&, planSelectionChanged)
KORVANE_SETTER(setAllowedLocations, allowedLocations_, const FileURLs&, allowedLocationsChanged)

#undef KORVANE_SETTER

} // namespace korvane::desktop
