/*
 * Gathers the state of the app's features into plain snapshots for the Smart Care page, the tray
 * and the relief sheet, and turns what those views ask for into calls on the features. A change
 * signal queues one refresh for the next turn of the event loop, which builds a whole new state
 * for one moment and hands it over with setState. Requests come back as view signals, often with
 * just an id that is looked up again in the current data. The page is wired once by bindSmartCare;
 * CareBinding does the same for sheet and tray, and also keeps a way back to the app when its
 * window is closed.
 */
#include "Views/SmartCare/CareBinding.hpp"

#include "Views/Tray/KeepsRunningDialog.hpp"

#include "App/AppSettings.hpp"
#include "App/AutopilotFeature.hpp"
#include "App/CareFeature.hpp"
#include "App/CleanupFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/DockerFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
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
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace korvane::desktop {

namespace {

using SP = SmartCarePresentation;

// The views hand back only an id, so the list is made anew at the time of the click. An insight
// that was dismissed or no longer applies by then gives nullopt, and the callers do nothing with
// it.
std::optional<CareInsight> insightByID(const CareFeature& care, const std::string& id, records::Date now,
                                       const CareCalendar& calendar)
{
    for (auto& insight : careInsights(care, now, calendar))
        if (insight.id == id) return insight;
    return std::nullopt;
}

// Only the first day of the week comes from the user's locale. bindSmartCare and CareBinding each
// read it once when they start and keep the result.
CareCalendar userCalendar()
{
    return careCalendar(QLocale().firstDayOfWeek());
}

// Each time the page comes into view it has what is stale measured again.
class ShownFilter final : public QObject {
public:
    // The parent is also the object to watch: eventFilter compares against parent(), so a filter
    // installed on another object would never call the callback. The parent deletes the filter.
    ShownFilter(QObject* parent, std::function<void()> shown) : QObject(parent), shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback runs before the page handles its own show event, and the event is passed on
        // either way.
        if (event->type() == QEvent::Show && watched == parent()) shown_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> shown_;
};

} // namespace

// Dismissals are taken out here, after the insights are made, so the page, the tray and
// insightByID get the same list for the same moment.
std::vector<CareInsight> careInsights(const CareFeature& care, records::Date now, const CareCalendar& calendar)
{
    // The feature's inputs, read at the screen's own time and calendar.
    auto inputs = care.careInputs();
    // Time and calendar replace whatever careInputs filled in. The insights and the dismissals
    // below are then judged at the same moment, the one the rest of the screen's state uses.
    inputs.now = now;
    inputs.calendar = calendar;
    return CareDismissals::visible(CareInsights::make(inputs), care.dismissedInsights(), now);
}

// Reads everything for the page in one go and keeps no reference to the features in the result.
// Month and weeks are worked out from the same receipts, time and calendar, so the two figures
// agree with each other.
SmartCareState smartCareState(const CareFeature& care, const AutopilotFeature& autopilot,
                              const ComputerFeature& computer, const AppSettings& settings, records::Date now,
                              const CareCalendar& calendar)
{
    const auto& receipts = care.receipts();
    SmartCareState state;
    state.now = now;
    state.smartScan = settings.care().smartScan();
    const auto scan = computer.scanState();
    state.nextSmartScanAt = scan.nextSmartScanAt;
    state.isMeasuring = scan.isScanning;
    state.month = CareRecovery::month(receipts, now, calendar);
    state.volume = computer.diskState().scannedVolume;
    state.free = computer.freeSpaceHistory();
    state.weeks = CareRecovery::weeks(receipts, 8, now, calendar);
    state.rules.smartScan = settings.care().smartScan();
    state.rules.weeklySafeClean = settings.care().weeklySafeClean();
    state.rules.autoPrunes = settings.care().autoPrunes();
    state.rules.cleanupReminders = settings.care().cleanupReminders();
    state.rules.monthlyReport = settings.care().monthlyReport();
    state.rules.showsCleanupBadge = settings.care().showsCleanupBadge();
    state.rules.watchesDisk = settings.watchesDisk();
    state.rules.criticalThresholdGB = settings.criticalThresholdGB();
    state.rules.weeklyLastRun = autopilot.weeklySafeCleanLastRun();
    state.rules.idleTimeKnown = autopilot.isIdleTimeKnown();
    state.pausedUntil = autopilot.autopilotPausedUntil();
    state.insights = careInsights(care, now, calendar);
    // Wider than isMeasuring, which follows the computer scan alone: while just the developer data
    // is being measured, isMeasuring is false and isLooking is true.
    state.isLooking = scan.isScanning || computer.developerData().isMeasuring;
    return state;
}

// Used for the popup, the tray icon and the menu entry alike, so all three show the same numbers.
// It only reads; nothing is measured here.
TrayState trayState(const AppFeatures& features, records::Date now, const CareCalendar& calendar)
{
    const auto& settings = features.settings;
    const auto& computer = features.computer;
    const auto& care = features.care;
    const auto& autopilot = features.autopilot;
    const auto& cleanup = features.cleanup;
    const auto& scan = features.scan;
    TrayState state;
    state.now = now;
    const auto disk = computer.diskState();
    state.storage = disk.storage;
    // Before the disk state has a storage reading, the one of the project scan fills in. Level and
    // burn rate still come from the disk state.
    if (!state.storage) state.storage = scan.volumeStorage();
    state.level = disk.level;
    state.burnRate = disk.burnRate;
    state.pinsFreeSpace = settings.pinsFreeSpaceInMenuBar();
    const auto plan = computer.computerPlan();
    // The plan's default selection, not the ticks the user set on the computer page. Bytes and ids
    // come from this one selection, so the amount shown belongs to exactly the items that
    // cleanUpDefault gets back from the popup.
    const auto ready = plan.defaultSelection();
    state.readyBytes = plan.selectedBytes(ready);
    state.readyItemIDs.assign(ready.begin(), ready.end());
    const auto computerScan = computer.scanState();
    state.isMeasured = computerScan.lastScannedAt.has_value();
    state.isMeasuring = computerScan.isScanning;
    // The same four conditions under which cleanUpDefault refuses to start. Keep both in step, or
    // the popup offers a clean-up that does nothing.
    state.isBusy = features.relief.isBusy() || cleanup.isExecuting() || cleanup.isPuttingBack() || cleanup.isEmptyingTrash();
    state.free = computer.freeSpaceHistory();
    state.reliefSuggestions = features.relief.reliefSuggestions();
    state.insights = careInsights(care, now, calendar);
    state.autopilot.autoPrunes = settings.care().autoPrunes();
    state.autopilot.watchesDisk = settings.watchesDisk();
    state.autopilot.weeklySafeClean = settings.care().weeklySafeClean();
    state.autopilot.pausedUntil = autopilot.autopilotPausedUntil();
    state.autopilot.weeklyLastRun = autopilot.weeklySafeCleanLastRun();
    state.autopilot.idleTimeKnown = autopilot.isIdleTimeKnown();
    if (const auto& prune = autopilot.lastAutoPrune()) state.lastAutoPrune = {{prune->outcome.freedBytes, prune->at}};
    state.showsWorktrees = settings.showsMenuBarExtra();
    state.hasProjectsFolder = scan.root().has_value();
    state.worktreeBytes = features.workspace.snapshot().totals.reclaimableBytes;
    state.isScanning = scan.isScanning();
    state.lastScannedAt = scan.lastScannedAt();
    state.scanStatus = features.workspace.scanStatus();
    return state;
}

// Builds the sheet for any phase of a run. Row and byte figures come from the run itself, while
// storage, level and burn rate are the current ones of the disk.
ReliefSheetState reliefSheetState(const AppFeatures& features)
{
    const auto& relief = features.relief;
    const auto& computer = features.computer;
    ReliefSheetState state;
    state.phase = relief.phase();
    state.isBusy = relief.isBusy();
    // Suggestions and ticks are filled in only while the user is choosing; in other phases both
    // stay empty. The selection is asked for these very suggestions, so the ticks match the rows
    // listed.
    if (state.phase == ReliefSheetPhase::choosing) {
        state.suggestions = relief.reliefSuggestions();
        state.chosen = relief.selection(state.suggestions);
    }
    state.stillMeasuring = computer.developerData().isMeasuring || features.docker.isLoading();
    const auto disk = computer.diskState();
    state.storage = disk.storage;
    state.level = disk.level;
    state.burnRate = disk.burnRate;
    // A copy of its own, so moving the rows and texts out below takes nothing from the feature's
    // run state.
    auto run = relief.runState();
    state.rows = std::move(run.rows);
    state.freedBytes = run.freedBytes;
    state.movedBytes = run.movedBytes;
    state.availableBefore = run.availableBefore;
    state.duration = run.duration;
    state.opensLast = std::move(run.opensLast);
    state.receiptID = std::move(run.receiptID);
    state.scannedVolume = features.scan.volumeStorage();
    state.autoPrunes = features.settings.care().autoPrunes();
    state.isEmptyingTrash = features.cleanup.isEmptyingTrash();
    if (const auto& docker = features.docker.inventory()) state.dockerEngine = docker->engine;
    return state;
}

// Finds the receipts of files the current run moved to the Trash. They are picked by time, mode
// and project prefix, since nothing read here ties a receipt to a run directly. Without a started
// run the set is empty.
std::set<std::string> runTrashReceipts(const ReliefFeature& relief, const CleanupFeature& cleanup)
{
    std::set<std::string> ids;
    const auto started = relief.runState().startedAt;
    if (!started) return ids;
    for (const auto& receipt : cleanup.receipts()) {
        // A receipt made at the very start of the run counts: with a start at 10:00:00, one of
        // 10:00:00 stays in and one of 09:59:59 is left out.
        if (receipt.createdAt < *started || receipt.mode != records::CleanupMode::trash) continue;
        // The run's own receipt keeps no items; automatic prunes are never moves of this run. While
        // the sheet is up it holds the window, so nothing else the user starts there moves files.
        if (receipt.projectID.starts_with(CareRecovery::freeSpaceRunPrefix) ||
            receipt.projectID.starts_with(CareRecovery::autopilotPrefix))
            continue;
        ids.insert(receipt.id);
    }
    return ids;
}

// Runs the step an insight offers. The last branch of each visit takes whatever has no branch of
// its own, so a new kind of action lands there and compiles only if it has the members used in it.
void performInsight(ComputerFeature& computer, ReliefFeature& relief, NavigationFeature& navigation,
                    const CareInsight& insight)
{
    std::visit(
        [&](const auto& action) {
            using T = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<T, CareInsight::Action::FreeSpace>) {
                relief.openRelief();
            } else if constexpr (std::is_same_v<T, CareInsight::Action::MyComputer>) {
                navigation.select(NavigationItem::myComputer);
            } else if constexpr (std::is_same_v<T, CareInsight::Action::Activity>) {
                navigation.select(NavigationItem::activity);
            } else {
                std::visit(
                    [&](const auto& plan) {
                        using A = std::decay_t<decltype(plan)>;
                        if constexpr (std::is_same_v<A, CarePlanAction::Docker>) {
                            computer.perform(ComputerPlanAction{ComputerPlanAction::Docker{}});
                        } else if constexpr (std::is_same_v<A, CarePlanAction::ShowDeveloperData>) {
                            computer.perform(ComputerPlanAction{ComputerPlanAction::ShowDeveloperData{plan.targetID}});
                        } else {
                            // The insight names its plan item by id, and the plan may have changed
                            // since it was made. If the item is gone, nothing is performed. The
                            // items are copied, so the iterator does not depend on a temporary
                            // plan.
                            const auto items = computer.computerPlan().items;
                            const auto it = std::find_if(items.begin(), items.end(),
                                                         [&](const auto& item) { return item.id == plan.itemID; });
                            if (it != items.end()) computer.perform(it->action);
                        }
                    },
                    action.action.value);
            }
        },
        insight.action.value);
}

