#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "App/NavigationItem.hpp"
#include "Models/KVViewMode.hpp"

#include <optional>
#include <string>

namespace korvane::desktop {

// Property types, named so moc can read them.
using OptionalNavigationItem = std::optional<NavigationItem>;
using OptionalText = std::optional<std::string>;

// Which page shows and how: the sidebar, the Projects page's mode, the inspector, the search field,
// the Activity row, and the request to bring the main window forward. Main thread only.
class NavigationFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalNavigationItem sidebarSelection READ sidebarSelection WRITE setSidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(korvane::desktop::KVViewMode projectsViewMode READ projectsViewMode WRITE setProjectsViewMode NOTIFY projectsViewModeChanged)
    Q_PROPERTY(bool isInspectorPresented READ isInspectorPresented WRITE setInspectorPresented NOTIFY isInspectorPresentedChanged)
    Q_PROPERTY(bool isSearchFieldFocused READ isSearchFieldFocused WRITE setSearchFieldFocused NOTIFY isSearchFieldFocusedChanged)
    Q_PROPERTY(qint64 searchFocusRequest READ searchFocusRequest WRITE setSearchFocusRequest NOTIFY searchFocusRequestChanged)
    Q_PROPERTY(korvane::desktop::OptionalText activitySelection READ activitySelection WRITE setActivitySelection NOTIFY activitySelectionChanged)

public:
    explicit NavigationFeature(QObject* parent = nullptr);

    // Setters notify only on a real change.
    const OptionalNavigationItem& sidebarSelection() const { return sidebarSelection_; }
    void setSidebarSelection(OptionalNavigationItem value);
    // The navigation setter: the Worktrees item shows the Projects page as a list.
    void select(NavigationItem item);
    KVViewMode projectsViewMode() const { return projectsViewMode_; }
    void setProjectsViewMode(KVViewMode value);
    bool isInspectorPresented() const { return isInspectorPresented_; }
    void setInspectorPresented(bool value);
    bool isSearchFieldFocused() const { return isSearchFieldFocused_; }
    void setSearchFieldFocused(bool value);
    qint64 searchFocusRequest() const { return searchFocusRequest_; }
    void setSearchFocusRequest(qint64 value);
    const OptionalText& activitySelection() const { return activitySelection_; }
    void setActivitySelection(OptionalText value);

    // The Projects page is on show as a list.
    bool isShowingWorktreeTable() const;
    // Something shown from outside the window (a notification, the menu-bar item) needs it.
    void requestMainWindow();

signals:
    void sidebarSelectionChanged();
    void projectsViewModeChanged();
    void isInspectorPresentedChanged();
    void isSearchFieldFocusedChanged();
    void searchFocusRequestChanged();
    void activitySelectionChanged();
    // The shell brings the main window forward, or opens it again.
    void mainWindowRequested();

private:
    OptionalNavigationItem sidebarSelection_ = NavigationItem::myComputer;
    KVViewMode projectsViewMode_ = KVViewMode::map;
    bool isInspectorPresented_ = true;
    bool isSearchFieldFocused_ = false;
    qint64 searchFocusRequest_ = 0;
    OptionalText activitySelection_;
};

} // namespace korvane::desktop
