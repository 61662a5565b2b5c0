// The whole-computer plan: its inputs, the user's ticks, the rows' actions and one clean-up run;
// moving applications, the data they keep, leftovers and installers to the Trash: from the Apps
// screen with a toast, or as one step of a Free Space Now run; and bringing My Computer forward.
#include "App/ComputerFeature.hpp"

#include "App/DeveloperDataFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/ComputerOverviewController.hpp"
#include "Controllers/ReliefController.hpp"
#include "Controllers/ScanController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/ComputerCleanupPlanner.hpp"
#include "Presentation/MyComputerPresentation.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

#include <algorithm>
#include <map>

namespace korvane::desktop {

ComputerFeature::ComputerFeature(Controllers controllers, ReliefFeature& relief, DeveloperDataFeature& developerData,
                                 std::shared_ptr<Clock> clock, std::shared_ptr<SettingsStore> defaults,
                                 records::FileURL home, Hooks hooks, QObject* parent)
    : QObject(parent),
      computerOverview_(controllers.computerOverview),
      developerData_(controllers.developerData),
      docker_(controllers.docker),
      scanner_(controllers.scanner),
      history_(controllers.history),
      cleanup_(controllers.cleanup),
      reliefController_(controllers.relief),
      diskWatcher_(controllers.diskWatcher),
      trends_(controllers.trends),
      relief_(relief),
      developerDataFeature_(developerData),
      clock_(std::move(clock)),
      defaults_(std::move(defaults)),
      home_(std::move(home)),
      hooks_(std::move(hooks))
{
    using M = ComputerOverviewController;
    connect(&computerOverview_, &M::mapChanged, this, &ComputerFeature::mapChanged);
    connect(&computerOverview_, &M::inventoryChanged, this, &ComputerFeature::inventoryChanged);
    connect(&computerOverview_, &M::progressChanged, this, &ComputerFeature::progressChanged);
    connect(&computerOverview_, &M::isScanningChanged, this, &ComputerFeature::isScanningChanged);
    connect(&computerOverview_, &M::lastScannedAtChanged, this, &ComputerFeature::lastScannedAtChanged);
    connect(&computerOverview_, &M::planSelectionChanged, this, &ComputerFeature::planSelectionChanged);
    connect(&computerOverview_, &M::pendingProjectReviewChanged, this, &ComputerFeature::pendingProjectReviewChanged);
    connect(&computerOverview_, &M::nextSmartScanAtChanged, this, &ComputerFeature::nextSmartScanAtChanged);
    connect(&computerOverview_, &M::hasFullDiskAccessChanged, this, &ComputerFeature::hasFullDiskAccessChanged);
    connect(&computerOverview_, &M::runningAppsChanged, this, &ComputerFeature::planInputsChanged);
    connect(&docker_, &DockerController::inventoryChanged, this, &ComputerFeature::planInputsChanged);
    for (auto signal : {&ScanController::projectsChanged, &ScanController::rootChanged, &ScanController::additionalRootsChanged})
        connect(&scanner_, signal, this, &ComputerFeature::planInputsChanged);
    connect(&scanner_, &ScanController::volumeStorageChanged, this, &ComputerFeature::scannedVolumeChanged);
    using D = DeveloperDataController;
    connect(&developerData_, &D::measurementsChanged, this, &ComputerFeature::developerDataMeasurementsChanged);
    connect(&developerData_, &D::isScanningChanged, this, &ComputerFeature::isMeasuringDeveloperDataChanged);
    connect(&developerData_, &D::growthChanged, this, &ComputerFeature::developerDataGrowthChanged);
    connect(&developerData_, &D::memoryChanged, this, &ComputerFeature::developerDataMemoryChanged);
    connect(&diskWatcher_, &DiskWatcher::storageChanged, this, &ComputerFeature::diskStorageChanged);
    connect(&diskWatcher_, &DiskWatcher::levelChanged, this, &ComputerFeature::diskLevelChanged);
    connect(&diskWatcher_, &DiskWatcher::burnRateChanged, this, &ComputerFeature::diskBurnRateChanged);
    connect(&trends_, &TrendsStore::freeChanged, this, &ComputerFeature::freeSpaceHistoryChanged);
    connect(&trends_, &TrendsStore::appUseDaysChanged, this, &ComputerFeature::appUseDaysChanged);
    connect(&computerOverview_, &M::isReadingAppsChanged, this, &ComputerFeature::isReadingAppsChanged);
    connect(&computerOverview_, &M::runningAppsChanged, this, &ComputerFeature::runningAppsChanged);
    connect(&computerOverview_, &M::appSelectionChanged, this, &ComputerFeature::appSelectionChanged);
    connect(&computerOverview_, &M::appsFilterChanged, this, &ComputerFeature::appsFilterChanged);
}

const OptionalAppInventory& ComputerFeature::inventory() const { return computerOverview_.inventory(); }
bool ComputerFeature::isReadingApps() const { return computerOverview_.isReadingApps(); }
const PathSet& ComputerFeature::runningApps() const { return computerOverview_.runningApps(); }
const PathSet& ComputerFeature::appSelection() const { return computerOverview_.appSelection(); }
void ComputerFeature::setAppSelection(const PathSet& selection) { computerOverview_.setAppSelection(selection); }
bool ComputerFeature::hasFullDiskAccess() const { return computerOverview_.hasFullDiskAccess(); }
const ComputerPaths& ComputerFeature::paths() const { return computerOverview_.paths(); }
const AppsFilter& ComputerFeature::appsFilter() const { return computerOverview_.appsFilter(); }
void ComputerFeature::setAppsFilter(const AppsFilter& filter) { computerOverview_.setAppsFilter(filter); }
void ComputerFeature::refreshApps() { computerOverview_.refreshApps(); }
void ComputerFeature::refreshRunningApps() { computerOverview_.refreshRunningApps(); }
const AppUseDays& ComputerFeature::appUseDays() const { return trends_.appUseDays(); }

void ComputerFeature::moveAppFilesToTrash(FileURLs locations,
                                          std::function<void(FileURLs moved, AppsPage::TrashFailures failed)> done)
{
    computerOverview_.moveToTrash(std::move(locations), [done = std::move(done)](ComputerOverviewController::TrashOutcome outcome) {
        if (done) done(std::move(outcome.moved), std::move(outcome.failed));
    });
}

void ComputerFeature::forgetApps(const FileURLs& locations) { computerOverview_.forget(locations); }

void ComputerFeature::sampleDiskSpace()
{
    scanner_.refreshVolumeStorage();
    diskWatcher_.sample();
}

const OptionalDiskMap& ComputerFeature::map() const { return computerOverview_.map(); }
const OptionalDiskMapProgress& ComputerFeature::progress() const { return computerOverview_.progress(); }
bool ComputerFeature::isScanning() const { return computerOverview_.isScanning(); }
const OptionalDate& ComputerFeature::lastScannedAt() const { return computerOverview_.lastScannedAt(); }
const OptionalPathSet& ComputerFeature::planSelection() const { return computerOverview_.planSelection(); }
void ComputerFeature::setPlanSelection(const OptionalPathSet& selection) { computerOverview_.setPlanSelection(selection); }
bool ComputerFeature::pendingProjectReview() const { return computerOverview_.pendingProjectReview(); }
const OptionalDate& ComputerFeature::nextSmartScanAt() const { return computerOverview_.nextSmartScanAt(); }
const DevDataMeasurementList& ComputerFeature::developerDataMeasurements() const { return developerData_.measurements(); }
bool ComputerFeature::isMeasuringDeveloperData() const { return developerData_.isScanning(); }
std::uint64_t ComputerFeature::developerDataOnDiskBytes() const { return developerData_.totalOnDiskBytes(); }
const OptionalVolumeStorage& ComputerFeature::scannedVolume() const { return scanner_.volumeStorage(); }
const OptionalVolumeSpace& ComputerFeature::diskStorage() const { return diskWatcher_.storage(); }
advisor::DiskLevel ComputerFeature::diskLevel() const { return diskWatcher_.level(); }
const OptionalBurnRate& ComputerFeature::diskBurnRate() const { return diskWatcher_.burnRate(); }
const TrendSeries& ComputerFeature::freeSpaceHistory() const { return trends_.free(); }

void ComputerFeature::rerunFreeSpaceRow(const std::string& id)
{
    QPointer<ComputerFeature> self(this);
    relief_.rerun(id, [self] {
        if (!self) return;
        self->history_.reloadReceipts({});
        self->refreshComputer(false);
    });
}

KVViewMode ComputerFeature::myComputerMode() const
{
    return MyComputer::storedMode(defaults_->stringValue(std::string(MyComputer::modeKey)));
}

void ComputerFeature::setMyComputerMode(KVViewMode mode) { defaults_->setString(std::string(MyComputer::modeKey), rawValue(mode)); }

std::uint64_t ComputerFeature::readyToCleanBytes() const
{
    const auto plan = computerPlan();
    return plan.selectedBytes(plan.defaultSelection());
}


ComputerPlan ComputerFeature::computerPlan() const
{
    ComputerPlanInputs inputs;
    inputs.map = computerOverview_.map();
    inputs.inventory = computerOverview_.inventory();
    inputs.measurements = developerData_.measurements();
    inputs.docker = docker_.inventory();
    inputs.projects = scanner_.projects();
    inputs.locations = scannedLocations();
    inputs.runningApps = computerOverview_.runningApps();
    inputs.home = home_;
    inputs.now = clock_->now();
    return ComputerCleanupPlanner::plan(inputs);
}

std::vector<records::FileURL> ComputerFeature::scannedLocations() const { return scanner_.locations(); }

std::optional<DiskBreakdown> ComputerFeature::diskBreakdown() const
{
    const auto& map = computerOverview_.map();
    const auto& storage = scanner_.volumeStorage();
    if (!map || !storage) return std::nullopt;
    const auto used = storage->availableBytes > storage->totalBytes ? 0 : storage->totalBytes - storage->availableBytes;
    return DiskBreakdown::make(*map, developerData_.measurements(), used, home_);
}

std::set<std::string> ComputerFeature::computerSelection() const
{
    const auto plan = computerPlan();
    const auto chosen = computerOverview_.planSelection().value_or(plan.defaultSelection());
    std::set<std::string> out;
    for (const auto& item : plan.items)
        if (item.isSelectable() && chosen.count(item.id)) out.insert(item.id);
    return out;
}

void ComputerFeature::toggleComputerSelection(const std::string& id)
{
    auto selection = computerSelection();
    if (!selection.erase(id)) selection.insert(id);
    computerOverview_.setPlanSelection(selection);
}

void ComputerFeature::toggleComputerTier(ComputerPlanTier tier)
{
    auto selection = computerSelection();
    std::set<std::string> ids;
    for (const auto& item : computerPlan().itemsIn(tier))
        if (item.isSelectable()) ids.insert(item.id);
    const bool all = std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return selection.count(id) > 0; });
    for (const auto& id : ids) {
        if (all)
            selection.erase(id);
        else
            selection.insert(id);
    }
    computerOverview_.setPlanSelection(selection);
}

