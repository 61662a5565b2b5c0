#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "App/AppSettings.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/NavigationItem.hpp"
#include "App/CareFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/ReliefFeature.hpp"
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
using ProjectIDSet = std::set<std::string>;
using AgentLocationList = std::vector<models::FileURL>;
using NormalizedPathSet = std::set<std::string>;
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
    Q_PROPERTY(korvane::desktop::ProjectIDSet worktreeSelection READ worktreeSelection WRITE setWorktreeSelection NOTIFY worktreeSelectionChanged)
    Q_PROPERTY(korvane::desktop::WorktreeGrouping worktreeGrouping READ worktreeGrouping WRITE setWorktreeGrouping NOTIFY worktreeGroupingChanged)
    Q_PROPERTY(korvane::desktop::WorktreeFilter worktreeFilter READ worktreeFilter WRITE setWorktreeFilter NOTIFY worktreeFilterChanged)
    Q_PROPERTY(std::string statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
    Q_PROPERTY(quint64 trashedBytes READ trashedBytes NOTIFY trashedBytesChanged)
    Q_PROPERTY(korvane::desktop::AgentLocationList detectedAgentLocations READ detectedAgentLocations NOTIFY detectedAgentLocationsChanged)
    Q_PROPERTY(korvane::desktop::NormalizedPathSet dismissedAgentLocations READ dismissedAgentLocations NOTIFY dismissedAgentLocationsChanged)
    Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
    Q_PROPERTY(bool isScanningBroadRoot READ isScanningBroadRoot NOTIFY isScanningBroadRootChanged)

public:
    // The one review or results sheet of a project cleanup.
    struct CleanupSheet {
        // The review's id.
        std::string id;
        CleanupReview review;
        // Set once an execution ended with something that needs the user; the sheet then shows results.
        std::optional<CleanupResults> results;

        bool operator==(const CleanupSheet&) const = default;
    };

    using Environment = AppModelEnvironment;

    static constexpr const char* groupingKey = "Korvane.worktrees.grouping";
    static constexpr const char* dismissedAgentLocationsKey = "Korvane.dismissedAgentLocations";

    // Builds every controller in order and wires them; with a remembered folder, queues the launch restore.
    explicit AppModel(Environment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // The features, for the screens.
    NavigationFeature& navigation() const { return *navigation_; }
    FeedbackFeature& feedback() const { return *feedback_; }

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
    // The features, for the screens.
    ReliefFeature& reliefFeature() const { return *reliefFeature_; }
    DeveloperDataFeature& developerDataFeature() const { return *developerDataFeature_; }
    ComputerFeature& computerFeature() const { return *computerFeature_; }
    CareFeature& careFeature() const { return *careFeature_; }
    const models::FileURL& home() const { return home_; }
    // The preferences store, for the one value a page writes itself: the My Computer page's mode.
    SettingsStore& defaults() const { return *environment_.defaults; }
    // The model's clock, which the screens read relative times against.
    models::Date now() const { return environment_.clock->now(); }

    // Tracked state; setters notify only on a real change unless said otherwise.
    const ProjectIDSet& worktreeSelection() const { return worktreeSelection_; }
    void setWorktreeSelection(ProjectIDSet value);
    WorktreeGrouping worktreeGrouping() const { return worktreeGrouping_; }
    // Stored on every assignment, changed or not.
    void setWorktreeGrouping(WorktreeGrouping value);
    WorktreeFilter worktreeFilter() const { return worktreeFilter_; }
    void setWorktreeFilter(WorktreeFilter value);
    const std::string& statusMessage() const { return statusMessage_; }
    const std::optional<CleanupSheet>& cleanupSheet() const { return cleanupSheet_; }
    bool isPuttingBack() const { return isPuttingBack_; }
    WakeSession* wakeSession() const { return wakeSession_.get(); }
    // The wake sheet closes with nothing; notifies on every assignment.
    void closeWakeSession();
    std::uint64_t trashedBytes() const { return trashedBytes_; }
    const AgentLocationList& detectedAgentLocations() const { return detectedAgentLocations_; }
    const NormalizedPathSet& dismissedAgentLocations() const { return dismissedAgentLocations_; }
    bool isEmptyingTrash() const { return isEmptyingTrash_; }
    bool isScanningBroadRoot() const { return isScanningBroadRoot_; }

    // The selected worktrees' projects, in the order of the snapshot's rows.
    std::vector<models::ProjectRecord> selectedWorktrees() const;

    // The selection without the ids no longer among `projects`; the same set when nothing was dropped.
    static ProjectIDSet prunedSelection(const ProjectIDSet& selection, const std::vector<models::ProjectRecord>& projects);

    // Launch and scan locations.
    // Shows the cached scan of `root` when nothing was scanned yet, then adds uncovered agent folders,
    // or rescans when scan-on-launch is on. Emits `launchRestored` at the end.
    void showCachedResultsThenRefresh(const models::FileURL& root);
    // Folders dropped or chosen: the folders among them are added and scanned.
    void addLocations(const std::vector<models::FileURL>& urls);
    // Stops scanning a location; an agent folder is remembered as dismissed.
    void removeLocation(const models::FileURL& url);
    std::vector<models::FileURL> uncoveredAgentLocations() const;
    // Re-reads the volume and the disk watcher and recounts Korvane's items in the Trash;
    // continues with `done` once the count is in.
    void refreshDiskState(std::function<void()> done = {});
    // Adds the agent folders no location covers; answers whether it did.
    bool addAgentLocationsIfNeeded();
    void dismissAgentLocation(const models::FileURL& url);
    // Finds the agent folders again (Documents ones only when a location lies in Documents).
    void refreshAgentLocations();
    // Opens the wake sheet for a project; refused while a wake runs.
    void wake(const models::ProjectRecord& project);

    // Executing a review and the cleanup sheet. `done` runs when everything after the run is done.
    void executeCurrentReview(std::function<void()> done = {});
    void closeCleanupSheet(const std::string& id);
    void reviewAgain();
    // The open review has expired unconfirmed: closes its sheet and prepares a fresh review of the
    // same projects (as the scanner holds them now); nothing while a cleanup runs.
    void renewCleanupReview(const std::string& id);

    // Put Back, Show in Trash, toasts.
    void putBack(const std::vector<models::CleanupReceipt>& receipts);
    void showInTrash(const std::vector<models::CleanupReceipt>& receipts);

    // Whether files may be moved back from the Trash now.
    bool canPutBack() const;
    // The exclusion of deleting the application's items from the Trash: refused (false) while a
    // cleanup executes, a Put Back runs or another deletion runs; otherwise marks one as running.
    bool beginTrashDeletion();
    void endTrashDeletion();

    // The window's and the menus' actions.
    void chooseAdditionalLocations();
    // The projects "Clean Up Dormant Worktrees" would review, in the table's order: dormant rows
    // (and recent ones when asked) with something to reclaim.
    std::vector<models::ProjectRecord> cleanUpCandidates(bool includingRecent) const;
    // Opens the review of those; nothing while a scan, a cleanup or a review build runs.
    void cleanUp(bool includingRecent);

    // Korvane's items in the Trash. Deletes them for good and posts a toast of what it freed; nothing
    // while an emptying, a cleanup or a Put Back runs.
    void emptyKorvaneTrash();
    // Deletes for good only the items Korvane moved that are provably still there (in a Trash's
    // files folder, the same device, inode and birth time; links deleted, never followed), marks
    // the receipts emptied and refreshes the disk state. Nothing (no outcome) when refused. With
    // `onlyReceipts`, only the items of those receipts (the finished sheet deletes its own run's).
    void deleteKorvaneTrash(std::function<void(std::optional<TrashEmptyingOutcome>)> done,
                            std::optional<std::set<std::string>> onlyReceipts = std::nullopt);
    void openTrash();

    // Opens the project's folder in the chosen terminal; a failure raises the error alert.
    void openTerminal(const models::ProjectRecord& project);

    // The detail line shown for a scan progress.
    std::string statusMessage(const scanner::ScanProgress& progress) const;

    // What the scan and cleanup controllers call back with (wired at construction).
    void handle(const ScanEvent& event);
    void handle(const CleanupController::Event& event);

    static constexpr const char* rootAccessNotSavedText =
        "Korvane could not save access to this folder. Choose it again from the folder picker and try once more.";
    static constexpr const char* broadRootText =
        "Scanning a very broad folder can take a long time \u2014 choose your projects folder for faster, focused results.";
    static constexpr const char* dropFoldersText = "Drop folders, not files, to scan them.";
    static constexpr const char* noLongerInTrashText = "These folders are no longer in the Trash.";
    static constexpr const char* needsAttentionLine = "Some folders need your attention: Activity lists them.";

signals:
    void worktreeSelectionChanged();
    void worktreeGroupingChanged();
    void worktreeFilterChanged();
    void statusMessageChanged();
    void cleanupSheetChanged();
    void isPuttingBackChanged();
    void wakeSessionChanged();
    void trashedBytesChanged();
    void detectedAgentLocationsChanged();
    void dismissedAgentLocationsChanged();
    void isEmptyingTrashChanged();
    void isScanningBroadRootChanged();
    // The launch restore has shown what it could and started what it should.
    void launchRestored();

private:
    void pruneSelection(const std::vector<models::ProjectRecord>& projects);
    void saveScan(const scanner::ScanResult& result);
    void markReverted(std::vector<std::string> ids, std::size_t next, std::shared_ptr<PutBackOutcome> outcome,
                      std::function<void()> done);
    void finishExecution(const std::string& reviewID, const CleanupReviewOutcome& outcome, std::function<void()> done);

    void setStatusMessage(std::string value);
    void setCleanupSheet(std::optional<CleanupSheet> value);
    void setPuttingBack(bool value);
    void setWakeSession(std::unique_ptr<WakeSession> value);
    void setDetectedAgentLocations(AgentLocationList value);
    void setEmptyingTrash(bool value);
    void setScanningBroadRoot(bool value);

    void setTrashedBytes(std::uint64_t value);
    void markEmptied(std::vector<std::string> ids, std::size_t next, std::function<void()> done);

    // The controllers' tool gate: the relief feature's, once it is built.
    ToolGate forwardingToolGate();

    // The other features' actions the model's own code still calls.
    void select(NavigationItem item) { navigation_->select(item); }
    void setSidebarSelection(OptionalNavigationItem value) { navigation_->setSidebarSelection(value); }
    void setActivitySelection(OptionalText value) { navigation_->setActivitySelection(std::move(value)); }
    void setErrorMessage(OptionalText value) { feedback_->setErrorMessage(std::move(value)); }
    void setToast(OptionalToast value) { feedback_->setToast(std::move(value)); }
    void announce(const std::string& text) { feedback_->announce(text); }

    Environment environment_;
    models::FileURL home_;
    // Built first and gone last: anything built after them may tell the user something.
    std::unique_ptr<NavigationFeature> navigation_;
    std::unique_ptr<FeedbackFeature> feedback_;

    // Tracked state, in declaration order.
    ProjectIDSet worktreeSelection_;
    WorktreeGrouping worktreeGrouping_ = WorktreeGrouping::none;
    WorktreeFilter worktreeFilter_ = WorktreeFilter::all;
    std::string statusMessage_;
    std::optional<CleanupSheet> cleanupSheet_;
    bool isPuttingBack_ = false;
    std::unique_ptr<WakeSession> wakeSession_;
    std::uint64_t trashedBytes_ = 0;
    AgentLocationList detectedAgentLocations_;
    NormalizedPathSet dismissedAgentLocations_;
    bool isEmptyingTrash_ = false;
    bool isScanningBroadRoot_ = false;

    // Only the newest of overlapping Trash recounts is published.
    std::uint64_t trashCountGeneration_ = 0;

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
    // The features, built after the controllers they use (and destroyed before them).
    std::unique_ptr<ReliefFeature> reliefFeature_;
    std::unique_ptr<DeveloperDataFeature> developerDataFeature_;
    std::unique_ptr<ComputerFeature> computerFeature_;
    std::unique_ptr<CareFeature> careFeature_;
};

} // namespace korvane::desktop
