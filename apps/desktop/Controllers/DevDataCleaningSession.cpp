#include "Controllers/ReceiptWriting.hpp"
#include "Controllers/DevDataCleaningSession.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/Logging.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Presentation/RoomTexts.hpp"

#include "korvane/devdata/ProcRunningProcesses.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"

#include <QPointer>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace korvane::desktop {

using devdata::DevDataCleaner;
using records::CandidateResult;
using records::CleanupReceipt;
using records::CleanupStatus;
using State = DevDataCleaningState;

namespace {

std::string newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::vector<std::string> pathsOf(const std::vector<records::FileURL>& urls)
{
    std::vector<std::string> paths;
    for (const auto& url : urls) paths.push_back(url.path());
    return paths;
}

std::string joinedCommands(const std::vector<devdata::ToolCommand>& commands)
{
    std::string text;
    for (const auto& command : commands) {
        if (!text.empty()) text += " && ";
        text += command.display();
    }
    return text;
}

} // namespace

// What the background work hands back to the main thread.
struct DevDataCleaningOutcome {
    State state;
    OptionalReceiptID receiptID;
    OptionalProblem recordingProblem;
    // Ended through the normal path: the finish callback runs.
    bool completed = false;
};

namespace {



OptionalProblem notFinished(const std::optional<std::string>& failure)
{
    if (!failure) return std::nullopt;
    return "The cleaning ran, but Korvane couldn't finish its receipt: " + records::trimmedDescription(*failure) +
           ". The receipt stays open in History until the next launch sets it from what was recorded.";
}

struct Run {
    DevDataCleaningPlan plan;
    std::string receiptID;
    records::Date createdAt;
    ReceiptWriting* history;
    DevDataCleaner cleaner;
    std::shared_ptr<std::atomic<bool>> stopped;
    devdata::OutputSink onOutput;
};

// The planned receipt as stored. It also names what the run means to clean and its estimate,
// so a receipt whose last write failed can be finished from its results at the next launch.
CleanupReceipt plannedReceipt(const Run& run, bool trash)
{
    CleanupReceipt receipt;
    receipt.id = run.receiptID;
    receipt.projectID = "devdata:" + run.plan.receiptID;
    receipt.mode = trash ? records::CleanupMode::trash : records::CleanupMode::toolCommand;
    receipt.createdAt = run.createdAt;
    if (trash) {
        for (const auto& item : run.plan.trashItems) {
            if (!item.url) continue;
            receipt.paths.push_back(item.url->path());
            receipt.estimatedBytes += item.freeableBytes;
        }
    } else {
        receipt.paths = pathsOf(run.plan.locations);
        receipt.estimatedBytes = run.plan.estimatedBytes;
        receipt.command = joinedCommands(run.plan.commands);
    }
    receipt.status = CleanupStatus::planned;
    receipt.repositoryName = run.plan.name;
    return receipt;
}

DevDataCleaningOutcome notRecorded(const std::exception& error)
{
    const auto* stored = dynamic_cast<const persistence::PersistenceError*>(&error);
    if (stored && stored->isFull()) {
        qCWarning(cleanupLog, "cleaning not run: %s", logText(error.what()).constData());
        return {State{State::Failed{std::string(DevDataCleaningSession::notRecordedPrefix) + RoomTexts::whatToDo, true}},
                {},
                {},
                false};
    }
    return {State{State::Failed{std::string(DevDataCleaningSession::notRecordedPrefix) + error.what()}}, {}, {}, false};
}

DevDataCleaningOutcome refused(const Run& run, const DevDataCleaner::Refusal& refusal)
{
    qCInfo(cleanupLog, "cleaning %s refused: %s", logText(run.plan.name).constData(),
           logText(refusal.description()).constData());
    auto failure = finalizeReceiptWithRetry(*run.history, run.receiptID, CleanupStatus::canceled, {}, 0);
    return {State{State::Failed{refusal.description()}}, {}, notFinished(failure), false};
}

DevDataCleaningOutcome performCommands(Run& run)
{
    try {
        run.history->insertPlannedReceipt(plannedReceipt(run, false));
    } catch (const std::exception& error) {
        return notRecorded(error);
    }

    devdata::DevDataCommandOutcome outcome;
    try {
        outcome = run.cleaner.run(run.plan.commands, run.plan.guardNames, run.plan.locations, run.plan.freed,
                                  run.onOutput);
    } catch (const DevDataCleaner::Refusal& refusal) {
        return refused(run, refusal);
    }

    const bool succeeded = outcome.succeeded();
    std::optional<std::string> reason = outcome.failureReason();
    // A tool ended by Stop reads as stopped, not as one that took too long.
    if (!succeeded && *run.stopped) reason = DevDataCleaningSession::stoppedReason;

    const std::string path = run.plan.locations.empty() ? run.plan.name : run.plan.locations.front().path();
    std::vector<CandidateResult> results;
    int done = 0;
    // Items with the user's names are counted one by one even when there is only one.
    const bool named = run.plan.commandItems.size() == run.plan.commands.size() && !run.plan.commandItems.empty();
    const bool oneByOne = run.plan.freed.triesEach() && (run.plan.commands.size() > 1 || named);
    std::vector<std::string> removedItems;
    if (oneByOne && !*run.stopped) {
        // Each command removes an item of its own: each gets its result, a refusal in plain words
        // where Docker's are known, else in the tool's own.
        std::string refusals;
        for (std::size_t i = 0; i < run.plan.commands.size(); ++i) {
            const auto& command = run.plan.commands[i];
            const std::string item = named ? run.plan.commandItems[i]
                                           : command.arguments.empty() ? command.display() : command.arguments.back();
            if (i < outcome.results.size() && outcome.results[i].succeeded()) {
                ++done;
                removedItems.push_back(item);
                results.push_back({item, CandidateResult::Outcome{CandidateResult::Removed{}}});
                continue;
            }
            std::string why = "It didn't run.";
            std::optional<std::string> plain;
            if (i < outcome.results.size()) {
                why = outcome.results[i].failureReason().value_or("It didn't finish.");
                if (named && run.plan.isDocker) plain = devdata::DockerInventory::refusal(outcome.results[i].output);
            }
            if (plain) why = item + " " + *plain;
            results.push_back({item, CandidateResult::Outcome{CandidateResult::Failed{why}}});
            if (!refusals.empty()) refusals += "\n";
            refusals += plain ? why : item + ": " + why;
        }
        if (!succeeded) reason = refusals;
    } else {
        done = succeeded ? 1 : 0;
        results.push_back({path, succeeded ? CandidateResult::Outcome{CandidateResult::Removed{}}
                                           : CandidateResult::Outcome{CandidateResult::Failed{
                                                 reason.value_or("It didn't finish.")}}});
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        try {
            run.history->appendResult(run.receiptID, static_cast<int>(i), results[i]);
        } catch (const std::exception&) {
            // The receipt's status below still says how it went.
        }
    }

    // Counted one by one, nothing went when no item went, whatever else the engine gave back meanwhile.
    const bool nothingWent = oneByOne && !*run.stopped ? done == 0 : outcome.freedBytes == 0 && done == 0;
    const auto status = succeeded ? CleanupStatus::completed : (nothingWent ? CleanupStatus::failed : CleanupStatus::partial);
    std::optional<std::string> note = outcome.freedNote;
    if (outcome.keptAsBuildCacheBytes > 0)
        note = byteText(outcome.keptAsBuildCacheBytes) + " of these images stays as build cache; it's in Safe to remove on the Docker page.";
    // The receipt names what went; a plan of named items has no folders of its own.
    auto failure = finalizeReceiptWithRetry(*run.history, run.receiptID, status,
                                            named ? removedItems : pathsOf(run.plan.locations), outcome.freedBytes, note);
    // Why a command failed is in its own words, from its output: the log keeps only the tally.
    qCInfo(cleanupLog, "cleaning %s by its tools: %s, %d of %zu done, %llu bytes freed%s", logText(run.plan.name).constData(),
           succeeded ? "completed" : (nothingWent ? "failed" : "partial"), done,
           oneByOne ? results.size() : std::size_t{1}, static_cast<unsigned long long>(outcome.freedBytes),
           *run.stopped ? ", stopped on request" : "");

    State state;
    // Counted only for plans that remove item by item.
    const int parts = oneByOne ? static_cast<int>(results.size()) : 0;
    if (!oneByOne) done = 0;
    if (succeeded) state.value = State::Finished{outcome.freedBytes, std::nullopt, parts, done, note};
    else if (!nothingWent)
        state.value = State::Finished{outcome.freedBytes, reason.value_or("Part of it didn't finish."), parts, done, note};
    else state.value = State::Failed{reason.value_or("It didn't finish.")};
    return {std::move(state), {}, notFinished(failure), true};
}

DevDataCleaningOutcome performTrash(Run& run)
{
    try {
        run.history->insertPlannedReceipt(plannedReceipt(run, true));
    } catch (const std::exception& error) {
        return notRecorded(error);
    }

    devdata::DevDataTrashOutcome outcome;
    try {
        outcome = run.cleaner.trash(run.plan.trashItems, run.plan.locations, run.plan.guardNames,
                                    [&run](int ordinal, const CandidateResult& result) {
                                        run.history->appendResult(run.receiptID, ordinal, result);
                                    });
    } catch (const DevDataCleaner::Refusal& refusal) {
        return refused(run, refusal);
    }

    std::vector<std::string> moved;
    std::optional<std::string> firstFailure;
    for (const auto& result : outcome.results) {
        if (std::holds_alternative<CandidateResult::Trashed>(result.outcome)) moved.push_back(result.path);
        else if (const auto* failed = std::get_if<CandidateResult::Failed>(&result.outcome); failed && !firstFailure)
            firstFailure = failed->message;
    }
    const auto status = moved.empty() ? CleanupStatus::failed
                        : moved.size() == run.plan.trashItems.size() ? CleanupStatus::completed
                                                                     : CleanupStatus::partial;
    auto failure = finalizeReceiptWithRetry(*run.history, run.receiptID, status, moved, outcome.movedBytes);
    for (const auto& result : outcome.results)
        if (const auto* failed = std::get_if<CandidateResult::Failed>(&result.outcome))
            qCWarning(trashLog, "couldn't move %s to the Trash: %s", logText(result.path).constData(),
                      logText(failed->message).constData());
        else if (const auto* skipped = std::get_if<CandidateResult::Skipped>(&result.outcome))
            qCInfo(cleanupLog, "refused to move %s: %s", logText(result.path).constData(),
                   logText(skipped->reason).constData());
    qCInfo(cleanupLog, "cleaning %s to the Trash: %zu of %zu moved, %llu bytes%s", logText(run.plan.name).constData(),
           moved.size(), run.plan.trashItems.size(), static_cast<unsigned long long>(outcome.movedBytes),
           outcome.stoppedReason ? ", stopped" : "");

    const auto reason = outcome.stoppedReason ? outcome.stoppedReason : firstFailure;
    State state;
    if (!moved.empty()) {
        std::optional<std::string> problem;
        if (status != CleanupStatus::completed) problem = reason.value_or("Some items were skipped.");
        state.value = State::Finished{outcome.movedBytes, problem};
    } else {
        state.value = State::Failed{reason.value_or("Nothing could be moved; it may have changed since the scan.")};
    }
    return {std::move(state), run.receiptID, notFinished(failure), true};
}

} // namespace

