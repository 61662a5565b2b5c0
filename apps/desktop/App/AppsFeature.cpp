// The Apps screen's side of the whole computer: what it shows and asks, and one run that moves
// applications, the data they keep, leftovers and installers to the Trash for both the screen and
// a Free Space Now step.
#include "App/AppsFeature.hpp"

#include "Controllers/AppsInventoryController.hpp"
#include "Controllers/ComputerOverviewController.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/TrendsStore.hpp"

#include <QPointer>

#include <algorithm>
#include <map>

namespace korvane::desktop {

// Binds to controllers owned elsewhere, which must outlive this object, and passes their change
// signals on as its own. It keeps no copy of their data, so there is nothing here to bring up to
// date when they change.
AppsFeature::AppsFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      computerOverview_(dependencies.controllers.computerOverview),
      inventory_(dependencies.controllers.inventory),
      scanController_(dependencies.controllers.scanController),
      diskWatcher_(dependencies.controllers.diskWatcher),
      trends_(dependencies.controllers.trends),
      hooks_(std::move(dependencies.hooks))
{
    using I = AppsInventoryController;
    connect(&inventory_, &I::inventoryChanged, this, &AppsFeature::inventoryChanged);
    connect(&inventory_, &I::isReadingAppsChanged, this, &AppsFeature::isReadingAppsChanged);
    connect(&inventory_, &I::runningAppsChanged, this, &AppsFeature::runningAppsChanged);
    connect(&inventory_, &I::appSelectionChanged, this, &AppsFeature::appSelectionChanged);
    connect(&inventory_, &I::appsFilterChanged, this, &AppsFeature::appsFilterChanged);
    connect(&computerOverview_, &ComputerOverviewController::hasFullDiskAccessChanged, this,
            &AppsFeature::hasFullDiskAccessChanged);
    connect(&trends_, &TrendsStore::appUseDaysChanged, this, &AppsFeature::appUseDaysChanged);
    connect(&trends_, &TrendsStore::freeChanged, this, &AppsFeature::freeSpaceHistoryChanged);
}

// The getters return references into the controllers' own state, so a caller that needs a value
// beyond the next change should copy it.
const OptionalAppInventory& AppsFeature::inventory() const { return inventory_.inventory(); }
bool AppsFeature::isReadingApps() const { return inventory_.isReadingApps(); }
const PathSet& AppsFeature::runningApps() const { return inventory_.runningApps(); }
const PathSet& AppsFeature::appSelection() const { return inventory_.appSelection(); }
// No signal is emitted here; a change comes back through the connection made in the constructor.
void AppsFeature::setAppSelection(const PathSet& selection) { inventory_.setAppSelection(selection); }
const AppsFilter& AppsFeature::appsFilter() const { return inventory_.appsFilter(); }
void AppsFeature::setAppsFilter(const AppsFilter& filter) { inventory_.setAppsFilter(filter); }
bool AppsFeature::hasFullDiskAccess() const { return computerOverview_.hasFullDiskAccess(); }
const ComputerPaths& AppsFeature::paths() const { return computerOverview_.paths(); }
const AppUseDays& AppsFeature::appUseDays() const { return trends_.appUseDays(); }
const TrendSeries& AppsFeature::freeSpaceHistory() const { return trends_.free(); }
void AppsFeature::refreshApps() { inventory_.refresh(); }
void AppsFeature::refreshRunningApps() { inventory_.refreshRunningApps(); }

void AppsFeature::reveal(const records::FileURL& url)
{
    if (hooks_.reveal) hooks_.reveal(url);
}

// The state of one run, shared by the chained callbacks and freed when the last of them lets go.
// `next` is the index of the first application not yet tried, and `moved` gathers the URLs from
// all stages.
struct AppsFeature::TrashRun {
    std::vector<devdata::InstalledApp> apps;
    std::vector<devdata::AppLeftover> leftovers;
    std::vector<devdata::DownloadedInstaller> installers;
    std::size_t next = 0;
    AppsTrashOutcome outcome;
    FileURLs moved;
    std::function<void(AppsTrashOutcome)> done;

    // Adds up URLs and failures only. The result is not asked for sizes, so each stage adds the
    // bytes of what it finds among the moved items.
    void take(const AppsInventoryController::TrashOutcome& result)
    {
        moved.insert(moved.end(), result.moved.begin(), result.moved.end());
        outcome.failures.insert(outcome.failures.end(), result.failed.begin(), result.failed.end());
    }
};

namespace {

// Compared standardized, as the controller compares what it is asked to move.
bool contains(const FileURLs& urls, const records::FileURL& url)
{
    const auto path = url.standardized().path();
    return std::any_of(urls.begin(), urls.end(), [&](const auto& each) { return each.standardized().path() == path; });
}

} // namespace

void AppsFeature::trash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
                        const std::vector<devdata::DownloadedInstaller>& installers,
                        std::function<void(AppsTrashOutcome)> done)
{
    // The lists are copied into the run, so the caller's vectors need not outlive this call
    // although the moves finish later.
    auto run = std::make_shared<TrashRun>();
    run->apps = apps;
    run->leftovers = leftovers;
    run->installers = installers;
    run->done = std::move(done);
    trashNext(run);
}

