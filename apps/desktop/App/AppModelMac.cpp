// The whole-computer plan: its inputs, the user's ticks, the rows' actions and one clean-up run.
#include "App/AppModel.hpp"

#include "Presentation/MacCleanupPlanner.hpp"

namespace korvane::desktop {

// Gathers the current state of the controllers into one input and hands it to the planner. Nothing
// is cached, so two calls can differ when a reading arrived in between; a caller that needs one
// consistent list keeps the returned plan.
MacPlan AppModel::macPlan() const
{
    MacPlanInputs inputs;
    inputs.map = mac_->map();
    inputs.inventory = mac_->inventory();
    inputs.measurements = developerData_->measurements();
    inputs.docker = docker_->inventory();
    inputs.projects = scanner_->projects();
    inputs.locations = scannedLocations();
    inputs.runningApps = mac_->runningApps();
    inputs.home = home_;
    // The time comes from the environment's clock and not from the system, so a substituted clock
    // also governs the plan.
    inputs.now = environment_.clock->now();
    return MacCleanupPlanner::plan(inputs);
}

std::vector<models::FileURL> AppModel::scannedLocations() const { return scanner_->locations(); }

// Needs both the map of the computer and the volume's storage figures; until both have been read
// the result is empty, not a breakdown with zeros.
std::optional<DiskBreakdown> AppModel::diskBreakdown() const
{
    const auto& map = mac_->map();
    const auto& storage = scanner_->volumeStorage();
    if (!map || !storage) return std::nullopt;
    // The sizes are unsigned, so a free figure above the total would wrap round to a huge number.
    // With 500 total and 520 available the result is 0; with 500 and 120 it is 380.
    const auto used = storage->availableBytes > storage->totalBytes ? 0 : storage->totalBytes - storage->availableBytes;
    return DiskBreakdown::make(*map, developerData_->measurements(), used, home_);
}

// The ticks that count right now: the user's stored choice, or the plan's defaults while none is
// stored, cut down to rows that still exist and can be selected. With stored ticks a and b and a
// plan that has lost b, the result is a alone.
std::set<std::string> AppModel::macSelection() const
{
    const auto plan = macPlan();
    // An empty stored set is a real choice, everything unticked, and does not fall back to the
    // defaults; only a missing one does.
    const auto chosen = mac_->planSelection().value_or(plan.defaultSelection());
    std::set<std::string> out;
    for (const auto& item : plan.items)
        if (item.isSelectable() && chosen.count(item.id)) out.insert(item.id);
    return out;
}

// Starts from the effective ticks, so the first toggle turns the defaults into a stored choice,
// and ids that have left the plan are dropped from it on the way.
void AppModel::toggleMacSelection(const std::string& id)
{
    auto selection = macSelection();
    // erase returns how many ids it removed: 1 means the row was ticked and is now off, 0 means it
    // was off and gets inserted.
    if (!selection.erase(id)) selection.insert(id);
    mac_->setPlanSelection(selection);
}

// Works like a header checkbox. In a tier with a and b where only a is ticked, the first call
// ticks both and the next one unticks both; ticks in other tiers stay as they are.
void AppModel::toggleMacTier(MacPlanTier tier)
{
    auto selection = macSelection();
    std::set<std::string> ids;
    for (const auto& item : macPlan().itemsIn(tier))
        if (item.isSelectable()) ids.insert(item.id);
    // For a tier without selectable rows this is true, and the loop below then has nothing to
    // change.
    const bool all = std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return selection.count(id) > 0; });
    for (const auto& id : ids) {
        if (all)
            selection.erase(id);
        else
            selection.insert(id);
    }
    mac_->setPlanSelection(selection);
}

// Carries out the action of a single row. For developer data this leads to a review, whereas
// cleanUpMac turns the same action into a step of a run.
void AppModel::perform(const MacPlanAction& action)
{
    if (const auto* add = action.as<MacPlanAction::AddLocations>()) {
        // Without a root the first folder becomes the root and the others are added to it: of
        // three folders, one goes to selectRoot and two to addLocations. With a root in place all
        // of them are added.
        if (!scanner_->root() && !add->folders.empty()) {
            scanner_->selectRoot(add->folders.front());
            if (add->folders.size() > 1) addLocations({add->folders.begin() + 1, add->folders.end()});
        } else {
            addLocations(add->folders);
        }
        select(NavigationItem::worktrees);
    } else if (const auto* clean = action.as<MacPlanAction::CleanDeveloperData>()) {
        // The page opens before the lookup, so the user lands on the target even when it has no
        // measurement or no cleaning plan and no review follows.
        openDeveloperData(clean->targetID);
        const auto& measurements = developerData_->measurements();
        const auto it = std::find_if(measurements.begin(), measurements.end(),
                                     [&](const auto& m) { return m.target.id == clean->targetID; });
        if (it == measurements.end()) return;
        if (auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, environment_.clock->now()))
            reviewDeveloperDataCleanup(*plan);
    } else if (const auto* show = action.as<MacPlanAction::ShowDeveloperData>()) {
        openDeveloperData(show->targetID);
    } else if (const auto* apps = action.as<MacPlanAction::Apps>()) {
        mac_->setAppsFilter(apps->filter);
        select(NavigationItem::apps);
    } else if (const auto* reveal = action.as<MacPlanAction::Reveal>()) {
        showInFileManager({reveal->url.path()});
    } else if (action.is<MacPlanAction::Worktrees>()) {
        setWorktreeFilter(WorktreeFilter::all);
        select(NavigationItem::worktrees);
    } else if (action.is<MacPlanAction::Docker>()) {
        select(NavigationItem::docker);
    } else if (action.is<MacPlanAction::OpenTrash>()) {
        openTrash();
    }
}

