#pragma once

#include "Models/VolumeStorage.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/ReliefStep.hpp"

#include "Models/KVColor.hpp"

#include "korvane/advisor/BurnRate.hpp"
#include "korvane/advisor/DiskLevel.hpp"
#include "korvane/devdata/DevDataCategory.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

using ReliefSheetPhase = ReliefPhase;
using ReliefSheetRow = ReliefRow;

// Everything the free-space-now sheet draws, copied from the relief controller, the disk
// watcher, the scanned volume and the settings.
struct ReliefSheetState {
    ReliefSheetPhase phase = ReliefSheetPhase::choosing;
    bool isBusy = false;
    // Choosing.
    std::vector<ReliefSuggestion> suggestions;
    // The controller's ticks: the user's once they ticked anything, else the planner's default.
    std::set<std::string> chosen;
    bool stillMeasuring = false;
    std::optional<VolumeStorage> storage;
    advisor::DiskLevel level = advisor::DiskLevel::ok;
    std::optional<advisor::BurnRate> burnRate;
    // Running and finished.
    std::vector<ReliefSheetRow> rows;
    std::uint64_t freedBytes = 0;
    std::uint64_t movedBytes = 0;
    std::optional<std::uint64_t> availableBefore;
    std::optional<double> duration;
    std::optional<std::string> opensLast;
    std::optional<std::string> receiptID;
    std::optional<VolumeStorage> scannedVolume;
    bool autoPrunes = false;
    bool isEmptyingTrash = false;
    // The Docker engine's display name, when it runs in a virtual machine of a known kind.
    std::optional<std::string> dockerEngine;
};

// The texts and rules of the free-space-now sheet. Pure.
class ReliefSheetPresentation {
public:
    ReliefSheetPresentation() = delete;

    // Choosing.
    static bool isSelectable(const ReliefSuggestion::Kind& kind);
    // The ticks that count: the controller's, limited to the suggestions that can be ticked.
    static std::set<std::string> selection(const std::vector<ReliefSuggestion>& suggestions,
                                           const std::set<std::string>& chosen);
    // "Free 3 GB", or "Free Space" when the selection frees nothing.
    static std::string freeTitle(std::uint64_t selectedBytes);
    static std::string driveSymbol(advisor::DiskLevel level);
    static bool driveIsDanger(advisor::DiskLevel level);
    // "<available> free of <total>".
    static std::string storageLine(const VolumeStorage& storage);
    // Seconds until full, only for a fill of at least 1 GB an hour that ends within six hours.
    static std::optional<double> fullInSeconds(const std::optional<advisor::BurnRate>& burnRate);
    static std::optional<std::string> fullInLine(const std::optional<advisor::BurnRate>& burnRate);

    // Running.
    static int finishedSteps(const std::vector<ReliefSheetRow>& rows);
    static std::size_t currentIndex(const std::vector<ReliefSheetRow>& rows);
    static double fraction(const std::vector<ReliefSheetRow>& rows);
    static std::string stepLine(const std::vector<ReliefSheetRow>& rows);
    static std::string progressAccessibleLabel(const std::vector<ReliefSheetRow>& rows, std::uint64_t freedBytes);

    // Finished: positions in the rows.
    static bool succeeded(const ReliefRowStatus& status);
    // Freed or moved bytes of a step that ended well, in whole or in part.
    static std::uint64_t bytes(const ReliefRowStatus& status);
    static std::vector<std::size_t> coveredRows(const std::vector<ReliefSheetRow>& rows);
    static std::vector<std::size_t> problemRows(const std::vector<ReliefSheetRow>& rows);
    static std::string headline(std::uint64_t freedBytes, std::uint64_t movedBytes);
    static bool outcomeIsPositive(std::uint64_t freedBytes, std::uint64_t movedBytes);
    static std::string detail(const std::optional<VolumeStorage>& scannedVolume, std::optional<double> duration);
    static bool showsBeforeAfter(const ReliefSheetState& state);
    static std::optional<std::string> otherStepsLine(const std::vector<ReliefSheetRow>& rows);
    // Only engines in a virtual machine (OrbStack, Docker Desktop, Colima, Rancher Desktop) hand
    // space back late; `engine` is the one the Docker inventory named, none for a plain dockerd.
    static bool showsDockerNote(const std::vector<ReliefSheetRow>& rows, const std::optional<std::string>& engine);
    static std::optional<std::string> runNote(const std::vector<ReliefSheetRow>& rows);
    static std::string trashLine(std::uint64_t movedBytes);
    static bool canDeleteFromTrash(const ReliefSheetState& state);

