#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "App/AppSettings.hpp"
#include "App/CleanupFeature.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "App/NavigationItem.hpp"
#include "Controllers/AutoPruner.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/DiskAlerts.hpp"
#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/MacOverviewController.hpp"
#include "Controllers/ReliefController.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/SystemNotifier.hpp"
#include "Controllers/ToolGate.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Controllers/WakeSession.hpp"
#include "Controllers/WorkspaceActions.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "Presentation/AppsFilter.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupReview.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/MacPlan.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Presentation/WorktreeListPresentation.hpp"
#include "Services/Announcer.hpp"
#include "Services/Clock.hpp"
#include "Services/FolderChooser.hpp"
#include "Services/IdleMonitor.hpp"
#include "Services/ItemRevealer.hpp"
#include "Services/LauncherBadge.hpp"
#include "Services/LoginItem.hpp"
#include "Services/SettingsStore.hpp"
#include "Services/TerminalLauncher.hpp"
#include "Services/WakeSource.hpp"
#include "Models/KVViewMode.hpp"

#include "korvane/models/CleanupReceipt.hpp"
#include "korvane/models/Date.hpp"
#include "korvane/models/FileURL.hpp"
#include "korvane/models/ProjectRecord.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// Property types, named so moc can read them.
using OptionalDate = std::optional<models::Date>;
using DismissedInsights = std::map<std::string, models::Date>;

// What the model is built over; each absent one is the production one.
struct AppModelEnvironment {
    // The preferences and small state; the settings file of the configuration folder.
    std::shared_ptr<SettingsStore> defaults;
    // The current user's home folder.
    std::optional<models::FileURL> home;
    // The developer-data measuring; the catalog's scanner over the home folder, three targets at once.
    std::optional<DeveloperDataController::Measuring> developerDataMeasuring;
    DockerController::Reader dockerReader;
    MacOverviewController::Services mac;
    ScanController::Work scanWork;
    ScanController::UsageReader usageReader;
    ScanController::VolumeReader volumeReader;
    std::shared_ptr<FolderChooser> folderChooser;
    // The history database; "$XDG_DATA_HOME/Korvane/history.sqlite".
    HistoryStore::Opener historyOpener;
    CleanupDependencies cleanup;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<TimerFactory> timers;
    // Elapsed time only, for the snapshot throttle.
    std::shared_ptr<Clock> steadyClock;
    // Where scans, Put Back and the cache decoding run; the global pool.
    QThreadPool* pool = nullptr;
    std::shared_ptr<Announcer> announcer;
    std::shared_ptr<ItemRevealer> revealer;
    std::shared_ptr<TerminalLauncher> terminalLauncher;
    AppSettings::Workspace terminalLookup;
    std::shared_ptr<LoginItemControlling> loginItem;
    AppSettings::AppearanceApplier applyAppearance;
    DiskWatcher::Reader diskReader;
    std::shared_ptr<WakeSource> wakeSource;
    WakeOptions wakeOptions;
    // What the in-use check of developer-data cleanings reads; the process table.
    std::shared_ptr<const devdata::RunningProcessSource> runningProcesses;
    // The cleaner of developer-data cleanings; the production one.
    DevDataCleaningSession::CleanerFactory devDataCleaner;
    // Opens a location ("trash:///") in the file manager; the desktop's URL handler.
    std::function<void(const std::string& url)> openLocation;

    // ---- Background care: smart scan, launcher badge, reminders, Autopilot, notifications ----
    // Where notifications go. When absent, the application (desktop file id "korvane", which the
    // entry point sets) posts through the desktop's notification server and anything else (a test
    // program) posts nothing.
    std::shared_ptr<DiskNotifying> notifier;
    // The launcher icon's number; the Unity launcher entry on the session bus.
    std::shared_ptr<LauncherBadge> launcherBadge;
    // The user's idle time; the session's screen saver, else Mutter.
    std::shared_ptr<IdleMonitor> idleMonitor;
    // Whether the application is the active one; Qt's application state.
    std::function<bool()> isApplicationActive;
    // The calendar of days, weeks and months; the local time zone, weeks as the locale starts them.
    std::optional<CareCalendar> calendar;
};

// The one central object of the application: owns every controller for the whole run, holds the
// state several screens share, and carries the user's actions. Main thread only; every callback and
// task it starts holds it through a QPointer and does nothing once it is gone.
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDate autopilotPausedUntil READ autopilotPausedUntil WRITE setAutopilotPausedUntil NOTIFY autopilotPausedUntilChanged)
    Q_PROPERTY(korvane::desktop::DismissedInsights dismissedInsights READ dismissedInsights WRITE setDismissedInsights NOTIFY dismissedInsightsChanged)