// Call once for each view; a second call would double the connections and timers. Every connection
// has the view as its context and ends with it, but the lambdas hold the features and settings by
// reference, so those must outlive the view.
void bindSmartCare(SmartCareView& view, CareFeature& care, AutopilotFeature& autopilot, ComputerFeature& computer,
                   ReliefFeature& relief, NavigationFeature& navigation, AppSettings& settings,
                   std::shared_ptr<Clock> clock)
{
    auto calendar = std::make_shared<CareCalendar>(userCalendar());
    auto* view_ = &view;
    // Shared, because each connection below stores its own copy of the schedule lambda. A flag
    // held by value would be one per copy, and each signal would queue a redraw of its own.
    auto pending = std::make_shared<bool>(false);
    auto feed = [view_, &care, &autopilot, &computer, &settings, clock, calendar] {
        view_->setState(smartCareState(care, autopilot, computer, settings, clock->now(), *calendar));
    };
    // Many properties change together (a measurement ending): one redraw for all of them.
    auto schedule = [view_, feed, pending] {
        if (*pending) return;
        *pending = true;
        // The flag is cleared before the redraw, so a change that comes up during the redraw
        // queues another one instead of being lost. With the view as context, the call is dropped
        // if the view goes first.
        QTimer::singleShot(0, view_, [feed, pending] {
            *pending = false;
            feed();
        });
    };
    // A braced list in a range-for needs one type for all its entries, so signals are grouped by
    // class and signature. One with other parameters needs its own connect.
    for (auto signal : {&CareSettings::smartScanChanged, &CareSettings::weeklySafeCleanChanged,
                        &CareSettings::autoPrunesChanged, &CareSettings::cleanupRemindersChanged,
                        &CareSettings::monthlyReportChanged, &CareSettings::showsCleanupBadgeChanged})
        QObject::connect(&settings.care(), signal, view_, schedule);
    for (auto signal : {&AppSettings::watchesDiskChanged, &AppSettings::criticalThresholdGBChanged})
        QObject::connect(&settings, signal, view_, schedule);
    using C = ComputerFeature;
    // The scanned projects, with the other inputs of the plan (Docker among them).
    for (auto signal : {&C::scanStateChanged, &C::mapChanged, &C::inventoryChanged, &C::diskStateChanged,
                        &C::planInputsChanged, &C::freeSpaceHistoryChanged, &C::developerDataChanged})
        QObject::connect(&computer, signal, view_, schedule);
    for (auto signal : {&CareFeature::recoveryChanged, &CareFeature::dockerCacheHistoryChanged,
                        &CareFeature::dismissedInsightsChanged})
        QObject::connect(&care, signal, view_, schedule);
    for (auto signal : {&AutopilotFeature::autopilotPausedUntilChanged, &AutopilotFeature::weeklySafeCleanLastRunChanged,
                        &AutopilotFeature::idleTimeKnownChanged})
        QObject::connect(&autopilot, signal, view_, schedule);

    // The ring follows the minute, the pause line the current time.
    auto* minute = new QTimer(view_);
    // Time passing is not a change any feature signal above is tied to. A pause that ends at
    // 12:00:30 can therefore stay on screen for up to a minute more, unless another change redraws
    // the page sooner.
    minute->setInterval(60'000);
    QObject::connect(minute, &QTimer::timeout, view_, schedule);
    minute->start();

    using RuleID = SP::RuleID;
    view_->installEventFilter(new ShownFilter(view_, [&computer] { computer.refreshComputer(false); }));

    QObject::connect(view_, &SmartCareView::turnOnSmartScanRequested, view_,
                     [&settings] { settings.care().setSmartScan(true); });
    // The rule arrives as a plain int and is turned back into its id; a number without a case
    // changes nothing.
    QObject::connect(view_, &SmartCareView::ruleChangeRequested, view_, [&settings](int rule, bool isOn) {
        switch (static_cast<RuleID>(rule)) {
        case RuleID::smartScan: settings.care().setSmartScan(isOn); break;
        case RuleID::weeklySafeClean: settings.care().setWeeklySafeClean(isOn); break;
        case RuleID::autoPrunes:
            // Automatic pruning depends on the disk being watched. While it is not, the request is
            // dropped, whether it turns the rule on or off; reminders depend on the smart scan in
            // the same way.
            if (settings.watchesDisk()) settings.care().setAutoPrunes(isOn);
            break;
        case RuleID::cleanupReminders:
            if (settings.care().smartScan()) settings.care().setCleanupReminders(isOn);
            break;
        case RuleID::monthlyReport: settings.care().setMonthlyReport(isOn); break;
        case RuleID::cleanupBadge: settings.care().setShowsCleanupBadge(isOn); break;
        }
    });
    QObject::connect(view_, &SmartCareView::resumeAutopilotRequested, view_,
                     [&autopilot] { autopilot.setAutopilotPausedUntil(std::nullopt); });
    QObject::connect(view_, &SmartCareView::insightActionRequested, view_,
                     [&care, &computer, &relief, &navigation, clock, calendar](const QString& id) {
                         if (auto insight = insightByID(care, id.toStdString(), clock->now(), *calendar))
                             performInsight(computer, relief, navigation, *insight);
                     });
    QObject::connect(view_, &SmartCareView::insightDismissRequested, view_, [&care, clock](const QString& id) {
        // The new list is made from the current one and stored whole. The page then loses the
        // insight through dismissedInsightsChanged, connected above, not by a direct redraw.
        care.setDismissedInsights(CareDismissals::dismissing(id.toStdString(), care.dismissedInsights(), clock->now()));
    });
    // The first fill is done directly, since no signal may come for a while and the view would
    // stay empty until the minute timer fires.
    feed();
}

// The window is the parent of both the binding and the sheet and deletes them. The tray belongs to
// the binding alone. The features must live longer than the window.
CareBinding::CareBinding(const AppFeatures& features, QMainWindow& window, std::shared_ptr<Clock> clock)
    : QObject(&window),
      features_(features),
      window_(window),
      clock_(std::move(clock)),
      calendar_(userCalendar()),
      sheet_(new ReliefSheet(&window)),
      tray_(std::make_unique<TrayExtra>(calendar_, QLocale()))
{
    setObjectName(QStringLiteral("care-binding"));
    auto& relief = features_.relief;
    // isPresentedChanged is connected a second time below; this connection is the one that also
    // brings the tray up to date.
    for (auto signal : {&ReliefFeature::isPresentedChanged, &ReliefFeature::phaseChanged,
                        &ReliefFeature::runStateChanged, &ReliefFeature::isBusyChanged})
        connect(&relief, signal, this, &CareBinding::schedule);
    // The sheet's presence follows the feature at once, not on the next turn.
    connect(&relief, &ReliefFeature::isPresentedChanged, this, &CareBinding::refreshSheet);
    using C = ComputerFeature;
    // The scanned projects come with the plan's other inputs (Docker's among them).
    for (auto signal : {&C::developerDataChanged, &C::diskStateChanged, &C::planInputsChanged, &C::mapChanged,
                        &C::inventoryChanged, &C::scanStateChanged, &C::freeSpaceHistoryChanged})
        connect(&features_.computer, signal, this, &CareBinding::schedule);
    connect(&features_.docker, &DockerFeature::inventoryChanged, this, &CareBinding::schedule);
    connect(&features_.docker, &DockerFeature::isLoadingChanged, this, &CareBinding::schedule);
    for (auto signal : {&ScanFeature::isScanningChanged, &ScanFeature::lastScannedAtChanged, &ScanFeature::rootChanged})
        connect(&features_.scan, signal, this, &CareBinding::schedule);
    connect(&features_.workspace, &WorkspaceFeature::snapshotChanged, this, &CareBinding::schedule);
    connect(&features_.workspace, &WorkspaceFeature::scanStatusChanged, this, &CareBinding::schedule);
    for (auto signal : {&CleanupFeature::receiptsChanged, &CleanupFeature::isExecutingChanged,
                        &CleanupFeature::trashedBytesChanged, &CleanupFeature::isEmptyingTrashChanged,
                        &CleanupFeature::isPuttingBackChanged})
        connect(&features_.cleanup, signal, this, &CareBinding::schedule);
    connect(&features_.care, &CareFeature::dismissedInsightsChanged, this, &CareBinding::schedule);
    for (auto signal : {&AutopilotFeature::autopilotPausedUntilChanged, &AutopilotFeature::weeklySafeCleanLastRunChanged,
                        &AutopilotFeature::lastAutoPruneChanged, &AutopilotFeature::idleTimeKnownChanged})
        connect(&features_.autopilot, signal, this, &CareBinding::schedule);
    auto& settings = features_.settings;
    for (auto signal : {&AppSettings::showsMenuBarExtraChanged, &AppSettings::watchesDiskChanged,
                        &AppSettings::pinsFreeSpaceInMenuBarChanged})
        connect(&settings, signal, this, &CareBinding::schedule);
    for (auto signal : {&CareSettings::autoPrunesChanged, &CareSettings::weeklySafeCleanChanged})
        connect(&settings.care(), signal, this, &CareBinding::schedule);
    // The pause tile and status switch back once the pause is over.
    auto* minute = new QTimer(this);
    minute->setInterval(60'000);
    connect(minute, &QTimer::timeout, this, &CareBinding::schedule);
    minute->start();

    // The sheet asks; the features answer.
    connect(sheet_, &ReliefSheet::closeRequested, this, [this] {
        // A run cannot be closed away. Otherwise the sheet is not closed here: the feature changes
        // its state, and refreshSheet closes the sheet in answer.
        if (!features_.relief.isBusy()) features_.relief.setPresented(false);
    });
    connect(sheet_, &ReliefSheet::toggleRequested, this, [this](const QString& id) {
        auto& relief = features_.relief;
        if (relief.isBusy()) return;
        relief.toggle(id.toStdString(), relief.selection(relief.reliefSuggestions()));
        // No signal for the choice itself is connected above, so the sheet is filled again by hand
        // to show the new tick.
        refreshSheet();
    });
    connect(sheet_, &ReliefSheet::freeRequested, this, [this](const QStringList& ids) {
        std::set<std::string> selection;
        for (const auto& id : ids) selection.insert(id.toStdString());
        features_.relief.freeSpaceNow(selection);
    });
    connect(sheet_, &ReliefSheet::reviewFoldersRequested, this, [this](const QStringList& ids) {
        std::vector<std::string> projects;
        for (const auto& id : ids) projects.push_back(id.toStdString());
        features_.relief.reviewReliefFolders(projects);
    });
    connect(sheet_, &ReliefSheet::showTargetRequested, this, [this](const QString& target) {
        // During a run the sheet stays up; the developer data is opened in either case.
        if (!features_.relief.isBusy()) features_.relief.setPresented(false);
        features_.developerData.openDeveloperData(target.toStdString());
    });
    connect(sheet_, &ReliefSheet::rerunRequested, this,
            [this](const QString& id) { features_.computer.rerunFreeSpaceRow(id.toStdString()); });
    connect(sheet_, &ReliefSheet::deleteFromTrashConfirmed, this, &CareBinding::deleteRunTrash);
    connect(sheet_, &ReliefSheet::openReceiptRequested, this, [this](const QString& receiptID) {
        if (features_.relief.isBusy()) return;
        features_.relief.setPresented(false);
        features_.navigation.select(NavigationItem::activity);
        features_.navigation.setActivitySelection(receiptID.toStdString());
    });
    connect(sheet_, &ReliefSheet::turnOnAutopilotRequested, this, [this] { features_.settings.care().setAutoPrunes(true); });

    // The popup asks; the window and the features answer.
    auto* popup = tray_->popup();
    connect(popup, &TrayPopup::cleanUpRequested, this, &CareBinding::cleanUpDefault);
    connect(popup, &TrayPopup::freeSpaceRequested, this, [this] {
        tray_->popup()->hide();
        features_.relief.openRelief();
    });
    // The user asked for this, so it passes true, where the page coming into view passes false to
    // have only stale figures measured again.
    connect(popup, &TrayPopup::measureRequested, this, [this] { features_.computer.refreshComputer(true); });
    connect(popup, &TrayPopup::openRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
    });
    connect(popup, &TrayPopup::pauseRequested, this, [this](bool pause) {
        // A pause lasts 3600 seconds from now: pressed at 14:10, it ends at 15:10. Pressing again
        // with pause off clears the date.
        features_.autopilot.setAutopilotPausedUntil(pause ? OptionalDate{clock_->now().addingTimeInterval(3600)} : std::nullopt);
    });
    connect(popup, &TrayPopup::insightRequested, this, [this](const QString& id) {
        tray_->popup()->hide();
        showMainWindow();
        // Looked up after the window is shown, so an insight that is gone by now still brings the
        // user to the window.
        if (auto insight = insightByID(features_.care, id.toStdString(), clock_->now(), calendar_))
            performInsight(features_.computer, features_.relief, features_.navigation, *insight);
    });
    connect(popup, &TrayPopup::smartCareRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
        features_.navigation.select(NavigationItem::smartCare);
    });
    connect(popup, &TrayPopup::scanRequested, this, [this] { features_.scan.scan(); });
    connect(popup, &TrayPopup::settingsRequested, this, [this] {
        tray_->popup()->hide();
        showMainWindow();
        emit settingsRequested();
    });
    connect(popup, &TrayPopup::quitRequested, this, [this] {
        tray_->popup()->hide();
        emit quitRequested();
    });
    connect(&features_.navigation, &NavigationFeature::mainWindowRequested, this, &CareBinding::showMainWindow);

    // The shell builds its menus on its own schedule: look again whenever the window's menu bar changes.
    window_.installEventFilter(this);
    QTimer::singleShot(0, this, &CareBinding::attachToWindowMenu);
    refreshSheet();
    refreshTray();
}

