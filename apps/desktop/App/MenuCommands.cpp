/*
 * Builds the application's menu actions and carries out what they ask for. The functions in the
 * menu namespace work out titles, shortcuts and whether a command is enabled from a MenuState
 * alone, while MenuCommands gathers that state from the features. A change signal from a feature
 * leads to refresh(), which rewrites each command's text and enabled flag. A triggered action goes
 * to perform(), which takes a new state and asks the rule again before it calls the feature. The
 * application namespace decides separately whether closing the last window quits.
 */
#include "App/MenuCommands.hpp"

#include "App/AppSettings.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrlQuery>

#ifndef KORVANE_VERSION
// Used when the build defines no version. An empty build number below ends up as the same question
// mark in the feedback mail.
#define KORVANE_VERSION "?"
#endif
#ifndef KORVANE_BUILD
#define KORVANE_BUILD ""
#endif

namespace korvane::desktop {

namespace menu {

namespace {

// Covers both phases of a cleanup, building the review and executing it, so neither cleanup
// command can start a second one in between.
bool reviewBusy(const MenuState& state) { return state.isBuildingReview || state.isExecuting; }

} // namespace

// Zero leaves the number out, 1 gives "Clean Up 1 Dormant Worktree…" and 3 gives "Clean Up 3
// Dormant Worktrees…".
std::string dormantCleanUpTitle(std::size_t candidates)
{
    if (candidates == 0) return "Clean Up Dormant Worktrees…";
    return "Clean Up " + std::to_string(candidates) + " Dormant Worktree" + (candidates == 1 ? "" : "s") + "…";
}

// The switch has no default, so a compiler can warn when a new command lacks a title. The return
// after it serves only values outside the enum.
std::string title(MenuCommand command, const MenuState& state)
{
    switch (command) {
    case MenuCommand::addFolder: return "Add Folder…";
    case MenuCommand::scanProjects: return "Scan Projects";
    case MenuCommand::cancelScan: return "Cancel Scan";
    case MenuCommand::settings: return "Settings…";
    case MenuCommand::quit: return "Quit Korvane";
    case MenuCommand::find: return "Find…";
    case MenuCommand::inspector: return state.isInspectorPresented ? "Hide Inspector" : "Show Inspector";
    case MenuCommand::grouping:
        return state.grouping == WorktreeGrouping::repository ? "Stop Grouping by Repository" : "Group by Repository";
    case MenuCommand::freeSpaceNow: return "Free Space Now…";
    case MenuCommand::website: return "Korvane Website";
    case MenuCommand::sendFeedback: return "Send Feedback…";
    case MenuCommand::about: return "About Korvane";
    case MenuCommand::cleanUpDormant: return dormantCleanUpTitle(state.dormantCandidates);
    case MenuCommand::reviewCleanup: return WorktreeScreenTexts::reviewTitle(state.selectionCount);
    case MenuCommand::reveal: return WorktreeScreenTexts::revealTitle();
    case MenuCommand::openTerminal: return WorktreeScreenTexts::openTerminalTitle();
    case MenuCommand::copyPath: return WorktreeScreenTexts::copyPathTitle();
    }
    return {};
}

// The one rule for menus, shortcuts and perform() alike. perform() counts on it for its
// preconditions, so loosening a case here means checking the matching case there.
bool isEnabled(MenuCommand command, const MenuState& state)
{
    switch (command) {
    case MenuCommand::scanProjects: return state.hasRoot && !state.isScanning;
    case MenuCommand::cancelScan: return state.isScanning;
    case MenuCommand::find: return state.hasRoot;
    case MenuCommand::inspector:
        // The inspector needs a page, and My Computer has none to show. On the overview it is
        // available only while the worktree table is showing; the other pages allow it without
        // that condition.
        if (!state.page || *state.page == NavigationItem::myComputer) return false;
        return *state.page != NavigationItem::overview || state.isShowingWorktreeTable;
    // The search field keeps Ctrl+Delete and Ctrl+Shift+Delete for its own text.
    case MenuCommand::cleanUpDormant:
        return state.dormantCandidates > 0 && !state.isScanning && !state.isSearchFieldFocused && !reviewBusy(state);
    case MenuCommand::reviewCleanup:
        // A selection with nothing reclaimable cannot be reviewed, even though it can still be
        // revealed or have its paths copied.
        return state.selectionCount > 0 && state.selectionReclaimableBytes > 0 && !state.isSearchFieldFocused && !reviewBusy(state);
    case MenuCommand::reveal:
    case MenuCommand::copyPath: return state.selectionCount > 0;
    case MenuCommand::openTerminal: return state.selectionCount == 1;
    case MenuCommand::addFolder:
    case MenuCommand::settings:
    case MenuCommand::quit:
    case MenuCommand::grouping:
    case MenuCommand::freeSpaceNow:
    case MenuCommand::website:
    case MenuCommand::sendFeedback:
    case MenuCommand::about: return true;
    }
    return true;
}

// Gives the keys as text for QKeySequence to parse. An empty string means the command has no
// shortcut, and make() then sets none.
std::string shortcut(MenuCommand command)
{
    switch (command) {
    case MenuCommand::addFolder: return "Ctrl+O";
    case MenuCommand::scanProjects: return "Ctrl+R";
    case MenuCommand::cancelScan: return "Ctrl+.";
    case MenuCommand::settings: return "Ctrl+,";
    case MenuCommand::quit: return "Ctrl+Q";
    case MenuCommand::find: return "Ctrl+F";
    case MenuCommand::inspector: return "Ctrl+Alt+I";
    // Control and Command both become Ctrl here.
    case MenuCommand::grouping: return "Ctrl+G";
    case MenuCommand::freeSpaceNow: return "Ctrl+Shift+F";
    case MenuCommand::cleanUpDormant: return "Ctrl+Shift+Del";
    case MenuCommand::reviewCleanup: return "Ctrl+Del";
    case MenuCommand::reveal: return "Ctrl+Shift+R";
    case MenuCommand::openTerminal: return "Ctrl+T";
    case MenuCommand::copyPath: return "Ctrl+Alt+C";
    case MenuCommand::website:
    case MenuCommand::sendFeedback:
    case MenuCommand::about: return {};
    }
    return {};
}

// A page with the digit 2 gets "Ctrl+2"; a page without a digit gets an empty string.
std::string pageShortcut(NavigationItem item)
{
    const auto digit = navigation::shortcutDigit(item);
    return digit ? "Ctrl+" + std::to_string(*digit) : std::string();
}

// Tells Find where to go first. With no page, on the overview or on My Computer it leads to the
// worktrees; an empty answer means staying on the current page and searching there.
std::optional<NavigationItem> findDestination(std::optional<NavigationItem> page)
{
    if (!page || *page == NavigationItem::overview || *page == NavigationItem::myComputer) return NavigationItem::worktrees;
    return std::nullopt;
}

QUrl website() { return QUrl(QString::fromLatin1(websiteAddress)); }

// Builds a mailto link whose body leaves blank lines for the user's text above a short signature.
// Version "2.1" with an empty build reads "Korvane 2.1 (?)", followed by the system on its own
// line.
QUrl feedbackMail(const std::string& version, const std::string& build, const std::string& system)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromLatin1(feedbackAddress));
    const auto body = QStringLiteral("\n\n\n\u2014\nKorvane %1 (%2)\n%3")
                          .arg(QString::fromStdString(version.empty() ? "?" : version),
                               QString::fromStdString(build.empty() ? "?" : build), QString::fromStdString(system));
    QUrlQuery query;
    // Fully encoded, so "+", "&" and line feeds in the values reach the mail program as written.
    query.setQueryItems({{QStringLiteral("subject"), QString::fromLatin1(feedbackSubject)},
                         {QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body))}});
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