// Set when the background run has returned, whatever its path.
struct DevDataCleaningSession::Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void set()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
    }
    bool waitFor(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, wait, [this] { return done; });
    }
};

DevDataCleaningSession::DevDataCleaningSession(DevDataCleaningPlan plan, std::optional<std::string> blockingReason,
                                               Environment environment, QObject* parent)
    : QObject(parent), id_(newIdentifier()), plan_(std::move(plan)), environment_(std::move(environment)),
      state_{State::Review{std::move(blockingReason)}}, log_(logLimit)
{
    if (!environment_.runningProcesses) environment_.runningProcesses = std::make_shared<devdata::ProcRunningProcesses>();
    // The cleaner asks the same process table the review asked, not another one.
    if (!environment_.makeCleaner) environment_.makeCleaner = defaultCleaner(environment_.runningProcesses);
    if (!environment_.clock) environment_.clock = SystemClock::shared();
    if (!environment_.pool) environment_.pool = QThreadPool::globalInstance();
}

DevDataCleaningSession::~DevDataCleaningSession()
{
    if (!runEnded(std::chrono::milliseconds(0))) {
        *stopped_ = true;
        runEnded(std::chrono::milliseconds::max());
    }
    // Dropped mid-run (the model closing), the session never hears its end: the tool is let go here.
    leaveGate();
}

