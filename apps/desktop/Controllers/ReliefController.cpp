/*
 * Drives a run as a chain of continuations: a step's completion updates the totals and its row,
 * writes the result on the pool when there is a receipt, and only then starts the next step. With
 * a history the chain first inserts one umbrella receipt and at the end finalizes it; without one
 * it goes straight to the steps. Rows and steps_ share their index, which is also the ordinal of a
 * result in the receipt, so neither list may be reordered during a run. A rerun enters the same
 * chain for a single step and finalizes the receipt again.
 */
#include "Controllers/ReliefController.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/StepLog.hpp"
#include "Presentation/ReliefSteps.hpp"

#include "korvane/persistence/PersistenceError.hpp"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace korvane::desktop {

using records::CandidateResult;
using records::CleanupReceipt;

namespace {

// Removed is the starting value, so a row that is neither Skipped, Failed nor Partial is recorded
// as removed. That includes Waiting and Running, so call this only once the step has ended. A
// Partial row is recorded as Failed with its text.
CandidateResult resultOf(const ReliefRow& row)
{
    CandidateResult result{row.title, CandidateResult::Removed{}};
    const auto& status = row.status.value;
    if (const auto* skipped = std::get_if<ReliefRowStatus::Skipped>(&status))
        result.outcome = CandidateResult::Skipped{skipped->reason};
    else if (const auto* failed = std::get_if<ReliefRowStatus::Failed>(&status))
        result.outcome = CandidateResult::Failed{failed->message};
    else if (const auto* partial = std::get_if<ReliefRowStatus::Partial>(&status))
        result.outcome = CandidateResult::Failed{partialText(*partial)};
    return result;
}

// An exception_ptr can be examined only by rethrowing it, and it must not be null; the caller
// tests that first.
bool diskWasFull(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const persistence::PersistenceError& failure) {
        return failure.isFull();
    } catch (...) {
        return false;
    }
}

} // namespace

ReliefController::ReliefController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // The caller may pass null for either, and the rest of the class uses both without a test.
    if (!environment_.clock) environment_.clock = SystemClock::shared();
    if (!environment_.pool) environment_.pool = QThreadPool::globalInstance();
}

// T is deduced from the field and from the value, so a caller must pass exactly the field's type:
// quint64{0}, not 0. The field holds the new value before the signal goes out, so a slot that
// reads it back sees the new state.
template <class T>
void ReliefController::assign(T& field, T value, void (ReliefController::*changed)())
{
    if (field == value) return;
    field = std::move(value);
    emit(this->*changed)();
}

bool ReliefController::isBusy() const
{
    // A rerun leaves the phase at finished, so a Running row has to count as busy as well; the
    // phase alone would let a second run start over it.
    return phase_ == Phase::running ||
           std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.status.template is<Status::Running>(); });
}

// Busy is computed from phase_ and rows_ and has no field of its own to watch. Code that changes
// either one reads isBusy() before the change and passes it here afterwards.
void ReliefController::afterChange(bool wasBusy)
{
    if (wasBusy != isBusy()) emit isBusyChanged();
}

std::optional<double> ReliefController::duration() const
{
    // A new run clears finishedAt_, so there is no duration until it ends. A rerun changes neither
    // time, so the duration stays that of the whole run.
    if (!startedAt_ || !finishedAt_) return std::nullopt;
    return finishedAt_->timeIntervalSince(*startedAt_);
}

void ReliefController::setPresented(bool presented) { assign(isPresented_, presented, &ReliefController::isPresentedChanged); }

void ReliefController::present()
{
    // While steps run, the sheet only comes back into view. Clearing rows_ then would take away
    // the row that the running step reads by index when it ends.
    if (!isBusy()) {
        assign(phase_, Phase::choosing, &ReliefController::phaseChanged);
        assign(rows_, ReliefRows{}, &ReliefController::rowsChanged);
        assign(freedBytes_, quint64{0}, &ReliefController::freedBytesChanged);
        assign(movedBytes_, quint64{0}, &ReliefController::movedBytesChanged);
        assign(opensLast_, OptionalText{}, &ReliefController::opensLastChanged);
        assign(receiptID_, OptionalText{}, &ReliefController::receiptIDChanged);
        hasChosen_ = false;
        chosen_.clear();
    }
    setPresented(true);
}

void ReliefController::toggle(const std::string& id, const std::set<std::string>& currentSelection)
{
    // Starts from the passed selection because chosen_ is still empty before the first tick, while
    // the default ticks are already showing. With {a, b} passed, toggling b leaves {a} and
    // toggling c gives {a, b, c}.
    chosen_ = currentSelection;
    if (!chosen_.erase(id)) chosen_.insert(id);
    hasChosen_ = true;
}

