#include "Views/SmartCare/CareBinding.hpp"

#include "App/AppModel.hpp"
#include "App/MenuCommands.hpp"
#include "Models/QtText.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/SmartCarePresentation.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace korvane::desktop {

namespace {

using SP = SmartCarePresentation;

std::optional<CareInsight> insightByID(const AppModel& model, const std::string& id, models::Date now,
                                       const CareCalendar& calendar)
{
    for (auto& insight : careInsights(model, now, calendar))
        if (insight.id == id) return insight;
    return std::nullopt;
}

CareCalendar userCalendar()
{
    return careCalendar(QLocale().firstDayOfWeek());
}

// Each time the page comes into view it has what is stale measured again.
class ShownFilter final : public QObject {
public:
    ShownFilter(QObject* parent, std::function<void()> shown) : QObject(parent), shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) shown_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> shown_;
};

} // namespace

std::vector<CareInsight> careInsights(const AppModel& model, models::Date now, const CareCalendar& calendar)
{
    // The model's inputs, read at the screen's own time and calendar.
    auto inputs = model.careFeature().careInputs();
    inputs.now = now;
    inputs.calendar = calendar;
    return CareDismissals::visible(CareInsights::make(inputs), model.careFeature().dismissedInsights(), now);
}

SmartCareState smartCareState(const AppModel& model, models::Date now, const CareCalendar& calendar)
{
    const auto& settings = model.settings();
    const auto& receipts = model.history().receipts();
    SmartCareState state;
    state.now = now;
    state.smartScan = settings.smartScan();
    state.nextSmartScanAt = model.mac().nextSmartScanAt();
    state.isMeasuring = model.mac().isScanning();
    state.month = CareRecovery::month(receipts, now, calendar);
    state.volume = model.scanner().volumeStorage();
    state.free = model.trends().free();
    state.weeks = CareRecovery::weeks(receipts, 8, now, calendar);
    state.rules.smartScan = settings.smartScan();
    state.rules.weeklySafeClean = settings.weeklySafeClean();
    state.rules.autoPrunes = settings.autoPrunes();
    state.rules.cleanupReminders = settings.cleanupReminders();
    state.rules.monthlyReport = settings.monthlyReport();
    state.rules.showsCleanupBadge = settings.showsCleanupBadge();
    state.rules.watchesDisk = settings.watchesDisk();
    state.rules.criticalThresholdGB = settings.criticalThresholdGB();
    state.rules.weeklyLastRun = model.careFeature().weeklySafeCleanLastRun();
    state.rules.idleTimeKnown = model.careFeature().isIdleTimeKnown();
    state.pausedUntil = model.careFeature().autopilotPausedUntil();
    state.insights = careInsights(model, now, calendar);
    state.isLooking = model.mac().isScanning() || model.developerData().isScanning();
    return state;
}

MenuBarState menuBarState(const AppModel& model, models::Date now, const CareCalendar& calendar)
{
    const auto& settings = model.settings();
    MenuBarState state;
    state.now = now;
    state.storage = model.diskWatcher().storage();
    if (!state.storage) state.storage = model.scanner().volumeStorage();
    state.level = model.diskWatcher().level();
    state.burnRate = model.diskWatcher().burnRate();
    state.pinsFreeSpace = settings.pinsFreeSpaceInMenuBar();
    const auto plan = model.computerFeature().macPlan();
    const auto ready = plan.defaultSelection();
    state.readyBytes = plan.selectedBytes(ready);
    state.readyItemIDs.assign(ready.begin(), ready.end());
    state.isMeasured = model.mac().lastScannedAt().has_value();
    state.isMeasuring = model.mac().isScanning();
    state.isBusy = model.relief().isBusy() || model.cleanup().isExecuting() || model.cleanupFeature().isPuttingBack() ||
                   model.cleanupFeature().isEmptyingTrash();
    state.free = model.trends().free();
    state.reliefSuggestions = model.reliefFeature().reliefSuggestions();
    state.insights = careInsights(model, now, calendar);
    state.autopilot.autoPrunes = settings.autoPrunes();
    state.autopilot.watchesDisk = settings.watchesDisk();
    state.autopilot.weeklySafeClean = settings.weeklySafeClean();
    state.autopilot.pausedUntil = model.careFeature().autopilotPausedUntil();
    state.autopilot.weeklyLastRun = model.careFeature().weeklySafeCleanLastRun();
    state.autopilot.idleTimeKnown = model.careFeature().isIdleTimeKnown();
    if (const auto& prune = model.careFeature().lastAutoPrune()) state.lastAutoPrune = {{prune->outcome.freedBytes, prune->at}};
    state.showsWorktrees = settings.showsMenuBarExtra();
    state.hasProjectsFolder = model.scanner().root().has_value();
    state.worktreeBytes = model.presenter().snapshot().totals.reclaimableBytes;
    state.isScanning = model.scanner().isScanning();
    state.lastScannedAt = model.scanner().lastScannedAt();
    state.scanStatus = model.presenter().scanStatus();
    return state;
}