    struct CoveredLook {
        std::string symbol;
        KVDynamicColor color;
        bool operator==(const CoveredLook&) const = default;
    };

    static CoveredLook coveredLook(const ReliefSheetRow& row);

    // Rows.
    static std::optional<std::string> problemLine(const ReliefRowStatus& status);
    // The problem line with what else the step said of what it gave back, under a covered row.
    static std::optional<std::string> outcomeLine(const ReliefRowStatus& status);
    // "Freed 2 GB", "Moved 2 GB to the Trash", the doing text, "—"; none while waiting.
    static std::optional<std::string> trailingFigure(const ReliefSheetRow& row);
    static std::string amountText(const ReliefSuggestion& suggestion);
    static std::string runAgainTitle(const ReliefRowStatus& status);
    static std::string runAgainAccessibleLabel(const std::string& title);

    struct BarPart {
        std::string id;
        std::string label;
        std::uint64_t bytes = 0;
        bool operator==(const BarPart&) const = default;
    };
    static std::vector<BarPart> beforeParts(std::uint64_t total, std::uint64_t before);
    static std::vector<BarPart> afterParts(std::uint64_t total, std::uint64_t after, std::uint64_t freed);
    static std::string barAccessibleLabel(const std::string& title, const std::vector<BarPart>& parts,
                                          std::uint64_t free);

    static constexpr const char* title = "Free space now";
    static constexpr const char* notNowTitle = "Not Now";
    static constexpr const char* stillMeasuringText = "Still measuring — more may appear.";
    static constexpr const char* lookingText = "Looking for space to free…";
    static constexpr const char* emptyTitle = "Nothing big to free right now";
    static constexpr const char* emptyDetail =
        "Korvane found no cache, unused Docker image or idle project worth clearing.";
    static constexpr const char* permanentTag = "Permanent";
    static constexpr const char* trashTag = "Goes to the Trash first";
    static constexpr const char* reviewTitle = "Review…";
    static constexpr const char* showTitle = "Show";
    static constexpr const char* cleaningTitle = "Cleaning up…";
    static constexpr const char* freedSoFar = "freed so far";
    static constexpr const char* runningFooter =
        "Every step keeps a receipt in Activity. Folders go to the Trash with Put Back.";
    static constexpr const char* doneTitle = "Done";
    static constexpr const char* deleteFromTrashTitle = "Delete from Trash";
    static constexpr const char* receiptLinkTitle = "Receipt saved in Activity";
    static constexpr const char* turnOnAutopilotTitle = "Turn on Autopilot";
    static constexpr const char* turnOnAutopilotHelp = "Prune caches by themselves when the disk gets low";
    static constexpr const char* dockerNote = "OrbStack and Docker hand freed space back to the system over a few moments.";
    static constexpr const char* opensLastRunning = "Opens last";
    static constexpr const char* opensLastFinished = "Opens when you close this";
    static constexpr const char* workingText = "Working…";
    static constexpr const char* freedByCleanUp = "Freed by Clean Up";
    static constexpr const char* beforeTitle = "Before";
    static constexpr const char* afterTitle = "After";
    // Deleting from the Trash cannot be undone, so it is asked first.
    static constexpr const char* deleteConfirmTitle = "Delete from the Trash for good?";
    static constexpr const char* deleteConfirmDetail =
        "Korvane deletes the items this cleanup moved to the Trash. They can't be put back afterwards.";
    static constexpr const char* deleteConfirmAction = "Delete";
    static constexpr const char* cancelTitle = "Cancel";
    static std::string deleteConfirmMessage(std::uint64_t movedBytes);
};

} // namespace korvane::desktop
