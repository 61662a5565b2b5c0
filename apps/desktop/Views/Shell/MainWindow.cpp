#include "Views/Shell/MainWindow.hpp"

#include "App/AppModel.hpp"
#include "Models/PlatformWords.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Shell/Screens.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Sidebar.hpp"

#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvane::desktop {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    setUnifiedTitleAndToolBarOnMac(true);

    root_ = new QStackedWidget(this);
    setCentralWidget(root_);
    connect(&model.scanner(), &ScanController::rootChanged, this, &MainWindow::refreshRoot);
    refreshRoot();
}

bool MainWindow::showsOnboarding() const { return onboarding_ && root_->currentWidget() == onboarding_; }

void MainWindow::refreshRoot()
{
    if (!model_.scanner().root()) {
        if (!onboarding_) {
            onboarding_ = new OnboardingView(model_, root_);
            root_->addWidget(onboarding_);
        }
        root_->setCurrentWidget(onboarding_);
        if (toolbar_) toolbar_->hide();
        return;
    }
    if (!shell_) {
        shell_ = buildShell();
        root_->addWidget(shell_);
    }
    root_->setCurrentWidget(shell_);
    toolbar_->show();
}

QWidget* MainWindow::buildShell()
{
    toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar_->setObjectName(QStringLiteral("main-toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    scanControl_ = new ScanToolbarControl(model_, toolbar_);
    toolbar_->addWidget(scanControl_);
    addToolBar(Qt::TopToolBarArea, toolbar_);

    auto* splitter = new QSplitter(Qt::Horizontal, root_);
    splitter->setObjectName(QStringLiteral("shell"));
    splitter->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(model_, splitter);
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(280);
    pages_ = new QStackedWidget(splitter);
    splitter->addWidget(sidebar_);
    splitter->addWidget(pages_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, defaultSize.width() - 220});
    buildPages();
    installCleanupPresentation(model_, *this);
    installWakePresentation(model_, *this);
    installDeveloperDataPresentation(model_, *this);
    installCarePresentation(model_, *this);
    connect(&model_, &AppModel::sidebarSelectionChanged, this, &MainWindow::refreshPage);
    refreshPage();
    return splitter;
}

void MainWindow::buildPages()
{
    auto add = [this](NavigationItem item, QWidget* widget) {
        widget->setObjectName(QStringLiteral("page-") + QString::fromUtf8(navigation::rawValue(item).data()));
        pages_->addWidget(widget);
        pageFor_[item] = widget;
    };

    add(NavigationItem::myMac, makeMyComputerScreen(model_, pages_));
    add(NavigationItem::smartCare, makeSmartCareScreen(model_, pages_));
    add(NavigationItem::overview, makeProjectsScreen(model_, pages_));
    pageFor_[NavigationItem::worktrees] = pageFor_[NavigationItem::overview];
    add(NavigationItem::developerData, makeDeveloperDataScreen(model_, pages_));
    add(NavigationItem::docker, makeDockerScreen(model_, pages_));
    add(NavigationItem::apps, makeAppsScreen(model_, pages_));
    add(NavigationItem::activity, makeActivityScreen(model_, pages_));
}

QWidget* MainWindow::page(NavigationItem item) const
{
    const auto found = pageFor_.find(item);
    return found == pageFor_.end() ? nullptr : found->second;
}

QWidget* MainWindow::currentPage() const { return pages_ ? pages_->currentWidget() : nullptr; }

void MainWindow::refreshPage()
{
    if (auto* shown = page(model_.sidebarSelection().value_or(NavigationItem::myMac))) pages_->setCurrentWidget(shown);
}

} // namespace korvane::desktop
