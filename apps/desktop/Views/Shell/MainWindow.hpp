#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QMainWindow>
#include <QPointer>

#include "App/AppFeatures.hpp"
#include "App/NavigationItem.hpp"


#include <map>

class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace korvane::desktop {

class KVAlert;
class KVButton;
class KVText;
class MenuCommands;
class OnboardingView;
class SettingsWindow;
class ScanToolbarControl;
class SidebarView;

// The main window: the first-run folder choice while no scan folder is set, else the shell of
// sidebar, page and toolbar scan control.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{920, 600};
    static constexpr QSize defaultSize{1240, 800};

    // `commands` are the menus' actions; the window makes its own when none are given.
    explicit MainWindow(const AppFeatures& features, MenuCommands* commands = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MenuCommands& commands() const { return *commands_; }
    // A top-level menu by its title ("File", "Worktree", …); the Window menu is also "menu-window".
    QMenu* menu(const QString& title) const;
    // Made on first use; one for the run.
    SettingsWindow& settingsWindow();
    void showSettings(bool about = false);
    // Shows the window again after it was closed or minimised, raised and active.
    void bringForward();
    // The page's title and the line under it.
    KVText* pageTitle() const { return pageTitle_; }
    KVText* pageSubtitle() const { return pageSubtitle_; }
    QToolButton* freeSpaceButton() const { return freeSpace_; }
    // "Korvane needs attention" with the feedback's error; made the first time there is one, and
    // again when an error comes that offers Free Space Now, or one that no longer does.
    KVAlert* attentionAlert() const { return attention_; }

    bool showsOnboarding() const;
    OnboardingView* onboarding() const { return onboarding_; }
    SidebarView* sidebar() const { return sidebar_; }
    ScanToolbarControl* scanControl() const { return scanControl_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The page shown for `item`; Worktrees shares the Projects page.
    QWidget* page(NavigationItem item) const;
    QWidget* currentPage() const;
    // What F6 and Ctrl+Tab move between: the sidebar, the page and each inspector shown on it.
    QList<QWidget*> keyboardAreas() const;

protected:
    // One Tab order for the whole window in reading order, whatever was rebuilt since.
    bool focusNextPrevChild(bool next) override;

private:
    void moveFocusArea(bool forward);
    void refreshRoot();
    void refreshPage();
    void refreshHeader();
    void refreshFreeSpace();
    void refreshAttention();
    void buildMenus();
    QWidget* buildShell();
    void buildPages();

    AppFeatures features_;
    // Only passed on, to the screens that still take the whole model.
    MenuCommands* commands_;
    SettingsWindow* settings_ = nullptr;
    KVAlert* attention_ = nullptr;
    KVButton* attentionFreeSpace_ = nullptr;
    KVText* pageTitle_ = nullptr;
    KVText* pageSubtitle_ = nullptr;
    QToolButton* freeSpace_ = nullptr;
    QAction* freeSpaceAction_ = nullptr;
    QTimer* minute_ = nullptr;
    QStackedWidget* root_;
    OnboardingView* onboarding_ = nullptr;
    QWidget* shell_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    ScanToolbarControl* scanControl_ = nullptr;
    std::map<NavigationItem, QWidget*> pageFor_;
    // Where the focus last was in each area, to go back there.
    std::map<QWidget*, QPointer<QWidget>> lastFocusIn_;
};

// The Settings window over the settings and features, its Disk tab told each automatic prune.
SettingsWindow* makeSettingsWindow(const AppFeatures& features, MenuCommands& commands, QWidget* parent = nullptr);

} // namespace korvane::desktop