void ComputerFeature::perform(const ComputerPlanAction& action)
{
    if (const auto* add = action.as<ComputerPlanAction::AddLocations>()) {
        if (!scanner_.root() && !add->folders.empty()) {
            scanner_.selectRoot(add->folders.front());
            if (add->folders.size() > 1) hooks_.addLocations({add->folders.begin() + 1, add->folders.end()});
        } else {
            hooks_.addLocations(add->folders);
        }
        hooks_.select(NavigationItem::worktrees);
    } else if (const auto* clean = action.as<ComputerPlanAction::CleanDeveloperData>()) {
        developerDataFeature_.openDeveloperData(clean->targetID);
        const auto& measurements = developerData_.measurements();
        const auto it = std::find_if(measurements.begin(), measurements.end(),
                                     [&](const auto& m) { return m.target.id == clean->targetID; });
        if (it == measurements.end()) return;
        if (auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, clock_->now()))
            developerDataFeature_.reviewDeveloperDataCleanup(*plan);
    } else if (const auto* show = action.as<ComputerPlanAction::ShowDeveloperData>()) {
        developerDataFeature_.openDeveloperData(show->targetID);
    } else if (const auto* apps = action.as<ComputerPlanAction::Apps>()) {
        computerOverview_.setAppsFilter(apps->filter);
        hooks_.select(NavigationItem::apps);
    } else if (const auto* reveal = action.as<ComputerPlanAction::Reveal>()) {
        developerDataFeature_.showInFileManager({reveal->url.path()});
    } else if (action.is<ComputerPlanAction::Worktrees>()) {
        hooks_.showAllWorktrees();
        hooks_.select(NavigationItem::worktrees);
    } else if (action.is<ComputerPlanAction::Docker>()) {
        hooks_.select(NavigationItem::docker);
    } else if (action.is<ComputerPlanAction::OpenTrash>()) {
        hooks_.openTrash();
    }
}

