// Put Back, Show in Trash and the one toast slot.
#include "App/AppModel.hpp"

#include "Controllers/BackgroundWork.hpp"

#include "korvane/safety/TrashRestorer.hpp"

namespace korvane::desktop {

// Restores trashed items in the background, then writes the reverted statuses, reloads the
// receipts, refreshes the disk state and finally shows the toast. Each stage starts from the
// callback of the one before it.
void AppModel::putBack(const std::vector<models::CleanupReceipt>& receipts)
{
    // One Put Back at a time, never during a cleanup, never while Korvane deletes its Trash items.
    if (!canPutBack()) return;
    std::vector<models::CleanupReceipt> kept;
    for (const auto& receipt : receipts)
        if (receipt.status != models::CleanupStatus::reverted && receipt.status != models::CleanupStatus::emptied)
            kept.push_back(receipt);
    // Leaves before the flag is set: with nothing to restore, no later callback would come to
    // clear it.
    if (kept.empty()) return;
    // Blocks a second Put Back until the whole chain has ended. Every way out from here on which
    // the model still exists has to clear it, or Put Back stays unavailable.
    setPuttingBack(true);
    setToast(std::nullopt);

    PutBackOutcome::ProjectRoots roots;
    // The worker gets its own copy of the project paths, so it never touches the scanner, which
    // may change on this thread meanwhile.
    for (const auto& project : scanner_->projects()) roots.emplace(project.id, project.path);
    QPointer<AppModel> self(this);
    const auto home = home_.path();
    runInBackground(
        environment_.pool, this,
        [kept, roots, home] { return PutBackOutcome::perform(kept, roots, safety::TrashRestorer(), home); },
        [self, kept](BackgroundOutcome<PutBackOutcome> result) {
            if (!self) return;
            // No value means the work threw. No receipt is then marked reverted, and the user sees
            // the error instead of a toast.
            if (!result.value) {
                self->setErrorMessage(describeError(result.error));
                self->setPuttingBack(false);
                return;
            }
            // Shared because markReverted may still amend the outcome when a status write fails,
            // and the toast at the end has to show the amended one.
            auto outcome = std::make_shared<PutBackOutcome>(std::move(*result.value));
            // A separate copy of the ids: the walk runs over this list while the outcome itself
            // may change.
            auto ids = outcome->revertedReceiptIDs;
            self->markReverted(std::move(ids), 0, outcome, [self, outcome, kept] {
                if (!self) return;
                self->history_->reloadReceipts([self, outcome, kept] {
                    if (!self) return;
                    self->refreshDiskState([self, outcome, kept] {
                        if (!self) return;
                        // Only a restored item changes what is on disk, so otherwise the scan and
                        // the developer-data reading are spared.
                        if (outcome->restored >= 1) {
                            self->scanner_->scan();
                            const bool developerData = std::any_of(kept.begin(), kept.end(), [](const auto& receipt) {
                                // rfind with position 0 tests for a prefix: "devdata:x" matches,
                                // "x-devdata:" does not.
                                return receipt.projectID.rfind("devdata:", 0) == 0;
                            });
                            if (developerData) self->developerData_->refresh();
                        }
                        self->setToast(CleanupToast::putBack(*outcome, kept));
                        self->setPuttingBack(false);
                    });
                });
            });
        });
}

// One status write at a time, in order; a failed one takes its receipt out of the reverted ones.
void AppModel::markReverted(std::vector<std::string> ids, std::size_t next, std::shared_ptr<PutBackOutcome> outcome,
                            std::function<void()> done)
{
    // Ends the chain, also for an empty list, where done runs at once. With two ids the calls go
    // through next 0 and 1, and the call with 2 finishes.
    if (next >= ids.size()) {
        done();
        return;
    }
    QPointer<AppModel> self(this);
    // Copied out, since ids is moved into the callback below while the id is still needed for the
    // call and for a possible error.
    const auto id = ids[next];
    history_->updateReceiptStatus(
        id, models::CleanupStatus::reverted,
        [self, ids = std::move(ids), next, outcome, done = std::move(done), id](std::exception_ptr error) mutable {
            if (!self) return;
            // A failed write does not stop the walk; the remaining receipts still get their
            // status.
            if (error) *outcome = outcome->recordingFailed(id, describeError(error));
            self->markReverted(std::move(ids), next + 1, outcome, std::move(done));
        });
}

// Asks the workspace to reveal the trashed items of these receipts. Items that are gone lead to a
// toast, a file manager that can't be asked to an error message, and success stays silent.
void AppModel::showInTrash(const std::vector<models::CleanupReceipt>& receipts)
{
    QPointer<AppModel> self(this);
    workspace_->showInTrash(PutBackOutcome::trashURLs(receipts), this, [self](WorkspaceActions::TrashReveal reveal) {
        if (!self) return;
        switch (reveal) {
        case WorkspaceActions::TrashReveal::shown: break;
        case WorkspaceActions::TrashReveal::nothingLeft:
            self->setToast(CleanupToast{CleanupToast::newID(), noLongerInTrashText, std::nullopt, {}, {}});
            break;
        case WorkspaceActions::TrashReveal::notShown:
            // The items are there: saying they are gone would be wrong.
            self->setErrorMessage("Korvane couldn't ask the file manager to show these folders in the Trash.");
            break;
        }
    });
}

} // namespace korvane::desktop
