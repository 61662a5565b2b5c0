#pragma once

#include "Presentation/ReceiptPresentation.hpp"
#include "Models/KVColor.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// How a receipt's status is drawn: the row icon and the inspector's badge share it.
struct StatusLook {
    std::string label;
    std::string systemImage;
    KVDynamicColor color;
    bool operator==(const StatusLook&) const = default;
};
StatusLook statusLook(records::CleanupStatus status);

// The texts and choices of the Activity page around the day sections.
class ActivityPagePresentation {
public:
    ActivityPagePresentation() = delete;

    static std::string_view title(ActivityFilter filter);

    struct FilterMenu {
        std::string systemImage;
        std::string help;
        bool operator==(const FilterMenu&) const = default;
    };
    static FilterMenu filterMenu(ActivityFilter filter);

    static std::string inspectorHelp(bool isShown);

    // What the page shows while no section is left.
    struct EmptyState {
        enum class Kind { noReceipts, noSearchResults, emptyFilter };
        Kind kind = Kind::noReceipts;
        std::string title;
        std::string systemImage;
        std::optional<std::string> detail;
        std::optional<std::string> actionTitle;
        bool operator==(const EmptyState&) const = default;
    };
    static EmptyState emptyState(bool hasReceipts, std::string_view query, ActivityFilter filter);

    // Which items a row's context menu holds.
    struct Menu {
        bool putBack = false;
        bool putBackEnabled = false;
        bool showInTrash = false;
        bool copyReinstallCommand = false;
        bool wake = false;
        bool openProjectFolder = false;
        bool operator==(const Menu&) const = default;
    };
    // `busy`: a Put Back runs or a cleanup executes.
    static Menu menu(const records::CleanupReceipt& receipt, bool hasProject, bool busy);

    static constexpr const char* searchPrompt = "Repositories, branches, paths";
    static constexpr const char* listName = "Cleanup history";
    static constexpr const char* filterTitle = "Filter";
    static constexpr const char* showTitle = "Show";
    static constexpr const char* inspectorTitle = "Inspector";
    static constexpr const char* putBackItem = "Put Back";
    static constexpr const char* showInTrashItem = "Show in Trash";
    static constexpr const char* copyReinstallItem = "Copy Reinstall Command";
    static constexpr const char* wakeItem = "Wake\u2026";
    static constexpr const char* openProjectFolderItem = "Open Project Folder";
};

// Everything the receipt inspector draws for one receipt.
struct ReceiptDetailPresentation {
    struct NotCleaned {
        std::string name;
        std::string reason;
        bool operator==(const NotCleaned&) const = default;
    };

    // `busy`: a Put Back runs or a cleanup executes; `home` is written "~" in paths.
    ReceiptDetailPresentation(const records::CleanupReceipt& receipt, const std::optional<records::ProjectRecord>& project,
                              const std::string& home, const ActivityCalendar& calendar, bool busy);

    std::string title;
    std::string date;
    StatusLook status;
    std::uint64_t bytes = 0;

    // A free-space-now run lists the steps that cleaned, every other receipt its paths.
    bool isStepRun = false;
    std::string changesTitle;
    std::vector<std::string> changes;
    std::optional<std::string> changesPlaceholder;
    std::optional<std::string> changesNote;

    std::vector<NotCleaned> notCleaned;

    bool showsRestore = false;
    bool offersPutBack = false;
    bool putBackEnabled = false;
    std::optional<std::string> restoredLabel;
    std::optional<std::string> wakeCommand;
    bool showsWake = false;
    bool showsOpenProjectFolder = false;

    // The skipped and failed results by name (a step's title, else the last path component).
    static std::vector<NotCleaned> notCleanedOf(const records::CleanupReceipt& receipt);

    static constexpr const char* noSelectionTitle = "No Selection";
    static constexpr const char* noSelectionSymbol = "sidebar.trailing";
    static constexpr const char* noSelectionDetail = "Select a cleanup to see what moved and how to put it back.";
    static constexpr const char* cleanedTitle = "Cleaned";
    static constexpr const char* stepsNote = "Cache, Docker and Developer Data steps also keep their own receipts here. "
                                             "What went to the Trash can be put back from there.";
    static constexpr const char* noFolders = "No folders were moved.";
    static constexpr const char* notCleanedTitle = "Not cleaned";
    static constexpr const char* restoreTitle = "Restore";
    static constexpr const char* putBackText =
        "The folders are still in the Trash, so they can go back exactly where they were.";
    static constexpr const char* restoredText = "These folders are back where they were.";
    static constexpr const char* reinstallText =
        "Or reinstall dependencies from the lockfile. Scripts stay disabled until you review the command.";
    static constexpr const char* putBackTitle = "Put Back";
    static constexpr const char* showInTrashTitle = "Show in Trash";
    static constexpr const char* wakeTitle = "Wake";
    static constexpr const char* wakeHelp = "Reinstall dependencies from the lockfile, with the log in view";
    static constexpr const char* openProjectFolderTitle = "Open Project Folder";
    static constexpr const char* copyCommandTitle = "Copy";
    static constexpr const char* copyCommandHelp = "Copy this command";
};

} // namespace korvane::desktop