void ComputerFeature::refreshComputer(bool force)
{
    computerOverview_.setAllowedLocations(scannedLocations());
    if (force) {
        computerOverview_.refresh();
        developerData_.refresh();
        docker_.refresh();
    } else {
        const auto now = clock_->now();
        computerOverview_.refreshIfStale(now);
        developerData_.refreshIfStale(now);
        docker_.refreshIfStale(now);
    }
    hooks_.refreshDiskState({});
}

void ComputerFeature::reviewIdleProjects()
{
    computerOverview_.setPendingProjectReview(false);
    std::vector<records::ProjectRecord> candidates;
    for (const auto& project : scanner_.projects())
        if ((project.state == records::ProjectState::recent || project.state == records::ProjectState::dormant) &&
            project.reclaimableBytes > 0)
            candidates.push_back(project);
    if (candidates.empty()) return;
    cleanup_.buildPlans(candidates, records::CleanupMode::trash);
}

void ComputerFeature::cleanUpComputer()
{
    const auto plan = computerPlan();
    const auto work = plan.selectedItems(computerSelection());
    if (work.empty()) return;
    std::vector<ReliefStep> steps;
    std::optional<std::string> opensLast;
    const auto& measurements = developerData_.measurements();
    for (const auto& item : work) {
        if (const auto* clean = item.action.as<ComputerPlanAction::CleanDeveloperData>()) {
            const auto it = std::find_if(measurements.begin(), measurements.end(),
                                         [&](const auto& m) { return m.target.id == clean->targetID; });
            if (it == measurements.end()) continue;
            if (auto cleaning =
                    DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, clock_->now()))
                steps.push_back(relief_.cleaningStep(*cleaning, item.id));
        } else if (const auto* apps = item.action.as<ComputerPlanAction::Apps>()) {
            steps.push_back(appsStep(apps->filter, item.title, item.id));
        } else if (item.action.is<ComputerPlanAction::Worktrees>()) {
            opensLast = item.title;
        } else if (item.action.is<ComputerPlanAction::Docker>()) {
            const auto& inventory = docker_.inventory();
            if (!inventory) continue;
            if (inventory->buildCache.reclaimableBytes > 0)
                steps.push_back(relief_.cleaningStep(
                    DevDataCleaningPlan::dockerBuildCache(false, std::nullopt, inventory->buildCache.reclaimableBytes),
                    "docker-build-cache"));
            if (auto images = DevDataCleaningPlan::dockerImages(inventory->allNames(inventory->unusedImages())))
                steps.push_back(relief_.cleaningStep(*images, "docker-images"));
        }
    }
    computerOverview_.setPendingProjectReview(opensLast.has_value());
    if (steps.empty()) {
        if (opensLast) reviewIdleProjects();
        return;
    }
    relief_.present();
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_.volumeStorage()) available = storage->availableBytes;
    QPointer<ComputerFeature> self(this);
    auto after = [self] {
        if (!self) return;
        if (self->computerOverview_.planSelection()) self->computerOverview_.setPlanSelection(std::nullopt);
        self->computerOverview_.refreshApps();
        self->hooks_.updateLauncherBadge();
    };
    if (!reliefController_.run(std::move(steps), available, opensLast, &history_, [self, after] {
            if (!self) return;
            self->history_.reloadReceipts([self, after] {
                if (self) self->hooks_.refreshDiskState(after);
            });
        }))
        // Nothing ran: the ticks stay, and the user is told why.
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
}