bool DevDataCleaningSession::runEnded(std::chrono::milliseconds wait) const
{
    if (!completion_) return true;
    if (wait == std::chrono::milliseconds::max()) {
        work_.waitForFinished();
        return true;
    }
    if (!completion_->waitFor(wait)) return false;
    // The task itself returns right after.
    work_.waitForFinished();
    return true;
}

void DevDataCleaningSession::endRuns(const std::vector<DevDataCleaningSession*>& sessions,
                                     std::chrono::milliseconds grace)
{
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (auto* session : sessions) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (session && !session->runEnded(std::max(left, std::chrono::milliseconds(0)))) *session->stopped_ = true;
    }
    for (auto* session : sessions)
        if (session) session->runEnded(std::chrono::milliseconds::max());
}

void DevDataCleaningSession::leaveGate()
{
    if (!holdsGate_) return;
    holdsGate_ = false;
    if (environment_.gate.leave && environment_.tool) environment_.gate.leave(*environment_.tool);
}

std::optional<std::string> DevDataCleaningSession::blockingReason(const devdata::InUseGuard& guard,
                                                                  const DevDataCleaningPlan& plan)
{
    return guard.check(plan.guardNames, plan.locations).blockingReason();
}

DevDataCleaningSession::CleanerFactory
DevDataCleaningSession::defaultCleaner(std::shared_ptr<const devdata::RunningProcessSource> processes)
{
    if (!processes) processes = std::make_shared<devdata::ProcRunningProcesses>();
    return [processes](StopTest isStopped) {
        devdata::InUseGuard guard(processes);
        // One login shell for the run's PATH, asked when its first command starts; the commands
        // run one after another on one thread.
        auto path = std::make_shared<std::optional<devdata::ToolPath>>();
        auto run = [isStopped, path](const devdata::ToolCommand& command, const devdata::OutputSink& sink) {
            devdata::ToolCommandRunner runner(DevDataCleaner::commandTimeout, DevDataCleaner::commandOutputLimit);
            runner.isCancelled = isStopped;
            if (!*path) *path = devdata::ShellEnvironment::toolPath();
            runner.path = (*path)->path;
            runner.leftOut = (*path)->leftOut;
            const auto startedAt = std::chrono::steady_clock::now();
            auto result = runner.run(command, sink);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
            // The status and the time, never the output: a tool may print anything.
            if (result.succeeded())
                qCInfo(toolsLog, "%s exited with code 0 after %.1f s", logText(command.display()).constData(), seconds);
            else
                qCWarning(toolsLog, "%s exited with code %d%s after %.1f s", logText(command.display()).constData(),
                          result.exitStatus,
                          result.timedOut ? (isStopped() ? ", stopped on request" : ", stopped at its time limit") : "",
                          seconds);
            return result;
        };
        // After Stop the entries not yet moved stay where they are.
        auto trash = [isStopped](const records::FileURL& url) {
            if (isStopped()) throw std::runtime_error(stoppedReason);
            return safety::CleanupExecutionHooks::moveToTrash(url);
        };
        return DevDataCleaner(std::move(guard), std::move(run), {}, std::move(trash));
    };
}

