// Free Space Now driven by the model: the planner's inputs, the chosen suggestions as steps and
// the hand-over of idle folders to the ordinary cleanup review.
#include "App/AppModel.hpp"

#include "Controllers/KorvaneTrash.hpp"

#include <QTimer>

#include <algorithm>

namespace korvane::desktop {

namespace {

using Kind = ReliefSuggestion::Kind;

// The kinds that can become a step of a run. They have to match the branches of reliefStep: a kind
// accepted here without a branch there yields no step and drops out silently.
bool runsHere(const Kind& kind)
{
    return kind.is<Kind::Prune>() || kind.is<Kind::DockerImages>() || kind.is<Kind::Trash>() ||
           kind.is<Kind::DockerBuildCache>() || kind.is<Kind::SimulatorRuntimes>() || kind.is<Kind::EmptyTrash>();
}

} // namespace

// Plans afresh from the current readings on every call, so a suggestion can vanish between the
// moment it was shown and the moment it is run.
std::vector<ReliefSuggestion> AppModel::reliefSuggestions() const
{
    ReliefInputs inputs;
    inputs.measurements = developerData_->measurements();
    inputs.docker = docker_->inventory();
    inputs.projects = scanner_->projects();
    inputs.trashedBytes = cleanupFeature_->trashedBytes();
    inputs.memory = developerData_->memory();
    // Opened by hand on a disk that is fine, it plans as for a low one.
    inputs.level = std::max(diskWatcher_->level(), advisor::DiskLevel::low);
    return ReliefPlanner::plan(inputs);
}

// Turns one suggestion into a runnable step, or returns nothing when its measurement, the Docker
// inventory or a cleaning plan is missing. The step carries the suggestion's id, so its result can
// be matched to the row.
std::optional<ReliefStep> AppModel::reliefStep(const ReliefSuggestion& suggestion)
{
    const auto now = environment_.clock->now();
    const auto& measurements = developerData_->measurements();
    // Shared by the two kinds that name a target by id. It looks the target up in the current
    // measurements and plans at the keepInUse level.
    auto targetPlan = [&](const std::string& targetID) -> std::optional<ReliefStep> {
        const auto it = std::find_if(measurements.begin(), measurements.end(),
                                     [&](const auto& m) { return m.target.id == targetID; });
        if (it == measurements.end()) return std::nullopt;
        auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, now);
        if (!plan) return std::nullopt;
        return cleaningStep(*plan, suggestion.id);
    };
    const auto& kind = suggestion.kind.value;
    if (const auto* prune = std::get_if<Kind::Prune>(&kind)) return targetPlan(prune->targetID);
    if (const auto* trash = std::get_if<Kind::Trash>(&kind)) return targetPlan(trash->targetID);
    if (std::holds_alternative<Kind::DockerImages>(kind)) {
        const auto& inventory = docker_->inventory();
        if (!inventory) return std::nullopt;
        auto plan = DevDataCleaningPlan::dockerImages(inventory->allNames(inventory->unusedImages()));
        if (!plan) return std::nullopt;
        return cleaningStep(*plan, suggestion.id);
    }
    // Takes the size from the suggestion, so unlike the image branch it needs no inventory here.
    if (std::holds_alternative<Kind::DockerBuildCache>(kind))
        return cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, std::nullopt, suggestion.bytes), suggestion.id);
    if (std::holds_alternative<Kind::SimulatorRuntimes>(kind)) {
        // This kind is looked up by its probe and not by a target id; the first measurement with
        // that probe is used.
        const auto it = std::find_if(measurements.begin(), measurements.end(), [](const auto& m) {
            return m.target.probe == devdata::DevDataProbe::simulatorRuntimes;
        });
        if (it == measurements.end()) return std::nullopt;
        auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, now);
        if (!plan) return std::nullopt;
        return cleaningStep(*plan, suggestion.id);
    }
    if (std::holds_alternative<Kind::EmptyTrash>(kind)) {
        auto step = emptyTrashStep(suggestion.id, suggestion.title, *history_, this, environment_.pool);
        // Deleting from the Trash goes through the model's exclusion with Put Back and cleanups.
        QPointer<AppModel> self(this);
        // inner copies the original function before the assignment replaces it; reading step.run
        // inside the new function would make it call itself.
        step.run = [self, inner = step.run](std::function<void(ReliefStepResult)> done) {
            if (!self) return done(ReliefStepResult::skipped(closedText));
            // A refusal reports a skipped step and never reaches endTrashDeletion, so the
            // exclusion is released only by the step that took it.
            if (!self->beginTrashDeletion()) return done(ReliefStepResult::skipped(cleanupRunningText));
            inner([self, done](ReliefStepResult result) {
                if (!self) return done(std::move(result));
                self->endTrashDeletion();
                // The step counts as done only after the disk state has been read again, so the
                // run does not move on with the free space from before the deletion.
                self->refreshDiskState([done, result] { done(result); });
            });
        };
        return step;
    }
    return std::nullopt;
}

