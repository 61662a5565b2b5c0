#include "Views/Shell/MainWindow.hpp"

#include "App/AppSettings.hpp"
#include "App/CareFeature.hpp"
#include "App/CleanupFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/MenuCommands.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Presentation/PageHeaderPresentation.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Settings/SettingsWindow.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Screens.hpp"
#include "Views/Shell/Sidebar.hpp"

#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace korvane::desktop {

namespace {
} // namespace

MainWindow::MainWindow(const AppFeatures& features, MenuCommands* commands, QWidget* parent)
    : QMainWindow(parent), features_(features), commands_(commands ? commands : features.makeCommands(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    setUnifiedTitleAndToolBarOnMac(true);

    root_ = new QStackedWidget(this);
    setCentralWidget(root_);
    buildMenus();
    connect(commands_, &MenuCommands::settingsRequested, this, &MainWindow::showSettings);
    connect(&features.scan, &ScanFeature::rootChanged, this, &MainWindow::refreshRoot);
    // Free Space Now from a notification or the tray shows its sheet over this window.
    connect(&features.navigation, &NavigationFeature::mainWindowRequested, this, &MainWindow::bringForward);
    connect(&features.feedback, &FeedbackFeature::errorMessageChanged, this, &MainWindow::refreshAttention);
    refreshRoot();
    refreshAttention();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    auto* bar = menuBar();
    auto* c = commands_;
    using M = MenuCommand;

    auto* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu-file"));
    file->addAction(c->action(M::addFolder));
    file->addSeparator();
    file->addAction(c->action(M::scanProjects));
    file->addAction(c->action(M::cancelScan));
    file->addSeparator();
    file->addAction(c->action(M::settings));
    file->addSeparator();
    auto* close = file->addAction(QStringLiteral("Close Window"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    file->addAction(c->action(M::quit));

    auto* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menu-edit"));
    edit->addAction(c->action(M::find));

    auto* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu-view"));
    for (const auto item : navigation::shortcutOrder()) view->addAction(c->pageAction(item));
    view->addSeparator();
    view->addAction(c->action(M::inspector));
    view->addAction(c->action(M::grouping));

    auto* worktree = bar->addMenu(QStringLiteral("&Worktree"));
    worktree->setObjectName(QStringLiteral("menu-worktree"));
    worktree->addAction(c->action(M::cleanUpDormant));
    worktree->addSeparator();
    worktree->addAction(c->action(M::reviewCleanup));
    worktree->addSeparator();
    worktree->addAction(c->action(M::reveal));
    worktree->addAction(c->action(M::openTerminal));
    worktree->addAction(c->action(M::copyPath));

    auto* window = bar->addMenu(QStringLiteral("Wi&ndow"));
    window->setObjectName(QStringLiteral("menu-window"));
    auto* minimize = window->addAction(QStringLiteral("Minimize"), this, &QWidget::showMinimized);
    minimize->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    window->addAction(QStringLiteral("Korvane"), this, &MainWindow::bringForward);
    // Always here, whatever the disk says: the toolbar offers it only once the disk runs low.
    window->addSeparator();
    window->addAction(c->action(M::freeSpaceNow));

    auto* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menu-help"));
    help->addAction(c->action(M::website));
    help->addAction(c->action(M::sendFeedback));
    help->addSeparator();
    help->addAction(c->action(M::about));
}

QMenu* MainWindow::menu(const QString& title) const
{
    for (auto* action : menuBar()->actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title) return action->menu();
    return nullptr;
}

SettingsWindow* makeSettingsWindow(const AppFeatures& features, MenuCommands& commands, QWidget* parent)
{
    auto& care = features.care;
    SettingsWindow::AutoPruneReport autoPrune;
    autoPrune.lastRun = [&care]() -> std::optional<SettingsWindow::AutoPruneReport::Run> {
        const auto& last = care.lastAutoPrune();
        if (!last) return std::nullopt;
        return SettingsWindow::AutoPruneReport::Run{last->outcome.freedBytes, last->at};
    };
    autoPrune.now = [&care] { return care.now(); };
    auto* window = new SettingsWindow(features.settings, features.scan, features.workspace, commands,
                                      std::move(autoPrune), parent);
    QObject::connect(&care, &CareFeature::lastAutoPruneChanged, window, &SettingsWindow::refreshLastAutoPrune);
    return window;
}

SettingsWindow& MainWindow::settingsWindow()
{
    // Not a child of this window: it stays open on its own when the main window closes.
    if (!settings_) {
        settings_ = makeSettingsWindow(features_, *commands_);
        connect(this, &QObject::destroyed, settings_, &QObject::deleteLater);
    }
    return *settings_;
}

void MainWindow::showSettings(bool about)
{
    auto& window = settingsWindow();
    if (about) window.showTab(SettingsWindow::about);
    window.show();
    window.raise();
    window.activateWindow();
}

void MainWindow::refreshAttention()
{
    const auto& message = features_.feedback.errorMessage();
    if (!message) {
        if (attention_) attention_->hide();
        return;
    }
    if (!attention_) {
        const auto title = QStringLiteral("Korvane needs attention");
        attention_ = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
        attention_->setObjectName(QStringLiteral("attention-alert"));
        attention_->setWindowModality(Qt::WindowModal);
        // OK, Escape or closing it: the error has been seen.
        connect(attention_, &QMessageBox::finished, this, [this] {
            if (features_.feedback.errorMessage()) features_.feedback.setErrorMessage(std::nullopt);
        });
    }
    attention_->setInformativeText(q(*message));
    if (!attention_->isVisible()) attention_->open();
}

void MainWindow::bringForward()
{
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

bool MainWindow::showsOnboarding() const { return onboarding_ && root_->currentWidget() == onboarding_; }

void MainWindow::refreshRoot()
{
    if (!features_.scan.root()) {
        if (!onboarding_) {
            onboarding_ = new OnboardingView(features_.scan, root_);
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
    freeSpace_ = new QToolButton(toolbar_);
    freeSpace_->setObjectName(QStringLiteral("toolbar-free-space"));
    freeSpace_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    freeSpace_->setAutoRaise(true);
    freeSpace_->setToolTip(QStringLiteral("Your disk is getting full. Free space now (Ctrl+Shift+F)"));
    connect(freeSpace_, &QToolButton::clicked, this, [this] { features_.relief.openRelief(); });
    freeSpaceAction_ = toolbar_->addWidget(freeSpace_);
    scanControl_ = new ScanToolbarControl(features_.scan, features_.workspace, toolbar_);
    toolbar_->addWidget(scanControl_);
    connect(&features_.computer, &ComputerFeature::diskLevelChanged, this, &MainWindow::refreshFreeSpace);
    connect(&features_.computer, &ComputerFeature::diskStorageChanged, this, &MainWindow::refreshFreeSpace);
    connect(&KVTheme::shared(), &KVTheme::changed, this, &MainWindow::refreshFreeSpace);
    refreshFreeSpace();
    addToolBar(Qt::TopToolBarArea, toolbar_);

    auto* splitter = new QSplitter(Qt::Horizontal, root_);
    splitter->setObjectName(QStringLiteral("shell"));
    splitter->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(features_.navigation, features_.scan, features_.workspace, features_.cleanup,
                               [this] {
                                   const auto& inventory = features_.computer.inventory();
                                   return inventory ? static_cast<long long>(inventory->leftovers.size()) : 0LL;
                               },
                               splitter);
    connect(&features_.computer, &ComputerFeature::inventoryChanged, sidebar_, &SidebarView::refreshBadges);
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(280);
    auto* detail = new QWidget(splitter);
    detail->setObjectName(QStringLiteral("detail"));
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto* header = new QWidget(detail);
    header->setObjectName(QStringLiteral("page-header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 14, 24, 8);
    headerColumn->setSpacing(2);
    pageTitle_ = new KVText({}, KVType::section(), KVSystemColor::label, header);
    pageTitle_->setObjectName(QStringLiteral("page-title"));
    pageSubtitle_ = new KVText({}, KVType::meta(), KVSystemColor::secondaryLabel, header);
    pageSubtitle_->setObjectName(QStringLiteral("page-subtitle"));
    headerColumn->addWidget(pageTitle_);
    headerColumn->addWidget(pageSubtitle_);
    detailColumn->addWidget(header);
    pages_ = new QStackedWidget(detail);
    detailColumn->addWidget(pages_, 1);
    splitter->addWidget(sidebar_);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, defaultSize.width() - 220});
    buildPages();
    installCleanupPresentation(features_.cleanup, features_.feedback, features_.workspace, *this);
    installWakePresentation(features_.workspace, *this);
    installDeveloperDataPresentation(features_.developerData, *this);
    installCarePresentation(features_, *this, [this] { showSettings(); });
    connect(&features_.navigation, &NavigationFeature::sidebarSelectionChanged, this, &MainWindow::refreshPage);
    // Everything the page lines read; the minute timer keeps "Scanned 5 minutes ago" current.
    auto& scan = features_.scan;
    connect(&scan, &ScanFeature::isScanningChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::lastScannedAtChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::locationsChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::volumeStorageChanged, this, &MainWindow::refreshHeader);
    connect(&features_.developerData, &DeveloperDataFeature::dockerInventoryChanged, this, &MainWindow::refreshHeader);
    connect(&features_.developerData, &DeveloperDataFeature::dockerAvailableChanged, this, &MainWindow::refreshHeader);
    connect(&features_.settings, &AppSettings::smartScanChanged, this, &MainWindow::refreshHeader);
    for (auto signal : {&ComputerFeature::developerDataMeasurementsChanged, &ComputerFeature::isMeasuringDeveloperDataChanged,
                        &ComputerFeature::inventoryChanged, &ComputerFeature::isScanningChanged,
                        &ComputerFeature::progressChanged})
        connect(&features_.computer, signal, this, &MainWindow::refreshHeader);
    connect(&features_.cleanup, &CleanupFeature::receiptsChanged, this, &MainWindow::refreshHeader);
    minute_ = new QTimer(this);
    minute_->setTimerType(Qt::VeryCoarseTimer);
    auto startOfMinute = [this] {
        minute_->start((60 - QTime::currentTime().second()) * 1000);
    };
    connect(minute_, &QTimer::timeout, this, [this, startOfMinute] {
        refreshHeader();
        startOfMinute();
    });
    startOfMinute();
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

    add(NavigationItem::myComputer, makeMyComputerScreen(features_.computer, features_.relief, features_.navigation,
                                                    features_.cleanup, features_.settings, pages_));
    add(NavigationItem::smartCare, makeSmartCareScreen(features_.care, features_.computer, features_.relief,
                                                       features_.navigation, features_.settings, pages_));
    add(NavigationItem::overview, makeProjectsScreen(features_.navigation, features_.scan, features_.workspace, pages_));
    pageFor_[NavigationItem::worktrees] = pageFor_[NavigationItem::overview];
    add(NavigationItem::developerData, makeDeveloperDataScreen(features_.developerData, features_.cleanup, features_.navigation, pages_));
    add(NavigationItem::docker, makeDockerScreen(features_.developerData, features_.relief, features_.care, pages_));
    add(NavigationItem::apps, makeAppsScreen(features_.computer, features_.navigation, features_.feedback, pages_));
    add(NavigationItem::activity, makeActivityScreen(features_.navigation, features_.workspace, features_.cleanup, pages_));
}

QWidget* MainWindow::page(NavigationItem item) const
{
    const auto found = pageFor_.find(item);
    return found == pageFor_.end() ? nullptr : found->second;
}

QWidget* MainWindow::currentPage() const { return pages_ ? pages_->currentWidget() : nullptr; }

void MainWindow::refreshPage()
{
    if (auto* shown = page(features_.navigation.sidebarSelection().value_or(NavigationItem::myComputer))) pages_->setCurrentWidget(shown);
    refreshHeader();
}

void MainWindow::refreshHeader()
{
    if (!pageTitle_) return;
    using H = PageHeaderPresentation;
    const auto item = features_.navigation.sidebarSelection().value_or(NavigationItem::myComputer);
    pageTitle_->setText(QString::fromUtf8(navigation::title(item).data(), qsizetype(navigation::title(item).size())));
    const auto& scanner = features_.scan;
    const auto& computer = features_.computer;
    std::string line;
    switch (item) {
    case NavigationItem::docker:
        line = H::docker(features_.developerData.dockerInventory(), features_.developerData.isDockerAvailable());
        break;
    case NavigationItem::developerData:
        line = H::developerData(computer.isMeasuringDeveloperData(), !computer.developerDataMeasurements().empty(),
                                computer.developerDataOnDiskBytes());
        break;
    // The care insights are counted by the model's Smart Care part; until then the line says only that it watches.
    case NavigationItem::smartCare: line = H::smartCare(features_.settings.smartScan(), std::nullopt); break;
    case NavigationItem::apps: line = H::apps(computer.inventory()); break;
    case NavigationItem::overview:
    case NavigationItem::worktrees:
        line = H::projects(H::projectsName(scanner.locations(), scanner.root()), scanner.isScanning(),
                           scanner.lastScannedAt(), records::Date::now());
        break;
    case NavigationItem::activity: line = H::activity(features_.cleanup.receipts()); break;
    case NavigationItem::myComputer:
        line = H::myComputer(computer.isScanning(), computer.progress(), scanner.volumeStorage());
        break;
    }
    pageSubtitle_->setText(q(line));
}

void MainWindow::refreshFreeSpace()
{
    const auto& computer = features_.computer;
    const bool shows = computer.diskLevel() != advisor::DiskLevel::ok && computer.diskStorage().has_value();
    freeSpaceAction_->setVisible(shows);
    if (!shows) return;
    const auto& tint = computer.diskLevel() == advisor::DiskLevel::low ? KVColor::warning : KVColor::danger;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        kvDrawSymbol(painter, QRectF(2, 2, 28, 28), QStringLiteral("externaldrive.badge.exclamationmark"), kvColor(tint));
    }
    freeSpace_->setIcon(QIcon(pixmap));
    freeSpace_->setText(q(byteText(computer.diskStorage()->availableBytes) + " left"));
    auto palette = freeSpace_->palette();
    palette.setColor(QPalette::ButtonText, kvColor(tint));
    freeSpace_->setPalette(palette);
}

} // namespace korvane::desktop
