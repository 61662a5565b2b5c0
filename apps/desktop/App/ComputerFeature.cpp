// The whole-computer plan: its inputs, the user's ticks, the rows' actions and one clean-up run;
// and bringing My Computer forward.
#include "App/ComputerFeature.hpp"

#include "Controllers/DiskState.hpp"
#include "App/AppsFeature.hpp"

#include "App/DeveloperDataFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/AppsInventoryController.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/ComputerOverviewController.hpp"
#include "Controllers/ReliefController.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/IdleProjects.hpp"
#include "Presentation/ComputerCleanupPlanner.hpp"
#include "Presentation/MyComputerPresentation.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace korvane::desktop {

// Gathers what the other controllers know into one clean-up plan for the computer, matches the
// user's ticks against it, and turns the ticked rows into a single relief run. The plan is rebuilt
// on each request and not cached, while the ticks and the pending project review are kept in the
// overview controller. The constructor keeps references, so the controllers and features must stay
// alive as long as this object is used. It also passes their change signals on as this object's
// own, which is why the setters below emit nothing themselves. A finished run leads back through
// receipts, disk state and ticks, in that order.
ComputerFeature::ComputerFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      computerOverview_(dependencies.controllers.computerOverview),
      developerData_(dependencies.controllers.developerData),
      docker_(dependencies.controllers.docker),
      scanController_(dependencies.controllers.scanController),
      history_(dependencies.controllers.history),
      cleanup_(dependencies.controllers.cleanup),
      reliefController_(dependencies.controllers.relief),
      diskWatcher_(dependencies.controllers.diskWatcher),
      trends_(dependencies.controllers.trends),
      diskState_(dependencies.controllers.diskState),
      relief_(dependencies.relief),
      developerDataFeature_(dependencies.developerData),
      apps_(dependencies.apps),
      clock_(std::move(dependencies.clock)),
      defaults_(std::move(dependencies.defaults)),
      home_(std::move(dependencies.home)),
      hooks_(std::move(dependencies.hooks))
{
    using M = ComputerOverviewController;
    using A = AppsInventoryController;
    connect(&computerOverview_, &M::mapChanged, this, &ComputerFeature::mapChanged);
    // The inventory belongs to the applications controller nested in the overview, so its signal
    // has to be taken from there and not from the overview itself.
    connect(&computerOverview_.apps(), &A::inventoryChanged, this, &ComputerFeature::inventoryChanged);
    connect(&computerOverview_, &M::progressChanged, this, &ComputerFeature::progressChanged);
    // Three signals end in one because scanState() hands out the three values together.
    for (auto signal : {&M::isScanningChanged, &M::lastScannedAtChanged, &M::nextSmartScanAtChanged})
        connect(&computerOverview_, signal, this, &ComputerFeature::scanStateChanged);
    connect(&computerOverview_, &M::planSelectionChanged, this, &ComputerFeature::planSelectionChanged);
    connect(&computerOverview_, &M::hasFullDiskAccessChanged, this, &ComputerFeature::hasFullDiskAccessChanged);
    // From here on come plan inputs that have no signal of their own in this class. The map, the
    // inventory and the developer data also feed the plan but announce themselves separately, so
    // whoever shows the plan must listen to those signals too.
    connect(&computerOverview_.apps(), &A::runningAppsChanged, this, &ComputerFeature::planInputsChanged);
    connect(&docker_, &DockerController::inventoryChanged, this, &ComputerFeature::planInputsChanged);
    connect(&scanController_, &ScanController::projectsChanged, this, &ComputerFeature::planInputsChanged);
    // Starts the map that refreshComputer() put off. The signal fires when a scan begins as well
    // as when it ends, hence the first check. The flag is cleared before the refresh so that the
    // end of a later scan does not ask for another map.
    connect(&scanController_, &ScanController::isScanningChanged, this, [this] {
        if (scanController_.isScanning() || !mapWaitsForScan_) return;
        mapWaitsForScan_ = false;
        computerOverview_.refreshIfStale(clock_->now());
    });
    for (auto signal : {&ScanLocations::rootChanged, &ScanLocations::additionalRootsChanged})
        connect(&scanController_.folders(), signal, this, &ComputerFeature::planInputsChanged);
    using D = DeveloperDataController;
    // Growth and memory are read through the developer data feature; their screens redraw with the rest.
    for (auto signal : {&D::measurementsChanged, &D::isScanningChanged, &D::growthChanged, &D::memoryChanged})
        connect(&developerData_, signal, this, &ComputerFeature::developerDataChanged);
    // diskState() combines the scan controller's volume reading with the disk watcher's values, so
    // changes from both sources lead to the same signal.
    connect(&scanController_, &ScanController::volumeStorageChanged, this, &ComputerFeature::diskStateChanged);
    for (auto signal : {&DiskWatcher::storageChanged, &DiskWatcher::levelChanged, &DiskWatcher::burnRateChanged})
        connect(&diskWatcher_, signal, this, &ComputerFeature::diskStateChanged);
    connect(&trends_, &TrendsStore::freeChanged, this, &ComputerFeature::freeSpaceHistoryChanged);
}

