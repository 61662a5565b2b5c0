/*
 * Builds the projects page with the worktrees page inside it and wires both to the navigation,
 * scan and workspace features. Data runs in a circle: a feature's change signal pushes its value
 * into the views, and a user's choice goes back from a view signal to a feature setter, so the
 * features hold the state and the pages mirror it. Ids and paths coming from the views are looked
 * up in the current workspace snapshot when the signal arrives. Since signals report changes and
 * not starting values, the setup ends by pushing the current state once.
 */
#include "Views/Shell/Screens.hpp"

#include "App/NavigationFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Services/Clock.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"

#include <QTimer>
#include <QUrl>

namespace korvane::desktop {

namespace {

// Duplicate ids collapse and the order of the list is lost, which suits a selection; the clean
// handler below walks its ids itself to keep their order.
std::set<std::string> idSet(const QStringList& ids)
{
    std::set<std::string> out;
    for (const auto& id : ids) out.insert(id.toStdString());
    return out;
}

// Gives one directory URL per path, in the order given and with duplicates kept; an empty list
// gives an empty vector.
std::vector<records::FileURL> folderURLs(const QStringList& paths)
{
    std::vector<records::FileURL> out;
    for (const auto& path : paths) out.push_back(records::FileURL::directory(path.toStdString()));
    return out;
}

// Goes from a path to a project in two steps: the row with that path gives the id, and the id
// finds the record in projectsByID. A matching row without a record does not end the search, so a
// later row with the same path can still answer. The result is a copy, so it stays valid when the
// workspace replaces its snapshot, and it is empty when nothing matches.
std::optional<records::ProjectRecord> projectAt(const WorkspaceSnapshot& snapshot, const QString& path)
{
    for (const auto& row : snapshot.rows) {
        // An exact text comparison: a path that differs in case or by a trailing slash is no
        // match.
        if (row.path.path() != path.toStdString()) continue;
        const auto found = snapshot.projectsByID.find(row.id);
        if (found != snapshot.projectsByID.end()) return found->second;
    }
    return std::nullopt;
}

} // namespace

// The worktrees page is made first because the projects page takes it in its constructor. The
// handlers hold the three features by reference, so the features have to outlive both pages.
// Connections into the views use a page as context and those back to the features use the
// workspace, and Qt drops a connection when its context object is destroyed.
ProjectsPage* makeProjectsScreen(NavigationFeature& navigation, ScanFeature& scan, WorkspaceFeature& workspace,
                                 QWidget* parent)
{
    auto* worktrees = new WorktreesPage(std::make_shared<QtTimerFactory>(), parent);
    auto* projects = new ProjectsPage(worktrees, parent);
    projects->setHome(scan.home());
    projects->map()->setHome(scan.home());
    worktrees->inspector()->setHome(scan.home());

    // Model state into the views; each value on its own signal, so a grouping or filter change
    // never re-applies a whole snapshot.
    auto feedSnapshot = [&workspace, projects, worktrees] {
        const auto& snapshot = workspace.snapshot();
        projects->setSnapshot(snapshot);
        worktrees->setSnapshot(snapshot);
        // The selection is pushed again after the new snapshot, so it lands on the rows just set
        // and not on the old ones.
        worktrees->setSelection(workspace.worktreeSelection());
    };
    // Serves two signals, so a change of the locations also pushes the scanning flag again, and
    // the other way round. Both pages get the same flag, while the locations go to the projects
    // page alone.
    auto feedScan = [&navigation, &scan, &workspace, projects, worktrees] {
        const bool scanning = scan.isScanning();
        projects->setScanning(scanning);
        projects->setLocations(scan.locations());
        worktrees->setScanning(scanning);
    };
    // Both flags are read together and handed to both pages, so the two pages agree on what is
    // busy.
    auto feedReview = [&navigation, &scan, &workspace, projects, worktrees] {
        const bool building = workspace.isBuildingCleanupReview();
        const bool executing = workspace.isExecutingCleanup();
        projects->setReviewBusy(building, executing);
        worktrees->setReviewBusy(building, executing);
    };
    auto feedMode = [&navigation, &scan, &workspace, projects] {
        // Read before setListMode overwrites it: the focus flag below is cleared on the change to
        // the list, and not when another signal arrives with the list already showing.
        const bool wasList = projects->isListMode();
        // Two ways lead to the list: the worktrees entry in the sidebar or the list view mode.
        // With the sidebar on worktrees and another view mode stored, the first test is true and
        // the list shows; on a different sidebar entry the stored mode decides again.
        const bool list = navigation.sidebarSelection() == NavigationItem::worktrees || navigation.projectsViewMode() == KVViewMode::list;
        projects->setListMode(list);
        // The search field is not focused when the list comes on screen.
        if (list && !wasList) navigation.setSearchFieldFocused(false);
    };
    QObject::connect(&workspace, &WorkspaceFeature::snapshotChanged, projects, feedSnapshot);
    QObject::connect(&scan, &ScanFeature::isScanningChanged, projects, feedScan);
    QObject::connect(&scan, &ScanFeature::locationsChanged, projects, feedScan);
    QObject::connect(&workspace, &WorkspaceFeature::cleanupBusyChanged, projects, feedReview);
    QObject::connect(&navigation, &NavigationFeature::sidebarSelectionChanged, projects, feedMode);
    QObject::connect(&navigation, &NavigationFeature::projectsViewModeChanged, projects, feedMode);
    QObject::connect(&workspace, &WorkspaceFeature::worktreeSelectionChanged, worktrees,
                     [&navigation, &scan, &workspace, worktrees] { worktrees->setSelection(workspace.worktreeSelection()); });
    QObject::connect(&navigation, &NavigationFeature::isInspectorPresentedChanged, worktrees,
                     [&navigation, &scan, &workspace, worktrees] { worktrees->setInspectorPresented(navigation.isInspectorPresented()); });
    QObject::connect(&workspace, &WorkspaceFeature::worktreeGroupingChanged, worktrees,
                     [&navigation, &scan, &workspace, worktrees] { worktrees->setGrouping(workspace.worktreeGrouping()); });
    QObject::connect(&workspace, &WorkspaceFeature::worktreeFilterChanged, worktrees,
                     [&navigation, &scan, &workspace, worktrees] { worktrees->setFilter(workspace.worktreeFilter()); });
    QObject::connect(&navigation, &NavigationFeature::searchFocusRequestChanged, worktrees, [worktrees] {
        // This first call serves the case where the list is already on screen.
        worktrees->focusSearch();
        // The Find command may have just switched pages; focus lands once the list is on screen.
        QTimer::singleShot(0, worktrees, [worktrees] {
            // The page may not be the visible one when the timer fires. As the page is also the
            // timer's context, nothing runs once it is destroyed.
            if (worktrees->isVisible()) worktrees->focusSearch();
        });
    });

    // The user's choices back to the features.
    QObject::connect(worktrees, &WorktreesPage::selectionChanged, &workspace,
                     [&navigation, &scan, &workspace](const QStringList& ids) { workspace.setWorktreeSelection(idSet(ids)); });
    QObject::connect(worktrees, &WorktreesPage::inspectorPresentedChanged, &workspace,
                     [&navigation, &scan, &workspace](bool presented) { navigation.setInspectorPresented(presented); });
    QObject::connect(worktrees, &WorktreesPage::groupingChanged, &workspace,
                     [&navigation, &scan, &workspace](WorktreeGrouping grouping) { workspace.setWorktreeGrouping(grouping); });
    QObject::connect(worktrees, &WorktreesPage::filterChanged, &workspace,
                     [&navigation, &scan, &workspace](WorktreeFilter filter) { workspace.setWorktreeFilter(filter); });
    QObject::connect(worktrees, &WorktreesPage::searchFocusChanged, &workspace,
                     [&navigation, &scan, &workspace](bool focused) { navigation.setSearchFieldFocused(focused); });
    // The ids are turned into projects against the snapshot of the moment, which may be newer than
    // the rows the user clicked on.
    QObject::connect(worktrees, &WorktreesPage::reviewRequested, &workspace, [&navigation, &scan, &workspace](const QStringList& ids) {
        workspace.reviewCleanup(WorktreeScreenTexts::projects(workspace.snapshot(), idSet(ids)));
    });
    QObject::connect(worktrees, &WorktreesPage::wakeRequested, &workspace, [&navigation, &scan, &workspace](const QString& id) {
        const auto& byID = workspace.snapshot().projectsByID;
        // An id that is no longer in the snapshot wakes nothing.
        if (const auto found = byID.find(id.toStdString()); found != byID.end()) workspace.wake(found->second);
    });
    QObject::connect(worktrees, &WorktreesPage::revealRequested, &workspace,
                     [&navigation, &scan, &workspace](const QStringList& paths) { workspace.reveal(folderURLs(paths)); });
    QObject::connect(worktrees, &WorktreesPage::openFoldersRequested, &workspace,
                     [&navigation, &scan, &workspace](const QStringList& paths) { workspace.openFolders(folderURLs(paths)); });
    QObject::connect(worktrees, &WorktreesPage::openTerminalRequested, &workspace, [&navigation, &scan, &workspace](const QString& path) {
        // The page sends a path and not an id, so the project is looked up through the rows; a
        // path without a project opens nothing.
        if (auto project = projectAt(workspace.snapshot(), path)) workspace.openTerminal(*project);
    });
    QObject::connect(worktrees, &WorktreesPage::addFolderRequested, &workspace, [&navigation, &scan, &workspace] { scan.chooseAdditionalLocations(); });

    QObject::connect(projects, &ProjectsPage::viewModeChosen, &workspace, [&navigation, &scan, &workspace](KVViewMode mode) { navigation.setProjectsViewMode(mode); });
    // URLs that are not local files are dropped here: a web link and a folder dropped together
    // pass on the folder alone. With nothing left, the empty list still goes to the scan feature.
    QObject::connect(projects, &ProjectsPage::foldersDropped, &workspace, [&navigation, &scan, &workspace](const QList<QUrl>& urls) {
        std::vector<records::FileURL> dropped;
        for (const auto& url : urls)
            if (url.isLocalFile()) dropped.push_back(records::FileURL::directory(url.toLocalFile().toStdString()));
        // The scan feature keeps the folders and explains a drop without one.
        scan.addLocations(dropped);
    });
    QObject::connect(projects, &ProjectsPage::addFolderRequested, &workspace, [&navigation, &scan, &workspace] { scan.chooseAdditionalLocations(); });
    // The URL is converted in the same way as in foldersDropped, so a folder gives the same
    // location value when it is added and when it is removed.
    QObject::connect(projects, &ProjectsPage::removeLocationRequested, &workspace, [&navigation, &scan, &workspace](const QUrl& url) {
        if (url.isLocalFile()) scan.removeLocation(records::FileURL::directory(url.toLocalFile().toStdString()));
    });
    QObject::connect(projects, &ProjectsPage::revealRequested, &workspace, [&navigation, &scan, &workspace](const QUrl& url) {
        if (url.isLocalFile()) workspace.reveal({records::FileURL::directory(url.toLocalFile().toStdString())});
    });
    QObject::connect(projects, &ProjectsPage::cleanRequested, &workspace, [&navigation, &scan, &workspace](const QStringList& ids) {
        // A click that arrives during a scan is ignored, so no review starts from this signal
        // before the scan has ended.
        if (scan.isScanning()) return;
        // The chosen projects in the map's order; those gone from the snapshot are left out.
        const auto& byID = workspace.snapshot().projectsByID;
        std::vector<records::ProjectRecord> chosen;
        for (const auto& id : ids)
            if (const auto found = byID.find(id.toStdString()); found != byID.end()) chosen.push_back(found->second);
        workspace.reviewCleanup(chosen);
    });
    // The order makes the row ready before it comes on screen. The filter is opened first, since a
    // narrower one could hide the project; then the project becomes the whole selection and the
    // inspector is presented. The view mode changes last, which brings up the list through
    // feedMode.
    QObject::connect(projects->map(), &ProjectsMap::showInListRequested, &workspace, [&navigation, &scan, &workspace](const QString& id) {
        if (workspace.worktreeFilter() != WorktreeFilter::all) workspace.setWorktreeFilter(WorktreeFilter::all);
        workspace.setWorktreeSelection({id.toStdString()});
        navigation.setInspectorPresented(true);
        navigation.setProjectsViewMode(KVViewMode::list);
    });
    QObject::connect(projects->map(), &ProjectsMap::revealRequested, &workspace, [&navigation, &scan, &workspace](const QString& path) {
        workspace.reveal({records::FileURL::directory(path.toStdString())});
    });

    // The first state goes in by hand, through the same setters and lambdas the signals use. A
    // value that gets a new signal above needs its push here as well, or the page lacks it until
    // the first change. feedMode comes last, so the list mode is chosen after both pages hold
    // their data.
    worktrees->setFilter(workspace.worktreeFilter());
    worktrees->setGrouping(workspace.worktreeGrouping());
    worktrees->setInspectorPresented(navigation.isInspectorPresented());
    feedScan();
    feedReview();
    feedSnapshot();
    feedMode();
    return projects;
}

} // namespace korvane::desktop
