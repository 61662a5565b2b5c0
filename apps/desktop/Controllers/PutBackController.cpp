/*
 * Moves the items of the requested receipts back from the Trash, one request at a time. The
 * restoring runs on a background pool with its own copy of the request; the outcome then returns
 * to the controller, which has the wholly restored receipts recorded as reverted and emits a
 * single report. While the controller lives, success, failure and nothing to record all end in the
 * same closing step, which makes it ready for the next request.
 */
#include "Controllers/PutBackController.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/Logging.hpp"

#include <QPointer>

#include <map>
#include <memory>
#include <utility>

namespace korvane::desktop {

PutBackController::PutBackController(ReceiptStatusWriting& history, Environment environment, QObject* parent)
    : QObject(parent), history_(history), environment_(std::move(environment))
{
    // Both may be left unset by the caller; filling them in here spares the later code any check.
    if (!environment_.pool) environment_.pool = QThreadPool::globalInstance();
    // A factory rather than a restorer: each request makes its own, on the worker thread.
    if (!environment_.restorer) environment_.restorer = [] { return safety::TrashRestorer(); };
}

// A false return means another request is still running; the refused one is dropped and gets no
// report. True says only that the work was started, as the result comes later through `finished`.
bool PutBackController::putBack(Request request)
{
    if (isPuttingBack_) return false;
    isPuttingBack_ = true;
    QPointer<PutBackController> self(this);
    // Copied before the request moves into the task, because the report carries the receipts even
    // when restoring throws.
    auto receipts = request.receipts;
    runInBackground(
        environment_.pool, this,
        [request = std::move(request), restorer = environment_.restorer] {
            return restore(request.receipts, request.projectRoots, restorer(), request.home, request.accepted);
        },
        [self, receipts = std::move(receipts)](BackgroundOutcome<PutBackOutcome> result) mutable {
            if (!self) return;
            if (!result.value) {
                self->finish(Report{std::move(receipts), std::nullopt, describeError(result.error)});
                return;
            }
            auto outcome = std::move(*result.value);
            // With no receipt wholly back there is no status to change, so the history is not
            // asked. Single items may still have been restored, and the outcome reports them.
            if (outcome.revertedReceiptIDs.empty()) {
                self->finish(Report{std::move(receipts), std::move(outcome), {}});
                return;
            }
            // A separate copy, because the call below moves `outcome` into its callback while the
            // IDs are still being passed by reference.
            const auto ids = outcome.revertedReceiptIDs;
            // The files are already back when this write starts, so a failed write does not return
            // them to the Trash; it only changes what the report counts.
            self->history_.updateReceiptStatuses(
                ids, records::CleanupStatus::reverted,
                [self, ids, receipts = std::move(receipts),
                 outcome = std::move(outcome)](ReceiptStatusWriting::StatusFailures failures) mutable {
                    // The history takes no context object here, so its answer may arrive after the
                    // controller is gone.
                    if (!self) return;
                    // A receipt whose status stayed as it was can still be put back: it is not counted back.
                    for (const auto& id : ids)
                        if (auto failed = failures.find(id); failed != failures.end())
                            outcome = outcome.recordingFailed(id, failed->second);
                    self->finish(Report{std::move(receipts), std::move(outcome), {}});
                });
        });
    return true;
}

void PutBackController::finish(Report report)
{
    // Cleared before the signal, so a directly connected slot can start the next request at once;
    // in the other order that request would be refused.
    isPuttingBack_ = false;
    emit finished(report);
}

PutBackOutcome PutBackController::restore(const std::vector<records::CleanupReceipt>& receipts,
                                          const PutBackOutcome::ProjectRoots& projectRoots,
                                          const safety::TrashRestorer& restorer, const std::string& home,
                                          const safety::TrashRestorer::AcceptedFolders& accepted)
{
    using Kind = safety::TrashRestorer::Outcome::Kind;
    std::map<std::string, std::vector<safety::TrashRestorer::Result>> results;
    for (const auto& receipt : receipts) {
        // Results are filed by receipt ID, so of two receipts sharing one ID only the later
        // results would remain.
        results[receipt.id] = restorer.restore(receipt.results, accepted);
        for (const auto& result : results[receipt.id]) {
            const auto kind = result.outcome.kind();
            const auto why = logText(result.outcome.message().value_or(""));
            const auto path = logText(result.path);
            if (kind == Kind::restored) qCDebug(trashLog, "put back %s", path.constData());
            else if (kind == Kind::alreadyInPlace)
                qCDebug(trashLog, "put back passed over %s: already in place", path.constData());
            else if (kind == Kind::failed)
                qCWarning(trashLog, "put back failed for %s (receipt %s): %s", path.constData(),
                          logText(receipt.id).constData(), why.constData());
            else
                qCInfo(trashLog, "put back refused for %s (receipt %s, %s): %s", path.constData(),
                       logText(receipt.id).constData(), kind == Kind::conflict         ? "conflict"
                       : kind == Kind::folderReplaced ? "another folder in its place"
                                                      : "unavailable",
                       why.constData());
        }
    }
    PutBackOutcome outcome(receipts, results, projectRoots, home);
    // Counted before the history is written, so a status that then cannot be saved is not
    // reflected in this line.
    qCInfo(trashLog, "put back %d of %d items; %zu of %zu receipts wholly back", outcome.restored, outcome.attempted,
           outcome.revertedReceiptIDs.size(), receipts.size());
    return outcome;
}

} // namespace korvane::desktop