std::string systemDescription()
{
    return (QSysInfo::prettyProductName() + QStringLiteral(", Linux ") + QSysInfo::kernelVersion()).toStdString();
}

} // namespace menu

namespace application {

// The two settings treat a missing value differently. Watching counts as off only when false is
// stored, while the menu bar extra counts as off when nothing is stored. With neither stored the
// answer is therefore false, and the application stays after its last window closes.
bool quitsAfterLastWindowCloses(const SettingsStore& defaults)
{
    const bool watchingOff = defaults.boolValue("Korvane.watchesDisk") == false;
    const bool extraOff = !defaults.boolValue("Korvane.showsMenuBarExtra").value_or(false);
    return watchingOff && extraOff;
}

void installQuitRule(std::shared_ptr<const SettingsStore> defaults, AppSettings& settings)
{
    // The lambda shares ownership of the store, so the store lives as long as the connections. It
    // reads the store and not the settings object, so a new value has to be stored before its
    // change signal is sent.
    auto apply = [defaults] { QGuiApplication::setQuitOnLastWindowClosed(quitsAfterLastWindowCloses(*defaults)); };
    QObject::connect(&settings, &AppSettings::watchesDiskChanged, &settings, apply);
    QObject::connect(&settings, &AppSettings::showsMenuBarExtraChanged, &settings, apply);
    // Applies the rule once at the start, since the signals only report later changes.
    apply();
}

} // namespace application