ReliefSheetState reliefSheetState(const AppModel& model)
{
    const auto& relief = model.relief();
    ReliefSheetState state;
    state.phase = relief.phase();
    state.isBusy = relief.isBusy();
    if (state.phase == ReliefSheetPhase::choosing) {
        state.suggestions = model.reliefFeature().reliefSuggestions();
        state.chosen = relief.selection(state.suggestions);
    }
    state.stillMeasuring = model.developerData().isScanning() || model.docker().isLoading();
    state.storage = model.diskWatcher().storage();
    state.level = model.diskWatcher().level();
    state.burnRate = model.diskWatcher().burnRate();
    state.rows = relief.rows();
    state.freedBytes = relief.freedBytes();
    state.movedBytes = relief.movedBytes();
    state.availableBefore = relief.availableBefore();
    state.duration = relief.duration();
    state.opensLast = relief.opensLast();
    state.receiptID = relief.receiptID();
    state.scannedVolume = model.scanner().volumeStorage();
    state.autoPrunes = model.settings().autoPrunes();
    state.isEmptyingTrash = model.cleanupFeature().isEmptyingTrash();
    if (const auto& docker = model.docker().inventory()) state.dockerEngine = docker->engine;
    return state;
}

std::set<std::string> runTrashReceipts(const AppModel& model)
{
    std::set<std::string> ids;
    const auto& started = model.relief().startedAt();
    if (!started) return ids;
    for (const auto& receipt : model.history().receipts()) {
        if (receipt.createdAt < *started || receipt.mode != models::CleanupMode::trash) continue;
        // The run's own receipt keeps no items; automatic prunes are never moves of this run. While
        // the sheet is up it holds the window, so nothing else the user starts there moves files.
        if (receipt.projectID.starts_with(CareRecovery::freeSpaceRunPrefix) ||
            receipt.projectID.starts_with(CareRecovery::autopilotPrefix))
            continue;
        ids.insert(receipt.id);
    }
    return ids;
}

void performInsight(AppModel& model, const CareInsight& insight)
{
    std::visit(
        [&](const auto& action) {
            using T = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<T, CareInsight::Action::FreeSpace>) {
                model.reliefFeature().openRelief();
            } else if constexpr (std::is_same_v<T, CareInsight::Action::MyComputer>) {
                model.navigation().select(NavigationItem::myMac);
            } else if constexpr (std::is_same_v<T, CareInsight::Action::Activity>) {
                model.navigation().select(NavigationItem::activity);
            } else {
                std::visit(
                    [&](const auto& plan) {
                        using A = std::decay_t<decltype(plan)>;
                        if constexpr (std::is_same_v<A, CarePlanAction::Docker>) {
                            model.computerFeature().perform(MacPlanAction{MacPlanAction::Docker{}});
                        } else if constexpr (std::is_same_v<A, CarePlanAction::ShowDeveloperData>) {
                            model.computerFeature().perform(MacPlanAction{MacPlanAction::ShowDeveloperData{plan.targetID}});
                        } else {
                            const auto items = model.computerFeature().macPlan().items;
                            const auto it = std::find_if(items.begin(), items.end(),
                                                         [&](const auto& item) { return item.id == plan.itemID; });
                            if (it != items.end()) model.computerFeature().perform(it->action);
                        }
                    },
                    action.action.value);
            }
        },
        insight.action.value);
}