// Defined here because the unique_ptr can delete the tray only where TrayExtra is a complete type.
CareBinding::~CareBinding() = default;

// Any number of signals in one turn of the event loop leads to one refresh: ten changes at the end
// of a measurement still build each state once.
void CareBinding::schedule()
{
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        refreshSheet();
        refreshTray();
    });
}

// Brings the sheet in line with the feature, and can be called at any time: when both already
// agree it only refills a visible sheet, and a hidden one that is not asked for is left alone.
void CareBinding::refreshSheet()
{
    const bool presented = features_.relief.isPresented();
    // Filled before it opens, so the sheet never comes up with the content of its last use.
    if (presented || sheet_->isVisible()) sheet_->setState(reliefSheetState(features_));
    if (presented && !sheet_->isVisible()) {
        sheet_->open();
        sheet_->raise();
    } else if (!presented && sheet_->isVisible()) {
        // Closing from the controller's side: the sheet must not ask to close again.
        const QSignalBlocker quiet(sheet_);
        // The blocker holds back the dialog's own finished and rejected signals as well, so
        // nothing connected to the sheet hears of this close.
        sheet_->done(QDialog::Rejected);
    }
}

// The check must not be empty: refreshTray calls it without testing, and an empty std::function
// throws. It is asked again at each refresh, so its answer may change while the app runs.
void CareBinding::setTrayHostCheck(std::function<bool()> check)
{
    hasTrayHost_ = std::move(check);
    refreshTray();
}