public:
    using Environment = AppModelEnvironment;

    static constexpr const char* pausedUntilKey = "Korvane.autopilot.pausedUntil";
    static constexpr const char* dismissedInsightsKey = "Korvane.care.dismissed";

    // Builds every controller in order and wires them; with a remembered folder, queues the launch restore.
    explicit AppModel(Environment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // The features, for the screens.
    NavigationFeature& navigation() const { return *navigation_; }
    FeedbackFeature& feedback() const { return *feedback_; }
    ScanFeature& scanFeature() const { return *scanFeature_; }
    WorkspaceFeature& workspaceFeature() const { return *workspaceFeature_; }
    CleanupFeature& cleanupFeature() const { return *cleanupFeature_; }

    // Owned collaborators, for the screens to observe.
    AppSettings& settings() const { return *settings_; }
    DeveloperDataController& developerData() const { return *developerData_; }
    DockerController& docker() const { return *docker_; }
    MacOverviewController& mac() const { return *mac_; }
    DiskWatcher& diskWatcher() const { return *diskWatcher_; }
    ReliefController& relief() const { return *relief_; }
    AutoPruner& autoPruner() const { return *autoPruner_; }
    TrendsStore& trends() const { return *trends_; }
    WorkspacePresenter& presenter() const { return *presenter_; }
    ScanController& scanner() const { return *scanner_; }
    HistoryStore& history() const { return *history_; }
    CleanupController& cleanup() const { return *cleanup_; }
    WorkspaceActions& workspace() const { return *workspace_; }
    const models::FileURL& home() const { return home_; }
    // The preferences store, for the one value a page writes itself: the My Computer page's mode.
    SettingsStore& defaults() const { return *environment_.defaults; }
    // The model's clock, which the screens read relative times against.
    models::Date now() const { return environment_.clock->now(); }

    // Tracked state; setters notify only on a real change unless said otherwise.
    const OptionalDate& autopilotPausedUntil() const { return autopilotPausedUntil_; }
    // Stored on every assignment; the integer 0 when cleared.
    void setAutopilotPausedUntil(OptionalDate value);
    const DismissedInsights& dismissedInsights() const { return dismissedInsights_; }
    // Stored on every assignment, the whole dictionary.
    void setDismissedInsights(DismissedInsights value);
    DevDataCleaningSession* devDataCleaning() const { return devDataCleaning_.get(); }
    // The clean sheet closes with nothing; notifies on every assignment. Ignored while it runs.
    void closeDevDataCleaning();
    // Shows the Developer Data page with one target selected.
    void openDeveloperData(const std::string& target);

    // The menu-bar item shows when asked for, or while the disk is watched and low or pinned.
    bool showsMenuBarItem() const;

    // The whole-computer plan, built afresh from the controllers on every call.
    MacPlan macPlan() const;
    // The root first, then the additional folders.
    std::vector<models::FileURL> scannedLocations() const;
    // Once both a disk map and the scanned volume are known.
    std::optional<DiskBreakdown> diskBreakdown() const;
    // The user's ticks (the plan's default until they tick anything), among the selectable items.
    std::set<std::string> macSelection() const;
    void toggleMacSelection(const std::string& id);
    // Ticks every selectable item of the tier, or unticks them when all are ticked.
    void toggleMacTier(MacPlanTier tier);
    // What a plan row's or an insight's button does.
    void perform(const MacPlanAction& action);
    void refreshMac(bool force = false);
    // The ticked rows as one Free Space Now run; the idle-projects review follows it.
    void cleanUpMac();
    void reviewIdleProjects();


    // Developer-data cleanings. Opens the clean sheet's session for `plan`, in review with the in-use
    // check's reason; ignored while a session runs.
    void reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan);
    // The one gate every cleaning asks before it runs a tool: a developer-data clean, a Free Space
    // Now step, an automatic prune and the weekly safe clean never run the same tool at once.
    ToolGate toolGate();
    bool isToolRunning(const std::string& tool) const { return toolsRunning_.count(tool) > 0; }
    // Check Again of the clean sheet: the in-use check once more, off the main thread; the session
    // takes the verdict only while it is still the one shown and still in review.
    void checkDevDataCleaningAgain();
    // The Developer Data page's Clean: the ticked targets at their keep-what's-in-use level as one
    // Free Space Now run, the user's ticks cleared once it ran. Nothing when no step results; a run
    // refused because one is busy says so and keeps the ticks.
    void cleanDeveloperData(const std::set<std::string>& ids);
    // Shows the items selected in the file manager, in one window.
    void showInFileManager(const std::vector<std::string>& paths);

    // Docker clean-up: the ticked build cache (entries unused for a week), images and volumes as up
    // to three steps of a Free Space Now run. A run refused because one is busy says so and keeps
    // the ticks.
    void cleanUpDocker(const std::set<std::string>& imageIDs, bool buildCache, const std::set<std::string>& volumeNames);

    // Free Space Now.
    std::vector<ReliefSuggestion> reliefSuggestions() const;
    // Runs the chosen suggestions that are steps, the Trash emptying last. Answers whether a run
    // started; a refused one says why and keeps the ticks.
    bool freeSpaceNow(const std::set<std::string>& selection);
    void reviewReliefFolders(const std::vector<std::string>& projectIDs);
    void openRelief();

    static constexpr const char* cleanupRunningText = "A cleanup is running.";
    static constexpr const char* closedText = "Korvane was closed.";
    static constexpr const char* notFinishedText = "It didn't finish.";
    static constexpr const char* reliefBusyText =
        "Free Space Now is still running. Try again when it has finished.";


