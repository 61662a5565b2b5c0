/*
 * Holds the main window's view state and announces changes through signals. A setter returns early
 * on an equal value, so a listener that writes the same value back causes no further signal. The
 * Worktrees item is turned into two other settings by select(), and isShowingWorktreeTable() reads
 * those two back.
 */
#include "App/NavigationFeature.hpp"

namespace korvane::desktop {

NavigationFeature::NavigationFeature(QObject* parent) : QObject(parent) {}

void NavigationFeature::setSidebarSelection(OptionalNavigationItem value)
{
    if (sidebarSelection_ == value) return;
    sidebarSelection_ = value;
    emit sidebarSelectionChanged();
}

void NavigationFeature::select(NavigationItem item)
{
    if (item == NavigationItem::worktrees) {
        // The mode goes first: when sidebarSelectionChanged fires, isShowingWorktreeTable() is
        // already true, and no listener sees the Projects page in its old mode.
        setProjectsViewMode(KVViewMode::list);
        setSidebarSelection(NavigationItem::overview);
        return;
    }
    setSidebarSelection(item);
}

void NavigationFeature::setProjectsViewMode(KVViewMode value)
{
    if (projectsViewMode_ == value) return;
    projectsViewMode_ = value;
    emit projectsViewModeChanged();
}

void NavigationFeature::setInspectorPresented(bool value)
{
    if (isInspectorPresented_ == value) return;
    isInspectorPresented_ = value;
    emit isInspectorPresentedChanged();
}

void NavigationFeature::setSearchFieldFocused(bool value)
{
    if (isSearchFieldFocused_ == value) return;
    isSearchFieldFocused_ = value;
    emit isSearchFieldFocusedChanged();
}

void NavigationFeature::setSearchFocusRequest(qint64 value)
{
    // Writing the number already stored announces nothing, so each new request needs a different
    // value.
    if (searchFocusRequest_ == value) return;
    searchFocusRequest_ = value;
    emit searchFocusRequestChanged();
}

void NavigationFeature::setActivitySelection(OptionalText value)
{
    if (activitySelection_ == value) return;
    activitySelection_ = std::move(value);
    emit activitySelectionChanged();
}

bool NavigationFeature::isShowingWorktreeTable() const
{
    return sidebarSelection_ == NavigationItem::overview && projectsViewMode_ == KVViewMode::list;
}

void NavigationFeature::requestMainWindow() { emit mainWindowRequested(); }

} // namespace korvane::desktop