const OptionalAppInventory& ComputerFeature::inventory() const { return computerOverview_.apps().inventory(); }
bool ComputerFeature::hasFullDiskAccess() const { return computerOverview_.hasFullDiskAccess(); }

bool ComputerFeature::hasHomebrew() const
{
    // A function-local static runs its search on the first call and is shared by every instance. A
    // Homebrew installed or removed while the application runs is noticed only after a restart.
    static const bool found = [] {
        for (const char* path : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew"}) {
            const QFileInfo brew(QString::fromUtf8(path));
            // Both checks are needed: a directory can count as executable too. QFileInfo follows
            // symbolic links here, so a linked brew is found and a dangling link is not.
            if (brew.isFile() && brew.isExecutable()) return true;
        }
        return false;
    }();
    return found;
}
const ComputerPaths& ComputerFeature::paths() const { return computerOverview_.paths(); }

const OptionalDiskMap& ComputerFeature::map() const { return computerOverview_.map(); }
const OptionalDiskMapProgress& ComputerFeature::progress() const { return computerOverview_.progress(); }

ComputerScanState ComputerFeature::scanState() const
{
    return {computerOverview_.isScanning(), computerOverview_.lastScannedAt(), computerOverview_.nextSmartScanAt()};
}

const OptionalPathSet& ComputerFeature::planSelection() const { return computerOverview_.planSelection(); }
void ComputerFeature::setPlanSelection(const OptionalPathSet& selection) { computerOverview_.setPlanSelection(selection); }
// Set by cleanUpComputer() when the ticked rows include the idle projects, and cleared by
// reviewIdleProjects() once that review is taken up.
bool ComputerFeature::pendingProjectReview() const { return computerOverview_.pendingProjectReview(); }

ComputerDeveloperData ComputerFeature::developerData() const
{
    return {developerData_.measurements(), developerData_.isScanning(), developerData_.totalOnDiskBytes()};
}

ComputerDiskState ComputerFeature::diskState() const
{
    // The first two values are separate storage readings, one from the scan controller and one
    // from the disk watcher. They are refreshed independently, so they need not agree at a given
    // moment.
    return {scanController_.volumeStorage(), diskWatcher_.storage(), diskWatcher_.level(), diskWatcher_.burnRate()};
}

const TrendSeries& ComputerFeature::freeSpaceHistory() const { return trends_.free(); }

void ComputerFeature::rerunFreeSpaceRow(const std::string& id)
{
    // The rerun may finish after this object is gone. The QPointer then reads as null and the
    // callback does nothing.
    QPointer<ComputerFeature> self(this);
    relief_.rerun(id, [self] {
        if (!self) return;
        self->history_.reloadReceipts({});
        // Not forced, so the map, developer data and Docker are read again only where they are
        // stale. The disk state is refreshed either way.
        self->refreshComputer(false);
    });
}

KVViewMode ComputerFeature::myComputerMode() const
{
    // Read from the settings on every call, under the same key setMyComputerMode() writes, so no
    // copy here can fall out of step. Storing a mode emits no signal from this class.
    return MyComputer::storedMode(defaults_->stringValue(std::string(MyComputer::modeKey)));
}

void ComputerFeature::setMyComputerMode(KVViewMode mode) { defaults_->setString(std::string(MyComputer::modeKey), rawValue(mode)); }

std::uint64_t ComputerFeature::readyToCleanBytes() const
{
    // Builds a whole plan for one number, so avoid calling this in a loop.
    const auto plan = computerPlan();
    return plan.selectedBytes(plan.defaultSelection());
}


ComputerPlan ComputerFeature::computerPlan() const
{
    // The planner gets everything it needs through this struct. A new source for the plan has to
    // be added here and also needs a change signal in the constructor, or the screen will keep
    // showing the old plan.
    ComputerPlanInputs inputs;
    inputs.map = computerOverview_.map();
    inputs.inventory = computerOverview_.apps().inventory();
    inputs.measurements = developerData_.measurements();
    inputs.docker = docker_.inventory();
    inputs.projects = scanController_.projects();
    inputs.locations = scannedLocations();
    inputs.runningApps = computerOverview_.apps().runningApps();
    inputs.home = home_;
    inputs.now = clock_->now();
    return ComputerCleanupPlanner::plan(inputs);
}

std::vector<records::FileURL> ComputerFeature::scannedLocations() const { return scanController_.folders().locations(); }

