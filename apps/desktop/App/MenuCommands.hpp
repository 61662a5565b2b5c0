#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QAction>
#include <QObject>
#include <QUrl>

#include "App/NavigationItem.hpp"
#include "Presentation/WorktreeListOptions.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvane::desktop {

class AppSettings;
class NavigationFeature;
class ReliefFeature;
class ScanFeature;
class WorkspaceFeature;
class SettingsStore;

// The main window's menu items that act on the model.
enum class MenuCommand {
    addFolder,
    scanProjects,
    cancelScan,
    settings,
    quit,
    find,
    inspector,
    grouping,
    freeSpaceNow,
    website,
    sendFeedback,
    about,
    cleanUpDormant,
    reviewCleanup,
    reveal,
    openTerminal,
    copyPath,
};

// Everything a title or an enabled rule of the menus reads, taken from the model at once.
struct MenuState {
    bool hasRoot = false;
    bool isScanning = false;
    std::optional<NavigationItem> page;
    bool isShowingWorktreeTable = false;
    bool isInspectorPresented = true;
    WorktreeGrouping grouping = WorktreeGrouping::none;
    bool isSearchFieldFocused = false;
    bool isBuildingReview = false;
    bool isExecuting = false;
    // Projects "Clean Up Dormant Worktrees" would review.
    std::size_t dormantCandidates = 0;
    // The selected worktrees, counted only while the worktree table is on show.
    std::size_t selectionCount = 0;
    // What the selection could give back: a review of a selection with nothing to clean is not offered.
    std::uint64_t selectionReclaimableBytes = 0;

    bool operator==(const MenuState&) const = default;
};

// The titles, shortcuts and enabled rules of the menus, as plain values.
namespace menu {

std::string title(MenuCommand command, const MenuState& state);
bool isEnabled(MenuCommand command, const MenuState& state);
// In the portable text form of QKeySequence ("Ctrl+Shift+F"); empty without one.
std::string shortcut(MenuCommand command);
// "Ctrl+1" … "Ctrl+7" in the sidebar's order; nothing for Worktrees.
std::string pageShortcut(NavigationItem item);
std::string dormantCleanUpTitle(std::size_t candidates);
// The page Find shows: the worktree list from My Computer and Projects (and no page), else none.
std::optional<NavigationItem> findDestination(std::optional<NavigationItem> page);

// The feedback mail and the project's help page; the application goes online for neither.
inline constexpr const char* feedbackAddress = "feedback@korvane.dev";
inline constexpr const char* websiteAddress = "https://korvane.dev/help";
inline constexpr const char* feedbackSubject = "Korvane feedback";
QUrl website();
// "mailto:" the address, with the subject and then a body that leaves room above a dash line
// naming Korvane's version and the system's.
QUrl feedbackMail(const std::string& version, const std::string& build, const std::string& system);
// The running system: its name and version, then the kernel's.
std::string systemDescription();

} // namespace menu

// What happens when the main window closes.
namespace application {

// Read fresh from the store: Korvane ends with its last window only when disk watching is stored
// as a Boolean false and the tray extra reads off; otherwise it keeps watching in the background.
bool quitsAfterLastWindowCloses(const SettingsStore& defaults);
// Applies the rule to the application now and after every change of either setting.
void installQuitRule(std::shared_ptr<const SettingsStore> defaults, AppSettings& settings);

} // namespace application

// The menus' actions over the features: each title and enabled state follows them as they
// change, each trigger calls one of their operations. The window places them in its menus.
class MenuCommands final : public QObject {
    Q_OBJECT

public:
    // Opens a URL in the desktop's handler (browser, mail program, file manager).
    using UrlOpener = std::function<void(const QUrl&)>;
    struct Features {
        NavigationFeature& navigation;
        ScanFeature& scan;
        WorkspaceFeature& workspace;
        ReliefFeature& relief;
    };

    explicit MenuCommands(Features features, UrlOpener openUrl = {}, QObject* parent = nullptr);

    QAction* action(MenuCommand command) const { return actions_.at(command); }
    QAction* pageAction(NavigationItem item) const;
    MenuState state() const;

    // Runs the command as its menu item would, when it is enabled.
    void trigger(MenuCommand command);

signals:
    // The settings window, on its first tab or (for About) its last.
    void settingsRequested(bool about);

private:
    void refresh();
    void perform(MenuCommand command);
    QAction* make(MenuCommand command);

    NavigationFeature& navigation_;
    ScanFeature& scan_;
    WorkspaceFeature& workspace_;
    ReliefFeature& relief_;
    UrlOpener openUrl_;
    std::map<MenuCommand, QAction*> actions_;
    std::map<NavigationItem, QAction*> pages_;
};

} // namespace korvane::desktop