std::set<std::string> ReliefController::selection(const std::vector<ReliefSuggestion>& suggestions) const
{
    // hasChosen_ tells "everything unticked" from "never touched": an empty chosen_ set by the
    // user stays empty and does not bring the default back.
    const auto base = hasChosen_ ? chosen_ : ReliefPlanner::defaultSelection(suggestions);
    std::set<std::string> result;
    // Filtered on each call, so a ticked id whose suggestion has gone, or can't run as a step, is
    // left out.
    for (const auto& suggestion : suggestions)
        if (suggestion.kind.canRunAsStep() && base.contains(suggestion.id)) result.insert(suggestion.id);
    return result;
}

CleanupReceipt ReliefController::umbrellaReceipt() const
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    CleanupReceipt receipt;
    receipt.id = id;
    receipt.projectID = "cleanup:" + id;
    receipt.mode = records::CleanupMode::toolCommand;
    // run() sets startedAt_ before it asks for the receipt, so both carry the same instant.
    receipt.createdAt = startedAt_.value_or(environment_.clock->now());
    // Nothing has been freed yet; finalizeReceipt writes the real sum.
    receipt.estimatedBytes = 0;
    receipt.status = records::CleanupStatus::planned;
    receipt.repositoryName = "Clean Up";
    const auto count = steps_.size();
    receipt.branchName = std::to_string(count) + " step" + (count == 1 ? "" : "s");
    return receipt;
}

bool ReliefController::run(std::vector<ReliefStep> steps, OptionalBytes availableBefore, OptionalText opensLast,
                           ReceiptWriting* history, std::function<void()> done)
{
    // Refused before any member changes, so a run in progress keeps its steps, history and rows.
    if (isBusy() || steps.empty()) return false;
    const bool wasBusy = isBusy();
    steps_ = std::move(steps);
    history_ = history;
    // The bare reason serves a run without a history; recordAndPerform adds the error text when
    // the insert fails.
    notRecorded_ = notRecordedReason;
    ranAhead_.reset();
    assign(phase_, Phase::running, &ReliefController::phaseChanged);
    assign(freedBytes_, quint64{0}, &ReliefController::freedBytesChanged);
    assign(movedBytes_, quint64{0}, &ReliefController::movedBytesChanged);
    assign(availableBefore_, availableBefore, &ReliefController::availableBeforeChanged);
    assign(opensLast_, std::move(opensLast), &ReliefController::opensLastChanged);
    assign(startedAt_, OptionalDate{environment_.clock->now()}, &ReliefController::startedAtChanged);
    assign(finishedAt_, OptionalDate{}, &ReliefController::finishedAtChanged);
    assign(receiptID_, OptionalText{}, &ReliefController::receiptIDChanged);
    qCInfo(careLog, "free space now runs %zu steps", steps_.size());
    ReliefRows rows;
    for (const auto& step : steps_)
        rows.push_back({step.id, step.title, Status{Status::Waiting{}}, step.how, step.items, step.doing, step.category});
    assign(rows_, std::move(rows), &ReliefController::rowsChanged);
    afterChange(wasBusy);

    // The phase leaves running before the receipt is finalized, so the sheet shows the end at
    // once, while `done` and runFinished wait for the write.
    auto afterSteps = [this, done = std::move(done)]() mutable {
        const bool busy = isBusy();
        assign(finishedAt_, OptionalDate{environment_.clock->now()}, &ReliefController::finishedAtChanged);
        assign(phase_, Phase::finished, &ReliefController::phaseChanged);
        afterChange(busy);
        finalizeReceipt([this, done = std::move(done)] {
            if (done) done();
            emit runFinished();
        });
    };
    // receiptID_ stays empty on this path, so steps with needsRunReceipt are skipped in perform
    // and the others run.
    if (!history_) {
        performFrom(0, std::move(afterSteps));
        return true;
    }
    recordAndPerform(umbrellaReceipt(), true, std::move(afterSteps));
    return true;
}