std::optional<DiskBreakdown> ComputerFeature::diskBreakdown() const
{
    const auto& map = computerOverview_.map();
    const auto& storage = scanController_.volumeStorage();
    if (!map || !storage) return std::nullopt;
    return DiskBreakdown::make(*map, developerData_.measurements(), storage->used(), home_);
}

std::set<std::string> ComputerFeature::computerSelection() const
{
    const auto plan = computerPlan();
    // No stored selection means the plan's default applies. A stored but empty set is different:
    // the user unticked everything, and that stays so.
    const auto chosen = computerOverview_.planSelection().value_or(plan.defaultSelection());
    std::set<std::string> out;
    // Stored ids can outlive their rows, so they are matched against the current plan. With a and
    // b stored and a plan that now offers a and c, the result is just a.
    for (const auto& item : plan.items)
        if (item.isSelectable() && chosen.count(item.id)) out.insert(item.id);
    return out;
}

void ComputerFeature::toggleComputerSelection(const std::string& id)
{
    // Starts from the effective ticks and not the stored ones, so the first toggle turns the
    // default into an explicit choice. With a default of a and b, toggling a stores only b.
    auto selection = computerSelection();
    // erase() returns how many ids it removed. Zero means the id was not ticked, so it is added.
    if (!selection.erase(id)) selection.insert(id);
    computerOverview_.setPlanSelection(selection);
}

void ComputerFeature::toggleComputerTier(ComputerPlanTier tier)
{
    auto selection = computerSelection();
    std::set<std::string> ids;
    for (const auto& item : computerPlan().itemsIn(tier))
        if (item.isSelectable()) ids.insert(item.id);
    // Decided before the loop, because the loop changes the selection being tested. With a, b and
    // c in the tier and only a and b ticked, the first call ticks c and the next unticks all
    // three. A tier without selectable items counts as all ticked, and the loop then has nothing
    // to change.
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
        // Without a root, the first folder becomes the root and the rest are added to it: three
        // folders give one root and two additional ones. The check for an empty list protects
        // front().
        if (!scanController_.folders().root() && !add->folders.empty()) {
            scanController_.folders().selectRoot(add->folders.front());
            if (add->folders.size() > 1) hooks_.addLocations({add->folders.begin() + 1, add->folders.end()});
        } else {
            hooks_.addLocations(add->folders);
        }
        hooks_.select(NavigationItem::worktrees);
    } else if (const auto* clean = action.as<ComputerPlanAction::CleanDeveloperData>()) {
        // The page opens before the target is looked up, so the user still lands there when the
        // target has no measurement or there is nothing to plan.
        developerDataFeature_.openDeveloperData(clean->targetID);
        const auto& measurements = developerData_.measurements();
        const auto it = std::find_if(measurements.begin(), measurements.end(),
                                     [&](const auto& m) { return m.target.id == clean->targetID; });
        if (it == measurements.end()) return;
        // Uses the same keepInUse level as the whole-computer run, but hands the plan to a review
        // where cleanUpComputer() adds it to the run as a step.
        if (auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, clock_->now()))
            developerDataFeature_.reviewDeveloperDataCleanup(*plan);
    } else if (const auto* show = action.as<ComputerPlanAction::ShowDeveloperData>()) {
        developerDataFeature_.openDeveloperData(show->targetID);
    } else if (const auto* apps = action.as<ComputerPlanAction::Apps>()) {
        apps_.setAppsFilter(apps->filter);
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
    // Passed on before anything below can start a walk, so that the walk works with the folders as
    // they are now.
    computerOverview_.setAllowedLocations(scannedLocations());
    if (force) {
        // A forced refresh maps the computer straight away, so a map still waiting for the scan is
        // dropped. Otherwise the end of the scan would ask for one again.
        mapWaitsForScan_ = false;
        computerOverview_.refresh();
        developerData_.refresh();
        docker_.refresh();
    } else {
        const auto now = clock_->now();
        // Only a first map waits for the projects' scan. If a map already exists or a walk is
        // under way, the usual staleness check decides. Developer data and Docker are not held
        // back.
        if (scanController_.isScanning() && !computerOverview_.map() && !computerOverview_.isScanning())
            mapWaitsForScan_ = true;
        else
            computerOverview_.refreshIfStale(now);
        developerData_.refreshIfStale(now);
        docker_.refreshIfStale(now);
    }
    diskState_.refresh();
}

void ComputerFeature::reviewIdleProjects()
{
    // Cleared first, so the request counts as answered even when no project qualifies and the
    // method returns early.
    computerOverview_.setPendingProjectReview(false);
    std::vector<records::ProjectRecord> candidates;
    for (const auto& project : scanController_.projects())
        if (IdleProjects::counts(project)) candidates.push_back(project);
    if (candidates.empty()) return;
    // This only asks for the plans, in the mode that moves items to the Trash. Nothing is cleaned
    // here.
    cleanup_.buildPlans(candidates, records::CleanupMode::trash);
}

