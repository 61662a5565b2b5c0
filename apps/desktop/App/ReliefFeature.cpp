// Free Space Now: the planner's inputs, the chosen suggestions as steps, the hand-over of idle
// folders to the ordinary cleanup review, the step of a developer-data plan and the one tool gate.
#include "App/ReliefFeature.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskState.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace korvane::desktop {

namespace {

using Kind = ReliefSuggestion::Kind;

// The kinds that freeSpaceNow() may run as steps. It must agree with the branches of reliefStep():
// a kind added only here yields no step, and one added only there is filtered out before it is
// asked for.
bool runsHere(const Kind& kind)
{
    return kind.is<Kind::Prune>() || kind.is<Kind::DockerImages>() || kind.is<Kind::Trash>() ||
           kind.is<Kind::DockerBuildCache>() || kind.is<Kind::SimulatorRuntimes>() || kind.is<Kind::EmptyTrash>();
}

} // namespace

ReliefFeature::ReliefFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      relief_(dependencies.controllers.relief),
      developerData_(dependencies.controllers.developerData),
      docker_(dependencies.controllers.docker),
      diskWatcher_(dependencies.controllers.diskWatcher),
      scanController_(dependencies.controllers.scanController),
      history_(dependencies.controllers.history),
      presenter_(dependencies.controllers.presenter),
      cleanup_(dependencies.controllers.cleanup),
      diskState_(dependencies.controllers.diskState),
      environment_(std::move(dependencies.environment)),
      hooks_(std::move(dependencies.hooks))
{
    // These three signals are passed straight on, signal to signal, so listeners need to know only
    // this feature and not the controller behind it.
    connect(&relief_, &ReliefController::isPresentedChanged, this, &ReliefFeature::isPresentedChanged);
    connect(&relief_, &ReliefController::phaseChanged, this, &ReliefFeature::phaseChanged);
    connect(&relief_, &ReliefController::isBusyChanged, this, &ReliefFeature::isBusyChanged);
    using C = ReliefController;
    // Eight separate changes arrive as one runStateChanged, so a listener reads runState() again
    // as a whole. A step that changes several values can fire it several times. The duration has
    // no signal in this list.
    for (auto signal : {&C::rowsChanged, &C::freedBytesChanged, &C::movedBytesChanged, &C::availableBeforeChanged,
                        &C::startedAtChanged, &C::finishedAtChanged, &C::opensLastChanged, &C::receiptIDChanged})
        connect(&relief_, signal, this, &ReliefFeature::runStateChanged);
}

ReliefFeature::~ReliefFeature()
{
    // The sessions of running steps go before the controllers and the history they work with:
    // their tools get a moment to end, then are stopped, and every receipt is finished.
    const auto sessions = findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly);
    // cleaningStep() parents its sessions to this object, which is why direct children are the
    // complete list of them.
    DevDataCleaningSession::endRuns({sessions.begin(), sessions.end()});
    // The children are looked up again instead of reusing the first list, so a session that went
    // away during endRuns() is not deleted twice. Left to the QObject base, they would be deleted
    // only after this object's own members were gone.
    qDeleteAll(findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly));
}

bool ReliefFeature::isPresented() const { return relief_.isPresented(); }
void ReliefFeature::setPresented(bool presented) { relief_.setPresented(presented); }
ReliefPhase ReliefFeature::phase() const { return relief_.phase(); }
bool ReliefFeature::isBusy() const { return relief_.isBusy(); }

ReliefRunState ReliefFeature::runState() const
{
    // Values are matched by position, so this order must follow that of ReliefRunState.
    return {relief_.rows(),      relief_.freedBytes(), relief_.movedBytes(), relief_.availableBefore(),
            relief_.startedAt(), relief_.finishedAt(), relief_.opensLast(),  relief_.receiptID(),
            relief_.duration()};
}

std::set<std::string> ReliefFeature::selection(const std::vector<ReliefSuggestion>& suggestions) const
{
    return relief_.selection(suggestions);
}

void ReliefFeature::toggle(const std::string& id, const std::set<std::string>& currentSelection)
{
    relief_.toggle(id, currentSelection);
}

void ReliefFeature::present() { relief_.present(); }

bool ReliefFeature::rerun(const std::string& id, std::function<void()> done) { return relief_.rerun(id, std::move(done)); }

void ReliefFeature::trashEmptied(std::uint64_t freedBytes, std::uint64_t stillInTrash)
{
    relief_.trashEmptied(freedBytes, stillInTrash);
}

