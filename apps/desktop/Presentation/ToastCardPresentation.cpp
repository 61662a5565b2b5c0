/*
 * Turns a toast into what its card shows, counts down the card's stay and picks the receipts an
 * undo may still restore. The ids collected here are what restorableReceipts later matches against
 * the history passed to it, so a receipt's state counts at undo time.
 */
#include "Presentation/ToastCardPresentation.hpp"

#include "Presentation/ReceiptPresentation.hpp"

#include <algorithm>

namespace korvane::desktop {

ToastCardPresentation::ToastCardPresentation(const CleanupToast& toast)
{
    const auto offers = [&](CleanupToast::Action action) {
        return std::find(toast.actions.begin(), toast.actions.end(), action) != toast.actions.end();
    };
    offersPutBack = offers(CleanupToast::Action::putBack);
    offersShowInTrash = offers(CleanupToast::Action::showInTrash);
    systemImage = offersPutBack ? "trash.fill" : "arrow.uturn.backward.circle.fill";
    if (offersPutBack)
        for (const auto& receipt : toast.receipts) undoReceiptIDs.push_back(receipt.id);
}

bool ToastLinger::tick(bool isHovering)
{
    // Hovering holds the count without resetting it: 30 ticks, a hover, then 50 more end the stay.
    if (!isHovering && remaining_ > 0) --remaining_;
    return remaining_ <= 0;
}

std::vector<records::CleanupReceipt> restorableReceipts(const std::vector<std::string>& receiptIDs,
                                                       const std::vector<records::CleanupReceipt>& current)
{
    std::vector<records::CleanupReceipt> result;
    for (const auto& id : receiptIDs) {
        // A repeated id is taken once, at its first place in receiptIDs, whose order the result
        // follows.
        if (std::any_of(result.begin(), result.end(), [&](const auto& kept) { return kept.id == id; })) continue;
        const auto found =
            std::find_if(current.begin(), current.end(), [&](const auto& receipt) { return receipt.id == id; });
        // canPutBack is false for reverted and emptied receipts and for those with nothing trashed.
        if (found != current.end() && canPutBack(*found)) result.push_back(*found);
    }
    return result;
}

} // namespace korvane::desktop
