#pragma once

#include "Presentation/WorktreeListOptions.hpp"
#include "Presentation/WorktreeRow.hpp"

#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

struct WorkspaceSnapshot;

// Said wherever a reinstall of a project without a lockfile is offered.
inline constexpr const char* noLockfileSentence = "No lockfile: reinstalling resolves versions anew";

// The texts and rules of the worktrees page, its menu, toolbar and status bar.
struct WorktreeScreenTexts {
    WorktreeScreenTexts() = delete;

    static std::string filterTitle(WorktreeFilter filter);
    static std::string filterSymbol(WorktreeFilter filter);
    static std::string filterMenuSymbol(WorktreeFilter filter);
    static std::string filterHelp(WorktreeFilter filter);
    static std::string groupingTitle(WorktreeGrouping grouping);
    static std::string inspectorHelp(bool isPresented);
    static std::string searchPrompt();
    static constexpr const char* tableName = "Worktrees";
    static constexpr const char* filterMenuTitle = "Filter";
    static constexpr const char* showPickerTitle = "Show";
    static constexpr const char* groupPickerTitle = "Group";
    static constexpr const char* inspectorTitle = "Inspector";
    static constexpr const char* recoverableWord = "recoverable";

    // "Review Cleanup…" for none or one, else "Review Cleanup for <n> Worktrees…".
    static std::string reviewTitle(std::size_t count);
    static std::string revealTitle();
    static std::string openTerminalTitle();
    static std::string copyPathTitle();
    // The folder paths in order, one a line, no line feed after the last.
    static std::string copiedPaths(const std::vector<records::ProjectRecord>& projects);
    // The projects of the rows whose id is in `ids`, in the snapshot's row order.
    static std::vector<records::ProjectRecord> projects(const WorkspaceSnapshot& snapshot, const std::set<std::string>& ids);
    // What a cleanup of `projects` could give back; a review of none of it offers nothing to clean.
    static std::uint64_t reclaimableBytes(const std::vector<records::ProjectRecord>& projects);

    struct MenuItem {
        enum class Action { review, reveal, openTerminal, copyPath, divider };
        Action action = Action::divider;
        std::string title;
        bool isEnabled = true;
        bool operator==(const MenuItem&) const = default;
    };
    // Nothing when no project is left; "Open in Terminal" only for exactly one.
    // Review is offered only for a selection with something to clean, as the inspector's button.
    static std::vector<MenuItem> contextMenu(std::size_t projectCount, bool reviewBusy, std::uint64_t reclaimableBytes);

    struct StatusLine {
        std::string count;
        std::uint64_t bytes = 0;
        std::string word = "recoverable";
        bool isPreparing = false;
        std::string preparing = "Preparing review…";
        bool operator==(const StatusLine&) const = default;
    };
    // Counts only shown rows, so the count and the bytes agree with what is visible.
    static StatusLine statusLine(const std::vector<WorktreeRow>& rows, const std::set<std::string>& selection,
                                 bool isBuildingReview);
    // The page's selection kept to what is shown; nothing when no hidden id was selected.
    static std::optional<std::set<std::string>> prunedSelection(const std::set<std::string>& selection,
                                                                const std::vector<std::string>& visibleIDs);

    struct EmptyState {
        enum class Kind { none, finding, noResults, filtered, noProjects };
        Kind kind = Kind::none;
        std::string title;
        std::string symbol;
        std::string detail;
        std::string actionTitle;
        bool operator==(const EmptyState&) const = default;
    };
    static EmptyState emptyState(bool hasSections, bool snapshotHasRows, bool isScanning, const WorktreeQuery& query);
};

// What the worktree inspector shows for the selection.
struct InspectorPresentation {
    InspectorPresentation() = delete;