// Plans afresh from what the controllers hold at this moment; it starts no measurement itself. Two
// calls can therefore differ when a measurement arrives in between.
std::vector<ReliefSuggestion> ReliefFeature::reliefSuggestions() const
{
    ReliefInputs inputs;
    inputs.measurements = developerData_.measurements();
    inputs.docker = docker_.inventory();
    inputs.projects = scanController_.projects();
    inputs.trashedBytes = diskState_.trashedBytes();
    inputs.memory = developerData_.memory();
    // Opened by hand on a disk that is fine, it plans as for a low one.
    inputs.level = std::max(diskWatcher_.level(), advisor::DiskLevel::low);
    return ReliefPlanner::plan(inputs);
}

// Turns one suggestion into a runnable step, or nothing when its measurement, inventory or plan is
// no longer there. The caller has to expect that, since the suggestion may be older than the data
// looked up here.
std::optional<ReliefStep> ReliefFeature::reliefStep(const ReliefSuggestion& suggestion)
{
    const auto now = environment_.clock->now();
    const auto& measurements = developerData_.measurements();
    // Shared by Prune and Trash, which both name their target by id. The plan is built from the
    // current measurement, not from the bytes in the suggestion.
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
    // Images are picked from the present inventory, so the step covers what is unused now. Without
    // an inventory there is nothing to name, and so no step.
    if (std::holds_alternative<Kind::DockerImages>(kind)) {
        const auto& inventory = docker_.inventory();
        if (!inventory) return std::nullopt;
        auto plan = DevDataCleaningPlan::dockerImages(inventory->allNames(inventory->unusedImages()),
                                                   inventory->buildCache.imageLayerBytes);
        if (!plan) return std::nullopt;
        return cleaningStep(*plan, suggestion.id);
    }
    if (std::holds_alternative<Kind::DockerBuildCache>(kind))
        return cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, std::nullopt, suggestion.bytes), suggestion.id);
    // The measurement is found by its probe, as no target id is read from this kind; the first
    // match is used.
    if (std::holds_alternative<Kind::SimulatorRuntimes>(kind)) {
        const auto it = std::find_if(measurements.begin(), measurements.end(), [](const auto& m) {
            return m.target.probe == devdata::DevDataProbe::simulatorRuntimes;
        });
        if (it == measurements.end()) return std::nullopt;
        auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, now);
        if (!plan) return std::nullopt;
        return cleaningStep(*plan, suggestion.id);
    }
    if (std::holds_alternative<Kind::EmptyTrash>(kind)) {
        auto step = emptyTrashStep(suggestion.id, suggestion.title, history_, this, environment_.pool);
        // Deleting from the Trash goes through the exclusion with Put Back and cleanups.
        QPointer<ReliefFeature> self(this);
        // The capture copies the original run before the assignment replaces it; calling step.run
        // from inside the wrapper would call the wrapper again. When beginTrashDeletion() refuses,
        // the inner run never starts and the step counts as skipped, so endTrashDeletion() is not
        // called either.
        step.run = [self, inner = step.run](std::function<void(ReliefStepResult)> done) {
            if (!self) return done(ReliefStepResult::skipped(ReliefTexts::closed));
            if (!self->hooks_.beginTrashDeletion()) return done(ReliefStepResult::skipped(ReliefTexts::cleanupRunning));
            inner([self, done](ReliefStepResult result) {
                if (!self) return done(std::move(result));
                // Gives the exclusion back before the refresh, and reports the result only after
                // it, so whoever handles the result finds the Trash figures read again.
                self->hooks_.endTrashDeletion();
                self->diskState_.refresh([done, result] { done(result); });
            });
        };
        return step;
    }
    return std::nullopt;
}

// Starts the steps as one run and returns whether it started. On completion the order is Docker,
// receipts, disk state and then the caller's callback, which thus sees reloaded receipts and a
// refreshed disk state.
bool ReliefFeature::runRelief(std::vector<ReliefStep> steps, std::optional<std::uint64_t> availableBefore,
                              std::function<void()> after)
{
    QPointer<ReliefFeature> self(this);
    // Docker is read once for the whole run, after its last step, not once per step.
    const bool touchesDocker =
        std::any_of(steps.begin(), steps.end(), [](const ReliefStep& step) { return step.tool == "docker"; });
    // The flag is set before run(), because a step may finish while that call is still under way.
    // The old value is kept for the case that the run is refused.
    const bool wasReadingAfter = readsDockerAfterRun_;
    readsDockerAfterRun_ = touchesDocker;
    const bool started = relief_.run(std::move(steps), availableBefore, std::nullopt, &history_,
                                     [self, touchesDocker, after = std::move(after)] {
                                         if (!self) return;
                                         // Lowered before anything is read, so a Docker cleaning
                                         // that ends later reads Docker for itself again.
                                         self->readsDockerAfterRun_ = false;
                                         if (touchesDocker) {
                                             self->docker_.refresh();
                                             self->developerData_.remeasureDocker();
                                         }
                                         self->history_.reloadReceipts([self, after] {
                                             if (!self) return;
                                             self->diskState_.refresh([self, after] {
                                                 if (self && after) after();
                                             });
                                         });
                                     });
    // A refused run must not disturb the one in progress. Say a Docker run has set the flag and a
    // second run without Docker is refused: leaving false here would make each remaining Docker
    // step of the first read Docker again.
    if (!started) readsDockerAfterRun_ = wasReadingAfter;
    // Nothing ran, so nothing is cleared or refreshed; the user is told why.
    if (!started) hooks_.raiseAlert(std::string(ReliefTexts::busy));
    return started;
}