struct ComputerFeature::AppsTrashRun {
    std::vector<devdata::InstalledApp> apps;
    std::vector<devdata::AppLeftover> leftovers;
    std::vector<devdata::DownloadedInstaller> installers;
    std::size_t next = 0;
    AppsTrashOutcome outcome;
    std::vector<records::FileURL> moved;
    std::function<void(AppsTrashOutcome)> done;
};

namespace {

bool contains(const std::vector<records::FileURL>& urls, const records::FileURL& url)
{
    return std::any_of(urls.begin(), urls.end(), [&](const auto& each) { return each.path() == url.path(); });
}

std::string withoutExtension(const records::FileURL& url)
{
    auto name = url.lastPathComponent();
    // A leading dot starts a hidden name, not an extension.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

} // namespace

void ComputerFeature::trash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
                     const std::vector<devdata::DownloadedInstaller>& installers,
                     std::function<void(AppsTrashOutcome)> done)
{
    auto run = std::make_shared<AppsTrashRun>();
    run->apps = apps;
    run->leftovers = leftovers;
    run->installers = installers;
    run->done = std::move(done);
    trashApps(run);
}

void ComputerFeature::trashApps(std::shared_ptr<AppsTrashRun> run)
{
    QPointer<ComputerFeature> self(this);
    auto keep = [run](const ComputerOverviewController::TrashOutcome& result) {
        run->moved.insert(run->moved.end(), result.moved.begin(), result.moved.end());
        run->outcome.failures.insert(run->outcome.failures.end(), result.failed.begin(), result.failed.end());
    };

    if (run->next < run->apps.size()) {
        const auto app = run->apps[run->next++];
        // The bundle alone first: its data follows only when the bundle itself went.
        computerOverview_.moveToTrash({app.url}, [self, run, app, keep](ComputerOverviewController::TrashOutcome result) {
            if (!self) return;
            keep(result);
            if (!contains(result.moved, app.url)) return self->trashApps(run);
            run->outcome.movedBytes += app.bundleBytes;
            std::vector<records::FileURL> data;
            for (const auto& location : app.dataLocations) data.push_back(location.url);
            self->computerOverview_.moveToTrash(data, [self, run, app, keep](ComputerOverviewController::TrashOutcome result) {
                if (!self) return;
                keep(result);
                for (const auto& location : app.dataLocations)
                    if (contains(result.moved, location.url)) run->outcome.movedBytes += location.bytes;
                self->trashApps(run);
            });
        });
        return;
    }

    std::vector<records::FileURL> rest;
    std::map<std::string, std::uint64_t> bytes;
    for (const auto& leftover : run->leftovers) {
        rest.push_back(leftover.url);
        bytes.emplace(leftover.url.path(), leftover.bytes);
    }
    for (const auto& installer : run->installers) {
        rest.push_back(installer.url);
        bytes.emplace(installer.url.path(), installer.bytes);
    }
    computerOverview_.moveToTrash(rest, [self, run, keep, bytes](ComputerOverviewController::TrashOutcome result) {
        if (!self) return;
        keep(result);
        for (const auto& url : result.moved)
            if (const auto it = bytes.find(url.path()); it != bytes.end()) run->outcome.movedBytes += it->second;
        // The inventory drops what moved without a new read.
        self->computerOverview_.forget(run->moved);
        if (run->done) run->done(run->outcome);
    });
}