MenuCommands::MenuCommands(Features features, UrlOpener openUrl, QObject* parent)
    : QObject(parent),
      navigation_(features.navigation),
      scan_(features.scan),
      workspace_(features.workspace),
      relief_(features.relief),
      openUrl_(std::move(openUrl))
{
    // An empty opener falls back to the desktop's own handler, so the calls in perform() need no
    // check.
    if (!openUrl_) openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Every command has to be in this list. trigger() looks actions up with at(), which throws for
    // a missing one, and the role lines below would dereference a null pointer.
    for (const auto command :
         {MenuCommand::addFolder, MenuCommand::scanProjects, MenuCommand::cancelScan, MenuCommand::settings,
          MenuCommand::quit, MenuCommand::find, MenuCommand::inspector, MenuCommand::grouping,
          MenuCommand::freeSpaceNow, MenuCommand::website, MenuCommand::sendFeedback, MenuCommand::about,
          MenuCommand::cleanUpDormant, MenuCommand::reviewCleanup, MenuCommand::reveal, MenuCommand::openTerminal,
          MenuCommand::copyPath})
        actions_[command] = make(command);
    // On macOS Qt uses these roles to move the three actions into the application menu.
    actions_[MenuCommand::settings]->setMenuRole(QAction::PreferencesRole);
    actions_[MenuCommand::quit]->setMenuRole(QAction::QuitRole);
    actions_[MenuCommand::about]->setMenuRole(QAction::AboutRole);

    // Page actions are kept apart from the commands: refresh() does not touch them, and they go
    // straight to the navigation without passing through perform().
    for (const auto item : navigation::shortcutOrder()) {
        auto* page = new QAction(QString::fromUtf8(navigation::title(item).data(), qsizetype(navigation::title(item).size())), this);
        page->setObjectName(QStringLiteral("menu-page-") + QString::fromUtf8(navigation::rawValue(item).data()));
        page->setShortcut(QKeySequence(QString::fromStdString(menu::pageShortcut(item))));
        connect(page, &QAction::triggered, this, [this, item] { navigation_.select(item); });
        pages_[item] = page;
    }

    // These signals cover the values that state() reads. A new field in the state needs its signal
    // here as well, or titles and enabled flags go stale until something else changes.
    connect(&scan_, &ScanFeature::rootChanged, this, &MenuCommands::refresh);
    connect(&scan_, &ScanFeature::isScanningChanged, this, &MenuCommands::refresh);
    connect(&navigation_, &NavigationFeature::sidebarSelectionChanged, this, &MenuCommands::refresh);
    connect(&navigation_, &NavigationFeature::projectsViewModeChanged, this, &MenuCommands::refresh);
    connect(&navigation_, &NavigationFeature::isInspectorPresentedChanged, this, &MenuCommands::refresh);
    connect(&workspace_, &WorkspaceFeature::worktreeGroupingChanged, this, &MenuCommands::refresh);
    connect(&navigation_, &NavigationFeature::isSearchFieldFocusedChanged, this, &MenuCommands::refresh);
    connect(&workspace_, &WorkspaceFeature::worktreeSelectionChanged, this, &MenuCommands::refresh);
    connect(&workspace_, &WorkspaceFeature::snapshotChanged, this, &MenuCommands::refresh);
    // Both the review being built and the cleanup running.
    connect(&workspace_, &WorkspaceFeature::cleanupBusyChanged, this, &MenuCommands::refresh);
    // make() sets no text, so this first pass gives the actions their titles.
    refresh();
}

QAction* MenuCommands::make(MenuCommand command)
{
    auto* action = new QAction(this);
    if (const auto keys = menu::shortcut(command); !keys.empty())
        action->setShortcut(QKeySequence(QString::fromStdString(keys)));
    connect(action, &QAction::triggered, this, [this, command] { perform(command); });
    return action;
}

// Answers null for a page that is not in the shortcut order, so callers have to check.
QAction* MenuCommands::pageAction(NavigationItem item) const
{
    const auto found = pages_.find(item);
    return found == pages_.end() ? nullptr : found->second;
}

