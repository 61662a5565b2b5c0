/*
 * Builds a review of the folders to clean and, when told to, carries it out with one receipt for
 * each project. buildPlans() and executeCurrentReview() both ask the history first whether it is
 * available, do the blocking work on the pool and return to the main thread to publish state and
 * events. A finished build fills currentReview_, which an execution copies at its start and clears
 * at its end. A newer build replaces an older one through a cancel flag and a request number,
 * whereas the destructor waits for a cleanup under way. Progress made on the pool is queued back
 * to the main thread.
 */
#include "Controllers/ReceiptWriting.hpp"
#include "Controllers/CleanupController.hpp"
#include "Models/Logging.hpp"
#include "Presentation/RoomTexts.hpp"

#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/safety/CleanupExecutor.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"

#include <QPointer>
#include <QUuid>

namespace korvane::desktop {

namespace {

std::string newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// What became of one project. Without a receipt the run was stopped before its record was stored;
// a receipt together with an interruption means it began but did not end cleanly; a receipt alone
// is a full run.
struct ItemRun {
    std::optional<records::CleanupReceipt> receipt;
    std::optional<std::string> interruption;
    bool expired = false;
    bool noRoom = false;
};

// Runs one write of the receipt, noting when it failed because the disk had no room.
template <typename Write>
void noting(bool& noRoom, Write&& write)
{
    // The error is thrown on, so the engine still stops as for any failed write; the flag only
    // keeps the cause for the message built later.
    try {
        write();
    } catch (const persistence::PersistenceError& error) {
        if (error.isFull()) noRoom = true;
        throw;
    }
}


// A moved or removed folder keeps the plan's size for it, so a receipt finished later from its
// results, and its Put Back, name what really moved.
records::CandidateResult withBytes(records::CandidateResult result, const safety::CleanupPlan& plan)
{
    // Results that did not succeed are returned unchanged, and so is one whose path matches no
    // candidate of the plan.
    if (!safety::CleanupTotals::succeeded(result)) return result;
    for (const auto& candidate : plan.candidates)
        if (candidate.path.path() == result.path) {
            result.bytes = candidate.estimatedBytes;
            break;
        }
    return result;
}

// Runs one project's plan with its own receipt. Blocks; runs off the main thread.
ItemRun executeItem(CleanupHistory& history, const Clock& clock,
                    const std::shared_ptr<const safety::GitTrackingProviding>& git, const CleanupReviewItem& item,
                    const std::function<void(int, int)>& progress)
{
    // The id and the time are taken once, so the stored row, the engine's receipt and the one
    // rebuilt after a failure all agree.
    const auto receiptID = newIdentifier();
    const auto createdAt = clock.now();
    const auto& plan = item.plan;
    const auto& project = item.project;
    const auto planned = safety::CleanupExecutor::plannedReceipt(plan, project, receiptID, createdAt);
    // The stored planned receipt also names what the run means to clean and its estimate, so a
    // receipt whose last write failed can be finished from its results at the next launch.
    auto intended = planned;
    for (const auto& candidate : plan.candidates) intended.paths.push_back(candidate.path.path());
    intended.estimatedBytes = plan.estimatedBytes();

    const safety::SafetyPolicy policy(project.path, {});
    // Turns true only after the planned receipt is stored, so in the catch block below false means
    // there is no row to finish.
    bool began = false;
    bool noRoom = false;
    // A second copy of the stored results, needed when execute() throws and returns no receipt.
    std::vector<records::CandidateResult> recorded;
    // The hooks capture locals of this function by reference, which holds because execute() calls
    // them before it returns.
    auto hooks = safety::CleanupExecutionHooks::live(
        project, policy, git,
        [&] {
            noting(noRoom, [&] { history.insertPlannedReceipt(intended); });
            began = true;
        },
        [&](int ordinal, const records::CandidateResult& result) {
            auto kept = withBytes(result, plan);
            // Stored first and remembered second: a result whose write throws is not in `recorded`
            // and has to come from the exception instead.
            noting(noRoom, [&] { history.appendResult(receiptID, ordinal, kept); });
            recorded.push_back(std::move(kept));
        },
        progress);
    hooks.now = [&clock] { return clock.now(); };

    try {
        auto receipt = safety::CleanupExecutor().execute(plan, project, policy, true, receiptID, createdAt, hooks);
        // The engine's receipt holds the results without the plan's sizes, so they are filled in
        // here to match the rows already stored.
        for (auto& result : receipt.results) result = withBytes(std::move(result), plan);
        // A returned text means the receipt could not be finished. The receipt is still handed
        // back, because the folders were already dealt with, and no manifest is saved for it.
        if (auto failure = finalizeReceiptWithRetry(history, receiptID, receipt.status, receipt.paths, receipt.estimatedBytes)) {
            return {receipt,
                    "The cleanup ran, but Korvane couldn't finish its receipt: " + *failure + " " +
                        CleanupController::receiptStaysOpen,
                    false};
        }
        // This has its own try block because the receipt is already finished; in the outer handler
        // a manifest error would finish it a second time.
        try {
            history.saveManifest(persistence::CleanupManifest{newIdentifier(), receipt.id, receipt.projectID,
                                                              receipt.createdAt, receipt.paths});
        } catch (const std::exception& error) {
            return {receipt, "The cleanup ran, but Korvane couldn't save its manifest: " + std::string(error.what()),
                    false};
        }
        return {receipt, std::nullopt, false};
    } catch (const std::exception& error) {
        std::string reason = error.what();
        const auto* safetyError = dynamic_cast<const safety::SafetyEngineError*>(&error);
        // Nothing was recorded, so there is nothing to finish and only the reason goes back.
        // `expired` is told apart from other refusals here.
        if (!began) {
            const bool expired = safetyError && safetyError->is<safety::SafetyEngineError::PlanExpired>();
            // The engine's text names no cause; a full disk is one the user can act on.
            if (noRoom) reason += std::string(" ") + RoomTexts::whatToDo;
            return {std::nullopt, reason, expired, noRoom};
        }
        auto results = recorded;
        if (safetyError) {
            // The engine reports a folder it handled but could not record. With two results stored
            // and a third unrecorded, the totals below count three.
            if (const auto* notRecorded = safetyError->as<safety::SafetyEngineError::ReceiptNotRecorded>())
                if (notRecorded->unrecorded) results.push_back(withBytes(*notRecorded->unrecorded, plan));
        }
        // Status, paths and bytes are worked out from the results at hand, not from the plan, so
        // the receipt covers only what the run got to.
        const safety::CleanupTotals totals(results, plan);
        if (finalizeReceiptWithRetry(history, receiptID, totals.status, totals.paths, totals.estimatedBytes))
            reason += std::string(" ") + CleanupController::receiptStaysOpen;
        // Put together by hand because execute() threw. The wake command comes from the planned
        // receipt, the rest from the project, the plan and the totals.
        records::CleanupReceipt receipt;
        receipt.id = receiptID;
        receipt.projectID = project.id;
        receipt.mode = plan.mode;
        receipt.createdAt = createdAt;
        receipt.paths = totals.paths;
        receipt.estimatedBytes = totals.estimatedBytes;
        receipt.status = totals.status;
        receipt.wakeCommand = planned.wakeCommand;
        receipt.repositoryName = project.repositoryName;
        receipt.branchName = project.branchName;
        receipt.results = std::move(results);
        return {std::move(receipt), std::move(reason), false, noRoom};
    }
}

void logReview(const CleanupPlanBuildResult& result)
{
    for (const auto& blocked : result.blockedProjects)
        qCInfo(cleanupLog, "left %s out of the review: %s", logText(blocked.project.path.path()).constData(),
               logText(blocked.message()).constData());
    for (const auto& failure : result.failures) qCWarning(cleanupLog, "%s", logText(failure).constData());
    std::size_t candidates = 0;
    for (const auto& item : result.reviewItems) candidates += item.plan.candidates.size();
    qCInfo(cleanupLog, "review ready: %zu projects, %zu folders; %zu left out, %zu not prepared",
           result.reviewItems.size(), candidates, result.blockedProjects.size(), result.failures.size());
}

// A project without a receipt gets one line with its refusal. For the others every folder that did
// not move is logged with its reason, followed by the two counts and any interruption.
void logOutcome(const CleanupReviewOutcome& outcome)
{
    for (const auto& item : outcome.items) {
        const auto project = logText(item.item.project.path.path());
        if (!item.receipt) {
            // Refused before anything moved: the plan's checks said no.
            qCInfo(cleanupLog, "cleanup of %s refused%s: %s", project.constData(), item.expired ? " (plan expired)" : "",
                   logText(item.interruption.value_or("")).constData());
            continue;
        }
        int moved = 0;
        int notMoved = 0;
        for (const auto& result : item.receipt->results) {
            if (safety::CleanupTotals::succeeded(result)) {
                ++moved;
                continue;
            }
            ++notMoved;
            // Skipped and failed folders say why in the engine's words: a check, or the system's error.
            if (const auto* failed = std::get_if<records::CandidateResult::Failed>(&result.outcome))
                qCWarning(cleanupLog, "couldn't move %s: %s", logText(result.path).constData(),
                          logText(failed->message).constData());
            else if (const auto* skipped = std::get_if<records::CandidateResult::Skipped>(&result.outcome))
                qCInfo(cleanupLog, "refused to move %s: %s", logText(result.path).constData(),
                       logText(skipped->reason).constData());
        }
        qCInfo(cleanupLog, "cleanup of %s: receipt %s, %d moved, %d not", project.constData(),
               logText(item.receipt->id).constData(), moved, notMoved);
        if (item.interruption)
            qCWarning(cleanupLog, "cleanup of %s stopped: %s", project.constData(),
                      logText(*item.interruption).constData());
    }
}

} // namespace

CleanupController::CleanupController(CleanupHistory& history, Dependencies dependencies, QObject* parent)
    : QObject(parent), history_(history), dependencies_(std::move(dependencies))
{
    // Empty dependencies are filled in here, so the methods below call them without checking.
    if (!dependencies_.clock) dependencies_.clock = SystemClock::shared();
    if (!dependencies_.pool) dependencies_.pool = QThreadPool::globalInstance();
    if (!dependencies_.usageDetector) dependencies_.usageDetector = [] { return safety::ProcessUsageDetector(); };
    // Like the usage detector this is a factory, called on the pool: the provider is created
    // there, once for each project that is cleaned.
    if (!dependencies_.gitTracking)
        dependencies_.gitTracking = []() -> std::shared_ptr<const safety::GitTrackingProviding> {
            return std::make_shared<scanner::GitCLITrackingProvider>(git::GitCommandRunner());
        };
}

// The background task uses the history through a plain reference, so it has to end before the
// controller goes.
CleanupController::~CleanupController() { waitForExecution(); }

// This waits for the work alone. The completion is queued on the main thread, so isExecuting_ can
// still be true when this returns; with no execution started it returns at once.
void CleanupController::waitForExecution() { execution_.waitForFinished(); }

void CleanupController::send(const Event& event) { emit cleanupEvent(event); }

void CleanupController::setCurrentReview(std::optional<CleanupReview> review)
{
    // Unlike the setters below, this one emits every time, without comparing.
    currentReview_ = std::move(review);
    emit currentReviewChanged();
}

void CleanupController::setBuilding(bool value)
{
    if (isBuildingCleanupReview_ == value) return;
    isBuildingCleanupReview_ = value;
    emit isBuildingCleanupReviewChanged();
}

void CleanupController::setExecuting(bool value)
{
    if (isExecuting_ == value) return;
    isExecuting_ = value;
    emit isExecutingChanged();
}

void CleanupController::setExecutionProgress(std::optional<CleanupProgress> progress)
{
    if (executionProgress_ == progress) return;
    executionProgress_ = progress;
    emit executionProgressChanged();
}

void CleanupController::buildPlans(const std::vector<records::ProjectRecord>& projects, records::CleanupMode mode)
{
    auto ordered = reviewOrder(projects);
    // The flag reaches the older build on its pool thread, where it can stop early; the request
    // number below is for the main thread.
    if (currentBuild_) currentBuild_->cancelled = true;
    auto build = std::make_shared<Build>();
    currentBuild_ = build;
    const auto generation = buildRequests_.next();
    setBuilding(true);
    send(Event{Event::Kind::preparing, static_cast<int>(ordered.size()), std::nullopt, {}});

    // Checked after each wait, once when the history answers and once when the build ends, since a
    // newer request may have come in between.
    auto stale = [this, build, generation] { return build->cancelled || !buildRequests_.isCurrent(generation); };
    history_.unavailableReason(this, [this, stale, build, ordered = std::move(ordered), mode](
                                         std::optional<std::string> reason) mutable {
        // A stale request returns without touching the building state, which by now belongs to the
        // newer one.
        if (stale()) return;
        if (reason) {
            qCWarning(cleanupLog, "review not built: the history is unavailable: %s", logText(*reason).constData());
            setBuilding(false);
            send(Event{Event::Kind::historyUnavailable, 0, std::nullopt, *reason});
            return;
        }
        runInBackground(
            dependencies_.pool, this,
            [projects = std::move(ordered), mode, build, detect = dependencies_.usageDetector] {
                // The usage detector is also created here, off the main thread.
                return CleanupPlanBuildResult::make(projects, mode, detect(), [build] { return build->cancelled.load(); });
            },
            [this, stale](BackgroundOutcome<CleanupPlanBuildResult> outcome) {
                if (stale()) return;
                setBuilding(false);
                CleanupPlanBuildResult result;
                // A build that threw becomes a failure line in an otherwise empty result, so
                // `prepared` is sent either way and carries the reason.
                if (outcome.value) result = std::move(*outcome.value);
                else result.failures.push_back("Could not prepare the review: " + describeError(outcome.error));
                logReview(result);
                // With nothing to review currentReview_ stays as it was, and the event alone tells
                // why.
                if (!result.reviewItems.empty()) setCurrentReview(CleanupReview{result.reviewItems});
                send(Event{Event::Kind::prepared, 0, std::move(result), {}});
            });
    });
}

bool CleanupController::executeCurrentReview(std::function<void(std::optional<CleanupReviewOutcome>)> done)
{
    // A false return means nothing was started and `done` will not be called.
    if (!currentReview_ || isExecuting_) return false;
    // Works on a copy, so a build that finishes meanwhile does not change what is cleaned.
    auto review = *currentReview_;
    // Set before the history answers, so a second call during that wait is refused.
    setExecuting(true);
    history_.unavailableReason(this, [this, review = std::move(review), done = std::move(done)](
                                         std::optional<std::string> reason) mutable {
        if (reason) {
            qCWarning(cleanupLog, "cleanup refused: the history is unavailable: %s", logText(*reason).constData());
            send(Event{Event::Kind::historyUnavailable, 0, std::nullopt, *reason});
            // The review is kept after this refusal, so the same one can be executed again later.
            setExecuting(false);
            if (done) done(std::nullopt);
            return;
        }
        runReview(std::move(review), std::move(done));
    });
    return true;
}

void CleanupController::runReview(CleanupReview review, std::function<void(std::optional<CleanupReviewOutcome>)> done)
{
    const int total = static_cast<int>(review.candidateCount());
    setExecutionProgress(CleanupProgress{0, total});
    // report() is called on the pool, so the pointer is only looked at inside the queued action,
    // on the main thread, where a controller that is gone is skipped.
    QPointer<CleanupController> self(this);
    auto report = [self, total](int completed) {
        deliverToMainThread([self, total, completed] {
            if (self) self->setExecutionProgress(CleanupProgress{completed, total});
        });
    };

    // The items run one after another in one background task; nothing cancels it once begun.
    execution_ = runInBackground(
        dependencies_.pool, this,
        [&history = history_, clock = dependencies_.clock, git = dependencies_.gitTracking, review, report] {
            CleanupReviewOutcome outcome;
            int completed = 0;
            for (const auto& item : review.items) {
                // A project without folders leaves neither a receipt nor an entry in the outcome.
                if (item.plan.candidates.empty()) continue;
                // The engine counts from the start of each project, so the earlier ones are added.
                // With projects of 3 and 2 folders, the second one's first folder reports 3 + 1 =
                // 4 of 5.
                const int before = completed;
                auto run = executeItem(history, *clock, git(), item,
                                       [&report, before](int done, int) { report(before + done); });
                outcome.items.push_back(CleanupReviewOutcomeItem{item, std::move(run.receipt),
                                                                 std::move(run.interruption), run.expired,
                                                                 run.noRoom});
                // Adds the planned number even when the project stopped early, so the next one
                // starts at the right offset and the progress still reaches the total.
                completed += static_cast<int>(item.plan.candidates.size());
                report(completed);
            }
            return outcome;
        },
        [this, done = std::move(done)](BackgroundOutcome<CleanupReviewOutcome> result) {
            // State is cleared before `done` is called, so the caller finds the controller idle
            // and the used review gone.
            setExecutionProgress(std::nullopt);
            setCurrentReview(std::nullopt);
            setExecuting(false);
            if (result.value) logOutcome(*result.value);
            else qCWarning(cleanupLog, "cleanup failed: %s", logText(describeError(result.error)).constData());
            // A task that threw gives an empty outcome; no outcome at all is kept for a history
            // that was unavailable.
            if (done) done(result.value ? std::move(*result.value) : CleanupReviewOutcome{});
        });
}

} // namespace korvane::desktop
