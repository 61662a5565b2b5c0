#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"

#include <QTimer>
#include <QUrl>

namespace korvane::desktop {

namespace {

std::set<std::string> idSet(const QStringList& ids)
{
    std::set<std::string> out;
    for (const auto& id : ids) out.insert(id.toStdString());
    return out;
}

std::vector<models::FileURL> folderURLs(const QStringList& paths)
{
    std::vector<models::FileURL> out;
    for (const auto& path : paths) out.push_back(models::FileURL::directory(path.toStdString()));
    return out;
}

// A review of these projects in the Trash mode, unless one is being built or a cleanup runs.
void review(AppModel& model, const std::vector<models::ProjectRecord>& projects)
{
    auto& cleanup = model.cleanup();
    if (cleanup.isBuildingCleanupReview() || cleanup.isExecuting() || projects.empty()) return;
    cleanup.buildPlans(projects, models::CleanupMode::trash);
}

std::optional<models::ProjectRecord> projectAt(const WorkspaceSnapshot& snapshot, const QString& path)
{
    for (const auto& row : snapshot.rows) {
        if (row.path.path() != path.toStdString()) continue;
        const auto found = snapshot.projectsByID.find(row.id);
        if (found != snapshot.projectsByID.end()) return found->second;
    }
    return std::nullopt;
}

} // namespace

ProjectsPage* makeProjectsScreen(AppModel& model, QWidget* parent)
{
    auto* worktrees = new WorktreesPage(std::make_shared<QtTimerFactory>(), parent);
    auto* projects = new ProjectsPage(worktrees, parent);
    projects->setHome(model.home());
    projects->map()->setHome(model.home());
    worktrees->inspector()->setHome(model.home());

    // Model state into the views; each value on its own signal, so a grouping or filter change
    // never re-applies a whole snapshot.
    auto feedSnapshot = [&model, projects, worktrees] {
        const auto& snapshot = model.presenter().snapshot();
        projects->setSnapshot(snapshot);
        worktrees->setSnapshot(snapshot);
        worktrees->setSelection(model.worktreeSelection());
    };
    auto feedScan = [&model, projects, worktrees] {
        const bool scanning = model.scanner().isScanning();
        projects->setScanning(scanning);
        projects->setLocations(model.scanner().locations());
        worktrees->setScanning(scanning);
    };
    auto feedReview = [&model, projects, worktrees] {
        const bool building = model.cleanup().isBuildingCleanupReview();
        const bool executing = model.cleanup().isExecuting();
        projects->setReviewBusy(building, executing);
        worktrees->setReviewBusy(building, executing);
    };
    auto feedMode = [&model, projects] {
        const bool wasList = projects->isListMode();
        const bool list = model.navigation().sidebarSelection() == NavigationItem::worktrees || model.navigation().projectsViewMode() == KVViewMode::list;
        projects->setListMode(list);
        // The search field is not focused when the list comes on screen.
        if (list && !wasList) model.navigation().setSearchFieldFocused(false);
    };
    QObject::connect(&model.presenter(), &WorkspacePresenter::snapshotChanged, projects, feedSnapshot);
    QObject::connect(&model.scanner(), &ScanController::isScanningChanged, projects, feedScan);
    QObject::connect(&model.scanner(), &ScanController::rootChanged, projects, feedScan);
    QObject::connect(&model.scanner(), &ScanController::additionalRootsChanged, projects, feedScan);
    QObject::connect(&model.cleanup(), &CleanupController::isBuildingCleanupReviewChanged, projects, feedReview);
    QObject::connect(&model.cleanup(), &CleanupController::isExecutingChanged, projects, feedReview);
    QObject::connect(&model.navigation(), &NavigationFeature::sidebarSelectionChanged, projects, feedMode);
    QObject::connect(&model.navigation(), &NavigationFeature::projectsViewModeChanged, projects, feedMode);
    QObject::connect(&model, &AppModel::worktreeSelectionChanged, worktrees,
                     [&model, worktrees] { worktrees->setSelection(model.worktreeSelection()); });
    QObject::connect(&model.navigation(), &NavigationFeature::isInspectorPresentedChanged, worktrees,
                     [&model, worktrees] { worktrees->setInspectorPresented(model.navigation().isInspectorPresented()); });
    QObject::connect(&model, &AppModel::worktreeGroupingChanged, worktrees,
                     [&model, worktrees] { worktrees->setGrouping(model.worktreeGrouping()); });
    QObject::connect(&model, &AppModel::worktreeFilterChanged, worktrees,
                     [&model, worktrees] { worktrees->setFilter(model.worktreeFilter()); });
    QObject::connect(&model.navigation(), &NavigationFeature::searchFocusRequestChanged, worktrees, [worktrees] {
        worktrees->focusSearch();
        // The Find command may have just switched pages; focus lands once the list is on screen.
        QTimer::singleShot(0, worktrees, [worktrees] {
            if (worktrees->isVisible()) worktrees->focusSearch();
        });
    });

    // The user's choices back to the model.
    QObject::connect(worktrees, &WorktreesPage::selectionChanged, &model,
                     [&model](const QStringList& ids) { model.setWorktreeSelection(idSet(ids)); });
    QObject::connect(worktrees, &WorktreesPage::inspectorPresentedChanged, &model,
                     [&model](bool presented) { model.navigation().setInspectorPresented(presented); });
    QObject::connect(worktrees, &WorktreesPage::groupingChanged, &model,
                     [&model](WorktreeGrouping grouping) { model.setWorktreeGrouping(grouping); });
    QObject::connect(worktrees, &WorktreesPage::filterChanged, &model,
                     [&model](WorktreeFilter filter) { model.setWorktreeFilter(filter); });
    QObject::connect(worktrees, &WorktreesPage::searchFocusChanged, &model,
                     [&model](bool focused) { model.navigation().setSearchFieldFocused(focused); });
    QObject::connect(worktrees, &WorktreesPage::reviewRequested, &model, [&model](const QStringList& ids) {
        review(model, WorktreeScreenTexts::projects(model.presenter().snapshot(), idSet(ids)));
    });
    QObject::connect(worktrees, &WorktreesPage::wakeRequested, &model, [&model](const QString& id) {
        const auto& byID = model.presenter().snapshot().projectsByID;
        if (const auto found = byID.find(id.toStdString()); found != byID.end()) model.wake(found->second);
    });
    QObject::connect(worktrees, &WorktreesPage::revealRequested, &model,
                     [&model](const QStringList& paths) { model.workspace().reveal(folderURLs(paths), &model); });
    QObject::connect(worktrees, &WorktreesPage::openFoldersRequested, &model,
                     [&model](const QStringList& paths) { model.workspace().openFolders(folderURLs(paths)); });
    QObject::connect(worktrees, &WorktreesPage::openTerminalRequested, &model, [&model](const QString& path) {
        if (auto project = projectAt(model.presenter().snapshot(), path)) model.openTerminal(*project);
    });
    QObject::connect(worktrees, &WorktreesPage::addFolderRequested, &model, [&model] { model.chooseAdditionalLocations(); });

    QObject::connect(projects, &ProjectsPage::viewModeChosen, &model, [&model](KVViewMode mode) { model.navigation().setProjectsViewMode(mode); });
    QObject::connect(projects, &ProjectsPage::foldersDropped, &model, [&model](const QList<QUrl>& urls) {
        std::vector<models::FileURL> dropped;
        for (const auto& url : urls)
            if (url.isLocalFile()) dropped.push_back(models::FileURL::directory(url.toLocalFile().toStdString()));
        // The model keeps the folders and explains a drop without one.
        model.addLocations(dropped);
    });
    QObject::connect(projects, &ProjectsPage::addFolderRequested, &model, [&model] { model.chooseAdditionalLocations(); });
    QObject::connect(projects, &ProjectsPage::removeLocationRequested, &model, [&model](const QUrl& url) {
        if (url.isLocalFile()) model.removeLocation(models::FileURL::directory(url.toLocalFile().toStdString()));
    });
    QObject::connect(projects, &ProjectsPage::revealRequested, &model, [&model](const QUrl& url) {
        if (url.isLocalFile()) model.workspace().reveal({models::FileURL::directory(url.toLocalFile().toStdString())}, &model);
    });
    QObject::connect(projects, &ProjectsPage::cleanRequested, &model, [&model](const QStringList& ids) {
        if (model.scanner().isScanning()) return;
        // The chosen projects in the map's order; those gone from the snapshot are left out.
        const auto& byID = model.presenter().snapshot().projectsByID;
        std::vector<models::ProjectRecord> chosen;
        for (const auto& id : ids)
            if (const auto found = byID.find(id.toStdString()); found != byID.end()) chosen.push_back(found->second);
        review(model, chosen);
    });
    QObject::connect(projects->map(), &ProjectsMap::showInListRequested, &model, [&model](const QString& id) {
        if (model.worktreeFilter() != WorktreeFilter::all) model.setWorktreeFilter(WorktreeFilter::all);
        model.setWorktreeSelection({id.toStdString()});
        model.navigation().setInspectorPresented(true);
        model.navigation().setProjectsViewMode(KVViewMode::list);
    });
    QObject::connect(projects->map(), &ProjectsMap::revealRequested, &model, [&model](const QString& path) {
        model.workspace().reveal({models::FileURL::directory(path.toStdString())}, &model);
    });

    worktrees->setFilter(model.worktreeFilter());
    worktrees->setGrouping(model.worktreeGrouping());
    worktrees->setInspectorPresented(model.navigation().isInspectorPresented());
    feedScan();
    feedReview();
    feedSnapshot();
    feedMode();
    return projects;
}

} // namespace korvane::desktop