std::string ComputerFeature::trashToastTitle(const AppsTrashOutcome& outcome)
{
    const auto size = byteText(outcome.movedBytes);
    if (outcome.failures.empty())
        return "Moved " + size + " to the Trash. " + std::string(platform_words::putBackInFileManager) +
               "; the space comes back when you empty it.";
    std::string lines;
    for (std::size_t i = 0; i < outcome.failures.size() && i < 3; ++i) {
        if (i) lines += "\n";
        lines += withoutExtension(outcome.failures[i].first) + ": " + outcome.failures[i].second;
    }
    if (outcome.movedBytes > 0)
        return "Moved " + size + "; " + std::to_string(outcome.failures.size()) + " stayed.\n" + lines;
    return "Nothing moved.\n" + lines;
}

void ComputerFeature::moveToTrash(const std::vector<devdata::InstalledApp>& apps,
                           const std::vector<devdata::AppLeftover>& leftovers,
                           const std::vector<devdata::DownloadedInstaller>& installers)
{
    QPointer<ComputerFeature> self(this);
    trash(apps, leftovers, installers, [self](AppsTrashOutcome outcome) {
        if (!self) return;
        CleanupToast toast;
        toast.id = CleanupToast::newID();
        toast.title = trashToastTitle(outcome);
        self->hooks_.showToast(toast);
        self->computerOverview_.refreshApps();
        self->hooks_.refreshDiskState({});
    });
}

