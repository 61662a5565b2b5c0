#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Activity/ActivityView.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace korvane::desktop {

QWidget* makeActivityScreen(AppModel& model, QWidget* parent)
{
    auto* activity = new ActivityView(SystemClock::shared(), ActivityCalendar{}, model.home().path(), parent);
    auto& history = model.history();
    auto& presenter = model.presenter();

    auto feedReceipts = [activity, &history] { activity->setReceipts(history.receipts()); };
    QObject::connect(&history, &HistoryStore::receiptsChanged, activity, feedReceipts);
    feedReceipts();
    auto feedProblem = [activity, &history] { activity->setHistoryProblem(history.problem()); };
    QObject::connect(&history, &HistoryStore::problemChanged, activity, feedProblem);
    feedProblem();

    auto feedProjects = [activity, &presenter] {
        const auto& byID = presenter.snapshot().projectsByID;
        activity->setProjects(std::map<std::string, models::ProjectRecord>(byID.begin(), byID.end()));
    };
    QObject::connect(&presenter, &WorkspacePresenter::snapshotChanged, activity, feedProjects);
    feedProjects();

    auto feedSelection = [activity, &model] { activity->setSelection(model.navigation().activitySelection()); };
    QObject::connect(&model.navigation(), &NavigationFeature::activitySelectionChanged, activity, feedSelection);
    feedSelection();
    QObject::connect(activity, &ActivityView::selectionRequested, &model,
                     [&model](const QString& id) { model.navigation().setActivitySelection(id.toStdString()); });

    auto feedInspector = [activity, &model] { activity->setInspectorPresented(model.navigation().isInspectorPresented()); };
    QObject::connect(&model.navigation(), &NavigationFeature::isInspectorPresentedChanged, activity, feedInspector);
    feedInspector();
    QObject::connect(activity, &ActivityView::inspectorToggleRequested, &model,
                     [&model] { model.navigation().setInspectorPresented(!model.navigation().isInspectorPresented()); });

    // Put Back waits while one runs or a cleanup executes.
    auto feedBusy = [activity, &model] { activity->setBusy(model.isPuttingBack() || model.cleanup().isExecuting()); };
    QObject::connect(&model, &AppModel::isPuttingBackChanged, activity, feedBusy);
    QObject::connect(&model.cleanup(), &CleanupController::isExecutingChanged, activity, feedBusy);
    feedBusy();

    // The actions act on the receipt as the history holds it now.
    auto receipts = [&history](const QString& id) {
        std::vector<models::CleanupReceipt> found;
        for (const auto& receipt : history.receipts())
            if (receipt.id == id.toStdString()) {
                found.push_back(receipt);
                break;
            }
        return found;
    };
    QObject::connect(activity, &ActivityView::putBackRequested, &model, [&model, receipts](const QString& id) {
        if (const auto found = receipts(id); !found.empty()) model.putBack(found);
    });
    QObject::connect(activity, &ActivityView::showInTrashRequested, &model, [&model, receipts](const QString& id) {
        if (const auto found = receipts(id); !found.empty()) model.showInTrash(found);
    });
    QObject::connect(activity, &ActivityView::wakeRequested, &model, [&model, &presenter](const QString& projectID) {
        const auto& byID = presenter.snapshot().projectsByID;
        if (const auto found = byID.find(projectID.toStdString()); found != byID.end()) model.wake(found->second);
    });
    QObject::connect(activity, &ActivityView::openProjectFolderRequested, activity,
                     [&presenter](const QString& projectID) {
                         const auto& byID = presenter.snapshot().projectsByID;
                         if (const auto found = byID.find(projectID.toStdString()); found != byID.end())
                             QDesktopServices::openUrl(
                                 QUrl::fromLocalFile(QString::fromStdString(found->second.path.path())));
                     });
    QObject::connect(activity, &ActivityView::showWorktreesRequested, &model,
                     [&model] { model.navigation().select(NavigationItem::worktrees); });

    // Find focuses the search field while the page is on show.
    QObject::connect(&model.navigation(), &NavigationFeature::searchFocusRequestChanged, activity, [activity, &model] {
        if (model.navigation().sidebarSelection() == NavigationItem::activity && activity->isVisible()) activity->focusSearch();
    });
    QObject::connect(activity, &ActivityView::searchFocusChanged, &model, [&model](bool focused) {
        if (model.navigation().isSearchFieldFocused() != focused) model.navigation().setSearchFieldFocused(focused);
    });
    return activity;
}

} // namespace korvane::desktop