// Null before the notice is first shown and again after it closes, since the notice deletes itself
// on close.
KeepsRunningDialog* CareBinding::keepsRunningNotice() const { return notice_.data(); }

bool CareBinding::keepsRunningWithoutWindow() const
{
    return features_.care.keepsRunningWithoutWindow();
}

// Decides where the app can be reached: by the tray icon if the desktop has a place for it, else
// by the entry in the window's menu.
void CareBinding::refreshTray()
{
    const auto state = trayState(features_, clock_->now(), calendar_);
    tray_->setState(state);
    const bool asked = features_.care.showsTrayItem();
    const bool hasTrayHost = hasTrayHost_();
    // Running on with the window closed, the icon is the way back whatever the disk says (a window
    // not shown yet is about to be).
    const bool windowClosed = !window_.isVisible() && window_.testAttribute(Qt::WA_WState_ExplicitShowHide);
    const bool shown = asked || (windowClosed && keepsRunningWithoutWindow());
    tray_->trayIcon()->setVisible(shown && hasTrayHost);
    // Tested without the tray host on purpose: on a desktop that has none, the popup is opened
    // from the menu entry and must stay up.
    if (!shown) tray_->popup()->hide();
    if (menuAction_) {
        menuAction_->setVisible(asked && !hasTrayHost);
        menuAction_->setIcon(TrayExtra::iconFor(TrayPresentation::icon(state.storage, state.level, state.pinsFreeSpace)));
        menuAction_->setToolTip(
            q(TrayPresentation::tooltip(state.storage, state.level, state.pinsFreeSpace, state.readyBytes)));
    }
}