void bindSmartCare(SmartCareView& view, AppModel& model, std::shared_ptr<Clock> clock)
{
    if (!clock) clock = SystemClock::shared();
    auto calendar = std::make_shared<CareCalendar>(userCalendar());
    auto* view_ = &view;
    auto pending = std::make_shared<bool>(false);
    auto feed = [view_, &model, clock, calendar] { view_->setState(smartCareState(model, clock->now(), *calendar)); };
    // Many properties change together (a measurement ending): one redraw for all of them.
    auto schedule = [view_, feed, pending] {
        if (*pending) return;
        *pending = true;
        QTimer::singleShot(0, view_, [feed, pending] {
            *pending = false;
            feed();
        });
    };
    auto& settings = model.settings();
    for (auto signal : {&AppSettings::smartScanChanged, &AppSettings::weeklySafeCleanChanged,
                        &AppSettings::autoPrunesChanged, &AppSettings::cleanupRemindersChanged,
                        &AppSettings::monthlyReportChanged, &AppSettings::showsCleanupBadgeChanged,
                        &AppSettings::watchesDiskChanged, &AppSettings::criticalThresholdGBChanged})
        QObject::connect(&settings, signal, view_, schedule);
    for (auto signal : {&MacOverviewController::nextSmartScanAtChanged, &MacOverviewController::isScanningChanged,
                        &MacOverviewController::mapChanged, &MacOverviewController::inventoryChanged})
        QObject::connect(&model.mac(), signal, view_, schedule);
    QObject::connect(&model.history(), &HistoryStore::receiptsChanged, view_, schedule);
    QObject::connect(&model.scanner(), &ScanController::volumeStorageChanged, view_, schedule);
    QObject::connect(&model.scanner(), &ScanController::projectsChanged, view_, schedule);
    QObject::connect(&model.trends(), &TrendsStore::freeChanged, view_, schedule);
    QObject::connect(&model.trends(), &TrendsStore::dockerCacheChanged, view_, schedule);
    QObject::connect(&model.developerData(), &DeveloperDataController::isScanningChanged, view_, schedule);
    QObject::connect(&model.developerData(), &DeveloperDataController::measurementsChanged, view_, schedule);
    QObject::connect(&model.developerData(), &DeveloperDataController::growthChanged, view_, schedule);
    QObject::connect(&model.docker(), &DockerController::inventoryChanged, view_, schedule);
    QObject::connect(&model.careFeature(), &CareFeature::autopilotPausedUntilChanged, view_, schedule);
    QObject::connect(&model.careFeature(), &CareFeature::dismissedInsightsChanged, view_, schedule);
    QObject::connect(&model.careFeature(), &CareFeature::weeklySafeCleanLastRunChanged, view_, schedule);
    QObject::connect(&model.careFeature(), &CareFeature::idleTimeKnownChanged, view_, schedule);

    // The ring follows the minute, the pause line the current time.
    auto* minute = new QTimer(view_);
    minute->setInterval(60'000);
    QObject::connect(minute, &QTimer::timeout, view_, schedule);
    minute->start();

    using RuleID = SP::RuleID;
    view_->installEventFilter(new ShownFilter(view_, [&model] { model.computerFeature().refreshMac(false); }));

    QObject::connect(view_, &SmartCareView::turnOnSmartScanRequested, view_,
                     [&settings] { settings.setSmartScan(true); });
    QObject::connect(view_, &SmartCareView::ruleChangeRequested, view_, [&settings](int rule, bool isOn) {
        switch (static_cast<RuleID>(rule)) {
        case RuleID::smartScan: settings.setSmartScan(isOn); break;
        case RuleID::weeklySafeClean: settings.setWeeklySafeClean(isOn); break;
        case RuleID::autoPrunes:
            if (settings.watchesDisk()) settings.setAutoPrunes(isOn);
            break;
        case RuleID::cleanupReminders:
            if (settings.smartScan()) settings.setCleanupReminders(isOn);
            break;
        case RuleID::monthlyReport: settings.setMonthlyReport(isOn); break;
        case RuleID::cleanupBadge: settings.setShowsCleanupBadge(isOn); break;
        }
    });
    QObject::connect(view_, &SmartCareView::resumeAutopilotRequested, view_,
                     [&model] { model.careFeature().setAutopilotPausedUntil(std::nullopt); });
    QObject::connect(view_, &SmartCareView::insightActionRequested, view_,
                     [&model, clock, calendar](const QString& id) {
                         if (auto insight = insightByID(model, id.toStdString(), clock->now(), *calendar))
                             performInsight(model, *insight);
                     });
    QObject::connect(view_, &SmartCareView::insightDismissRequested, view_, [&model, clock](const QString& id) {
        model.careFeature().setDismissedInsights(CareDismissals::dismissing(id.toStdString(), model.careFeature().dismissedInsights(), clock->now()));
    });
    feed();
}

CarePresentation::CarePresentation(AppModel& model, QMainWindow& window, std::shared_ptr<Clock> clock)
    : QObject(&window),
      model_(model),
      window_(window),
      clock_(clock ? std::move(clock) : SystemClock::shared()),
      calendar_(userCalendar()),
      sheet_(new ReliefSheet(&window)),
      tray_(std::make_unique<TrayExtra>(calendar_, QLocale()))
{
    setObjectName(QStringLiteral("care-presentation"));
    auto& relief = model_.relief();
    for (auto signal : {&ReliefController::isPresentedChanged, &ReliefController::phaseChanged,
                        &ReliefController::rowsChanged, &ReliefController::freedBytesChanged,
                        &ReliefController::movedBytesChanged, &ReliefController::availableBeforeChanged,
                        &ReliefController::finishedAtChanged, &ReliefController::opensLastChanged,
                        &ReliefController::receiptIDChanged, &ReliefController::isBusyChanged})
        connect(&relief, signal, this, &CarePresentation::schedule);
    // The sheet's presence follows the controller at once, not on the next turn.
    connect(&relief, &ReliefController::isPresentedChanged, this, &CarePresentation::refreshSheet);
    connect(&model_.developerData(), &DeveloperDataController::measurementsChanged, this, &CarePresentation::schedule);
    connect(&model_.developerData(), &DeveloperDataController::isScanningChanged, this, &CarePresentation::schedule);
    connect(&model_.developerData(), &DeveloperDataController::memoryChanged, this, &CarePresentation::schedule);
    connect(&model_.docker(), &DockerController::inventoryChanged, this, &CarePresentation::schedule);
    connect(&model_.docker(), &DockerController::isLoadingChanged, this, &CarePresentation::schedule);
    for (auto signal : {&DiskWatcher::storageChanged, &DiskWatcher::levelChanged, &DiskWatcher::burnRateChanged})
        connect(&model_.diskWatcher(), signal, this, &CarePresentation::schedule);
    for (auto signal : {&ScanController::volumeStorageChanged, &ScanController::projectsChanged,
                        &ScanController::isScanningChanged, &ScanController::lastScannedAtChanged,
                        &ScanController::rootChanged})
        connect(&model_.scanner(), signal, this, &CarePresentation::schedule);
    for (auto signal : {&MacOverviewController::mapChanged, &MacOverviewController::inventoryChanged,
                        &MacOverviewController::isScanningChanged, &MacOverviewController::lastScannedAtChanged})
        connect(&model_.mac(), signal, this, &CarePresentation::schedule);
    connect(&model_.history(), &HistoryStore::receiptsChanged, this, &CarePresentation::schedule);
    connect(&model_.trends(), &TrendsStore::freeChanged, this, &CarePresentation::schedule);
    connect(&model_.presenter(), &WorkspacePresenter::snapshotChanged, this, &CarePresentation::schedule);
    connect(&model_.presenter(), &WorkspacePresenter::scanStatusChanged, this, &CarePresentation::schedule);
    connect(&model_.cleanup(), &CleanupController::isExecutingChanged, this, &CarePresentation::schedule);
    for (auto signal : {&CleanupFeature::trashedBytesChanged, &CleanupFeature::isEmptyingTrashChanged,
                        &CleanupFeature::isPuttingBackChanged})
        connect(&model_.cleanupFeature(), signal, this, &CarePresentation::schedule);
    for (auto signal : {&CareFeature::autopilotPausedUntilChanged, &CareFeature::dismissedInsightsChanged,
                        &CareFeature::weeklySafeCleanLastRunChanged, &CareFeature::lastAutoPruneChanged,
                        &CareFeature::idleTimeKnownChanged})
        connect(&model_.careFeature(), signal, this, &CarePresentation::schedule);
    auto& settings = model_.settings();
    for (auto signal : {&AppSettings::showsMenuBarExtraChanged, &AppSettings::watchesDiskChanged,
                        &AppSettings::pinsFreeSpaceInMenuBarChanged, &AppSettings::autoPrunesChanged,
                        &AppSettings::weeklySafeCleanChanged})
        connect(&settings, signal, this, &CarePresentation::schedule);
    // The pause tile and status switch back once the pause is over.
    auto* minute = new QTimer(this);
    minute->setInterval(60'000);
    connect(minute, &QTimer::timeout, this, &CarePresentation::schedule);
    minute->start();

    // The sheet asks; the model and its relief controller answer.
    connect(sheet_, &ReliefSheet::closeRequested, this, [this] {
        if (!model_.relief().isBusy()) model_.relief().setPresented(false);
    });
    connect(sheet_, &ReliefSheet::toggleRequested, this, [this](const QString& id) {
        auto& relief = model_.relief();
        if (relief.isBusy()) return;
        relief.toggle(id.toStdString(), relief.selection(model_.reliefFeature().reliefSuggestions()));
        refreshSheet();
    });
    connect(sheet_, &ReliefSheet::freeRequested, this, [this](const QStringList& ids) {
        std::set<std::string> selection;
        for (const auto& id : ids) selection.insert(id.toStdString());
        model_.reliefFeature().freeSpaceNow(selection);
    });
    connect(sheet_, &ReliefSheet::reviewFoldersRequested, this, [this](const QStringList& ids) {
        std::vector<std::string> projects;
        for (const auto& id : ids) projects.push_back(id.toStdString());
        model_.reliefFeature().reviewReliefFolders(projects);
    });
    connect(sheet_, &ReliefSheet::showTargetRequested, this, [this](const QString& target) {
        if (!model_.relief().isBusy()) model_.relief().setPresented(false);
        model_.developerDataFeature().openDeveloperData(target.toStdString());
    });
    connect(sheet_, &ReliefSheet::rerunRequested, this, [this](const QString& id) {
        QPointer<CarePresentation> self(this);
        // Afterwards the receipts and the disk are read again, as after the whole run.
        model_.relief().rerun(id.toStdString(), [self] {
            if (!self) return;
            self->model_.history().reloadReceipts({});
            self->model_.computerFeature().refreshMac(false);
        });
    });
    connect(sheet_, &ReliefSheet::deleteFromTrashConfirmed, this, &CarePresentation::deleteRunTrash);
    connect(sheet_, &ReliefSheet::openReceiptRequested, this, [this](const QString& receiptID) {
        if (model_.relief().isBusy()) return;
        model_.relief().setPresented(false);
        model_.navigation().select(NavigationItem::activity);
        model_.navigation().setActivitySelection(receiptID.toStdString());
    });
    connect(sheet_, &ReliefSheet::turnOnAutopilotRequested, this, [this] { model_.settings().setAutoPrunes(true); });

    // The popup asks; the window and the model answer.
    auto* popup = tray_->popup();
    connect(popup, &MenuBarPopup::cleanUpRequested, this, &CarePresentation::cleanUpDefault);
    connect(popup, &MenuBarPopup::freeSpaceRequested, this, [this] {
        tray_->popup()->hide();
        model_.reliefFeature().openRelief();
    });
    connect(popup, &MenuBarPopup::measureRequested, this, [this] { model_.computerFeature().refreshMac(true); });
    connect(popup, &MenuBarPopup::openRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
    });
    connect(popup, &MenuBarPopup::pauseRequested, this, [this](bool pause) {
        model_.careFeature().setAutopilotPausedUntil(pause ? OptionalDate{clock_->now().addingTimeInterval(3600)} : std::nullopt);
    });
    connect(popup, &MenuBarPopup::insightRequested, this, [this](const QString& id) {
        tray_->popup()->hide();
        showMainWindow();
        if (auto insight = insightByID(model_, id.toStdString(), clock_->now(), calendar_))
            performInsight(model_, *insight);
    });
    connect(popup, &MenuBarPopup::smartCareRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
        model_.navigation().select(NavigationItem::smartCare);
    });
    connect(popup, &MenuBarPopup::scanRequested, this, [this] { model_.scanner().scan(); });
    connect(popup, &MenuBarPopup::settingsRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
        emit settingsRequested();
    });
    connect(popup, &MenuBarPopup::quitRequested, this, [this] {
        tray_->popup()->hide();
        emit quitRequested();
    });
    connect(&model_.navigation(), &NavigationFeature::mainWindowRequested, this, &CarePresentation::showMainWindow);

    // The shell builds its menus on its own schedule: look again whenever the window's menu bar changes.
    window_.installEventFilter(this);
    QTimer::singleShot(0, this, &CarePresentation::attachToWindowMenu);
    refreshSheet();
    refreshTray();
}

