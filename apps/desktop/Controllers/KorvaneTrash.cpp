/*
 * Deletes for good what earlier cleanups moved to the Trash, taking the receipts as the list of
 * what may go. An item qualifies only while the device and inode its receipt recorded match what
 * lies at its trash path. The relief step reads the receipts again, hands a copy to a background
 * pool for deletion, marks the emptied receipts and reads once more before it reports. The
 * functions that touch the disk keep no state between calls; the receipts and their statuses live
 * in the history store.
 */
#include "Controllers/KorvaneTrash.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Models/Logging.hpp"

#include <korvane/platform/LinkFreeOpen.hpp>
#include <korvane/platform/Trash.hpp>

#include <algorithm>

#include <cstring>
#include <memory>

namespace korvane::desktop {

using records::CleanupReceipt;
using records::CandidateResult;
using records::CleanupStatus;
using platform::TrashDeletion;

// Carries on after a failure, so one stuck item does not keep the others in the Trash. Receipts
// already put back or emptied are passed over before their items are looked at.
TrashEmptyingOutcome deleteKorvaneItemsFromTrash(const std::vector<records::CleanupReceipt>& receipts)
{
    TrashEmptyingOutcome outcome;
    for (const auto& receipt : receipts) {
        if (receipt.status == CleanupStatus::reverted || receipt.status == CleanupStatus::emptied) continue;
        int items = 0;
        bool failed = false;
        for (const auto& result : receipt.results) {
            const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
            // Without its identity an item cannot be told from another, so it is never deleted.
            if (!trashed || trashed->trashPath.empty() || !trashed->device || !trashed->inode) continue;
            // Counts the identified items whatever becomes of them; a receipt with none is not
            // listed as emptied below.
            ++items;
            platform::ItemIdentity expected{{*trashed->device, *trashed->inode}, trashed->birthTime};
            auto deletion = platform::deleteFromTrash(trashed->trashPath, expected);
            // Added before the status is looked at, so bytes reported along with a failed deletion
            // count too.
            outcome.freedBytes += deletion.freedBytes;
            switch (deletion.status) {
            case TrashDeletion::Status::deleted: ++outcome.deleted; break;
            // Neither case sets `failed`: an item that is gone or replaced does not hold its
            // receipt back from being listed as emptied.
            case TrashDeletion::Status::notInTrash:
            case TrashDeletion::Status::notTheMovedItem:
                ++outcome.notOurs;
                qCInfo(trashLog, "left %s alone: %s", logText(trashed->trashPath).constData(),
                       deletion.status == TrashDeletion::Status::notInTrash ? "no longer in the Trash"
                                                                            : "something else lies in its place");
                break;
            case TrashDeletion::Status::failed:
                ++outcome.failed;
                failed = true;
                qCWarning(trashLog, "couldn't delete %s from the Trash: %s", logText(trashed->trashPath).constData(),
                          std::strerror(deletion.code));
                // Only the first failure is worded for the user; later ones show in the log and in
                // the count.
                if (!outcome.firstProblem)
                    outcome.firstProblem = "Korvane couldn't delete " + result.path + " from the Trash: " +
                                           std::strerror(deletion.code) + ".";
                break;
            }
        }
        // With three identified items, two deleted and one already gone, `items` is 3 and `failed`
        // is false, so the ID is listed. Had one deletion failed, the receipt would keep its
        // status and a later run would take it up again.
        if (items > 0 && !failed) outcome.emptiedReceiptIDs.push_back(receipt.id);
    }
    qCInfo(trashLog, "deleted %d items from the Trash (%llu bytes), %d failed, %d left alone", outcome.deleted,
           static_cast<unsigned long long>(outcome.freedBytes), outcome.failed, outcome.notOurs);
    return outcome;
}

bool isStillInTrash(const CandidateResult::Trashed& item)
{
    if (item.trashPath.empty() || !item.device || !item.inode) return false;
    const auto status = platform::entryStatusWithoutLinks(item.trashPath);
    // When no status comes back the item counts as gone, whatever the reason.
    if (!status) return false;
    const platform::ItemIdentity expected{{*item.device, *item.inode}, item.birthTime};
    return status->identity.isSameItemAs(expected);
}

std::uint64_t bytesStillInTrash(const std::vector<records::CleanupReceipt>& receipts)
{
    std::uint64_t total = 0;
    for (const auto& receipt : receipts) {
        if (receipt.status == CleanupStatus::reverted || receipt.status == CleanupStatus::emptied) continue;
        // Stops at the first item found, so a receipt with many items often needs only one look at
        // the disk.
        const bool present = std::any_of(receipt.results.begin(), receipt.results.end(), [](const auto& result) {
            const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
            return trashed && isStillInTrash(*trashed);
        });
        // The estimate covers the whole receipt: one estimated at 900 bytes with a single item
        // left of three still adds 900, so the total can be more than emptying would free.
        if (present) total += receipt.estimatedBytes;
    }
    return total;
}

ReliefStepResult reliefResult(const TrashEmptyingOutcome& outcome)
{
    // Items left alone play no part: if all were gone already, this is a success with 0 bytes
    // freed.
    if (outcome.failed == 0) return ReliefStepResult::freed(outcome.freedBytes);
    const auto problem = outcome.firstProblem.value_or("");
    if (outcome.deleted == 0) return ReliefStepResult::failed(problem);
    // The total is deleted plus failed: 3 deleted, 1 failed and 2 left alone reads as 3 of 4.
    return ReliefStepResult::partial(outcome.freedBytes, false, outcome.deleted, outcome.deleted + outcome.failed,
                                     problem);
}

// Goes by the recorded status alone, without asking the disk, and keeps the order given. An absent
// `only` filters nothing, while an empty set lets nothing through.
std::vector<CleanupReceipt> receiptsInTrash(const std::vector<CleanupReceipt>& receipts,
                                            const std::optional<std::set<std::string>>& only)
{
    std::vector<CleanupReceipt> out;
    for (const auto& receipt : receipts)
        if (receipt.status != CleanupStatus::reverted && receipt.status != CleanupStatus::emptied &&
            (!only || only->contains(receipt.id)))
            out.push_back(receipt);
    return out;
}

void emptyKorvaneTrash(HistoryStore& history, std::vector<CleanupReceipt> receipts, QObject* context, QThreadPool* pool,
                       std::function<void(TrashEmptyingOutcome)> done)
{
    if (!pool) pool = QThreadPool::globalInstance();
    // The task owns its receipts, so the worker does not depend on the store's list, which a
    // reload may replace meanwhile.
    runInBackground(
        pool, context, [receipts = std::move(receipts)] { return deleteKorvaneItemsFromTrash(receipts); },
        [&history, done = std::move(done)](BackgroundOutcome<TrashEmptyingOutcome> result) mutable {
            TrashEmptyingOutcome outcome;
            if (result.value) {
                outcome = *result.value;
            } else {
                qCWarning(trashLog, "emptying Korvane's items from the Trash failed: %s",
                          logText(describeError(result.error)).constData());
                // The list of emptied receipts stays empty here, so none is marked even if some
                // items went before the exception. The next run finds those gone and can mark
                // their receipts then.
                outcome.failed = 1;
                outcome.firstProblem = describeError(result.error);
            }
            // Copies `outcome`, which is still read below, but moves `done` along, so it may run
            // only once; each path below calls it a single time.
            auto reload = [&history, outcome, done = std::move(done)]() mutable {
                history.reloadReceipts([outcome, done = std::move(done)] {
                    if (done) done(outcome);
                });
            };
            if (outcome.emptiedReceiptIDs.empty()) return reload();
            // A receipt left unmarked is found again next time: its items are then no longer in the Trash.
            history.updateReceiptStatuses(outcome.emptiedReceiptIDs, CleanupStatus::emptied,
                                          [reload = std::move(reload)](HistoryStore::StatusFailures) mutable { reload(); });
        });
}

ReliefStep emptyTrashStep(std::string id, std::string title, HistoryStore& history, QObject* context, QThreadPool* pool)
{
    ReliefStep step;
    step.id = std::move(id);
    step.title = std::move(title);
    step.how = "Deleted from the Trash";
    step.doing = "Deleting from the Trash\u2026";
    step.needsRunReceipt = true;
    step.emptiesTrash = true;
    step.tool = "trash";
    step.run = [&history, context, pool](std::function<void(ReliefStepResult)> done) {
        // Reading first makes the step work from the receipts as stored when it runs, not as they
        // were when the step was built.
        history.reloadReceipts([&history, context, pool, done = std::move(done)]() mutable {
            emptyKorvaneTrash(history, history.receipts(), context, pool,
                              [done = std::move(done)](TrashEmptyingOutcome outcome) { done(reliefResult(outcome)); });
        });
    };
    return step;
}

} // namespace korvane::desktop
