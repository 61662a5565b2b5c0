// Disk state after changes on disk, and Korvane's own items in the Trash.
#include "App/AppModel.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/DisplayFunctions.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace korvane::desktop {

namespace {

// Keeps the receipts whose items may still be in the Trash; reverted and emptied ones are skipped.
// No `only` lets every other receipt through, while an empty set lets none through. With A
// reverted and B and C neither, `only` = {B} gives just B.
std::vector<models::CleanupReceipt> eligible(const std::vector<models::CleanupReceipt>& receipts,
                                             const std::optional<std::set<std::string>>& only = std::nullopt)
{
    std::vector<models::CleanupReceipt> out;
    for (const auto& receipt : receipts)
        if (receipt.status != models::CleanupStatus::reverted && receipt.status != models::CleanupStatus::emptied &&
            (!only || only->contains(receipt.id)))
            out.push_back(receipt);
    return out;
}

} // namespace

void AppModel::setTrashedBytes(std::uint64_t value)
{
    if (trashedBytes_ == value) return;
    trashedBytes_ = value;
    emit trashedBytesChanged();
}

void AppModel::refreshDiskState(std::function<void()> done)
{
    // The storage is refreshed before it is read for the trends. If no reading is available, no
    // free-space point is recorded.
    scanner_->refreshVolumeStorage();
    diskWatcher_->sample();
    if (const auto& storage = scanner_->volumeStorage())
        trends_->recordFree(storage->availableBytes, environment_.clock->now());

    // Recounts may overlap; a slower older one must not overwrite a newer figure.
    const auto generation = ++trashCountGeneration_;
    // The receipts are filtered and copied here, before the work is queued, so the worker does not
    // touch `history_`.
    runInBackground(
        environment_.pool, this, [receipts = eligible(history_->receipts())] { return bytesStillInTrash(receipts); },
        [this, generation, done = std::move(done)](BackgroundOutcome<std::uint64_t> outcome) {
            // If counts 4 and 5 overlap and 5 finishes first, 4 no longer matches the counter and
            // is dropped. A failed count leaves the previous figure standing. `done` runs in each
            // of these cases.
            if (outcome.value && generation == trashCountGeneration_) setTrashedBytes(*outcome.value);
            if (done) done();
        });
}

// Walks the ids one by one, starting the next update from the callback of the one before. `done`
// must be callable, since it is not checked, and it does not run if the model goes away midway.
void AppModel::markEmptied(std::vector<std::string> ids, std::size_t next, std::function<void()> done)
{
    if (next >= ids.size()) {
        done();
        return;
    }
    QPointer<AppModel> self(this);
    // A receipt left unmarked is harmless: none of its items is found in the Trash any more.
    const auto id = ids[next];
    // The id was copied out first because `ids` is moved into the callback within this same call.
    history_->updateReceiptStatus(id, models::CleanupStatus::emptied,
                                  [self, ids = std::move(ids), next, done = std::move(done)](std::exception_ptr) mutable {
                                      if (self) self->markEmptied(std::move(ids), next + 1, std::move(done));
                                  });
}

void AppModel::deleteKorvaneTrash(std::function<void(std::optional<TrashEmptyingOutcome>)> done,
                                  std::optional<std::set<std::string>> onlyReceipts)
{
    // A refused start reports nullopt, which callers can tell apart from a run that freed nothing.
    // Once started, the deletion stays marked as running until `endTrashDeletion` at the end of
    // the chain.
    if (!beginTrashDeletion()) {
        if (done) done(std::nullopt);
        return;
    }
    QPointer<AppModel> self(this);
    runInBackground(
        environment_.pool, this,
        [receipts = eligible(history_->receipts(), onlyReceipts)] { return deleteKorvaneItemsFromTrash(receipts); },
        [self, done = std::move(done)](BackgroundOutcome<TrashEmptyingOutcome> result) mutable {
            if (!self) return;
            TrashEmptyingOutcome outcome;
            if (result.value) {
                outcome = *result.value;
            } else {
                // An exception from the worker becomes one failed item, so the rest of the chain
                // still runs and the deletion is still ended.
                outcome.failed = 1;
                outcome.firstProblem = describeError(result.error);
            }
            // The order matters: statuses are written, then the receipts are reloaded, then the
            // disk state is refreshed, because `refreshDiskState` picks what to count by the
            // status of the loaded receipts.
            self->markEmptied(outcome.emptiedReceiptIDs, 0, [self, outcome, done = std::move(done)]() mutable {
                if (!self) return;
                self->history_->reloadReceipts([self, outcome, done = std::move(done)]() mutable {
                    if (!self) return;
                    self->refreshDiskState([self, outcome, done = std::move(done)] {
                        if (!self) return;
                        // Ended before `done`, so the callback already sees the deletion as over.
                        self->endTrashDeletion();
                        if (done) done(outcome);
                    });
                });
            });
        });
}

void AppModel::emptyKorvaneTrash()
{
    // Emptying does not start while another emptying, a clean-up or a put-back is under way, as
    // those also concern items in the Trash.
    if (isEmptyingTrash_ || cleanup_->isExecuting() || isPuttingBack_) return;
    QPointer<AppModel> self(this);
    deleteKorvaneTrash([self](std::optional<TrashEmptyingOutcome> outcome) {
        if (!self || !outcome) return;
        CleanupToast toast;
        toast.id = CleanupToast::newID();
        const auto bytes = byteText(outcome->freedBytes);
        if (outcome->failed > 0) {
            const auto n = outcome->failed;
            // One failure reads "1 item couldn't be deleted.", three read "3 items couldn't be
            // deleted."
            toast.title = "Freed " + bytes + ". " + std::to_string(n) + " item" + (n == 1 ? "" : "s") +
                          " couldn't be deleted.";
        } else {
            toast.title = "Freed " + bytes + " \u2014 Korvane's folders are gone from the Trash.";
        }
        self->setToast(toast);
    });
}

void AppModel::openTrash()
{
    // A given hook replaces the desktop's own handler for the trash URL.
    if (environment_.openLocation) {
        environment_.openLocation("trash:///");
        return;
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("trash:///")));
}

} // namespace korvane::desktop
