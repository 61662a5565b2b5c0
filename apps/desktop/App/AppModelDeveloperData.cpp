// Developer-data cleaning sessions, the one tool gate and opening a terminal.
#include "App/AppModel.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/ReliefSteps.hpp"

namespace korvane::desktop {

// Lets one cleaning at a time hold a tool's name. A second enter for the same name gets a refusal
// text, while nullopt means admitted. Only a caller that was admitted may call leave, or it would
// free the name for someone else while the first cleaning still runs.
ToolGate AppModel::toolGate()
{
    QPointer<AppModel> self(this);
    ToolGate gate;
    gate.enter = [self](const std::string& tool) -> std::optional<std::string> {
        if (!self) return std::string(closedText);
        if (!self->toolsRunning_.insert(tool).second) return tool + " is being cleaned already.";
        return std::nullopt;
    };
    gate.leave = [self](const std::string& tool) {
        if (self) self->toolsRunning_.erase(tool);
    };
    return gate;
}

std::optional<std::string> AppModel::inUseReason(const DevDataCleaningPlan& plan) const
{
    return DevDataCleaningSession::blockingReason(devdata::InUseGuard(environment_.runningProcesses), plan);
}

// Gate and tool are left unset here: the sheet's session adds its own, while a step's session goes
// without. The history is passed as a raw pointer and stays owned by the model.
DevDataCleaningSession::Environment AppModel::sessionEnvironment() const
{
    DevDataCleaningSession::Environment session;
    session.makeCleaner = environment_.devDataCleaner;
    session.history = history_.get();
    session.clock = environment_.clock;
    session.pool = environment_.pool;
    return session;
}

// A running session is never replaced; one that is waiting or has ended gives way to the new plan.
// The in-use reason is the one found now, and checkDevDataCleaningAgain can renew it while the
// session is in review.
void AppModel::reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan)
{
    if (devDataCleaning_ && devDataCleaning_->state().isRunning()) return;

    auto environment = sessionEnvironment();
    // The sheet's run asks the same gate as every other cleaning, for the plan's tool.
    environment.gate = toolGate();
    environment.tool = cleaningTool(plan);
    auto session = std::make_unique<DevDataCleaningSession>(plan, inUseReason(plan), std::move(environment));

    QPointer<AppModel> self(this);
    session->onFinished = [self](DevDataCleaningSession& ended) {
        if (!self) return;
        const auto plan = ended.plan();
        // Runs for every end, a failed one too, since a cleaning that stopped midway may still
        // have changed sizes. Only a finished one is announced.
        self->developerDataCleaningFinished(plan);
        const auto* finished = std::get_if<DevDataCleaningState::Finished>(&ended.state().value);
        if (!finished) return;
        const auto bytes = byteText(finished->freedBytes);
        if (plan.trashItems.empty()) {
            self->announce("Freed " + bytes + " from " + plan.name + ".");
            return;
        }
        self->announce("Moved " + bytes + " of " + plan.name + " to the Trash.");
        // The toast is built from receipts, so they are reloaded first and the one with this
        // session's id is picked. The id is copied because the session may be replaced before the
        // callback runs.
        self->history_->reloadReceipts([self, receiptID = ended.receiptID()] {
            if (!self) return;
            std::vector<models::CleanupReceipt> matching;
            if (receiptID)
                for (const auto& receipt : self->history_->receipts())
                    if (receipt.id == *receiptID) matching.push_back(receipt);
            self->setToast(CleanupToast::moved(matching));
        });
    };
    devDataCleaning_ = std::move(session);
    emit devDataCleaningChanged();
}

void AppModel::developerDataCleaningFinished(const DevDataCleaningPlan& plan, bool inRun)
{
    if (plan.remeasureTargetID) developerData_->remeasure(*plan.remeasureTargetID);
    // Outside a run Docker is read again each time. Inside one, readsDockerAfterRun_ turns this
    // off, so three Docker steps do not cause three readings here.
    if (plan.isDocker && !(inRun && readsDockerAfterRun_)) {
        docker_->refresh();
        developerData_->remeasureDocker();
    }
    QPointer<AppModel> self(this);
    history_->reloadReceipts([self] {
        if (!self) return;
        self->refreshDiskState([self] {
            if (self) self->diskWatcher_->sample();
        });
    });
}

