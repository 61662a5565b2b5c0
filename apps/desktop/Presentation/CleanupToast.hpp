#pragma once

#include "Presentation/PutBackOutcome.hpp"

#include "korvane/records/CleanupReceipt.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The short-lived card after folders moved to or from the Trash.
struct CleanupToast {
    enum class Action { putBack, showInTrash };

    // New for every toast built, so a new toast always replaces the one shown.
    std::string id;
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<records::CleanupReceipt> receipts;
    std::vector<Action> actions;

    // Nothing for no receipts.
    static std::optional<CleanupToast> moved(const std::vector<records::CleanupReceipt>& receipts);
    static CleanupToast putBack(const PutBackOutcome& outcome, const std::vector<records::CleanupReceipt>& receipts);

    // Toasts are the same toast only when their ids are.
    bool operator==(const CleanupToast& other) const { return id == other.id; }

    static std::string newID();

    static constexpr const char* noLongerInTrashText = "These folders are no longer in the Trash.";
    // Added under a moved toast when the results that need the user have no sheet left to show them.
    static constexpr const char* needsAttentionLine = "Some folders need your attention: Activity lists them.";
};

} // namespace korvane::desktop
