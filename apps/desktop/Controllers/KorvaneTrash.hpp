#pragma once

#include "Presentation/ReliefStep.hpp"

#include <korvane/records/CleanupReceipt.hpp>

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class HistoryStore;

// What deleting Korvane's own items from the Trash did.
struct TrashEmptyingOutcome {
    // Only what was deleted.
    std::uint64_t freedBytes = 0;
    int deleted = 0;
    int failed = 0;
    // Gone already, or something else lies in their place: left alone.
    int notOurs = 0;
    // Receipts of which nothing of Korvane's is left in the Trash now.
    std::vector<std::string> emptiedReceiptIDs;
    std::optional<std::string> firstProblem;
    bool operator==(const TrashEmptyingOutcome&) const = default;
};

// Deletes for good every item the receipts moved to the Trash (those not put back and not
// emptied yet) that is provably still the moved item. Blocks: run it off the main thread.
TrashEmptyingOutcome deleteKorvaneItemsFromTrash(const std::vector<records::CleanupReceipt>& receipts);

// Whether a moved item provably still lies where its receipt says: its recorded device and inode
// (and birth time where both sides know one) found at the trash path without following a link.
// An item whose identity was never recorded never counts. Blocks on the file system.
bool isStillInTrash(const records::CandidateResult::Trashed& item);

// The estimated bytes of every receipt (not put back, not emptied) of which at least one moved item
// is still in the Trash. Blocks: run it off the main thread.
std::uint64_t bytesStillInTrash(const std::vector<records::CleanupReceipt>& receipts);

// The receipts whose items may still lie in the Trash: neither put back nor emptied, and among
// `only` when given.
std::vector<records::CleanupReceipt> receiptsInTrash(const std::vector<records::CleanupReceipt>& receipts,
                                                     const std::optional<std::set<std::string>>& only = std::nullopt);

// Deletes for good, on `pool`, the items of `receipts` that are provably still in the Trash, marks
// the receipts left with nothing there emptied in one history write and reads the receipts again;
// then `done` on the main thread with what it did (a deletion that could not be made counts as
// one failure, with its reason). Nothing once `context` is gone; `history` must outlive it.
void emptyKorvaneTrash(HistoryStore& history, std::vector<records::CleanupReceipt> receipts, QObject* context,
                       QThreadPool* pool, std::function<void(TrashEmptyingOutcome)> done);

// Freed bytes when nothing failed, partial with the count when some items were deleted and
// others could not be, failed when none could.
ReliefStepResult reliefResult(const TrashEmptyingOutcome& outcome);

// The free-space-now step that deletes Korvane's items from the Trash. It keeps no receipt of
// its own and cannot be undone, so it runs only under the run's receipt; afterwards the
// receipts it emptied are marked so and read again. `history` and `context` must outlive it.
ReliefStep emptyTrashStep(std::string id, std::string title, HistoryStore& history, QObject* context,
                          QThreadPool* pool = nullptr);

} // namespace korvane::desktop