// Only wraps the plan; nothing is cleaned until the step runs. The in-use check is made at that
// moment, so an app opened after the step was built still causes a skip.
ReliefStep AppModel::cleaningStep(const DevDataCleaningPlan& plan, const std::string& id)
{
    QPointer<AppModel> self(this);
    auto run = [self, plan](std::function<void(ReliefStepResult)> done) {
        if (!self) return done(ReliefStepResult::failed(closedText));
        // The step itself went through the gate; its session asks nothing more.
        if (auto reason = self->inUseReason(plan)) return done(ReliefStepResult::skipped(*reason));
        auto* session = new DevDataCleaningSession(plan, std::nullopt, self->sessionEnvironment(), self);
        session->onFinished = [self](DevDataCleaningSession& ended) {
            if (self) self->developerDataCleaningFinished(ended.plan(), true);
        };
        QObject::connect(session, &DevDataCleaningSession::ended, session, [self, session, done] {
            const auto state = session->state();
            const bool toTrash = !session->plan().trashItems.empty();
            // This handler is called by the session's own signal, so the session must not be
            // deleted on the spot.
            session->deleteLater();
            if (const auto* finished = std::get_if<DevDataCleaningState::Finished>(&state.value)) {
                const auto bytes = finished->freedBytes;
                // Part of it refused is a partial step, with the tool's words, never a plain success.
                if (finished->problem && !toTrash) {
                    // With 3 parts and 2 done the step reports 2 of 3. When no parts were counted
                    // it reports 0 of 1, so the total is never zero.
                    const int total = std::max(finished->parts, 1);
                    const int succeeded = finished->parts > 0 ? finished->partsDone : 0;
                    return done(ReliefStepResult::partial(bytes, false, succeeded, total, *finished->problem));
                }
                if (!toTrash) return done(ReliefStepResult::freed(bytes));
                if (!self) return done(ReliefStepResult::moved(bytes));
                // Done waits for the reload, so whoever handles the moved result already finds its
                // receipt in the history.
                self->history_->reloadReceipts([done, bytes] { done(ReliefStepResult::moved(bytes)); });
                return;
            }
            if (const auto* failed = std::get_if<DevDataCleaningState::Failed>(&state.value))
                return done(ReliefStepResult::failed(failed->reason));
            done(ReliefStepResult::failed(notFinishedText));
        });
        if (!session->run()) {
            delete session;
            done(ReliefStepResult::failed(notFinishedText));
        }
    };
    return desktop::reliefStep(plan, id, std::move(run), home_.path());
}

// Checks again whether the plan's data is in use, for a session still in review; in any other
// state the call does nothing.
void AppModel::checkDevDataCleaningAgain()
{
    auto* session = devDataCleaning_.get();
    if (!session || !std::holds_alternative<DevDataCleaningState::Review>(session->state().value)) return;
    QPointer<DevDataCleaningSession> asked(session);
    // Reading the process table can take a while: never on the main thread.
    runInBackground(
        environment_.pool, this,
        [processes = environment_.runningProcesses, plan = session->plan()] {
            // Works on copies of the process source and the plan, so the pool thread never touches
            // the model or the session.
            return DevDataCleaningSession::blockingReason(devdata::InUseGuard(processes), plan);
        },
        [self = QPointer<AppModel>(this), asked](BackgroundOutcome<std::optional<std::string>> outcome) {
            // The sheet may have been given another session during the check; an answer about the
            // old plan must not reach the new one.
            if (!self || !asked || self->devDataCleaning_.get() != asked.data()) return;
            // A check that could not be made never lets the plan run.
            if (outcome.error) return asked->recheck(describeError(outcome.error));
            asked->recheck(std::move(*outcome.value));
        });
}

void AppModel::showInFileManager(const std::vector<std::string>& paths)
{
    if (!paths.empty()) environment_.revealer->reveal(paths, this, [](bool) {});
}

} // namespace korvane::desktop