void ComputerFeature::cleanUpComputer()
{
    const auto plan = computerPlan();
    // computerSelection() leaves out ids that are gone or cannot be selected, so stale ticks do
    // not reach the run.
    const auto work = plan.selectedItems(computerSelection());
    if (work.empty()) return;
    std::vector<ReliefStep> steps;
    std::optional<std::string> opensLast;
    const auto& measurements = developerData_.measurements();
    for (const auto& item : work) {
        if (const auto* clean = item.action.as<ComputerPlanAction::CleanDeveloperData>()) {
            const auto it = std::find_if(measurements.begin(), measurements.end(),
                                         [&](const auto& m) { return m.target.id == clean->targetID; });
            // The ticked row may refer to a target that no longer has a measurement. It is skipped
            // and the other rows still run.
            if (it == measurements.end()) continue;
            if (auto cleaning =
                    DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, clock_->now()))
                steps.push_back(relief_.cleaningStep(*cleaning, item.id));
        } else if (const auto* apps = item.action.as<ComputerPlanAction::Apps>()) {
            steps.push_back(apps_.appsStep(apps->filter, item.title, item.id));
        } else if (item.action.is<ComputerPlanAction::Worktrees>()) {
            // Idle projects need their own review and so do not become a step. The title is kept
            // to tell the run what opens after it.
            opensLast = item.title;
        } else if (item.action.is<ComputerPlanAction::Docker>()) {
            const auto& inventory = docker_.inventory();
            if (!inventory) continue;
            // Images first: what their removal leaves as build cache goes with the prune after it,
            // so the two steps together free the item's figure.
            const auto promise = DevDataCleaningPlan::dockerImagesPromise(inventory->unusedImageBytes(),
                                                                          inventory->buildCache.imageLayerBytes);
            if (auto images = DevDataCleaningPlan::dockerImages(inventory->allNames(inventory->unusedImages()),
                                                                inventory->buildCache.imageLayerBytes))
                steps.push_back(relief_.cleaningStep(*images, "docker-images"));
            // The prune's figure also includes what the image removal leaves behind. With 2 GB
            // reclaimable and 1 GB that may stay, the step shows 3 GB. An unsigned sum that
            // wrapped would come out smaller than the first figure, so the maximum falls back to
            // that figure.
            const auto reclaimable = inventory->buildCache.reclaimableBytes;
            // Sizes are the engine's: added without wrapping round.
            const auto cache = std::max(reclaimable, reclaimable + promise.mayStay);
            if (cache > 0)
                steps.push_back(relief_.cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, std::nullopt, cache),
                                                     "docker-build-cache"));
        }
    }
    // Written on every run with work to do, false included, so that a request left from an earlier
    // run does not open a review after this one.
    computerOverview_.setPendingProjectReview(opensLast.has_value());
    // With only the idle projects ticked there is nothing to run, so their review starts at once
    // without the sheet.
    if (steps.empty()) {
        if (opensLast) reviewIdleProjects();
        return;
    }
    relief_.present();
    // Stays empty while the volume has not been read, so the run can tell an unknown amount of
    // free space from none.
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanController_.volumeStorage()) available = storage->availableBytes;
    QPointer<ComputerFeature> self(this);
    // Runs last, after the receipts are reloaded and the disk state is refreshed. Dropping the
    // ticks returns the selection to the default of the next plan, since the old ticks described
    // rows that have now been cleaned.
    auto after = [self] {
        if (!self) return;
        if (self->computerOverview_.planSelection()) self->computerOverview_.setPlanSelection(std::nullopt);
        self->computerOverview_.apps().refresh();
        self->hooks_.updateLauncherBadge();
    };
    // The steps are moved into the run and must not be used after this call. Each stage of the
    // callback checks the pointer again, because this object may go away between the end of the
    // run, the reload and the refresh.
    if (!reliefController_.run(std::move(steps), available, opensLast, &history_, [self, after] {
            if (!self) return;
            self->history_.reloadReceipts([self, after] {
                if (self) self->diskState_.refresh(after);
            });
        }))
        // Nothing ran: the ticks stay, and the user is told why.
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
}

void ComputerFeature::openMyComputer()
{
    // A busy sheet stays open so that a run in progress is not hidden. The page behind it changes
    // all the same.
    if (!reliefController_.isBusy() && reliefController_.isPresented()) reliefController_.setPresented(false);
    hooks_.select(NavigationItem::myComputer);
    // The shell raises the window, or opens it again when it was closed.
    hooks_.requestMainWindow();
}

} // namespace korvane::desktop