// Brings the inputs of macPlan up to date. A forced call reads all three controllers again;
// otherwise each decides by the age of its own reading, measured against the same moment.
void AppModel::refreshMac(bool force)
{
    // Set before the refresh, so that the reading started below works with the folders scanned now
    // and not with an earlier list.
    mac_->setAllowedLocations(scannedLocations());
    if (force) {
        mac_->refresh();
        developerData_->refresh();
        docker_->refresh();
    } else {
        const auto now = environment_.clock->now();
        mac_->refreshIfStale(now);
        developerData_->refreshIfStale(now);
        docker_->refreshIfStale(now);
    }
    refreshDiskState({});
}

// Opens the cleanup review for recent and dormant projects that have something to reclaim; it
// moves to the Trash and never starts a run itself.
void AppModel::reviewIdleProjects()
{
    // Cleared first, also when no candidate is left, so that one request leads to one review.
    mac_->setPendingProjectReview(false);
    std::vector<models::ProjectRecord> candidates;
    for (const auto& project : scanner_->projects())
        if ((project.state == models::ProjectState::recent || project.state == models::ProjectState::dormant) &&
            project.reclaimableBytes > 0)
            candidates.push_back(project);
    if (candidates.empty()) return;
    cleanup_->buildPlans(candidates, models::CleanupMode::trash);
}

// Turns the ticked rows into steps for a single relief run. Idle projects never become a step:
// they need the user's review, so only their title is kept and passed along with the run. The
// ticks are dropped only once the run has finished.
void AppModel::cleanUpMac()
{
    const auto plan = macPlan();
    // One plan serves both the selection and the work, and selectedItems picks from it by id, so
    // ids missing from it have no effect.
    const auto work = plan.selectedItems(macSelection());
    if (work.empty()) return;
    std::vector<ReliefStep> steps;
    std::optional<std::string> opensLast;
    const auto& measurements = developerData_->measurements();
    for (const auto& item : work) {
        if (const auto* clean = item.action.as<MacPlanAction::CleanDeveloperData>()) {
            const auto it = std::find_if(measurements.begin(), measurements.end(),
                                         [&](const auto& m) { return m.target.id == clean->targetID; });
            // A target whose measurement has gone is passed over; the other rows still run.
            if (it == measurements.end()) continue;
            if (auto cleaning =
                    DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, environment_.clock->now()))
                steps.push_back(cleaningStep(*cleaning, item.id));
        } else if (const auto* apps = item.action.as<MacPlanAction::Apps>()) {
            steps.push_back(appsStep(apps->filter, item.title, item.id));
        } else if (item.action.is<MacPlanAction::Worktrees>()) {
            opensLast = item.title;
        } else if (item.action.is<MacPlanAction::Docker>()) {
            const auto& inventory = docker_->inventory();
            if (!inventory) continue;
            // One Docker row can yield two steps, the build cache and the unused images, each
            // under its own fixed id. With an empty cache and three unused images only the image
            // step is added.
            if (inventory->buildCache.reclaimableBytes > 0)
                steps.push_back(cleaningStep(
                    DevDataCleaningPlan::dockerBuildCache(false, std::nullopt, inventory->buildCache.reclaimableBytes),
                    "docker-build-cache"));
            if (auto images = DevDataCleaningPlan::dockerImages(inventory->allNames(inventory->unusedImages())))
                steps.push_back(cleaningStep(*images, "docker-images"));
        }
    }
    // Written on every run that has work, so a run without idle projects also clears a request
    // left from an earlier one.
    mac_->setPendingProjectReview(opensLast.has_value());
    // When idle projects are the only work, there is nothing to run, so the review opens at once
    // and the relief sheet stays closed.
    if (steps.empty()) {
        if (opensLast) reviewIdleProjects();
        return;
    }
    relief_->present();
    // Free space before the run, the base for what it gains; left empty, not zero, when storage
    // has not been read.
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_->volumeStorage()) available = storage->availableBytes;
    QPointer<AppModel> self(this);
    auto after = [self] {
        if (!self) return;
        // Removing the stored choice brings the plan's defaults back for the next round.
        if (self->mac_->planSelection()) self->mac_->setPlanSelection(std::nullopt);
        self->mac_->refreshApps();
        self->updateLauncherBadge();
    };
    if (!relief_->run(std::move(steps), available, opensLast, history_.get(), [self, after] {
            if (!self) return;
            // The order matters: the receipts written by the run are reloaded first, then the disk
            // state is refreshed, and only then does the closing work above run.
            self->history_->reloadReceipts([self, after] {
                if (self) self->refreshDiskState(after);
            });
        }))
        // Nothing ran: the ticks stay, and the user is told why.
        setErrorMessage(std::string(reliefBusyText));
}

} // namespace korvane::desktop