ReliefStep ComputerFeature::appsStep(const AppsFilter& filter, const std::string& title, const std::string& id)
{
    ReliefStep step;
    step.id = id;
    step.title = title;
    step.how = "In the Trash \u00b7 Put Back works";
    step.doing = "Moving to the Trash\u2026";
    // Moving applications keeps no receipt of its own.
    step.needsRunReceipt = true;
    QPointer<ComputerFeature> self(this);
    step.run = [self, filter](std::function<void(ReliefStepResult)> done) {
        if (!self || !self->computerOverview_.inventory()) return done(ReliefStepResult::skipped(appsNotReadText));
        const auto& inventory = *self->computerOverview_.inventory();
        std::vector<devdata::InstalledApp> apps;
        std::vector<devdata::AppLeftover> leftovers;
        std::vector<devdata::DownloadedInstaller> installers;
        switch (filter.kind) {
        case AppsFilter::Case::app:
            for (const auto& app : inventory.apps)
                if (app.url.path() == filter.path) apps.push_back(app);
            break;
        case AppsFilter::Case::leftovers: leftovers = inventory.leftovers; break;
        case AppsFilter::Case::installers: installers = inventory.installers; break;
        case AppsFilter::Case::all:
        case AppsFilter::Case::unused: break;
        }
        self->trash(apps, leftovers, installers, [done](AppsTrashOutcome outcome) {
            if (outcome.movedBytes > 0) return done(ReliefStepResult::moved(outcome.movedBytes));
            if (!outcome.failures.empty()) return done(ReliefStepResult::failed(outcome.failures.front().second));
            done(ReliefStepResult::moved(0));
        });
    };
    return step;
}

void ComputerFeature::openMyComputer()
{
    if (!reliefController_.isBusy() && reliefController_.isPresented()) reliefController_.setPresented(false);
    hooks_.select(NavigationItem::myComputer);
    // The shell raises the window, or opens it again when it was closed.
    hooks_.requestMainWindow();
}

} // namespace korvane::desktop
