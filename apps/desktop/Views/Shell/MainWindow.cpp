/*
 * Assembles the main window and routes model changes to the parts that show them. The root stack
 * shows either onboarding or the shell, depending on whether the scan has a root; each is built on
 * first need and then kept. The navigation selection picks the page, while feature signals and a
 * minute timer rebuild the header line. The refresh methods read the features' state anew on each
 * call, so they can be run repeatedly. Keyboard movement works over areas marked while the shell
 * and its pages are built.
 */
#include "Views/Shell/MainWindow.hpp"

#include "App/AppSettings.hpp"
#include "App/AutopilotFeature.hpp"
#include "App/CareFeature.hpp"
#include "App/CleanupFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DevDataCleaningFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/DockerFeature.hpp"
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
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVKeyboard.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DeveloperData/DevDataInspector.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Settings/SettingsWindow.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Screens.hpp"
#include "Views/Shell/Sidebar.hpp"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace korvane::desktop {

namespace {
} // namespace

MainWindow::MainWindow(const AppFeatures& features, MenuCommands* commands, QWidget* parent)
    : QMainWindow(parent), features_(features), commands_(commands ? commands : features.makeCommands(this))
{
    kvInstallStandardAccessibility();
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
    // The connections above report only later changes, so both refreshes run once here to pick up
    // a scan root or an error that was already set. root_ has to exist by now, since refreshRoot
    // adds the first view to it.
    refreshRoot();
    refreshAttention();

    // F6 as the desktop's panes go, Ctrl+Tab as its tabbed windows do; no page needs Ctrl+Tab itself.
    for (const auto& keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { moveFocusArea(true); });
    // Qt can report Shift+Tab as Key_Backtab, so the backward move is bound to both spellings of
    // Ctrl+Shift+Tab.
    for (const auto& keys : {QKeySequence(Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { moveFocusArea(false); });
    // F10 opens the menu bar's first menu, as on the Linux desktop.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        const auto actions = menuBar()->actions();
        const auto first = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->isVisible() && a->menu(); });
        if (first == actions.end()) return;
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(*first);
    });
    // Remembers, for each keyboard area, the widget that last had focus, so moveFocusArea can
    // return there. Focus going to nothing or to another window, such as the settings, is ignored.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this) return;
        if (auto* area = kvKeyboardAreaOf(now)) lastFocusIn_[area] = now;
    });
}

MainWindow::~MainWindow() = default;

// Entries taken from commands_ are its own QAction objects, so a change made to one there shows in
// the menu as well. Close Window and Minimize act on this window directly and set their shortcuts
// here.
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

// Looks a menu up by its visible title, so "Window" finds the entry written "Wi&ndow". text()
// returns a copy, so removing the ampersand leaves the action itself unchanged. Gives null when no
// title matches.
QMenu* MainWindow::menu(const QString& title) const
{
    for (auto* action : menuBar()->actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title) return action->menu();
    return nullptr;
}

// Links the settings window to Autopilot through two callbacks and a refresh on
// lastAutoPruneChanged, so the window needs no reference to that feature. The callbacks hold one,
// so the feature must outlive the returned window. With a null parent, deleting the window is left
// to the caller.
SettingsWindow* makeSettingsWindow(const AppFeatures& features, MenuCommands& commands, QWidget* parent)
{
    auto& autopilot = features.autopilot;
    SettingsWindow::AutoPruneReport autoPrune;
    autoPrune.lastRun = [&autopilot]() -> std::optional<SettingsWindow::AutoPruneReport::Run> {
        const auto& last = autopilot.lastAutoPrune();
        if (!last) return std::nullopt;
        return SettingsWindow::AutoPruneReport::Run{last->outcome.freedBytes, last->at};
    };
    autoPrune.now = [&autopilot] { return autopilot.now(); };
    auto* window = new SettingsWindow(features.settings, features.scan, features.workspace, commands,
                                      std::move(autoPrune), parent);
    QObject::connect(&autopilot, &AutopilotFeature::lastAutoPruneChanged, window, &SettingsWindow::refreshLastAutoPrune);
    return window;
}

