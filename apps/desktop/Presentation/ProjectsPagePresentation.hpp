#pragma once

#include "Presentation/ProjectsMapPresentation.hpp"
#include "Presentation/WorktreeRow.hpp"
#include "korvane/records/ScanIssue.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

struct WorkspaceSnapshot;

// What the Projects page shows around the map presentation: bubbles, tiles, callout, Clean bar and
// folders card.
struct ProjectsPagePresentation {
    ProjectsPagePresentation() = delete;

    static constexpr int idleDays = 30;

    // The id removed when present, else added: the explicit choice afterwards.
    static std::set<std::string> toggled(const std::string& id, std::set<std::string> ids);

    // "1 project", else "<n> projects".
    static std::string projectCount(std::int64_t count);
    // Days since the last change, 0 to 365; 365 when nothing is known.
    static double days(records::Date lastActivity, records::Date now);

    struct Bubble {
        std::string id;
        double x = 0;
        double y = 0;
        records::ProjectState state = records::ProjectState::active;
        bool isSelected = false;
        std::string label;
        std::vector<std::string> detail;
        bool operator==(const Bubble&) const = default;
    };
    static std::vector<Bubble> bubbles(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selected,
                                       records::Date now, const records::FileURL& home);
    // The branch label for a row: its record's label, else the row's branch name.
    static std::string branchLabel(const WorkspaceSnapshot& snapshot, const WorktreeRow& row, const records::FileURL& home);

    static std::string plotTitle() { return "Size vs. last change"; }
    static constexpr const char* selectAllIdleTitle = "Select all idle";
    static constexpr const char* clearTitle = "Clear";
    static constexpr const char* plotLabel = "Projects by size and last change";
    static constexpr const char* plotHint = "Arrow keys move between the bubbles; Space or Return selects one";
    static constexpr const char* selectedListLabel = "Selected projects";
    static constexpr const char* removeHelp = "Remove from selection";
    static constexpr const char* showInListTitle = "Show in List";
    static constexpr const char* foldersTitle = "Folders";
    static constexpr const char* addFolderTitle = "Add Folder…";
    static std::string removeLabel(const std::string& repository) { return "Remove " + repository + " from selection"; }
    static std::string actionsLabel(const std::string& name) { return "Actions for " + name; }
    static std::string plotSubtitle(std::size_t shown, std::int64_t total);
    static std::string zoneLabel();
    static bool canSelectAllIdle(const std::set<std::string>& defaults, const std::set<std::string>& selected);
    static std::string selectedCount(std::size_t count) { return projectCount(static_cast<std::int64_t>(count)) + " selected"; }
    static std::string actionNote(bool isScanning, const std::vector<WorktreeRow>& selected);
    static std::string cleanTitle(bool isBuilding, std::uint64_t bytes);
    static bool cleanEnabled(std::size_t selected, bool isScanning, bool isBuilding, bool isExecuting);
    static std::string checklistTitle(std::size_t shown);
    static std::vector<std::string> legend();

    // The page around the map.
    enum class MainBlock { waiting, empty, nothingToClean, map };
    static MainBlock mainBlock(const WorkspaceSnapshot& snapshot, bool isScanning);
    static std::string nothingToCleanTitle(bool isScanning);
    // What the page shows in place of the map.
    struct BlockTexts {
        std::string title;
        std::string detail;
        std::string symbol;
        std::string actionTitle;
        bool operator==(const BlockTexts&) const = default;
    };
    static BlockTexts blockTexts(MainBlock block, bool isScanning);
    // A worktree whose folder is gone is no unreadable path: it says so, and how Git forgets it.
    static std::string issuesTitle(const std::vector<records::ScanIssue>& issues);
    static std::string issueText(const records::ScanIssue& issue);
    // Six at most; the rest counted in "and <n> more".
    static std::optional<std::string> moreIssues(std::size_t count);
    static constexpr std::size_t listedIssues = 6;
    static std::string idleLabel(std::int64_t count) { return "Idle \u00B7 " + projectCount(count); }
    static std::string workingLabel(std::int64_t count) { return "Working on \u00B7 " + projectCount(count); }
    static std::string idleFootnote();
    static std::string workingFootnote();
    static std::string addFolderHelp();
    // Said when a drop held no folder.
    static std::string dropRefusal() { return "Drop folders, not files, to scan them."; }

    // The folders card.
    struct FolderLine {
        bool isAgent = false;
        std::string symbol;
        std::string name;
        std::string compactPath;
        bool canRemove = false;
        bool operator==(const FolderLine&) const = default;
    };
    static std::vector<FolderLine> folders(const std::vector<records::FileURL>& locations, bool isScanning,
                                           const records::FileURL& home);
    static std::string foldersHint() { return "Drop folders on this page to scan them too."; }
    static std::string removeFolderTitle() { return "Stop Scanning This Folder"; }
};

} // namespace korvane::desktop