signals:
    void devDataCleaningChanged();
    void autopilotPausedUntilChanged();
    void dismissedInsightsChanged();

private:

    std::optional<std::string> inUseReason(const DevDataCleaningPlan& plan) const;
    DevDataCleaningSession::Environment sessionEnvironment() const;
    // `inRun`: a step of a multi-step run; Docker is read at the end of a run that says so.
    void developerDataCleaningFinished(const DevDataCleaningPlan& plan, bool inRun = false);
    // A run under way reads Docker once, after its last step.
    bool readsDockerAfterRun_ = false;
    // The step of a developer-data cleaning plan under `id`, run by a session of its own.
    ReliefStep cleaningStep(const DevDataCleaningPlan& plan, const std::string& id);
    std::optional<ReliefStep> reliefStep(const ReliefSuggestion& suggestion);
    // Runs `steps` on the Free Space Now sheet, then reloads receipts and the disk state; `after`
    // follows. Answers false, running nothing, while a run is busy.
    bool runRelief(std::vector<ReliefStep> steps, std::optional<std::uint64_t> availableBefore,
                   std::function<void()> after = {});

    // The other features' actions the model's own code still calls.
    void select(NavigationItem item) { navigation_->select(item); }
    void setSidebarSelection(OptionalNavigationItem value) { navigation_->setSidebarSelection(value); }
    void setActivitySelection(OptionalText value) { navigation_->setActivitySelection(std::move(value)); }
    void setErrorMessage(OptionalText value) { feedback_->setErrorMessage(std::move(value)); }
    void setToast(OptionalToast value) { feedback_->setToast(std::move(value)); }
    void announce(const std::string& text) { feedback_->announce(text); }
    void refreshDiskState(std::function<void()> done = {}) { scanFeature_->refreshDiskState(std::move(done)); }
    bool beginTrashDeletion() { return cleanupFeature_->beginTrashDeletion(); }
    void endTrashDeletion() { cleanupFeature_->endTrashDeletion(); }
    void addLocations(const std::vector<models::FileURL>& urls) { scanFeature_->addLocations(urls); }
    void setWorktreeFilter(WorktreeFilter value) { workspaceFeature_->setWorktreeFilter(value); }
    void openTrash() { cleanupFeature_->openTrash(); }

    Environment environment_;
    models::FileURL home_;
    // Built first and gone last: anything built after them may tell the user something.
    std::unique_ptr<NavigationFeature> navigation_;
    std::unique_ptr<FeedbackFeature> feedback_;

    // Tracked state, in declaration order.
    OptionalDate autopilotPausedUntil_;
    DismissedInsights dismissedInsights_;
    std::unique_ptr<DevDataCleaningSession> devDataCleaning_;
    // The tools a cleaning runs now; outlives every controller that asks the gate.
    std::set<std::string> toolsRunning_;

    // Owned collaborators, in the order they are built (and destroyed in reverse).
    std::unique_ptr<DeveloperDataController> developerData_;
    std::unique_ptr<DockerController> docker_;
    std::unique_ptr<MacOverviewController> mac_;
    std::unique_ptr<DiskWatcher> diskWatcher_;
    std::unique_ptr<ReliefController> relief_;
    std::unique_ptr<AutoPruner> autoPruner_;
    std::unique_ptr<ScanController> scanner_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<TrendsStore> trends_;
    std::unique_ptr<CleanupController> cleanup_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<WorkspacePresenter> presenter_;
    std::unique_ptr<WorkspaceActions> workspace_;

    // The features over the controllers, built after them (and gone before them).
    std::unique_ptr<WorkspaceFeature> workspaceFeature_;
    std::unique_ptr<ScanFeature> scanFeature_;
    std::unique_ptr<CleanupFeature> cleanupFeature_;

    // ---- Background care: smart scan, launcher badge, reminders, applications, Autopilot and
    // proactive mode (AppModelSmartScan.cpp, AppModelApps.cpp, AppModelAutopilot.cpp,
    // AppModelProactive.cpp) ----