// May be called many times; it does its work once, on the first call that finds the menu by its
// object name. Renaming that menu would leave the entry out without an error.
void CareBinding::attachToWindowMenu()
{
    if (menuAction_) return;
    auto* menu = window_.findChild<QMenu*>(QStringLiteral("menu-window"));
    if (!menu) return;
    menuAction_ = new QAction(tr("Korvane at a Glance…"), menu);
    menuAction_->setObjectName(QStringLiteral("action-menu-bar-popup"));
    connect(menuAction_, &QAction::triggered, this, [this] {
        const QRect frame = window_.frameGeometry();
        // Places the popup near the top right of the window: with a right edge at 1600 and a top
        // at 100, the point is 1220, 140. Without a usable frame the mouse position serves.
        tray_->showPopup(frame.isValid() ? QPoint(frame.right() - 380, frame.top() + 40) : QCursor::pos());
    });
    menu->addSeparator();
    menu->addAction(menuAction_);
    // The new entry has no icon, tooltip or right visibility until this refresh sets them.
    refreshTray();
}

// Only watches the window and passes every event on. Work is put off to the next turn, because a
// ChildAdded event can arrive before the new child is fully built and named.
bool CareBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && !menuAction_ &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &CareBinding::attachToWindowMenu);
    // Showing or hiding the window changes whether it counts as closed, and with it whether the
    // icon must be there.
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) schedule();
    // After the window has handled it: a close it refused leaves the window up.
    if (watched == &window_ && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &CareBinding::windowClosed);
    return QObject::eventFilter(watched, event);
}