MenuState MenuCommands::state() const
{
    MenuState state;
    state.hasRoot = scan_.root().has_value();
    state.isScanning = scan_.isScanning();
    state.page = navigation_.sidebarSelection();
    state.isShowingWorktreeTable = navigation_.isShowingWorktreeTable();
    state.isInspectorPresented = navigation_.isInspectorPresented();
    state.grouping = workspace_.worktreeGrouping();
    state.isSearchFieldFocused = navigation_.isSearchFieldFocused();
    state.isBuildingReview = workspace_.isBuildingCleanupReview();
    state.isExecuting = workspace_.isExecutingCleanup();
    // Passes the same false as the cleanUp call in perform(), so the number in the title comes
    // from the same kind of request.
    state.dormantCandidates = workspace_.cleanUpCandidates(false).size();
    // Off the worktree table its kept selection is not what the menu acts on.
    if (state.isShowingWorktreeTable) {
        const auto selected = workspace_.selectedWorktrees();
        state.selectionCount = selected.size();
        state.selectionReclaimableBytes = WorktreeScreenTexts::reclaimableBytes(selected);
    }
    return state;
}

void MenuCommands::refresh()
{
    // One state serves the whole pass, so the titles and enabled flags of all commands agree with
    // each other.
    const auto current = state();
    for (const auto& [command, action] : actions_) {
        action->setText(QString::fromStdString(menu::title(command, current)));
        action->setEnabled(menu::isEnabled(command, current));
    }
}

// Runs a command as if it were picked from the menu. The refresh comes first so that the enabled
// flag is current, and the action's own signal then leads to perform().
void MenuCommands::trigger(MenuCommand command)
{
    refresh();
    if (actions_.at(command)->isEnabled()) actions_.at(command)->trigger();
}

void MenuCommands::perform(MenuCommand command)
{
    // A shortcut can arrive between a change and the refresh it causes: the rule is asked again.
    const auto current = state();
    if (!menu::isEnabled(command, current)) return;
    switch (command) {
    case MenuCommand::addFolder: scan_.chooseAdditionalLocations(); break;
    case MenuCommand::scanProjects: scan_.scan(); break;
    case MenuCommand::cancelScan: scan_.cancelScan(); break;
    // Settings and About share one signal; the flag is true for About.
    case MenuCommand::settings: emit settingsRequested(false); break;
    case MenuCommand::about: emit settingsRequested(true); break;
    case MenuCommand::quit: QCoreApplication::quit(); break;
    case MenuCommand::find:
        if (const auto destination = menu::findDestination(current.page)) navigation_.select(*destination);
        // The request is a counter, so each Find is a new value: 4 becomes 5, and a second press
        // makes it 6. A plain flag would not change on the second press.
        navigation_.setSearchFocusRequest(navigation_.searchFocusRequest() + 1);
        break;
    case MenuCommand::inspector: navigation_.setInspectorPresented(!navigation_.isInspectorPresented()); break;
    case MenuCommand::grouping:
        // Grouping by repository switches to none, and any other grouping switches to repository,
        // in line with the two titles.
        workspace_.setWorktreeGrouping(workspace_.worktreeGrouping() == WorktreeGrouping::repository ? WorktreeGrouping::none
                                                                                              : WorktreeGrouping::repository);
        break;
    case MenuCommand::freeSpaceNow: relief_.openRelief(); break;
    case MenuCommand::website: openUrl_(menu::website()); break;
    case MenuCommand::sendFeedback: openUrl_(menu::feedbackMail(KORVANE_VERSION, KORVANE_BUILD, menu::systemDescription())); break;
    case MenuCommand::cleanUpDormant: workspace_.cleanUp(false); break;
    case MenuCommand::reviewCleanup: workspace_.reviewCleanup(workspace_.selectedWorktrees()); break;
    case MenuCommand::reveal:
        // Opens one location for each selected worktree, so three selected worktrees make three
        // calls.
        for (const auto& project : workspace_.selectedWorktrees())
            openUrl_(QUrl::fromLocalFile(QString::fromStdString(project.path.path())));
        break;
    // front() needs a selection that is not empty; the rule above lets this command through only
    // with exactly one worktree selected.
    case MenuCommand::openTerminal: workspace_.openTerminal(workspace_.selectedWorktrees().front()); break;
    case MenuCommand::copyPath:
        if (auto* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(WorktreeScreenTexts::copiedPaths(workspace_.selectedWorktrees())));
        break;
    }
}

} // namespace korvane::desktop
