#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "App/AppFeatures.hpp"
#include "App/AppSettings.hpp"
#include "App/CleanupFeature.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ScanFeature.hpp"
#include "App/WakeFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "App/NavigationItem.hpp"
#include "App/AutopilotFeature.hpp"
#include "App/CareFeature.hpp"
#include "App/AppsFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DevDataCleaningFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/DockerFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/AutoPruner.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/DiskAlerts.hpp"
#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/DiskState.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/PutBackController.hpp"
#include "Controllers/ComputerOverviewController.hpp"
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
#include "Presentation/ComputerPlan.hpp"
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

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"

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
using OptionalDate = std::optional<records::Date>;
using DismissedInsights = std::map<std::string, records::Date>;

// What the model is built over; each absent one is the production one.
struct AppModelEnvironment {
    // The preferences and small state; the settings file of the configuration folder.
    std::shared_ptr<SettingsStore> defaults;
    // The current user's home folder.
    std::optional<records::FileURL> home;
    // The developer-data measuring; the catalog's scanner over the home folder, three targets at once.
    std::optional<DeveloperDataController::Measuring> developerDataMeasuring;
    DockerController::Reader dockerReader;
    ComputerOverviewController::Services computerOverview;
    ScanWork::Work scanWork;
    ScanWork::UsageReader usageReader;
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
    TerminalChoice::Workspace terminalLookup;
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

public:
    using Environment = AppModelEnvironment;


    // Builds every controller in order and wires them; with a remembered folder, queues the launch restore.
    explicit AppModel(Environment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // The features, for the screens.
    NavigationFeature& navigation() const { return *navigation_; }
    FeedbackFeature& feedback() const { return *feedback_; }
    ScanFeature& scanFeature() const { return *scanFeature_; }
    WorkspaceFeature& workspaceFeature() const { return *workspaceFeature_; }
    WakeFeature& wakeFeature() const { return *wakeFeature_; }
    CleanupFeature& cleanupFeature() const { return *cleanupFeature_; }

    // Owned collaborators, for the screens to observe.
    AppSettings& settings() const { return *settings_; }
    DeveloperDataController& developerData() const { return *developerData_; }
    DockerController& docker() const { return *docker_; }
    ComputerOverviewController& computerOverview() const { return *computerOverview_; }
    DiskWatcher& diskWatcher() const { return *diskWatcher_; }
    ReliefController& relief() const { return *relief_; }
    AutoPruner& autoPruner() const { return *autoPruner_; }
    TrendsStore& trends() const { return *trends_; }
    WorkspacePresenter& presenter() const { return *presenter_; }
    ScanController& scanController() const { return *scanController_; }
    HistoryStore& history() const { return *history_; }
    CleanupController& cleanup() const { return *cleanup_; }
    WorkspaceActions& workspace() const { return *workspace_; }
    // The features, for the screens.
    ReliefFeature& reliefFeature() const { return *reliefFeature_; }
    DeveloperDataFeature& developerDataFeature() const { return *developerDataFeature_; }
    DevDataCleaningFeature& devDataCleaningFeature() const { return *devDataCleaningFeature_; }
    DockerFeature& dockerFeature() const { return *dockerFeature_; }
    ComputerFeature& computerFeature() const { return *computerFeature_; }
    AppsFeature& appsFeature() const { return *appsFeature_; }
    CareFeature& careFeature() const { return *careFeature_; }
    AutopilotFeature& autopilotFeature() const { return *autopilotFeature_; }
    // Every feature at once, for the window.
    AppFeatures features();
    const records::FileURL& home() const { return home_; }
    // The preferences store, for the one value a page writes itself: the My Computer page's mode.
    SettingsStore& defaults() const { return *environment_.defaults; }
    // The model's clock, which the screens read relative times against.
    records::Date now() const { return environment_.clock->now(); }

    // How often a failed settings save is tried again.
    static constexpr double settingsRetrySeconds = 5;

private:
    // The controllers' tool gate: the relief feature's, once it is built.
    ToolGate forwardingToolGate();

    // The other features' actions the model's own code still calls.
    void select(NavigationItem item) { navigation_->select(item); }
    void setSidebarSelection(OptionalNavigationItem value) { navigation_->setSidebarSelection(value); }
    void setErrorMessage(OptionalText value) { feedback_->setErrorMessage(std::move(value)); }
    void setToast(OptionalToast value) { feedback_->setToast(std::move(value)); }
    void announce(const std::string& text) { feedback_->announce(text); }
    void refreshDiskState(std::function<void()> done = {}) { diskState_->refresh(std::move(done)); }
    bool beginTrashDeletion() { return cleanupFeature_->beginTrashDeletion(); }
    void endTrashDeletion() { cleanupFeature_->endTrashDeletion(); }
    void addLocations(const std::vector<records::FileURL>& urls) { scanFeature_->addLocations(urls); }
    void setWorktreeFilter(WorktreeFilter value) { workspaceFeature_->setWorktreeFilter(value); }
    void openTrash() { cleanupFeature_->openTrash(); }
    // Tells what the settings store has to tell, and tries a failed save again.
    void watchSettingsSaves();

    Environment environment_;
    records::FileURL home_;
    // Built first and gone last: anything built after them may tell the user something.
    std::unique_ptr<NavigationFeature> navigation_;
    std::unique_ptr<FeedbackFeature> feedback_;

    // Tracked state, in declaration order.

    // Owned collaborators, in the order they are built (and destroyed in reverse).
    std::unique_ptr<DeveloperDataController> developerData_;
    std::unique_ptr<DockerController> docker_;
    std::unique_ptr<ComputerOverviewController> computerOverview_;
    std::unique_ptr<DiskWatcher> diskWatcher_;
    std::unique_ptr<ReliefController> relief_;
    std::unique_ptr<AutoPruner> autoPruner_;
    std::unique_ptr<ScanController> scanController_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<TrendsStore> trends_;
    std::unique_ptr<DiskState> diskState_;
    std::unique_ptr<CleanupController> cleanup_;
    std::unique_ptr<PutBackController> putBack_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<WorkspacePresenter> presenter_;
    std::unique_ptr<WorkspaceActions> workspace_;
    // The features, built after the controllers they use (and destroyed before them).
    std::unique_ptr<ReliefFeature> reliefFeature_;
    std::unique_ptr<DevDataCleaningFeature> devDataCleaningFeature_;
    std::unique_ptr<DeveloperDataFeature> developerDataFeature_;
    std::unique_ptr<AppsFeature> appsFeature_;
    std::unique_ptr<DockerFeature> dockerFeature_;
    std::unique_ptr<ComputerFeature> computerFeature_;
    // Before care, which starts its runs: it outlives it.
    std::unique_ptr<AutopilotFeature> autopilotFeature_;
    std::unique_ptr<CareFeature> careFeature_;

    // The features over the controllers, built after them (and gone before them).
    std::unique_ptr<WakeFeature> wakeFeature_;
    std::unique_ptr<WorkspaceFeature> workspaceFeature_;
    std::unique_ptr<ScanFeature> scanFeature_;
    std::unique_ptr<CleanupFeature> cleanupFeature_;

    std::unique_ptr<Timer> settingsSaves_;
};

} // namespace korvane::desktop