// Starts the run and returns whether it was accepted. When it ends, Docker is read if a step used
// it, then the receipts are reloaded, the disk state is refreshed and after is called, in that
// order.
bool AppModel::runRelief(std::vector<ReliefStep> steps, std::optional<std::uint64_t> availableBefore,
                         std::function<void()> after)
{
    QPointer<AppModel> self(this);
    // Docker is read once for the whole run, after its last step, not once per step.
    const bool touchesDocker =
        std::any_of(steps.begin(), steps.end(), [](const ReliefStep& step) { return step.tool == "docker"; });
    // Kept because the flag may belong to a run already under way. It has to be set before run is
    // called, so a refused start puts the earlier value back and leaves that other run
    // undisturbed.
    const bool wasReadingAfter = readsDockerAfterRun_;
    readsDockerAfterRun_ = touchesDocker;
    const bool started = relief_->run(std::move(steps), availableBefore, std::nullopt, history_.get(),
                                      [self, touchesDocker, after = std::move(after)] {
                                          if (!self) return;
                                          self->readsDockerAfterRun_ = false;
                                          // Uses the copy taken at the start, since the member has
                                          // just been reset. Both Docker's own inventory and its
                                          // entry in the developer data are read again.
                                          if (touchesDocker) {
                                              self->docker_->refresh();
                                              self->developerData_->remeasureDocker();
                                          }
                                          self->history_->reloadReceipts([self, after] {
                                              if (!self) return;
                                              self->refreshDiskState([self, after] {
                                                  // after may be an empty function, as when
                                                  // freeSpaceNow leaves it out, and calling an empty
                                                  // std::function throws.
                                                  if (self && after) after();
                                              });
                                          });
                                      });
    if (!started) readsDockerAfterRun_ = wasReadingAfter;
    // Nothing ran, so nothing is cleared or refreshed; the user is told why.
    if (!started) setErrorMessage(std::string(reliefBusyText));
    return started;
}

// Runs the ticked suggestions. False means that nothing started: either no step came out of the
// selection, which shows no message here, or runRelief was refused, which does.
bool AppModel::freeSpaceNow(const std::set<std::string>& selection)
{
    std::vector<ReliefSuggestion> chosen;
    // The ids are matched against a fresh plan, so a tick whose suggestion no longer exists is
    // ignored.
    for (auto& suggestion : reliefSuggestions())
        if (selection.count(suggestion.id) && runsHere(suggestion.kind)) chosen.push_back(std::move(suggestion));
    // Moves emptying the Trash to the end and keeps the order of the rest: EmptyTrash, Prune,
    // DockerImages becomes Prune, DockerImages, EmptyTrash.
    std::stable_partition(chosen.begin(), chosen.end(),
                          [](const auto& suggestion) { return !suggestion.kind.template is<Kind::EmptyTrash>(); });
    std::vector<ReliefStep> steps;
    for (const auto& suggestion : chosen)
        if (auto step = reliefStep(suggestion)) steps.push_back(std::move(*step));
    if (steps.empty()) return false;
    std::optional<std::uint64_t> available;
    if (const auto& storage = diskWatcher_->storage()) available = storage->availableBytes;
    return runRelief(std::move(steps), available);
}

// Hands idle folders to the cleanup review instead of deleting them in the run. Ids that the
// presenter's snapshot doesn't know are skipped, and if none is left the sheet stays as it is.
void AppModel::reviewReliefFolders(const std::vector<std::string>& projectIDs)
{
    const auto& byID = presenter_->snapshot().projectsByID;
    std::vector<models::ProjectRecord> projects;
    for (const auto& id : projectIDs)
        if (const auto it = byID.find(id); it != byID.end()) projects.push_back(it->second);
    if (projects.empty()) return;
    // While a run is busy its sheet stays up, since it shows the progress.
    if (!relief_->isBusy()) relief_->setPresented(false);
    // The sheet closes before the review opens in its place.
    QTimer::singleShot(350, this, [this, projects] { cleanup_->buildPlans(projects, models::CleanupMode::trash); });
}

// Shows the sheet at once and lets stale readings catch up behind it; the suggestions are planned
// again from whatever has arrived.
void AppModel::openRelief()
{
    relief_->present();
    // The suggestions rest on recent measurements.
    const auto now = environment_.clock->now();
    developerData_->refreshIfStale(now);
    docker_->refreshIfStale(now);
    refreshDiskState({});
    navigation_->requestMainWindow();
}

} // namespace korvane::desktop