CarePresentation::~CarePresentation() = default;

void CarePresentation::schedule()
{
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        refreshSheet();
        refreshTray();
    });
}

void CarePresentation::refreshSheet()
{
    const bool presented = model_.relief().isPresented();
    if (presented || sheet_->isVisible()) sheet_->setState(reliefSheetState(model_));
    if (presented && !sheet_->isVisible()) {
        sheet_->open();
        sheet_->raise();
    } else if (!presented && sheet_->isVisible()) {
        // Closing from the controller's side: the sheet must not ask to close again.
        const QSignalBlocker quiet(sheet_);
        sheet_->done(QDialog::Rejected);
    }
}

void CarePresentation::setTrayHostCheck(std::function<bool()> check)
{
    hasTrayHost_ = std::move(check);
    refreshTray();
}

QMessageBox* CarePresentation::keepsRunningNotice() const { return notice_.data(); }

bool CarePresentation::keepsRunningWithoutWindow() const
{
    return !application::quitsAfterLastWindowCloses(model_.defaults());
}

void CarePresentation::refreshTray()
{
    const auto state = menuBarState(model_, clock_->now(), calendar_);
    tray_->setState(state);
    const bool asked = model_.careFeature().showsMenuBarItem();
    const bool hasTrayHost = hasTrayHost_();
    // Running on with the window closed, the icon is the way back whatever the disk says (a window
    // not shown yet is about to be).
    const bool windowClosed = !window_.isVisible() && window_.testAttribute(Qt::WA_WState_ExplicitShowHide);
    const bool shown = asked || (windowClosed && keepsRunningWithoutWindow());
    tray_->trayIcon()->setVisible(shown && hasTrayHost);
    if (!shown) tray_->popup()->hide();
    if (menuAction_) {
        menuAction_->setVisible(asked && !hasTrayHost);
        menuAction_->setIcon(TrayExtra::iconFor(MenuBarPresentation::icon(state.storage, state.level, state.pinsFreeSpace)));
        menuAction_->setToolTip(
            q(MenuBarPresentation::tooltip(state.storage, state.level, state.pinsFreeSpace, state.readyBytes)));
    }
}