// Plans again and keeps the suggestions whose ids are in the selection, so an id that is no longer
// suggested is ignored. False means either that no step came out of it, which is silent, or that
// runRelief() was refused, which raises an alert.
bool ReliefFeature::freeSpaceNow(const std::set<std::string>& selection)
{
    std::vector<ReliefSuggestion> chosen;
    for (auto& suggestion : reliefSuggestions())
        if (selection.count(suggestion.id) && runsHere(suggestion.kind)) chosen.push_back(std::move(suggestion));
    // Emptying the Trash moves to the end of the list and the other steps keep the planner's
    // order. Chosen as EmptyTrash, Prune, Trash, they become Prune, Trash, EmptyTrash.
    std::stable_partition(chosen.begin(), chosen.end(),
                          [](const auto& suggestion) { return !suggestion.kind.template is<Kind::EmptyTrash>(); });
    std::vector<ReliefStep> steps;
    for (const auto& suggestion : chosen)
        if (auto step = reliefStep(suggestion)) steps.push_back(std::move(*step));
    if (steps.empty()) return false;
    // Stays empty when the watcher has no storage reading, so an unknown amount is not passed on
    // as zero.
    std::optional<std::uint64_t> available;
    if (const auto& storage = diskWatcher_.storage()) available = storage->availableBytes;
    return runRelief(std::move(steps), available);
}

void ReliefFeature::reviewReliefFolders(const std::vector<std::string>& projectIDs)
{
    const auto& byID = presenter_.snapshot().projectsByID;
    std::vector<records::ProjectRecord> projects;
    // Ids missing from the snapshot are skipped. The records are copied, because the review is
    // built later, when the snapshot may have changed.
    for (const auto& id : projectIDs)
        if (const auto it = byID.find(id); it != byID.end()) projects.push_back(it->second);
    // With no known project left, the sheet stays as it is and no review opens.
    if (projects.empty()) return;
    // During a run the sheet stays open, while the review is still built after the delay. Passing
    // this object as the timer's context drops the call if the feature is destroyed first.
    if (!relief_.isBusy()) relief_.setPresented(false);
    // The sheet closes before the review opens in its place.
    QTimer::singleShot(350, this, [this, projects] { cleanup_.buildPlans(projects, records::CleanupMode::trash); });
}

void ReliefFeature::openRelief()
{
    relief_.present();
    // The suggestions rest on recent measurements.
    const auto now = environment_.clock->now();
    developerData_.refreshIfStale(now);
    docker_.refreshIfStale(now);
    diskState_.refresh();
    hooks_.requestMainWindow();
}

// All gates made here share one set of running tools. The first enter("docker") returns nothing
// and is admitted; a second one before leave("docker") gets the refusal text. Only an admitted
// caller may leave, since a refused one would release the other's hold.
ToolGate ReliefFeature::toolGate()
{
    QPointer<ReliefFeature> self(this);
    ToolGate gate;
    gate.enter = [self](const std::string& tool) -> std::optional<std::string> {
        if (!self) return std::string(ReliefTexts::closed);
        if (!self->toolsRunning_.insert(tool).second) return tool + " is being cleaned already.";
        return std::nullopt;
    };
    gate.leave = [self](const std::string& tool) {
        if (self) self->toolsRunning_.erase(tool);
    };
    return gate;
}

// The history is passed as a plain pointer, so a session must end before the history does; the
// destructor sees to that for the sessions it owns.
DevDataCleaningSession::Environment ReliefFeature::sessionEnvironment() const
{
    DevDataCleaningSession::Environment session;
    session.makeCleaner = environment_.devDataCleaner;
    session.history = &history_;
    session.clock = environment_.clock;
    session.pool = environment_.pool;
    session.runningProcesses = environment_.runningProcesses;
    return session;
}

