/*
 * Turns a scan's progress into the words shown while it runs. LiveScanStatus::from condenses the
 * progress into a phase with its counts, and shortLabel later words that stored phase.
 * ScanStatusText::message reads the progress directly instead, so the two texts follow separate
 * rules and can differ for the same moment.
 */
#include "Presentation/ScanStatus.hpp"
#include "Models/DisplayFunctions.hpp"

namespace korvane::desktop {

using ProgressPhase = scanner::ScanProgress::Phase;
using Phase_ = LiveScanStatus::Phase;

LiveScanStatus LiveScanStatus::from(const scanner::ScanProgress& progress, std::string detail)
{
    LiveScanStatus status;
    switch (progress.phase) {
    case ProgressPhase::discovering: status.phase = Phase_::discovering(progress.discoveredRepositories); break;
    case ProgressPhase::measuring:
        // Measuring becomes finishing as soon as the last project is measured, before the scan
        // reports completion. The total must be at least 1, because 0 of 0 would otherwise pass as
        // finished.
        status.phase = progress.totalProjects >= 1 && progress.measuredProjects >= progress.totalProjects
                           ? Phase_::finishing()
                           : Phase_::measuring(progress.measuredProjects, progress.totalProjects);
        break;
    case ProgressPhase::completed: status.phase = Phase_::finishing(); break;
    }
    status.detail = std::move(detail);
    status.issueCount = progress.issueCount;
    return status;
}

std::string LiveScanStatus::shortLabel() const
{
    switch (phase.kind) {
    case Phase_::Kind::discovering:
        if (phase.found == 0) return "Finding repositories";
        return "Found " + countedText(static_cast<std::size_t>(phase.found), "repository", "repositories");
    case Phase_::Kind::measuring:
        // A total of 0 gives the bare word instead of "Measuring 0 of 0".
        if (phase.total == 0) return "Measuring";
        return "Measuring " + std::to_string(phase.done) + " of " + std::to_string(phase.total);
    case Phase_::Kind::finishing: return "Finishing up";
    }
    // Reached only when no case above matches the kind; the label is then empty.
    return {};
}

std::optional<std::string> ScanStatusText::message(const scanner::ScanProgress& progress, const std::string& rootName,
                                                   bool isBroadRoot)
{
    switch (progress.phase) {
    case ProgressPhase::discovering:
        // The advice for a broad folder replaces the usual line, so the root's name isn't shown.
        if (isBroadRoot)
            return std::string("Scanning a very broad folder can take a long time — choose your projects folder for "
                               "faster, focused results.");
        return "Looking for Git repositories in " + rootName + "\u2026";
    case ProgressPhase::measuring: {
        // The order matters: no repositories in total comes first, then nothing measured yet, and
        // only then the running count, such as "Measuring 3 of 8".
        if (progress.totalRepositories == 0) return std::string("Checking for project folders\u2026");
        const auto found = countedText(static_cast<std::size_t>(progress.discoveredRepositories), "repository", "repositories");
        if (progress.measuredProjects == 0) return "Found " + found + ". Measuring storage\u2026";
        std::string text = "Found " + found + " \u00b7 Measuring " + std::to_string(progress.measuredProjects) +
                           " of " + std::to_string(progress.totalProjects);
        if (progress.issueCount > 0) text += " \u00b7 " + std::to_string(progress.issueCount) + " skipped";
        return text + "\u2026";
    }
    // A completed scan has no message.
    case ProgressPhase::completed: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace korvane::desktop
