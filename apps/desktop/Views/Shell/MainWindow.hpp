#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QMainWindow>

#include "App/NavigationItem.hpp"


#include <map>

class QSplitter;
class QStackedWidget;
class QToolBar;

namespace korvane::desktop {

class AppModel;
class OnboardingView;
class ScanToolbarControl;
class SidebarView;

// The main window: the first-run folder choice while no scan folder is set, else the shell of
// sidebar, page and toolbar scan control.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{920, 600};
    static constexpr QSize defaultSize{1240, 800};

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    bool showsOnboarding() const;
    OnboardingView* onboarding() const { return onboarding_; }
    SidebarView* sidebar() const { return sidebar_; }
    ScanToolbarControl* scanControl() const { return scanControl_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The page shown for `item`; Worktrees shares the Projects page.
    QWidget* page(NavigationItem item) const;
    QWidget* currentPage() const;

private:
    void refreshRoot();
    void refreshPage();
    QWidget* buildShell();
    void buildPages();

    AppModel& model_;
    QStackedWidget* root_;
    OnboardingView* onboarding_ = nullptr;
    QWidget* shell_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    ScanToolbarControl* scanControl_ = nullptr;
    std::map<NavigationItem, QWidget*> pageFor_;
};

} // namespace korvane::desktop