public:
    // What the last automatic prune did, and when.
    struct LastAutoPrune {
        AutoPruner::Outcome outcome;
        models::Date at;
        bool operator==(const LastAutoPrune&) const = default;
    };
    // What moving applications, their data, leftovers and installers to the Trash did.
    struct AppsTrashOutcome {
        std::uint64_t movedBytes = 0;
        // In the order they happened.
        std::vector<std::pair<models::FileURL, std::string>> failures;
        bool operator==(const AppsTrashOutcome&) const = default;
    };

    static constexpr const char* lastCleanupReminderKey = "Korvane.lastCleanupReminder";
    static constexpr const char* weeklySafeCleanLastRunKey = "Korvane.weeklySafeClean.lastRun";
    static constexpr const char* monthlyReportLastMonthKey = "Korvane.monthlyReport.lastMonth";
    static constexpr double autopilotPeriod = 600;
    static constexpr double weeklyIdleSeconds = 600;
    static constexpr double reminderSpacing = 259'200;
    static constexpr std::uint64_t reminderMinimumBytes = 5'000'000'000;
    static constexpr double smartScanWaitStep = 2;
    static constexpr int smartScanWaitSteps = 60;
    static constexpr const char* reminderBody =
        "Caches, old builds and Docker leftovers that rebuild by themselves. Nothing of yours is touched.";
    static constexpr const char* appsNotReadText = "Apps weren't read yet.";

    // Smart scan and the launcher badge. Installs the refresh-finished callback, starts or stops the
    // whole-computer loop by the smart-scan setting, then updates the badge.
    void configureSmartScan();
    // After every whole-computer refresh: waits (2 s steps, at most 60) while developer data or
    // Docker is still being read, then updates the badge and checks the reminder.
    void smartScanFinished();
    // The bytes of the whole-computer plan's default selection, never the user's ticks.
    std::uint64_t readyToCleanBytes() const;
    // The whole gigabytes the badge shows for `bytes` (halves away from zero), none under 1 GB.
    static std::optional<std::int64_t> badgeGigabytes(std::uint64_t bytes);
    void updateLauncherBadge();
    // What the launcher icon shows now: whole gigabytes ready to clean, none when hidden.
    const std::optional<std::int64_t>& launcherBadgeCount() const { return launcherBadgeCount_; }
    // The same as a label, "2 GB".
    std::optional<std::string> launcherBadgeLabel() const;
    // Posts the ready-to-clean reminder when every condition holds; `done` runs either way.
    void remindToCleanIfWorthIt(models::Date now, std::function<void()> done = {});
    // The retry of one row of the Free Space Now sheet.
    void rerunCleanUpStep(const std::string& id);

    // Applications. Moves each application bundle, then (only when it moved) its data, then the
    // leftovers and installers together; the inventory forgets what moved.
    void trash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
               const std::vector<devdata::DownloadedInstaller>& installers, std::function<void(AppsTrashOutcome)> done);
    // The Apps screen's confirmed Move to Trash: the move, a toast of it, then fresh applications and disk state.
    void moveToTrash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
                     const std::vector<devdata::DownloadedInstaller>& installers);
    static std::string trashToastTitle(const AppsTrashOutcome& outcome);
    // The Free Space Now step of a plan row with an apps action.
    ReliefStep appsStep(const AppsFilter& filter, const std::string& title, const std::string& id);
    // Shows My Computer (closing an idle Free Space Now sheet) and brings the window forward.
    void openMyMac();

    // Care insights, recovery and Autopilot, for the Smart Care page and the tray.
    const CareCalendar& calendar() const { return calendar_; }
    CareInputs careInputs() const;
    // The visible insights (those hidden within the last seven days left out), built on every call.
    std::vector<CareInsight> careInsights() const;
    // Hides one insight for seven days.
    void dismissInsight(const std::string& id);
    // Space given back per week, oldest first, ending with this week.
    std::vector<CareRecovery::Week> recoveredWeeks(int count = 8) const;
    // Space given back this calendar month.
    CareRecovery::Month recoveredThisMonth() const;
    bool isAutopilotPaused() const;
    // Replaces the ten-minute clock: each tick runs the weekly safe clean and then the monthly report
    // when due. It counts on the wall clock and checks again on wake, and ends with the model.
    void startAutopilotClock();
    bool isAutopilotClockRunning() const { return autopilotTimer_ != nullptr; }
    const OptionalDate& nextAutopilotTickAt() const { return nextAutopilotTickAt_; }
    // Posts last month's report once a month, from the first Monday 09:00; `done` runs either way.
    void monthlyReportIfDue(models::Date now, std::function<void()> done = {});
    std::optional<std::string> monthlyReportLastMonth() const;
    // The last weekly safe clean, none before the first.
    OptionalDate weeklySafeCleanLastRun() const;
    // Decides by itself; the idle time is asked first, so a due clean starts once it answers.
    void weeklySafeCleanIfDue(models::Date now);
    const std::optional<LastAutoPrune>& lastAutoPrune() const { return lastAutoPrune_; }
    // Whether the desktop told the user's idle time when the weekly clean last asked; true until an
    // answer says not.
    // Without it the weekly safe clean waits only while Korvane is the active application.
    bool isIdleTimeKnown() const { return idleTimeKnown_; }
    // Present only where notifications are posted.
    DiskAlerts* diskAlerts() const { return diskAlerts_.get(); }
    // What the user chose in a notification (none: a click on a warning's body).
    void handleNotificationAction(std::optional<SystemNotifier::Action> action);