// Tells the user that the app runs on, but only if there is no other sign of it: the window is
// really gone, the app is set to keep running, and the desktop has no place for a tray icon.
void CareBinding::windowClosed()
{
    refreshTray();
    if (window_.isVisible() || !keepsRunningWithoutWindow() || hasTrayHost_()) return;
    // One notice at a time: closing the window again brings the open one to the front.
    if (notice_) {
        notice_->raise();
        return;
    }
    // Its own window: the main window it would belong to is gone.
    auto* notice = new KeepsRunningDialog(features_.settings.watchesDisk());
    notice->setAttribute(Qt::WA_DeleteOnClose);
    connect(notice, &KeepsRunningDialog::quitRequested, this, &CareBinding::quitRequested);
    // The notice has no parent to delete it, so it is tied to the end of this binding by hand.
    connect(this, &QObject::destroyed, notice, &QObject::deleteLater);
    notice_ = notice;
    notice->show();
}

void CareBinding::showMainWindow()
{
    // A call to show alone keeps a minimized window minimized.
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

// Cleans up the items the popup named by lending them to the computer page's selection. The busy
// test comes before anything is hidden or shown, so a refused press leaves the screen as it was.
void CareBinding::cleanUpDefault(const QStringList& itemIDs)
{
    // What the button names, never the user's own ticks of the computer page; nothing while busy.
    auto& relief = features_.relief;
    const auto& cleanup = features_.cleanup;
    if (relief.isBusy() || cleanup.isExecuting() || cleanup.isPuttingBack() || cleanup.isEmptyingTrash()) return;
    tray_->popup()->hide();
    showMainWindow();
    if (!relief.isBusy()) relief.setPresented(false);
    features_.navigation.select(NavigationItem::myComputer);
    auto& computer = features_.computer;
    // cleanUpComputer takes no ids and so works on the plan's selection. If the user ticked A and
    // B and the button names B and C, the selection becomes B and C for the call, and A and B
    // return if no run started.
    const auto userTicks = computer.planSelection();
    std::set<std::string> ids;
    for (const auto& id : itemIDs) ids.insert(id.toStdString());
    computer.setPlanSelection(ids);
    computer.cleanUpComputer();
    // Nothing ran: the user's ticks come back as they were.
    if (!relief.isBusy()) computer.setPlanSelection(userTicks);
}

// Deletes for good what this run moved to the Trash, then reports to the relief feature how much
// was freed and how much is still there.
void CareBinding::deleteRunTrash()
{
    const auto receipts = runTrashReceipts(features_.relief, features_.cleanup);
    // The answer may come after the window and this binding are gone; the guarded pointer is null
    // then and the callback stops.
    QPointer<CareBinding> self(this);
    // Read before the deletion starts, so the sum below uses the amount that was moved when the
    // user confirmed.
    const auto moved = features_.relief.runState().movedBytes;
    features_.cleanup.deleteKorvaneTrash(
        [self, moved, hasItems = !receipts.empty()](std::optional<TrashEmptyingOutcome> outcome) {
            // Without an outcome nothing is reported, and the run keeps its moved bytes.
            if (!self || !outcome) return;
            // What could not be deleted is still in the Trash and stays counted as moved.
            const std::uint64_t remaining = outcome->failed == 0 && hasItems
                                                ? 0
                                                : moved - std::min<std::uint64_t>(moved, outcome->freedBytes);
            self->features_.relief.trashEmptied(outcome->freedBytes, remaining);
        },
        receipts);
}

} // namespace korvane::desktop