void ReliefFeature::developerDataCleaningFinished(const DevDataCleaningPlan& plan, bool inRun)
{
    if (plan.remeasureTargetID) developerData_.remeasure(*plan.remeasureTargetID);
    // Within a run that reads Docker at its end, this reading is left to runRelief(). In any other
    // case, including a step that runs while the flag is down, Docker is read here.
    if (plan.isDocker && !(inRun && readsDockerAfterRun_)) {
        docker_.refresh();
        developerData_.remeasureDocker();
    }
    QPointer<ReliefFeature> self(this);
    // One after the other: receipts, then disk state, then a new sample of the disk. Each stage
    // checks the pointer again, because the feature may go away between them.
    history_.reloadReceipts([self] {
        if (!self) return;
        self->diskState_.refresh([self] {
            if (self) self->diskWatcher_.sample();
        });
    });
}

// Wraps a plan in a step that creates its session only when run. From there the session first
// checks for tools in use, then runs, and its end state is translated into a step result. Each way
// out answers through done.
ReliefStep ReliefFeature::cleaningStep(const DevDataCleaningPlan& plan, const std::string& id)
{
    QPointer<ReliefFeature> self(this);
    // The step and its run closure share this one value. It is read when the step starts, so an id
    // filled in after the step was built still reaches the session.
    auto runReceiptID = std::make_shared<std::optional<std::string>>();
    auto run = [self, plan, runReceiptID](std::function<void(ReliefStepResult)> done) {
        if (!self) return done(ReliefStepResult::failed(ReliefTexts::closed));
        // What the removal leaves as build cache is told apart from other cache by this.
        if (plan.removesDockerImages) self->docker_.rememberImageLayers();
        // The step itself went through the gate; its session asks nothing more.
        auto environment = self->sessionEnvironment();
        environment.runReceiptID = *runReceiptID;
        // Owned by the feature as its child, and released with deleteLater() on each way out
        // below, since those handlers run inside the session's own signals.
        auto* session = new DevDataCleaningSession(plan, std::nullopt, std::move(environment), self);
        session->onFinished = [self](DevDataCleaningSession& ended) {
            if (self) self->developerDataCleaningFinished(ended.plan(), true);
        };
        QObject::connect(session, &DevDataCleaningSession::ended, session, [self, session, done] {
            // A copy of the state, so the pointers taken into it below do not depend on the
            // session.
            const auto state = session->state();
            const bool toTrash = !session->plan().trashItems.empty();
            session->deleteLater();
            if (const auto* finished = std::get_if<DevDataCleaningState::Finished>(&state.value)) {
                const auto bytes = finished->freedBytes;
                // Part of it refused is a partial step, with the tool's words, never a plain success.
                if (finished->problem && !toTrash) {
                    // With 3 parts and 2 done this reports 2 of 3. With no parts counted it
                    // reports 0 of 1, so the total is never zero.
                    const int total = std::max(finished->parts, 1);
                    const int succeeded = finished->parts > 0 ? finished->partsDone : 0;
                    return done(
                        ReliefStepResult::partial(bytes, false, succeeded, total, *finished->problem, finished->note));
                }
                // Bytes moved to the Trash are reported as moved, not freed, because they still
                // take up disk space there. In that case the receipts are reloaded before the step
                // reports.
                if (!toTrash) return done(ReliefStepResult::freed(bytes, finished->note));
                if (!self) return done(ReliefStepResult::moved(bytes));
                self->history_.reloadReceipts([done, bytes] { done(ReliefStepResult::moved(bytes)); });
                return;
            }
            if (const auto* failed = std::get_if<DevDataCleaningState::Failed>(&state.value))
                return done(ReliefStepResult::failed(failed->reason));
            // An end in any state other than finished or failed still answers the step, as not
            // finished.
            done(ReliefStepResult::failed(ReliefTexts::notFinished));
        });
        // A tool of the plan running skips the step; otherwise it runs once the check has answered.
        QObject::connect(
            session, &DevDataCleaningSession::inUseChecked, session,
            [session, done] {
                // Connected for a single answer, so a later check on the same session cannot start
                // it a second time.
                const auto* review = std::get_if<DevDataCleaningState::Review>(&session->state().value);
                if (review && review->blockingReason) {
                    // Copied out of the session's state first, so it can be moved into the result.
                    auto reason = *review->blockingReason;
                    session->deleteLater();
                    return done(ReliefStepResult::skipped(std::move(reason)));
                }
                // A session that refuses to start is answered and released here rather than left
                // to its ended signal.
                if (!session->run()) {
                    session->deleteLater();
                    done(ReliefStepResult::failed(ReliefTexts::notFinished));
                }
            },
            Qt::SingleShotConnection);
        // Called last, when both handlers are connected, so an answer given within this call is
        // not missed.
        session->checkInUse();
    };
    auto step = desktop::reliefStep(plan, id, std::move(run), environment_.home.path());
    step.runReceiptID = std::move(runReceiptID);
    return step;
}

} // namespace korvane::desktop