signals:
    void launcherBadgeChanged();
    // Something the insights are computed from changed; coalesced to one per event-loop turn.
    void careInsightsChanged();
    // The receipts changed, so the recovered space did.
    void recoveryChanged();
    // On every assignment.
    void lastAutoPruneChanged();
    void weeklySafeCleanLastRunChanged();
    void idleTimeKnownChanged();
    void autopilotClockChanged();
    // An automatic prune run (the critical-disk one or the weekly safe clean) started or ended.
    void autoPruneRunningChanged();

private:
    void configureProactiveMode();
    void applyProactiveSettings();
    void diskReading(const DiskWatcher::Reading& reading);
    void recordDeveloperDataSizes(const std::vector<devdata::DevDataMeasurement>& measurements);
    std::optional<std::string> growthSummary() const;
    void configureTrends();
    void connectCareInsights();
    void queueCareInsightsChanged();
    void smartScanWait(int waited, std::optional<std::uint64_t> key);
    void autopilotTick();
    void autopilotWoke();
    void scheduleAutopilotTick(double seconds);
    bool isPausedAt(models::Date now) const;
    // The gates every automatic run shares: no run of the pruner under way or tried in the last
    // 1,800 s, no developer-data cleaning and no Free Space Now run going on.
    bool autoPruneGatesOpen() const;
    void autoPruneIfDue();
    void weeklySafeCleanDecide(models::Date now, std::optional<double> idleSeconds);
    void setIdleTimeKnown(bool known);
    void runAutoPrune(std::function<void()> done = {});
    void pruneMeasured(std::function<void()> done);
    std::optional<ReliefStep> autoPruneStep(const ReliefCandidate& candidate);
    void postAutoPruneAlert(const AutoPruner::Outcome& outcome, std::function<void()> done);
    void setLastAutoPrune(std::optional<LastAutoPrune> value);
    struct AppsTrashRun;
    void trashApps(std::shared_ptr<AppsTrashRun> run);

    CareCalendar calendar_;
    std::shared_ptr<DiskNotifying> notifier_;
    std::shared_ptr<SystemNotifier> systemNotifier_;
    std::unique_ptr<DiskAlerts> diskAlerts_;
    std::shared_ptr<LauncherBadge> launcherBadge_;
    std::shared_ptr<IdleMonitor> idleMonitor_;
    std::optional<std::int64_t> launcherBadgeCount_;
    bool launcherBadgeSent_ = false;
    std::optional<LastAutoPrune> lastAutoPrune_;
    // An automatic run waits for a developer-data pass; the ends of the runs waiting with it.
    bool autoPruneMeasuring_ = false;
    bool idleTimeKnown_ = true;
    std::vector<std::function<void()>> autoPruneWaiting_;
    OptionalDate nextAutopilotTickAt_;
    std::unique_ptr<Timer> autopilotTimer_;
    std::unique_ptr<WakeSubscription> autopilotWake_;
    bool careInsightsQueued_ = false;
    // Waits of refreshes that finished, each its own; a wait removes itself when it fires.
    std::map<std::uint64_t, std::unique_ptr<Timer>> smartScanWaits_;
    std::uint64_t nextSmartScanWait_ = 0;
};

} // namespace korvane::desktop
