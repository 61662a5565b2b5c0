/*
 * Builds the sentence that says how much a cleanup recovers, from the mode, the reclaimable bytes
 * and at most one caveat.
 */
#include "korvane/records/StorageEstimate.hpp"

#include "korvane/records/PlatformWords.hpp"
#include "korvane/records/Text.hpp"

#include <algorithm>

namespace korvane::records {

std::string StorageEstimate::recoveryDescription() const
{
    const std::string bytes = formatByteCount(reclaimableBytes);
    // Any mode other than trash gets the permanent wording.
    std::string text = mode == CleanupMode::trash
                           ? "Move " + bytes + " to Trash; space is reclaimed after Trash is emptied."
                           : "Permanently remove " + bytes + " of approved generated data.";
    auto has = [&](StorageUncertainty u) { return std::find(uncertainty.begin(), uncertainty.end(), u) != uncertainty.end(); };
    // The package store caveat wins wherever it stands in the list, and uncertainties not tested
    // here add no text.
    if (has(StorageUncertainty::sharedPackageStore))
        text += " Some bytes are shared with a package store and may remain in use.";
    else if (has(StorageUncertainty::apfsSharing))
        text += platform_words::cloneSharingCaveat;
    return text;
}

} // namespace korvane::records