void DevDataCleaningSession::setState(State state)
{
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
}

void DevDataCleaningSession::recheck(std::optional<std::string> blockingReason)
{
    if (!std::holds_alternative<State::Review>(state_.value)) return;
    setState(State{State::Review{std::move(blockingReason)}});
}

void DevDataCleaningSession::checkInUse()
{
    const auto* review = std::get_if<State::Review>(&state_.value);
    if (!review) return;
    const auto generation = ++checkGeneration_;
    setState(State{State::Review{review->blockingReason, true}});
    // Reading the process table can take a while on a busy machine: never on the main thread.
    runInBackground(
        environment_.pool, this,
        [processes = environment_.runningProcesses, plan = plan_] {
            return blockingReason(devdata::InUseGuard(processes), plan);
        },
        [self = QPointer<DevDataCleaningSession>(this), generation](BackgroundOutcome<std::optional<std::string>> outcome) {
            if (!self || generation != self->checkGeneration_) return;
            // A check that could not be made never lets the plan run.
            self->recheck(outcome.error ? std::optional<std::string>(describeError(outcome.error)) : std::move(*outcome.value));
            emit self->inUseChecked();
        });
}

void DevDataCleaningSession::append(const QString& text)
{
    if (log_.append(text)) emit logChanged();
}

