#include "Views/Shell/MainWindow.hpp"

#include "App/AppModel.hpp"
#include "Models/PlatformWords.hpp"
#include "Views/Activity/ActivityView.hpp"
#include "Views/Apps/AppsView.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/Docker/DockerPage.hpp"
#include "Views/MyComputer/MyComputerView.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"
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

    auto* computer = new MyComputerView(KVViewMode::map, pages_);
    add(NavigationItem::myMac, computer);
    auto& mac = model_.mac();
    auto feedComputer = [this, computer, &mac] {
        MyComputerInputs inputs;
        inputs.measurements = model_.developerData().measurements();
        inputs.volume = model_.scanner().volumeStorage();
        inputs.map = mac.map();
        inputs.inventory = mac.inventory();
        inputs.progress = mac.progress();
        inputs.isScanning = mac.isScanning();
        inputs.isMeasuringDeveloperData = model_.developerData().isScanning();
        inputs.smartScan = model_.settings().smartScan();
        inputs.lastScannedAt = mac.lastScannedAt();
        inputs.paths = mac.paths();
        computer->setInputs(std::move(inputs));
    };
    connect(&mac, &MacOverviewController::mapChanged, computer, feedComputer);
    connect(&mac, &MacOverviewController::inventoryChanged, computer, feedComputer);
    connect(&mac, &MacOverviewController::progressChanged, computer, feedComputer);
    connect(&mac, &MacOverviewController::isScanningChanged, computer, feedComputer);
    connect(&model_.scanner(), &ScanController::volumeStorageChanged, computer, feedComputer);
    connect(&model_.developerData(), &DeveloperDataController::measurementsChanged, computer, feedComputer);
    connect(computer, &MyComputerView::appeared, this, [this] { model_.mac().refreshIfStale(SystemClock::shared()->now()); });
    connect(computer, &MyComputerView::measureAgainRequested, this, [this] { model_.mac().refresh(); });
    feedComputer();

    // Smart Care and the Projects page have no screens of their own yet: their empty states.
    add(NavigationItem::smartCare,
        new KVEmptyState(QStringLiteral("All caught up"), QStringLiteral("checkmark.shield"),
                         QStringLiteral("Nothing needs your attention right now."), std::nullopt, {}, pages_));
    auto* worktrees = new WorktreesPage(std::make_shared<QtTimerFactory>(), pages_);
    auto* projects = new ProjectsPage(worktrees, pages_);
    projects->setHome(model_.home());
    add(NavigationItem::overview, projects);
    pageFor_[NavigationItem::worktrees] = projects;
    auto feedProjects = [this, projects, worktrees] {
        const auto& snapshot = model_.presenter().snapshot();
        const bool scanning = model_.scanner().isScanning();
        projects->setSnapshot(snapshot);
        projects->setScanning(scanning);
        projects->setLocations(model_.scanner().locations());
        worktrees->setSnapshot(snapshot);
        worktrees->setScanning(scanning);
        worktrees->setSelection(model_.worktreeSelection());
        const auto selection = model_.sidebarSelection();
        projects->setListMode(selection == NavigationItem::worktrees || model_.projectsViewMode() == KVViewMode::list);
    };
    connect(&model_.presenter(), &WorkspacePresenter::snapshotChanged, projects, feedProjects);
    connect(&model_.scanner(), &ScanController::isScanningChanged, projects, feedProjects);
    connect(&model_.scanner(), &ScanController::rootChanged, projects, feedProjects);
    connect(&model_.scanner(), &ScanController::additionalRootsChanged, projects, feedProjects);
    connect(&model_, &AppModel::sidebarSelectionChanged, projects, feedProjects);
    connect(&model_, &AppModel::projectsViewModeChanged, projects, feedProjects);
    connect(projects, &ProjectsPage::foldersDropped, this, [this](const QList<QUrl>& urls) {
        std::vector<models::FileURL> folders;
        for (const auto& url : urls)
            if (url.isLocalFile()) folders.push_back(models::FileURL::directory(url.toLocalFile().toStdString()));
        model_.addLocations(folders);
    });
    connect(projects, &ProjectsPage::addFolderRequested, this, [this] { model_.scanner().chooseAdditionalLocations(); });
    connect(projects, &ProjectsPage::removeLocationRequested, this, [this](const QUrl& url) {
        if (url.isLocalFile()) model_.removeLocation(models::FileURL::directory(url.toLocalFile().toStdString()));
    });
    feedProjects();

    auto* developerData = new DeveloperDataPage(pages_);
    add(NavigationItem::developerData, developerData);
    auto& devdata = model_.developerData();
    auto feedDeveloperData = [developerData, &devdata] {
        developerData->setMeasurements(devdata.measurements());
        developerData->setScanning(devdata.isScanning(), devdata.lastScannedAt());
    };
    connect(&devdata, &DeveloperDataController::measurementsChanged, developerData, feedDeveloperData);
    connect(&devdata, &DeveloperDataController::isScanningChanged, developerData, feedDeveloperData);
    feedDeveloperData();

    auto* docker = new DockerPage(pages_);
    add(NavigationItem::docker, docker);
    auto& dockerController = model_.docker();
    auto feedDocker = [docker, &dockerController] {
        docker->setInventory(dockerController.inventory(), dockerController.isAvailable(), dockerController.isLoading());
    };
    connect(&dockerController, &DockerController::inventoryChanged, docker, feedDocker);
    connect(&dockerController, &DockerController::isAvailableChanged, docker, feedDocker);
    connect(&dockerController, &DockerController::isLoadingChanged, docker, feedDocker);
    feedDocker();

    auto* apps = new AppsView(pages_);
    add(NavigationItem::apps, apps);
    auto feedApps = [apps, &mac] {
        AppsInputs inputs;
        inputs.inventory = mac.inventory();
        inputs.isReadingApps = mac.isReadingApps();
        inputs.runningApps = mac.runningApps();
        inputs.appSelection = mac.appSelection();
        apps->setInputs(std::move(inputs));
    };
    connect(&mac, &MacOverviewController::inventoryChanged, apps, feedApps);
    connect(&mac, &MacOverviewController::isReadingAppsChanged, apps, feedApps);
    feedApps();

    auto* activity = new ActivityView(SystemClock::shared(), ActivityCalendar{}, model_.home().path(), pages_);
    add(NavigationItem::activity, activity);
    auto& history = model_.history();
    auto feedActivity = [activity, &history] { activity->setReceipts(history.receipts()); };
    connect(&history, &HistoryStore::receiptsChanged, activity, feedActivity);
    feedActivity();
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