    enum class Content { placeholder, project, multiple };
    static Content content(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selection);
    // Equal keys mean the inspector would show the same thing, so it need not be built again.
    static std::string contentKey(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selection);
    static constexpr const char* storageTitle = "Storage";
    static constexpr const char* foundTitle = "What Korvane found";
    static constexpr const char* safetyTitle = "Safety";
    static constexpr const char* locationTitle = "Location";
    static constexpr const char* selectionTitle = "Selection";
    static constexpr const char* recoverableLabel = "Recoverable";
    static constexpr const char* keptLabel = "Kept";
    static constexpr const char* onDiskLabel = "On disk";
    static constexpr const char* logicalLabel = "Logical size";
    static std::string placeholderTitle();
    static std::string placeholderDetail();

    static std::string title(const records::ProjectRecord& project, const records::FileURL& home);
    // "<repository> · <kind> · <package manager>".
    static std::string subtitle(const records::ProjectRecord& project);
    static std::string lastChange(const records::ProjectRecord& project, records::Date now);

    struct Storage {
        std::uint64_t recoverable = 0;
        std::uint64_t kept = 0;
        std::uint64_t onDisk = 0;
        std::uint64_t logical = 0;
        std::optional<std::string> recoveryNote;
        bool operator==(const Storage&) const = default;
    };
    static Storage storage(const records::ProjectRecord& project);

    struct ItemLine {
        std::string relativePath;
        std::string kind;
        std::uint64_t bytes = 0;
        bool operator==(const ItemLine&) const = default;
    };
    static std::vector<ItemLine> eligibleItems(const records::ProjectRecord& project);
    // "<relative path> — not included: <reason>", in stored order.
    static std::vector<std::string> excludedLines(const records::ProjectRecord& project);
    static std::string nothingRebuildable();

    static SafetyEvidence usageEvidence(const std::optional<safety::ProjectUsage>& usage);
    // A project without a lockfile has no wake; where its manager can still install from the
    // manifest, the evidence says the reinstall would not be exact.
    static SafetyEvidence wakeEvidence(bool hasWakeCommand, bool hasPlainInstall = false);
    // What the command field copies: the reinstall command (the plain install of a project
    // without a lockfile) POSIX-quoted; nothing without one.
    static std::optional<std::string> wakeCopyText(const records::ProjectRecord& project);

    static std::string multipleTitle(std::size_t count);
    static std::string multipleWord();
    static std::uint64_t bytes(const std::vector<WorktreeRow>& rows);

    static std::string reviewButtonTitle(std::size_t projectCount);
    static std::string reviewHelp(std::uint64_t bytes);
    static bool reviewEnabled(std::uint64_t bytes, bool isBuilding, bool isExecuting);
};

// The wake sheet's fixed texts and its footer for each state of the session.
struct WakeSheetPresentation {
    WakeSheetPresentation() = delete;

    enum class Button { cancel, wake, stop, done, close, tryAgain };
    struct Footer {
        bool showsProgress = false;
        std::string status;
        std::string symbol;
        std::vector<Button> buttons;
        bool isDismissable = true;
        bool operator==(const Footer&) const = default;
    };
    // waiting: started while an earlier install's processes are still being stopped.
    enum class State { ready, waiting, running, succeeded, failed, cancelled };
    static Footer footer(State state, const std::string& message);
    // `exact` false: the plain install of a project without a lockfile, never called a wake.
    static std::string buttonTitle(Button button, bool exact = true);
    static std::string title(const std::string& projectName, bool exact = true);
    static std::string explanation(bool exact = true);
    static std::string logPlaceholder();
    // What a screen reader calls the log: the output of the command the sheet shows.
    static std::string logName(const std::string& displayCommand);
    static std::string wakeButtonTitle();
    static std::string wakeButtonHelp();
    static std::string plainInstallButtonTitle();
    static std::string plainInstallButtonHelp();
};

// The command field's texts.
struct CommandFieldTexts {
    CommandFieldTexts() = delete;
    static constexpr double copiedSeconds = 1.5;
    static std::string copyTitle(bool copied) { return copied ? "Copied" : "Copy"; }
    static std::string copySymbol(bool copied) { return copied ? "checkmark" : "doc.on.doc"; }
    static std::string help() { return "Copy this command"; }
};

} // namespace korvane::desktop