// Handles one application per call and is called again from the callbacks; when none is left it
// moves the rest and finishes. For example, A goes with a 300-byte bundle and 50 bytes of data,
// and B's bundle is refused: `movedBytes` is 350, B's data is not touched, and the leftovers and
// installers still follow.
void AppsFeature::trashNext(std::shared_ptr<TrashRun> run)
{
    using Outcome = AppsInventoryController::TrashOutcome;
    QPointer<AppsFeature> self(this);

    if (run->next < run->apps.size()) {
        // The index moves on before the asynchronous move starts, so the next call takes the next
        // application whatever becomes of this one. The application is copied because the
        // callbacks use it later.
        const auto app = run->apps[run->next++];
        // The bundle alone first: an application that stays keeps its data, which would be of no use
        // without it, and its settings would be lost.
        inventory_.moveToTrash({app.url}, [self, run, app](Outcome result) {
            // If the feature is gone, the chain stops here and `done` is not called.
            if (!self) return;
            run->take(result);
            // The bundle stayed, so its data is left alone and the run goes on with the next
            // application.
            if (!contains(result.moved, app.url)) return self->trashNext(run);
            run->outcome.movedBytes += app.bundleBytes;
            FileURLs data;
            for (const auto& location : app.dataLocations) data.push_back(location.url);
            self->inventory_.moveToTrash(data, [self, run, app](Outcome result) {
                if (!self) return;
                run->take(result);
                // Data may go only in part, so just the locations reported as moved are counted.
                for (const auto& location : app.dataLocations)
                    if (contains(result.moved, location.url)) run->outcome.movedBytes += location.bytes;
                self->trashNext(run);
            });
        });
        return;
    }

    FileURLs rest;
    // Sizes by standardized path, since the outcome names only URLs. `emplace` keeps the first
    // size if a path occurs twice.
    std::map<std::string, std::uint64_t> bytes;
    for (const auto& leftover : run->leftovers) {
        rest.push_back(leftover.url);
        bytes.emplace(leftover.url.standardized().path(), leftover.bytes);
    }
    for (const auto& installer : run->installers) {
        rest.push_back(installer.url);
        bytes.emplace(installer.url.standardized().path(), installer.bytes);
    }
    inventory_.moveToTrash(rest, [self, run, bytes](Outcome result) {
        if (!self) return;
        // Taken before the inventory is told to forget, so that `run->moved` covers this last
        // batch along with the bundles and data from the earlier stages.
        run->take(result);
        for (const auto& url : result.moved)
            if (const auto it = bytes.find(url.standardized().path()); it != bytes.end())
                run->outcome.movedBytes += it->second;
        // The inventory drops what moved without a new read.
        self->inventory_.forget(run->moved);
        // The only place where a run reports, once, after all stages.
        if (run->done) run->done(run->outcome);
    });
}

void AppsFeature::moveToTrash(AppsPage::Selection items, std::function<void(std::uint64_t movedBytes)> done)
{
    QPointer<AppsFeature> self(this);
    // The toast, the new read and the measurement wait for the whole run, so there is one of each
    // however many items were chosen.
    trash(items.apps, items.leftovers, items.installers, [self, done = std::move(done)](AppsTrashOutcome outcome) {
        if (!self) return;
        CleanupToast toast;
        toast.id = CleanupToast::newID();
        toast.title = AppsPage::trashToastTitle(outcome.movedBytes, outcome.failures);
        if (self->hooks_.showToast) self->hooks_.showToast(toast);
        // A full read is started even though the run has already dropped the moved items from the
        // inventory.
        self->inventory_.refresh();
        // The free space is measured again, and the disk watcher samples it.
        self->scanController_.refreshVolumeStorage();
        self->diskWatcher_.sample();
        // Last, after the toast is shown and the new read and measurement have been asked for.
        if (done) done(outcome.movedBytes);
    });
}

// Builds the step without moving anything. The items are looked up when the step runs, so it works
// on the inventory of that moment and not on the one present when the plan was made.
ReliefStep AppsFeature::appsStep(const AppsFilter& filter, const std::string& title, const std::string& id)
{
    ReliefStep step;
    step.id = id;
    step.title = title;
    step.how = "In the Trash \u00b7 Put Back works";
    step.doing = "Moving to the Trash\u2026";
    // Moving applications keeps no receipt of its own.
    step.needsRunReceipt = true;
    QPointer<AppsFeature> self(this);
    step.run = [self, filter](std::function<void(ReliefStepResult)> done) {
        // With no inventory read yet, the step counts as skipped and not as failed.
        if (!self || !self->inventory_.inventory()) return done(ReliefStepResult::skipped(appsNotReadText));
        const auto& inventory = *self->inventory_.inventory();
        std::vector<devdata::InstalledApp> apps;
        std::vector<devdata::AppLeftover> leftovers;
        std::vector<devdata::DownloadedInstaller> installers;
        switch (filter.kind) {
        // The path must match exactly. An application that has left the inventory since the plan
        // was made gives an empty list, and the step then ends as moved with 0 bytes.
        case AppsFilter::Case::app:
            for (const auto& app : inventory.apps)
                if (app.url.path() == filter.path) apps.push_back(app);
            break;
        case AppsFilter::Case::leftovers: leftovers = inventory.leftovers; break;
        case AppsFilter::Case::installers: installers = inventory.installers; break;
        // These two name no particular items, so nothing is chosen for them and whole lists of
        // applications are not moved by a step.
        case AppsFilter::Case::all:
        case AppsFilter::Case::unused: break;
        }
        self->trash(apps, leftovers, installers, [done](AppsTrashOutcome outcome) {
            // Moved bytes take precedence: 300 bytes moved and one item refused counts as moved
            // with 300. The step fails only when no bytes moved and there is a failure, and it
            // then gives the reason of the first one.
            if (outcome.movedBytes > 0) return done(ReliefStepResult::moved(outcome.movedBytes));
            if (!outcome.failures.empty()) return done(ReliefStepResult::failed(outcome.failures.front().second));
            done(ReliefStepResult::moved(0));
        });
    };
    return step;
}

} // namespace korvane::desktop
