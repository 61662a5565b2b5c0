#pragma once

#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupTrustSummary.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Models/KVColor.hpp"

#include "korvane/records/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::desktop {

// The texts and rules of the review sheet that the trust summary leaves to the screen.
class ReviewSheetPresentation {
public:
    ReviewSheetPresentation() = delete;

    // "Nothing will move", or "will move to the Trash: 3 folders from 2 worktrees".
    static std::string subtitle(const CleanupTrustSummary& summary);

    // "This review stays valid until <time>, then review it again"; nothing without an expiry.
    // Nothing prepares an expired review by itself, so the line says what the user must do.
    static std::optional<std::string> validityLine(const CleanupTrustSummary& summary, const ActivityCalendar& calendar);

    // A review past its expiry can no longer run: the executor would refuse every plan.
    static bool isExpired(const CleanupTrustSummary& summary, records::Date now);

    struct Confirm {
        std::string title;
        bool enabled = false;
        // Pressing it asks for a fresh review of the same projects instead of moving anything.
        bool renewsReview = false;
        std::optional<std::string> help;
        bool operator==(const Confirm&) const = default;
    };
    static Confirm confirm(const CleanupTrustSummary& summary, records::Date now, bool isExecuting, bool isPuttingBack,
                           const ActivityCalendar& calendar);

    struct Progress {
        int done = 0;
        int total = 1;
        std::string text;
        bool operator==(const Progress&) const = default;
    };
    // `completedAndTotal` is the controller's progress, absent before it reports.
    static Progress progress(std::optional<std::pair<int, int>> completedAndTotal, std::size_t candidateCount);

    // Which worktree groups show, in which order, and what the "more" button says.
    struct ChangeGroupsLayout {
        // Positions in the summary's groups, largest group first.
        std::vector<std::size_t> visible;
        bool showsTitles = false;
        bool startsExpanded = true;
        std::optional<std::string> moreTitle;
        std::uint64_t moreBytes = 0;
        bool operator==(const ChangeGroupsLayout&) const = default;
    };
    static ChangeGroupsLayout changeGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool showsAll);
    static std::uint64_t bytes(const CleanupTrustSummary::ChangeGroup& group);

    static std::string protectedPathsTitle(std::size_t count);
    // The project is named only when the review spans several.
    static std::string protectedPathName(const CleanupTrustSummary::ProtectedPath& path, std::size_t projectCount);

    static constexpr const char* nothingTitle = "Nothing safe to clean";
    static constexpr const char* nothingDetail =
        "Korvane didn't find approved generated folders here, so nothing will change.";
    static constexpr const char* moreHelp = "Show every worktree in this review";
    // What a worktree's row does when pressed, for a screen reader.
    static constexpr const char* groupShowsHint = "Shows what this covered";
    static constexpr const char* groupHidesHint = "Hides the details";
    static constexpr const char* cancelTitle = "Cancel";
    // What the sheet is called where it opens, for a screen reader above all.
    static constexpr const char* sheetName = "Review Cleanup";
    static constexpr std::size_t shownGroups = 5;
};

// The texts of the results sheet.
class ResultsSheetPresentation {
public:
    ResultsSheetPresentation() = delete;

    static std::string headline(const CleanupResults& results);

    struct BadgeLook {
        std::string title;
        std::string systemImage;
        KVDynamicColor tint;
        bool operator==(const BadgeLook&) const = default;
    };
    static BadgeLook badge(CleanupResults::Badge badge);

    // "folder" for a folder's line, "info.circle" for a note about the whole project.
    static std::string systemImage(const CleanupResults::Line& line);
    // The tooltip of a folder's name: its full path, or the name when no path is known.
    static std::optional<std::string> help(const CleanupResults::Line& line);

    static constexpr const char* title = "Some cleanups need attention";
    static constexpr const char* closeTitle = "Close";
    static constexpr const char* sheetName = "Cleanup Results";
    static constexpr const char* reviewAgainTitle = "Review Again";
    static constexpr const char* reviewAgainHelp = "Prepare a fresh review for the projects that didn't fully clean";
};

} // namespace korvane::desktop