void ReliefController::recordAndPerform(CleanupReceipt receipt, bool mayFreeRoomFirst, std::function<void()> afterSteps)
{
    // The insert has three ways on. On success the steps start. On a full disk with a
    // Trash-emptying step in the list, that step runs and the insert is tried once more, with
    // mayFreeRoomFirst now false so that a second failure can't loop. On any other error the steps
    // run without a receipt.
    runInBackground(environment_.pool, this, [history = history_, receipt] { history->insertPlannedReceipt(receipt); },
                    [this, receipt, mayFreeRoomFirst, afterSteps = std::move(afterSteps)](std::exception_ptr error) mutable {
                        const auto emptying = std::find_if(steps_.begin(), steps_.end(), [](const auto& step) { return step.emptiesTrash; });
                        if (error && mayFreeRoomFirst && emptying != steps_.end() && diskWasFull(error)) {
                            // Deleting Korvane's own items from the Trash needs no new record (each
                            // emptied receipt is marked as far as the disk allows), and what it frees
                            // lets the receipt, and the cleanups after it, be recorded.
                            const auto index = static_cast<std::size_t>(emptying - steps_.begin());
                            qCInfo(careLog, "free space now empties the Trash first: the disk has no room for its receipt");
                            // Set before perform, which checks it to let this step run although
                            // there is no receipt yet.
                            ranAhead_ = index;
                            perform(index, [this, receipt = std::move(receipt), afterSteps = std::move(afterSteps)]() mutable {
                                recordAndPerform(std::move(receipt), false, std::move(afterSteps));
                            });
                            return;
                        }
                        if (error) {
                            // Steps that need the receipt show this text as the reason they were
                            // skipped.
                            notRecorded_ = std::string(notRecordedReason) + " " + describeError(error);
                            qCWarning(careLog, "free space now runs without its receipt: %s",
                                      logText(describeError(error)).constData());
                            performFrom(0, std::move(afterSteps));
                            return;
                        }
                        // From here on, perform writes results under this id. If no step ran
                        // ahead, the list starts at its first step.
                        assign(receiptID_, OptionalText{receipt.id}, &ReliefController::receiptIDChanged);
                        if (!ranAhead_) {
                            performFrom(0, std::move(afterSteps));
                            return;
                        }
                        // The step run ahead gets its result in the receipt too.
                        runInBackground(environment_.pool, this,
                                        [history = history_, id = receipt.id, index = *ranAhead_, result = resultOf(rows_[*ranAhead_])] {
                                            history->appendResult(id, static_cast<int>(index), result);
                                        },
                                        [this, afterSteps = std::move(afterSteps)](std::exception_ptr) mutable {
                                            // An error from this append is dropped: the step has
                                            // already run, and the remaining ones go on.
                                            performFrom(0, std::move(afterSteps));
                                        });
                    });
}

void ReliefController::performFrom(std::size_t index, std::function<void()> done)
{
    if (index >= steps_.size()) {
        done();
        return;
    }
    // An empty optional equals no index, so an ordinary run passes over nothing. With three steps
    // and step 1 run ahead, 0 runs, 1 is passed over, 2 runs, and index 3 calls `done`.
    if (ranAhead_ == index) {
        performFrom(index + 1, std::move(done));
        return;
    }
    perform(index, [this, index, done = std::move(done)]() mutable { performFrom(index + 1, std::move(done)); });
}

void ReliefController::setRowStatus(std::size_t index, Status status)
{
    if (index >= rows_.size() || rows_[index].status == status) return;
    // Read before the change, because in a rerun the row's status alone turns busy on and off.
    const bool wasBusy = isBusy();
    rows_[index].status = std::move(status);
    emit rowsChanged();
    afterChange(wasBusy);
}

// The Trash was emptied of the application's items by step `index`: what the steps before it moved
// there is gone with them, so it is neither still in the Trash (nor said to be) nor counted twice
// in the receipt. Those rows are done: their bytes came back with the emptying.
void ReliefController::earlierMovesDeleted(std::size_t index)
{
    // The moved bytes are not added to freedBytes_, since the emptying step's own result covers
    // them. If step 0 moved 300 and step 1 frees 500 by emptying, movedBytes_ falls from 300 to 0
    // and the receipt gets 500, not 800.
    assign(movedBytes_, quint64{0}, &ReliefController::movedBytesChanged);
    bool changed = false;
    // If the emptying step ran ahead, the rows before it are still Waiting, so none of them
    // changes.
    for (std::size_t row = 0; row < index && row < rows_.size(); ++row) {
        const auto* moved = std::get_if<Status::Moved>(&rows_[row].status.value);
        if (!moved) continue;
        rows_[row].status = Status{Status::Done{moved->bytes}};
        rows_[row].how = steps_[index].how;
        changed = true;
    }
    if (changed) emit rowsChanged();
}

