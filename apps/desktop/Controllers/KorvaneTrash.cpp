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

using records::CandidateResult;
using records::CleanupStatus;
using platform::TrashDeletion;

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
            ++items;
            platform::ItemIdentity expected{{*trashed->device, *trashed->inode}, trashed->birthTime};
            auto deletion = platform::deleteFromTrash(trashed->trashPath, expected);
            outcome.freedBytes += deletion.freedBytes;
            switch (deletion.status) {
            case TrashDeletion::Status::deleted: ++outcome.deleted; break;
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
                if (!outcome.firstProblem)
                    outcome.firstProblem = "Korvane couldn't delete " + result.path + " from the Trash: " +
                                           std::strerror(deletion.code) + ".";
                break;
            }
        }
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
    if (!status) return false;
    const platform::ItemIdentity expected{{*item.device, *item.inode}, item.birthTime};
    return status->identity.isSameItemAs(expected);
}

std::uint64_t bytesStillInTrash(const std::vector<records::CleanupReceipt>& receipts)
{
    std::uint64_t total = 0;
    for (const auto& receipt : receipts) {
        if (receipt.status == CleanupStatus::reverted || receipt.status == CleanupStatus::emptied) continue;
        const bool present = std::any_of(receipt.results.begin(), receipt.results.end(), [](const auto& result) {
            const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
            return trashed && isStillInTrash(*trashed);
        });
        if (present) total += receipt.estimatedBytes;
    }
    return total;
}

ReliefStepResult reliefResult(const TrashEmptyingOutcome& outcome)
{
    if (outcome.failed == 0) return ReliefStepResult::freed(outcome.freedBytes);
    const auto problem = outcome.firstProblem.value_or("");
    if (outcome.deleted == 0) return ReliefStepResult::failed(problem);
    return ReliefStepResult::partial(outcome.freedBytes, false, outcome.deleted, outcome.deleted + outcome.failed,
                                     problem);
}

namespace {

// Marks the receipts one after another, then reads them all again.
void markEmptied(HistoryStore& history, std::shared_ptr<std::vector<std::string>> ids, std::size_t index,
                 std::function<void()> done)
{
    if (index >= ids->size()) {
        history.reloadReceipts(std::move(done));
        return;
    }
    // A receipt left unmarked is found again next time: its items are then no longer in the Trash.
    history.updateReceiptStatus((*ids)[index], CleanupStatus::emptied,
                                [&history, ids, index, done = std::move(done)](std::exception_ptr) mutable {
                                    markEmptied(history, ids, index + 1, std::move(done));
                                });
}

} // namespace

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
    if (!pool) pool = QThreadPool::globalInstance();
    step.run = [&history, context, pool](std::function<void(ReliefStepResult)> done) {
        history.reloadReceipts([&history, context, pool, done = std::move(done)]() mutable {
            runInBackground(pool, context, [receipts = history.receipts()] { return deleteKorvaneItemsFromTrash(receipts); },
                            [&history, done = std::move(done)](BackgroundOutcome<TrashEmptyingOutcome> result) mutable {
                                if (!result.value) {
                                    qCWarning(trashLog, "emptying Korvane's items from the Trash failed: %s",
                                              logText(describeError(result.error)).constData());
                                    done(ReliefStepResult::failed(describeError(result.error)));
                                    return;
                                }
                                auto outcome = *result.value;
                                auto ids = std::make_shared<std::vector<std::string>>(outcome.emptiedReceiptIDs);
                                markEmptied(history, ids, 0, [outcome, done = std::move(done)] {
                                    done(reliefResult(outcome));
                                });
                            });
        });
    };
    return step;
}

} // namespace korvane::desktop