void CarePresentation::attachToWindowMenu()
{
    if (menuAction_) return;
    auto* menu = window_.findChild<QMenu*>(QStringLiteral("menu-window"));
    if (!menu) return;
    menuAction_ = new QAction(tr("Korvane at a Glance…"), menu);
    menuAction_->setObjectName(QStringLiteral("action-menu-bar-popup"));
    connect(menuAction_, &QAction::triggered, this, [this] {
        const QRect frame = window_.frameGeometry();
        tray_->showPopup(frame.isValid() ? QPoint(frame.right() - 380, frame.top() + 40) : QCursor::pos());
    });
    menu->addSeparator();
    menu->addAction(menuAction_);
    refreshTray();
}

bool CarePresentation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && !menuAction_ &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &CarePresentation::attachToWindowMenu);
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) schedule();
    // After the window has handled it: a close it refused leaves the window up.
    if (watched == &window_ && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &CarePresentation::windowClosed);
    return QObject::eventFilter(watched, event);
}

void CarePresentation::windowClosed()
{
    refreshTray();
    if (window_.isVisible() || !keepsRunningWithoutWindow() || hasTrayHost_()) return;
    if (notice_) {
        notice_->raise();
        return;
    }
    using P = MenuBarPresentation;
    const bool watching = model_.settings().watchesDisk();
    // Its own window: the main window it would belong to is gone.
    auto* notice = new QMessageBox(QMessageBox::Information, QString::fromUtf8(P::keepsRunningTitle),
                                   QString::fromUtf8(watching ? P::keepsWatchingText : P::keepsRunningText));
    notice->setObjectName(QStringLiteral("care-keeps-running"));
    notice->setInformativeText(QString::fromUtf8(watching ? P::keepsWatchingDetail : P::keepsRunningDetail));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->addButton(QMessageBox::Ok);
    auto* quit = notice->addButton(QString::fromUtf8(P::keepsRunningQuit), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("care-keeps-running-quit"));
    connect(quit, &QAbstractButton::clicked, this, &CarePresentation::quitRequested);
    connect(this, &QObject::destroyed, notice, &QObject::deleteLater);
    notice_ = notice;
    notice->show();
}