void ReliefController::perform(std::size_t index, std::function<void()> done)
{
    setRowStatus(index, Status{Status::Running{}});
    // A step may end after the controller is gone (the application quitting); then nothing is kept.
    QPointer<ReliefController> self(this);
    // The order in here matters: the row's status is set before resultOf reads that row for the
    // receipt, and `done` comes last because it starts the next step.
    auto record = [this, self, index, done = std::move(done)](ReliefStepResult result) mutable {
        if (!self) return;
        std::visit(
            [this](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // A result of another kind, such as a skip, changes neither total. A Partial of 50
                // bytes adds 50 to the moved total if they went to the Trash, else to the freed
                // total.
                if constexpr (std::is_same_v<T, ReliefStepResult::Freed>) {
                    assign(freedBytes_, freedBytes_ + value.bytes, &ReliefController::freedBytesChanged);
                } else if constexpr (std::is_same_v<T, ReliefStepResult::Moved>) {
                    assign(movedBytes_, movedBytes_ + value.bytes, &ReliefController::movedBytesChanged);
                } else if constexpr (std::is_same_v<T, ReliefStepResult::Partial>) {
                    if (value.movedToTrash)
                        assign(movedBytes_, movedBytes_ + value.bytes, &ReliefController::movedBytesChanged);
                    else
                        assign(freedBytes_, freedBytes_ + value.bytes, &ReliefController::freedBytesChanged);
                }
            },
            result.value);
        logStepEnd("free space now", steps_[index].title, result);
        setRowStatus(index, Status::of(result));
        // Only a full Freed result clears the earlier moves; after a Partial one, some of those
        // items may still be in the Trash.
        if (steps_[index].emptiesTrash && std::holds_alternative<ReliefStepResult::Freed>(result.value))
            earlierMovesDeleted(index);
        // Also taken by the step run ahead, whose result recordAndPerform appends once the receipt
        // exists.
        if (!history_ || !receiptID_) {
            done();
            return;
        }
        // Written before the next step starts, so results and the finishing write keep their order.
        runInBackground(environment_.pool, this,
                        [history = history_, id = *receiptID_, index, result = resultOf(rows_[index])] {
                            // A rerun sends its new result under the same ordinal as the first
                            // try.
                            history->appendResult(id, static_cast<int>(index), result);
                        },
                        [done = std::move(done)](std::exception_ptr) mutable { done(); });
    };
    const auto& step = steps_[index];
    // Filled in before the step starts, so its work can read the id of the run it belongs to;
    // empty when no receipt was written.
    if (step.runReceiptID) *step.runReceiptID = receiptID_;
    if (step.needsRunReceipt && !receiptID_ && ranAhead_ != index) {
        // Goes through record like a real result, so the row shows the reason and the chain moves
        // on.
        record(ReliefStepResult::skipped(notRecorded_));
        return;
    }
    runThroughGate(environment_.gate, step, std::move(record));
}

void ReliefController::finalizeReceipt(std::function<void()> done)
{
    if (!history_ || !receiptID_) {
        done();
        return;
    }
    std::vector<ReliefRowStatus> statuses;
    for (const auto& row : rows_) statuses.push_back(row.status);
    // Worked out from all rows each time, so after a rerun the receipt's status takes the new
    // result into account.
    const auto status = CleanUpSummary::status(statuses);
    const std::uint64_t bytes = freedBytes_ + movedBytes_;
    runInBackground(environment_.pool, this,
                    [history = history_, id = *receiptID_, status, bytes] {
                        history->finalizeReceipt(id, status, {}, bytes);
                    },
                    [done = std::move(done)](std::exception_ptr) mutable { done(); });
}

bool ReliefController::rerun(const std::string& id, std::function<void()> done)
{
    if (phase_ != Phase::finished || isBusy()) return false;
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.id == id; });
    if (row == rows_.end()) return false;
    // A skipped or failed result added nothing to the totals, so running the step again counts no
    // bytes twice. Rows in another state, Partial among them, are refused.
    if (!row->status.is<Status::Skipped>() && !row->status.is<Status::Failed>()) return false;
    const auto index = static_cast<std::size_t>(row - rows_.begin());
    if (index >= steps_.size()) return false;
    // Calls perform, not performFrom, so the steps after this one don't run again.
    perform(index, [this, done = std::move(done)]() mutable {
        finalizeReceipt([this, done = std::move(done)] {
            if (done) done();
            emit runFinished();
        });
    });
    return true;
}

void ReliefController::trashEmptied(std::uint64_t freedBytes)
{
    assign(freedBytes_, freedBytes_ + freedBytes, &ReliefController::freedBytesChanged);
    assign(movedBytes_, quint64{0}, &ReliefController::movedBytesChanged);
}

void ReliefController::trashEmptied(std::uint64_t freedBytes, std::uint64_t stillInTrash)
{
    assign(freedBytes_, freedBytes_ + freedBytes, &ReliefController::freedBytesChanged);
    // The moved total can only shrink here. With 500 counted as moved, 200 still in the Trash
    // leaves 200, while 700 still there leaves 500.
    assign(movedBytes_, quint64{std::min<std::uint64_t>(movedBytes_, stillInTrash)}, &ReliefController::movedBytesChanged);
}

} // namespace korvane::desktop
