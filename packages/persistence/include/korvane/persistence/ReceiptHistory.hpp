#pragma once

#include "korvane/records/CleanupReceipt.hpp"

#include <string>
#include <vector>

namespace korvane::persistence {

// A stored receipt that could not be read back (corrupt stored values); the
// other receipts are still returned beside it.
struct UnreadableReceipt {
    std::string receiptID;
    std::string message;
    bool operator==(const UnreadableReceipt&) const = default;
};

struct ReceiptHistory {
    std::vector<records::CleanupReceipt> receipts; // newest first
    std::vector<UnreadableReceipt> unreadable;
};

} // namespace korvane::persistence