void CarePresentation::showMainWindow()
{
    if (window_.isMinimized()) window_.showNormal();
    window_.show();
    window_.raise();
    window_.activateWindow();
    // The sheet stays over its window (not every desktop keeps a transient dialog on top).
    if (sheet_->isVisible()) {
        sheet_->raise();
        sheet_->activateWindow();
    }
}

void CarePresentation::cleanUpDefault(const QStringList& itemIDs)
{
    // What the button names, never the user's own ticks of the computer page; nothing while busy.
    if (model_.relief().isBusy() || model_.cleanup().isExecuting() || model_.cleanupFeature().isPuttingBack() ||
        model_.cleanupFeature().isEmptyingTrash())
        return;
    tray_->popup()->hide();
    showMainWindow();
    if (!model_.relief().isBusy()) model_.relief().setPresented(false);
    model_.navigation().select(NavigationItem::myMac);
    auto& mac = model_.mac();
    const auto userTicks = mac.planSelection();
    std::set<std::string> ids;
    for (const auto& id : itemIDs) ids.insert(id.toStdString());
    mac.setPlanSelection(ids);
    model_.computerFeature().cleanUpMac();
    // Nothing ran: the user's ticks come back as they were.
    if (!model_.relief().isBusy()) mac.setPlanSelection(userTicks);
}

void CarePresentation::deleteRunTrash()
{
    const auto receipts = runTrashReceipts(model_);
    QPointer<CarePresentation> self(this);
    const auto moved = model_.relief().movedBytes();
    model_.cleanupFeature().deleteKorvaneTrash(
        [self, moved, hasItems = !receipts.empty()](std::optional<TrashEmptyingOutcome> outcome) {
            if (!self || !outcome) return;
            // What could not be deleted is still in the Trash and stays counted as moved.
            const std::uint64_t remaining = outcome->failed == 0 && hasItems
                                                ? 0
                                                : moved - std::min<std::uint64_t>(moved, outcome->freedBytes);
            self->model_.relief().trashEmptied(outcome->freedBytes, remaining);
        },
        receipts);
}

} // namespace korvane::desktop
