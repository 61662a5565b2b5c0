#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"

#include <QUrl>

namespace korvane::desktop {

ProjectsPage* makeProjectsScreen(AppModel& model, QWidget* parent)
{
    auto* worktrees = new WorktreesPage(std::make_shared<QtTimerFactory>(), parent);
    auto* projects = new ProjectsPage(worktrees, parent);
    projects->setHome(model.home());
    auto feed = [&model, projects, worktrees] {
        const auto& snapshot = model.presenter().snapshot();
        const bool scanning = model.scanner().isScanning();
        projects->setSnapshot(snapshot);
        projects->setScanning(scanning);
        projects->setLocations(model.scanner().locations());
        worktrees->setSnapshot(snapshot);
        worktrees->setScanning(scanning);
        worktrees->setSelection(model.worktreeSelection());
        const auto selection = model.sidebarSelection();
        projects->setListMode(selection == NavigationItem::worktrees || model.projectsViewMode() == KVViewMode::list);
    };
    QObject::connect(&model.presenter(), &WorkspacePresenter::snapshotChanged, projects, feed);
    QObject::connect(&model.scanner(), &ScanController::isScanningChanged, projects, feed);
    QObject::connect(&model.scanner(), &ScanController::rootChanged, projects, feed);
    QObject::connect(&model.scanner(), &ScanController::additionalRootsChanged, projects, feed);
    QObject::connect(&model, &AppModel::sidebarSelectionChanged, projects, feed);
    QObject::connect(&model, &AppModel::projectsViewModeChanged, projects, feed);
    QObject::connect(projects, &ProjectsPage::foldersDropped, projects, [&model](const QList<QUrl>& urls) {
        std::vector<models::FileURL> folders;
        for (const auto& url : urls)
            if (url.isLocalFile()) folders.push_back(models::FileURL::directory(url.toLocalFile().toStdString()));
        model.addLocations(folders);
    });
    QObject::connect(projects, &ProjectsPage::addFolderRequested, projects,
                     [&model] { model.scanner().chooseAdditionalLocations(); });
    QObject::connect(projects, &ProjectsPage::removeLocationRequested, projects, [&model](const QUrl& url) {
        if (url.isLocalFile()) model.removeLocation(models::FileURL::directory(url.toLocalFile().toStdString()));
    });
    feed();
    return projects;
}

} // namespace korvane::desktop