void DevDataCleaningSession::appendFed(const QString& text, bool restart)
{
    if (restart && !log_.text().isEmpty()) {
        log_.clear();
        if (text.isEmpty()) emit logChanged();
    }
    append(text);
}

bool DevDataCleaningSession::run()
{
    const auto* review = std::get_if<State::Review>(&state_.value);
    if (!review || review->blockingReason || review->checking) return false;
    if (environment_.gate.enter && environment_.tool) {
        if (auto reason = environment_.gate.enter(*environment_.tool)) {
            qCInfo(toolsLog, "cleaning %s waits: %s", logText(plan_.name).constData(), logText(*reason).constData());
            setState(State{State::Review{std::move(reason)}});
            return false;
        }
        holdsGate_ = true;
    }
    if (!environment_.history) {
        leaveGate();
        // Nothing may run that nobody records.
        setState(State{State::Failed{std::string(notRecordedPrefix) + "There is no history to keep its receipt."}});
        emit ended();
        return true;
    }
    setState(State{State::Running{}});
    if (!log_.text().isEmpty()) {
        log_.clear();
        emit logChanged();
    }

    QPointer<DevDataCleaningSession> self(this);
    const auto stopped = stopped_;
    feed_ = OutputFeed::make(this, [self](const QString& text, bool restart) {
        if (self) self->appendFed(text, restart);
    });
    completion_ = std::make_shared<Completion>();
    auto receiptID = newIdentifier();
    if (environment_.runReceiptID) receiptID = ReceiptPresentation::stepReceiptID(*environment_.runReceiptID, receiptID);
    Run work{plan_,
             std::move(receiptID),
             environment_.clock->now(),
             environment_.history,
             environment_.makeCleaner([stopped] { return stopped->load(); }),
             stopped,
             // The output reaches the log on the main thread in batches, in the order the tool wrote it.
             [feed = feed_](std::string_view chunk) { feed->push(chunk); }};
    work_ = runInBackground(
        environment_.pool, this,
        [work = std::move(work), completion = completion_]() mutable {
            struct Signal {
                std::shared_ptr<Completion> completion;
                ~Signal() { completion->set(); }
            } signal{completion};
            return work.plan.trashItems.empty() ? performCommands(work) : performTrash(work);
        },
        [this](BackgroundOutcome<DevDataCleaningOutcome> outcome) {
            if (outcome.value) return finish(std::move(*outcome.value));
            finish({State{State::Failed{describeError(outcome.error)}}, {}, {}, false});
        });
    return true;
}

void DevDataCleaningSession::stop()
{
    if (state_.isRunning()) *stopped_ = true;
}

void DevDataCleaningSession::finish(DevDataCleaningOutcome outcome)
{
    // The log is whole before the state says the run ended.
    if (feed_) feed_->flush(true);
    if (outcome.receiptID != receiptID_) {
        receiptID_ = std::move(outcome.receiptID);
        emit receiptIDChanged();
    }
    if (outcome.recordingProblem != recordingProblem_) {
        recordingProblem_ = std::move(outcome.recordingProblem);
        emit recordingProblemChanged();
    }
    leaveGate();
    setState(std::move(outcome.state));
    if (outcome.completed && onFinished) onFinished(*this);
    emit ended();
}

} // namespace korvane::desktop