SettingsWindow& MainWindow::settingsWindow()
{
    // Not a child of this window: it stays open on its own when the main window closes.
    if (!settings_) {
        settings_ = makeSettingsWindow(features_, *commands_);
        // Without a parent nothing else would delete it, so the end of this window schedules its
        // deletion.
        connect(this, &QObject::destroyed, settings_, &QObject::deleteLater);
    }
    return *settings_;
}

// With about set, the About tab is selected; otherwise the window keeps the tab it is on. Raising
// and activating matter when it is already open behind another window, where show() alone changes
// nothing.
void MainWindow::showSettings(bool about)
{
    auto& window = settingsWindow();
    if (about) window.showTab(SettingsWindow::about);
    window.show();
    window.raise();
    window.activateWindow();
}

// Brings the one attention alert into line with the feedback feature's error: hidden when there is
// none, otherwise carrying the current message. It is connected to errorMessageChanged, so
// clearing the error from the alert's finished handler can lead back here.
void MainWindow::refreshAttention()
{
    const auto& message = features_.feedback.errorMessage();
    if (!message) {
        if (attention_) attention_->hide();
        return;
    }
    const bool offersFreeSpace = features_.feedback.errorOffersFreeSpace();
    // attentionFreeSpace_ doubles as the record of which kind of alert was built. If the alert has
    // only OK, the pointer is null, so an error that offers freeing space gives false != true and
    // the alert is replaced. Two errors of the same kind reuse it.
    if (attention_ && (attentionFreeSpace_ != nullptr) != offersFreeSpace) {
        // An alert's buttons are fixed once it is made.
        attention_->disconnect(this);
        attention_->hide();
        // Deletion is deferred because this can be reached while the alert is still handling one
        // of its own signals. The pointers are cleared at once so that a new alert is built below.
        attention_->deleteLater();
        attention_ = nullptr;
        attentionFreeSpace_ = nullptr;
    }
    if (!attention_) {
        const auto title = QStringLiteral("Korvane needs attention");
        attention_ = new KVAlert(title, this);
        attention_->setObjectName(QStringLiteral("attention-alert"));
        if (offersFreeSpace) {
            // Free Space Now first empties Korvane's own items from the Trash, which needs no new record.
            attentionFreeSpace_ = attention_->addButton(QStringLiteral("Free Space Now\u2026"), KVAlert::Role::action);
            attentionFreeSpace_->setObjectName(QStringLiteral("attention-free-space"));
        }
        attention_->addButton(QStringLiteral("OK"), KVAlert::Role::action)->setObjectName(QStringLiteral("attention-ok"));
        // OK, Escape or closing it: the error has been seen.
        connect(attention_, &QDialog::finished, this, [this] {
            // The click is read before the error is cleared, because clearing it can run
            // refreshAttention, which may change these members. Relief opens last, so an error
            // raised while opening it is not wiped here.
            const bool freeSpace = attentionFreeSpace_ && attention_->clickedButton() == attentionFreeSpace_;
            if (features_.feedback.errorMessage()) features_.feedback.setErrorMessage(std::nullopt);
            if (freeSpace) features_.relief.openRelief();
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

// Chooses between onboarding and the shell. Views already built stay in the stack, so losing the
// root and choosing another one returns to the same shell with its pages intact.
void MainWindow::refreshRoot()
{
    if (!features_.scan.root()) {
        if (!onboarding_) {
            onboarding_ = new OnboardingView(features_.scan, root_);
            root_->addWidget(onboarding_);
        }
        root_->setCurrentWidget(onboarding_);
        // The toolbar belongs to the window and not to the stack, so switching views does not hide
        // it. It is null until buildShell has run, as when the window starts without a root.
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

// Builds the toolbar, sidebar, header and page stack, then connects the signals that keep them
// current. The header labels and pages must exist before refreshPage at the end, which selects the
// page and fills the header for the first time.
QWidget* MainWindow::buildShell()
{
    toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar_->setObjectName(QStringLiteral("main-toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // QMainWindow's own context menu for toolbars lets the user hide them; blocking it leaves this
    // one's visibility to refreshRoot.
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
    // A widget in a QToolBar is shown and hidden through the action that addWidget returns, so
    // refreshFreeSpace works on this action and not on the button.
    freeSpaceAction_ = toolbar_->addWidget(freeSpace_);
    scanControl_ = new ScanToolbarControl(features_.scan, features_.workspace, toolbar_);
    toolbar_->addWidget(scanControl_);
    connect(&features_.computer, &ComputerFeature::diskStateChanged, this, &MainWindow::refreshFreeSpace);
    // The icon is painted into a pixmap with the colours of that moment, so a theme change has to
    // draw it again.
    connect(&KVTheme::shared(), &KVTheme::changed, this, &MainWindow::refreshFreeSpace);
    refreshFreeSpace();
    addToolBar(Qt::TopToolBarArea, toolbar_);

    auto* splitter = new QSplitter(Qt::Horizontal, root_);
    splitter->setObjectName(QStringLiteral("shell"));
    splitter->setChildrenCollapsible(false);
    // The sidebar gets the leftover count through this callback, so it needs no reference to the
    // computer feature. Before the first inventory the count is 0.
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
    kvSetKeyboardArea(sidebar_);
    splitter->addWidget(sidebar_);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The sidebar starts at 220, within its limits of 190 and 280, and the detail pane takes the
    // rest of the default width. With stretch factors 0 and 1, later growth of the window goes to
    // the detail pane.
    splitter->setSizes({220, defaultSize.width() - 220});
    buildPages();
    installCleanupBinding(features_, *this);
    installWakeBinding(features_.wake, *this);
    installDeveloperDataBinding(features_.devDataCleaning, *this);
    installCareBinding(features_, *this, [this] { showSettings(); });
    connect(&features_.navigation, &NavigationFeature::sidebarSelectionChanged, this, &MainWindow::refreshPage);
    // Everything the page lines read; the minute timer keeps "Scanned 5 minutes ago" current.
    auto& scan = features_.scan;
    connect(&scan, &ScanFeature::isScanningChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::lastScannedAtChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::locationsChanged, this, &MainWindow::refreshHeader);
    connect(&scan, &ScanFeature::volumeStorageChanged, this, &MainWindow::refreshHeader);
    connect(&features_.docker, &DockerFeature::inventoryChanged, this, &MainWindow::refreshHeader);
    connect(&features_.docker, &DockerFeature::isAvailableChanged, this, &MainWindow::refreshHeader);
    connect(&features_.settings.care(), &CareSettings::smartScanChanged, this, &MainWindow::refreshHeader);
    for (auto signal : {&ComputerFeature::developerDataChanged, &ComputerFeature::inventoryChanged,
                        &ComputerFeature::scanStateChanged, &ComputerFeature::progressChanged})
        connect(&features_.computer, signal, this, &MainWindow::refreshHeader);
    connect(&features_.cleanup, &CleanupFeature::receiptsChanged, this, &MainWindow::refreshHeader);
    minute_ = new QTimer(this);
    minute_->setTimerType(Qt::VeryCoarseTimer);
    // Waits until the next full minute: at 42 seconds past it gives (60 - 42) * 1000 = 18000 ms,
    // and at 0 seconds a whole 60000. The wait is computed again after each timeout, so the
    // inaccuracy of a very coarse timer does not add up.
    auto startOfMinute = [this] {
        minute_->start((60 - QTime::currentTime().second()) * 1000);
    };
    // startOfMinute is captured by value because the local is gone by the time the timer fires.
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
                                                    features_.cleanup, features_.settings, features_.clock, pages_));
    add(NavigationItem::smartCare, makeSmartCareScreen(features_.care, features_.autopilot, features_.computer,
                                                       features_.relief, features_.navigation,
                                                       features_.settings, features_.clock, pages_));
    add(NavigationItem::overview, makeProjectsScreen(features_.navigation, features_.scan, features_.workspace, pages_));
    // Both items share one widget, so moving between them changes the selection but not the page
    // on show.
    pageFor_[NavigationItem::worktrees] = pageFor_[NavigationItem::overview];
    add(NavigationItem::developerData, makeDeveloperDataScreen(features_.developerData, features_.cleanup, features_.navigation,
                                                               features_.clock, pages_));
    add(NavigationItem::docker, makeDockerScreen(features_.docker, features_.relief, features_.care, features_.clock, pages_));
    add(NavigationItem::apps, makeAppsScreen(features_.apps, features_.navigation, pages_));
    add(NavigationItem::activity, makeActivityScreen(features_.navigation, features_.workspace, features_.cleanup,
                                                     features_.clock, pages_));
    // The shared projects page comes up twice here, and the check for an empty name keeps the
    // first name given. Comparing meta objects exactly limits the naming to plain QScrollArea
    // widgets and leaves out subclasses that declare their own.
    for (const auto& [item, widget] : pageFor_) {
        kvSetKeyboardArea(widget);
        // A page that scrolls with nothing to focus in it is a stop of its own: named for the page.
        for (auto* scroll : widget->findChildren<QScrollArea*>())
            if (scroll->metaObject() == &QScrollArea::staticMetaObject && scroll->accessibleName().isEmpty())
                scroll->setAccessibleName(q(navigation::title(item)));
    }
    // Inspectors sit inside a page but are marked as areas of their own, which lets keyboardAreas
    // list them after the page as separate stops.
    for (auto* inspector : pages_->findChildren<WorktreeInspector*>()) kvSetKeyboardArea(inspector);
    for (auto* inspector : pages_->findChildren<ReceiptInspector*>()) kvSetKeyboardArea(inspector);
    for (auto* inspector : pages_->findChildren<DevDataInspector*>()) kvSetKeyboardArea(inspector);
}

QWidget* MainWindow::page(NavigationItem item) const
{
    const auto found = pageFor_.find(item);
    return found == pageFor_.end() ? nullptr : found->second;
}

QWidget* MainWindow::currentPage() const { return pages_ ? pages_->currentWidget() : nullptr; }

// Gives the areas in the order F6 visits them: sidebar, page, then the inspectors inside it.
// Several tab stops can lie in one inspector, so an area already listed is not added again. The
// list is empty during onboarding, which makes moveFocusArea do nothing.
QList<QWidget*> MainWindow::keyboardAreas() const
{
    if (!shell_ || root_->currentWidget() != shell_) return {};
    QList<QWidget*> areas{sidebar_};
    auto* page = currentPage();
    if (!page) return areas;
    areas << page;
    // The inspectors in the page's reading order; an area with nothing to focus is passed over.
    for (auto* stop : kvTabStops({page}))
        if (auto* area = kvKeyboardAreaOf(stop); area && area != page && !areas.contains(area)) areas << area;
    return areas;
}

// Qt calls this for Tab and Shift+Tab. The design's own order over toolbar and content is tried
// first; Qt's default focus chain is used only when that reports no move.
bool MainWindow::focusNextPrevChild(bool next)
{
    if (kvMoveFocus({toolbar_, root_}, next)) return true;
    return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::moveFocusArea(bool forward)
{
    const auto areas = keyboardAreas();
    if (areas.isEmpty()) return;
    const auto count = areas.size();
    // From the toolbar (in no area) F6 goes to the sidebar, Shift+F6 to the last area.
    const auto at = areas.indexOf(kvKeyboardAreaOf(QApplication::focusWidget()));
    // At most count steps, so a search that starts in an area ends with that same area. Going back
    // from the first of three gives (0 - 1) % 3 = -1 in C++, and adding 3 before the second
    // remainder makes it 2, the last area. From outside the areas, the first index tried is 0
    // forward or 2 backward.
    for (qsizetype step = 1; step <= count; ++step) {
        const auto index = at < 0 ? (forward ? step - 1 : count - step) : ((at + (forward ? step : -step)) % count + count) % count;
        auto* area = areas[index];
        const auto stops = kvAreaStops(area);
        if (stops.isEmpty()) continue;
        // The remembered widget is used only if it is still among the area's stops, since it may
        // have been hidden, disabled or deleted meanwhile; otherwise the first stop is taken.
        const auto last = lastFocusIn_.find(area);
        QWidget* target = last != lastFocusIn_.end() && stops.contains(last->second.data()) ? last->second.data() : stops.first();
        // The sidebar is entered at its list, on the current page's row; Tab goes on to its footer.
        if (area == sidebar_ && stops.contains(sidebar_->list())) target = sidebar_->list();
        kvFocusFromKeyboard(target, Qt::ShortcutFocusReason);
        return;
    }
}

// No selection counts as myComputer. An item without a page leaves the current one on show, but
// the header is refreshed either way.
void MainWindow::refreshPage()
{
    if (auto* shown = page(features_.navigation.sidebarSelection().value_or(NavigationItem::myComputer))) pages_->setCurrentWidget(shown);
    refreshHeader();
}

// Rewrites title and subtitle from the selection and the features' current state. Signals for
// pages not on show lead here too, so only the selected item's line is computed and nothing is
// kept between calls. It returns early until buildShell has made the labels.
void MainWindow::refreshHeader()
{
    if (!pageTitle_) return;
    using H = PageHeaderPresentation;
    const auto item = features_.navigation.sidebarSelection().value_or(NavigationItem::myComputer);
    pageTitle_->setText(QString::fromUtf8(navigation::title(item).data(), qsizetype(navigation::title(item).size())));
    const auto& scan = features_.scan;
    const auto& computer = features_.computer;
    std::string line;
    switch (item) {
    case NavigationItem::docker:
        line = H::docker(features_.docker.inventory(), features_.docker.isAvailable());
        break;
    case NavigationItem::developerData: {
        const auto developerData = computer.developerData();
        line = H::developerData(developerData.isMeasuring, !developerData.measurements.empty(), developerData.onDiskBytes);
        break;
    }
    // The care insights are counted by the model's Smart Care part; until then the line says only that it watches.
    case NavigationItem::smartCare: line = H::smartCare(features_.settings.care().smartScan(), std::nullopt); break;
    case NavigationItem::apps: line = H::apps(computer.inventory()); break;
    case NavigationItem::overview:
    case NavigationItem::worktrees:
        // The current time is passed in on each call, so the minute timer's refresh is enough to
        // move the age of the last scan on.
        line = H::projects(H::projectsName(scan.locations(), scan.root()), scan.isScanning(),
                           scan.lastScannedAt(), records::Date::now());
        break;
    case NavigationItem::activity: line = H::activity(features_.cleanup.receipts()); break;
    case NavigationItem::myComputer:
        line = H::myComputer(computer.scanState().isScanning, computer.progress(), scan.volumeStorage());
        break;
    }
    pageSubtitle_->setText(q(line));
}

void MainWindow::refreshFreeSpace()
{
    const auto disk = features_.computer.diskState();
    const bool shows = disk.level != advisor::DiskLevel::ok && disk.storage.has_value();
    freeSpaceAction_->setVisible(shows);
    if (!shows) return;
    // Low gets the warning colour; a level that is neither ok nor low gets danger. disk.storage is
    // known to hold a value from here on, which the button's text relies on.
    const auto& tint = disk.level == advisor::DiskLevel::low ? KVColor::warning : KVColor::danger;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope destroys the painter before the pixmap goes into the icon, since
        // painting must be finished before the pixmap is used elsewhere.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        kvDrawSymbol(painter, QRectF(2, 2, 28, 28), QStringLiteral("externaldrive.badge.exclamationmark"), kvColor(tint));
    }
    freeSpace_->setIcon(QIcon(pixmap));
    freeSpace_->setText(q(byteText(disk.storage->availableBytes) + " left"));
    auto palette = freeSpace_->palette();
    palette.setColor(QPalette::ButtonText, kvColor(tint));
    freeSpace_->setPalette(palette);
}

} // namespace korvane::desktop
