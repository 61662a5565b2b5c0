#pragma once

#include "Presentation/CleanupToast.hpp"

#include "korvane/records/CleanupReceipt.hpp"

#include <string>
#include <vector>

namespace korvane::desktop {

// What the toast card draws and offers for one toast.
struct ToastCardPresentation {
    explicit ToastCardPresentation(const CleanupToast& toast);

    bool offersPutBack = false;
    bool offersShowInTrash = false;
    std::string systemImage;
    // The receipts Undo may put back, by id only: at undo time they are read again.
    std::vector<std::string> undoReceiptIDs;

    static constexpr const char* putBackTitle = "Put Back";
    static constexpr const char* putBackHelp = "Move these folders back where they were";
    static constexpr const char* showInTrashTitle = "Show in Trash";
    static constexpr const char* showInTrashHelp = "Select these folders in the Trash";
    static constexpr const char* dismissTitle = "Dismiss";
    // The Edit menu then reads "Undo Move to Trash".
    static constexpr const char* undoActionName = "Move to Trash";
};

// The toast's stay on screen: 8 s of time the pointer was not over it, in 0.1 s ticks.
class ToastLinger {
public:
    static constexpr double tickSeconds = 0.1;
    static constexpr int unhoveredTicks = 80;

    // Counts one tick that ended with the pointer over the card or not; true once the toast should go.
    bool tick(bool isHovering);
    int remainingTicks() const { return remaining_; }
    bool isOver() const { return remaining_ <= 0; }

private:
    int remaining_ = unhoveredTicks;
};

// The receipts an undo of a move may still put back, read from the current history by id:
// receipts reverted or emptied since, or with nothing left in the Trash, drop out, so an old
// undo never restores over a folder a newer cleanup moved under the same name. Empty when
// nothing is left, and the undo is then spent.
std::vector<records::CleanupReceipt> restorableReceipts(const std::vector<std::string>& receiptIDs,
                                                       const std::vector<records::CleanupReceipt>& current);

} // namespace korvane::desktop
