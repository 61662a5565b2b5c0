/*
 * Builds the activity page and wires it to the navigation, workspace and cleanup features. State
 * flows one way: a feature signals a change, a small feed function reads the current value, and
 * the page is given it. Each feed is connected and also run once by hand, so the page starts out
 * filled. Requests flow the other way, from the page's signals into the features, and the page
 * shows their effect when the features signal back.
 */
#include "Views/Shell/Screens.hpp"

#include "App/CleanupFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Views/Activity/ActivityView.hpp"

#include <algorithm>

namespace korvane::desktop {

QWidget* makeActivityScreen(NavigationFeature& navigation, WorkspaceFeature& workspace, CleanupFeature& cleanup,
                            std::shared_ptr<Clock> clock, QWidget* parent)
{
    auto* activity = new ActivityView(std::move(clock), ActivityCalendar{}, cleanup.home().path(), parent);
    // Reads the receipts afresh at each run instead of keeping a copy. With the page as the
    // connection's context, the connection ends when the page is destroyed.
    auto feedReceipts = [activity, &cleanup] { activity->setReceipts(cleanup.receipts()); };
    QObject::connect(&cleanup, &CleanupFeature::receiptsChanged, activity, feedReceipts);
    feedReceipts();
    auto feedProblem = [activity, &cleanup] { activity->setHistoryProblem(cleanup.historyProblem()); };
    QObject::connect(&cleanup, &CleanupFeature::historyProblemChanged, activity, feedProblem);
    feedProblem();

    auto feedProjects = [activity, &workspace] {
        const auto& byID = workspace.snapshot().projectsByID;
        // The page gets a sorted map of its own, so a later snapshot cannot change it underneath.
        activity->setProjects(std::map<std::string, records::ProjectRecord>(byID.begin(), byID.end()));
    };
    QObject::connect(&workspace, &WorkspaceFeature::snapshotChanged, activity, feedProjects);
    feedProjects();

    auto feedSelection = [activity, &navigation, &cleanup] { activity->setSelection(navigation.activitySelection()); };
    QObject::connect(&navigation, &NavigationFeature::activitySelectionChanged, activity, feedSelection);
    feedSelection();
    // A click in the list only asks. The page's selection changes when navigation reports it
    // through feedSelection above.
    QObject::connect(activity, &ActivityView::selectionRequested, &navigation,
                     [&navigation](const QString& id) { navigation.setActivitySelection(id.toStdString()); });

    auto feedInspector = [activity, &navigation, &cleanup] { activity->setInspectorPresented(navigation.isInspectorPresented()); };
    QObject::connect(&navigation, &NavigationFeature::isInspectorPresentedChanged, activity, feedInspector);
    feedInspector();
    // The new value is worked out from navigation's state at the moment of the click, not from
    // what the page last showed.
    QObject::connect(activity, &ActivityView::inspectorToggleRequested, &navigation,
                     [&navigation] { navigation.setInspectorPresented(!navigation.isInspectorPresented()); });

    // Put Back waits while one runs or a cleanup executes.
    auto feedBusy = [activity, &cleanup] { activity->setBusy(cleanup.isPuttingBack() || cleanup.isExecuting()); };
    // Two flags feed one value, so both signals lead to the same function. If a cleanup is still
    // executing when a Put Back ends, the page stays busy.
    QObject::connect(&cleanup, &CleanupFeature::isPuttingBackChanged, activity, feedBusy);
    QObject::connect(&cleanup, &CleanupFeature::isExecutingChanged, activity, feedBusy);
    feedBusy();

    // The actions act on the receipt as the history holds it now.
    auto receipts = [&cleanup](const QString& id) {
        // Holds one copy of the receipt, or stays empty when the id has left the history. The
        // callers then do nothing.
        std::vector<records::CleanupReceipt> found;
        for (const auto& receipt : cleanup.receipts())
            if (receipt.id == id.toStdString()) {
                found.push_back(receipt);
                break;
            }
        return found;
    };
    QObject::connect(activity, &ActivityView::putBackRequested, &cleanup, [&cleanup, receipts](const QString& id) {
        if (const auto found = receipts(id); !found.empty()) cleanup.putBack(found);
    });
    QObject::connect(activity, &ActivityView::showInTrashRequested, &cleanup, [&cleanup, receipts](const QString& id) {
        if (const auto found = receipts(id); !found.empty()) cleanup.showInTrash(found);
    });
    QObject::connect(activity, &ActivityView::wakeRequested, &workspace, [&workspace](const QString& projectID) {
        // The project is looked up when the request arrives, as it may have left the snapshot
        // since the page was drawn.
        const auto& byID = workspace.snapshot().projectsByID;
        if (const auto found = byID.find(projectID.toStdString()); found != byID.end()) workspace.wake(found->second);
    });
    // The context here is the page itself, so the workspace, captured by reference, has to outlive
    // the page.
    QObject::connect(activity, &ActivityView::openProjectFolderRequested, activity,
                     [&workspace](const QString& projectID) {
                         const auto& byID = workspace.snapshot().projectsByID;
                         if (const auto found = byID.find(projectID.toStdString()); found != byID.end())
                             workspace.openFolders({found->second.path});
                     });
    QObject::connect(activity, &ActivityView::showWorktreesRequested, &navigation,
                     [&navigation] { navigation.select(NavigationItem::worktrees); });

    // Find focuses the search field while the page is on show.
    QObject::connect(&navigation, &NavigationFeature::searchFocusRequestChanged, activity, [activity, &navigation, &cleanup] {
        if (navigation.sidebarSelection() == NavigationItem::activity && activity->isVisible()) activity->focusSearch();
    });
    // Focus can be reported again with the value navigation already holds; only a real change is
    // passed on.
    QObject::connect(activity, &ActivityView::searchFocusChanged, &navigation, [&navigation](bool focused) {
        if (navigation.isSearchFieldFocused() != focused) navigation.setSearchFieldFocused(focused);
    });
    return activity;
}

} // namespace korvane::desktop
