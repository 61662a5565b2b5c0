/*
 * Gives the wording shown for each cleanup status.
 */
#include "korvane/records/CleanupReceipt.hpp"

namespace korvane::records {

std::string_view displayName(CleanupStatus status)
{
    // Without a default label, compilers can warn when a new status has no wording here. A value
    // outside the enumeration falls through to the empty view.
    switch (status) {
    case CleanupStatus::planned: return "Planned";
    case CleanupStatus::completed: return "Completed";
    case CleanupStatus::partial: return "Partial";
    case CleanupStatus::failed: return "Failed";
    case CleanupStatus::canceled: return "Canceled";
    case CleanupStatus::reverted: return "Put back";
    case CleanupStatus::emptied: return "Emptied from the Trash";
    }
    return {};
}

} // namespace korvane::records
