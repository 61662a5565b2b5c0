// Moving applications, the data they keep, leftovers and installers to the Trash: from the Apps
// screen with a toast, or as one step of a Free Space Now run; and bringing My Computer forward.
#include "App/AppModel.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include <map>

namespace korvane::desktop {

// Moves apps, their data, leftovers and installers to the Trash as a chain of asynchronous steps,
// and reports the result as a toast or as the result of a relief step. One shared run object
// carries the lists, the position and the sums from callback to callback and lives as long as one
// of them holds it. Apps go one at a time, each bundle before its data; leftovers and installers
// follow together in a final move. That last step tells the inventory what moved and then calls
// done.
struct AppModel::AppsTrashRun {
    std::vector<devdata::InstalledApp> apps;
    std::vector<devdata::AppLeftover> leftovers;
    std::vector<devdata::DownloadedInstaller> installers;
    // Index of the next app to start. It advances before the move begins, so an app that stays
    // behind is not tried again.
    std::size_t next = 0;
    AppsTrashOutcome outcome;
    // Collects what moved in all steps, so the inventory can be told once at the end.
    std::vector<models::FileURL> moved;
    std::function<void(AppsTrashOutcome)> done;
};

namespace {

// Compares paths only, so two URL objects for the same path match even if they differ otherwise.
bool contains(const std::vector<models::FileURL>& urls, const models::FileURL& url)
{
    return std::any_of(urls.begin(), urls.end(), [&](const auto& each) { return each.path() == url.path(); });
}

// Cuts at the last dot only: "Tool.app" becomes "Tool" and "data.tar.gz" becomes "data.tar", while
// ".cache" and a name without a dot stay whole.
std::string withoutExtension(const models::FileURL& url)
{
    auto name = url.lastPathComponent();
    // A leading dot starts a hidden name, not an extension.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

} // namespace

// Copies the three lists into the run, so the caller's vectors may change or go away while the
// moves are under way.
void AppModel::trash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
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

// Each call starts one app, and its callbacks call this again. With two apps it is entered three
// times: once for each app and once more for the rest.
void AppModel::trashApps(std::shared_ptr<AppsTrashRun> run)
{
    QPointer<AppModel> self(this);
    auto keep = [run](const MacOverviewController::TrashOutcome& result) {
        run->moved.insert(run->moved.end(), result.moved.begin(), result.moved.end());
        run->outcome.failures.insert(run->outcome.failures.end(), result.failed.begin(), result.failed.end());
    };

    if (run->next < run->apps.size()) {
        const auto app = run->apps[run->next++];
        // The bundle alone first: its data follows only when the bundle itself went.
        mac_->moveToTrash({app.url}, [self, run, app, keep](MacOverviewController::TrashOutcome result) {
            // When the model is gone the chain stops here and done is not called.
            if (!self) return;
            keep(result);
            // The failure is already recorded by keep; no bytes are added, and the chain goes on
            // with the next app.
            if (!contains(result.moved, app.url)) return self->trashApps(run);
            run->outcome.movedBytes += app.bundleBytes;
            // May stay empty for an app without data. The chain continues only from the callback,
            // so it relies on an answer for an empty list too.
            std::vector<models::FileURL> data;
            for (const auto& location : app.dataLocations) data.push_back(location.url);
            self->mac_->moveToTrash(data, [self, run, app, keep](MacOverviewController::TrashOutcome result) {
                if (!self) return;
                keep(result);
                // Adds only what really moved: of two locations with 300 and 50 bytes, a failure
                // of the second adds 300.
                for (const auto& location : app.dataLocations)
                    if (contains(result.moved, location.url)) run->outcome.movedBytes += location.bytes;
                self->trashApps(run);
            });
        });
        return;
    }

    std::vector<models::FileURL> rest;
    std::map<std::string, std::uint64_t> bytes;
    for (const auto& leftover : run->leftovers) {
        rest.push_back(leftover.url);
        // emplace keeps the first entry, so a path listed twice is counted with its first size.
        bytes.emplace(leftover.url.path(), leftover.bytes);
    }
    for (const auto& installer : run->installers) {
        rest.push_back(installer.url);
        bytes.emplace(installer.url.path(), installer.bytes);
    }
    mac_->moveToTrash(rest, [self, run, keep, bytes](MacOverviewController::TrashOutcome result) {
        if (!self) return;
        keep(result);
        for (const auto& url : result.moved)
            if (const auto it = bytes.find(url.path()); it != bytes.end()) run->outcome.movedBytes += it->second;
        // The inventory drops what moved without a new read.
        self->mac_->forget(run->moved);
        // Called after the inventory has dropped the moved items, so the receiver no longer finds
        // them there.
        if (run->done) run->done(run->outcome);
    });
}

// With no failure it gives the plain success text, even for zero bytes.
std::string AppModel::trashToastTitle(const AppsTrashOutcome& outcome)
{
    const auto size = byteText(outcome.movedBytes);
    if (outcome.failures.empty())
        return "Moved " + size + " to the Trash. " + std::string(platform_words::putBackInFileManager) +
               "; the space comes back when you empty it.";
    std::string lines;
    // Names at most three failures, while the count in the title covers them all: five failures
    // read "5 stayed" over three lines.
    for (std::size_t i = 0; i < outcome.failures.size() && i < 3; ++i) {
        if (i) lines += "\n";
        lines += withoutExtension(outcome.failures[i].first) + ": " + outcome.failures[i].second;
    }
    if (outcome.movedBytes > 0)
        return "Moved " + size + "; " + std::to_string(outcome.failures.size()) + " stayed.\n" + lines;
    return "Nothing moved.\n" + lines;
}

void AppModel::moveToTrash(const std::vector<devdata::InstalledApp>& apps,
                           const std::vector<devdata::AppLeftover>& leftovers,
                           const std::vector<devdata::DownloadedInstaller>& installers)
{
    QPointer<AppModel> self(this);
    trash(apps, leftovers, installers, [self](AppsTrashOutcome outcome) {
        if (!self) return;
        CleanupToast toast;
        toast.id = CleanupToast::newID();
        toast.title = trashToastTitle(outcome);
        self->setToast(toast);
        self->mac_->refreshApps();
        self->refreshDiskState({});
    });
}

// Only describes the step. The filter is copied, and the inventory is looked up when the step
// runs, so it acts on what is known then and not at planning time.
ReliefStep AppModel::appsStep(const AppsFilter& filter, const std::string& title, const std::string& id)
{
    ReliefStep step;
    step.id = id;
    step.title = title;
    step.how = "In the Trash \u00b7 Put Back works";
    step.doing = "Moving to the Trash\u2026";
    // Moving applications keeps no receipt of its own.
    step.needsRunReceipt = true;
    QPointer<AppModel> self(this);
    step.run = [self, filter](std::function<void(ReliefStepResult)> done) {
        if (!self || !self->mac_->inventory()) return done(ReliefStepResult::skipped(appsNotReadText));
        const auto& inventory = *self->mac_->inventory();
        // Copies, because the inventory can change while the moves are under way.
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
        // These two kinds select nothing, so the step ends as moved with 0 bytes.
        case AppsFilter::Case::all:
        case AppsFilter::Case::unused: break;
        }
        self->trash(apps, leftovers, installers, [done](AppsTrashOutcome outcome) {
            // A partly successful run counts as moved; a failure text is passed on only when no
            // bytes moved, and then just the first.
            if (outcome.movedBytes > 0) return done(ReliefStepResult::moved(outcome.movedBytes));
            if (!outcome.failures.empty()) return done(ReliefStepResult::failed(outcome.failures.front().second));
            done(ReliefStepResult::moved(0));
        });
    };
    return step;
}

void AppModel::openMyMac()
{
    // Closes the relief presentation only when it is idle; a run in progress stays on screen.
    if (!relief_->isBusy() && relief_->isPresented()) relief_->setPresented(false);
    select(NavigationItem::myMac);
    // The shell raises the window, or opens it again when it was closed.
    navigation_->requestMainWindow();
}

} // namespace korvane::desktop
