#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "App/NavigationItem.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/ComputerOverviewController.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Models/KVViewMode.hpp"
#include "Presentation/AppsFilter.hpp"
#include "Presentation/AppsPresentation.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/ComputerPlan.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"
#include "Services/SettingsStore.hpp"

#include "korvane/devdata/AppInventory.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class CleanupController;
class DeveloperDataFeature;
class DiskWatcher;
class DockerController;
class HistoryStore;
class ReliefController;
class ReliefFeature;

// The whole computer and its applications: the plan of what can go, the user's ticks, the rows'
// actions, one clean-up run of the ticked rows, and moving applications to the Trash. Main
// thread only.
class ComputerFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDiskMap map READ map NOTIFY mapChanged)
    Q_PROPERTY(korvane::desktop::OptionalAppInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(korvane::desktop::OptionalDiskMapProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
    Q_PROPERTY(korvane::desktop::OptionalPathSet planSelection READ planSelection WRITE setPlanSelection NOTIFY planSelectionChanged)
    Q_PROPERTY(bool pendingProjectReview READ pendingProjectReview NOTIFY pendingProjectReviewChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate nextSmartScanAt READ nextSmartScanAt NOTIFY nextSmartScanAtChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    Q_PROPERTY(korvane::desktop::DevDataMeasurementList developerDataMeasurements READ developerDataMeasurements NOTIFY developerDataMeasurementsChanged)
    Q_PROPERTY(bool isMeasuringDeveloperData READ isMeasuringDeveloperData NOTIFY isMeasuringDeveloperDataChanged)
    Q_PROPERTY(korvane::desktop::OptionalVolumeStorage scannedVolume READ scannedVolume NOTIFY scannedVolumeChanged)
    Q_PROPERTY(korvane::desktop::OptionalVolumeSpace diskStorage READ diskStorage NOTIFY diskStorageChanged)
    Q_PROPERTY(korvane::advisor::DiskLevel diskLevel READ diskLevel NOTIFY diskLevelChanged)
    Q_PROPERTY(korvane::desktop::OptionalBurnRate diskBurnRate READ diskBurnRate NOTIFY diskBurnRateChanged)
    Q_PROPERTY(korvane::desktop::TrendSeries freeSpaceHistory READ freeSpaceHistory NOTIFY freeSpaceHistoryChanged)
    Q_PROPERTY(korvane::desktop::AppUseDays appUseDays READ appUseDays NOTIFY appUseDaysChanged)

public:
    struct Controllers {
        ComputerOverviewController& computerOverview;
        DeveloperDataController& developerData;
        DockerController& docker;
        ScanController& scanner;
        HistoryStore& history;
        CleanupController& cleanup;
        ReliefController& relief;
        DiskWatcher& diskWatcher;
        TrendsStore& trends;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // Shows a page of the window.
        std::function<void(NavigationItem item)> select;
        // Folders chosen to scan.
        std::function<void(const std::vector<records::FileURL>& urls)> addLocations;
        // The Worktrees table shows every worktree.
        std::function<void()> showAllWorktrees;
        std::function<void()> openTrash;
        std::function<void(std::function<void()> done)> refreshDiskState;
        std::function<void(std::string message)> raiseAlert;
        std::function<void(CleanupToast toast)> showToast;
        std::function<void()> requestMainWindow;
        // After a clean ran: the launcher badge follows what is left.
        std::function<void()> updateLauncherBadge;
    };

    // `defaults` keeps the My Computer page's mode.
    ComputerFeature(Controllers controllers, ReliefFeature& relief, DeveloperDataFeature& developerData,
                    std::shared_ptr<Clock> clock, std::shared_ptr<SettingsStore> defaults, records::FileURL home,
                    Hooks hooks, QObject* parent = nullptr);

    // The whole-computer overview as its controller keeps it.
    const OptionalDiskMap& map() const;
    const OptionalAppInventory& inventory() const;
    const OptionalDiskMapProgress& progress() const;
    bool isScanning() const;
    const OptionalDate& lastScannedAt() const;
    // None until the user ticks anything.
    const OptionalPathSet& planSelection() const;
    void setPlanSelection(const OptionalPathSet& selection);
    bool pendingProjectReview() const;
    const OptionalDate& nextSmartScanAt() const;
    bool hasFullDiskAccess() const;
    const ComputerPaths& paths() const;
    // Developer data as its measuring keeps it.
    const DevDataMeasurementList& developerDataMeasurements() const;
    bool isMeasuringDeveloperData() const;
    std::uint64_t developerDataOnDiskBytes() const;
    // The volume of the scanned folders.
    const OptionalVolumeStorage& scannedVolume() const;
    // The disk watcher's reading of the home volume.
    const OptionalVolumeSpace& diskStorage() const;
    advisor::DiskLevel diskLevel() const;
    const OptionalBurnRate& diskBurnRate() const;
    // The trends' free space by day, and the days each application was used.
    const TrendSeries& freeSpaceHistory() const;
    const AppUseDays& appUseDays() const;
    // The My Computer page's mode, stored.
    KVViewMode myComputerMode() const;
    void setMyComputerMode(KVViewMode mode);

    // The whole-computer plan, built afresh from the controllers on every call.
    ComputerPlan computerPlan() const;
    // The root first, then the additional folders.
    std::vector<records::FileURL> scannedLocations() const;
    // Once both a disk map and the scanned volume are known.
    std::optional<DiskBreakdown> diskBreakdown() const;
    // The bytes of the plan's default selection, never the user's ticks.
    std::uint64_t readyToCleanBytes() const;
    // The user's ticks (the plan's default until they tick anything), among the selectable items.
    std::set<std::string> computerSelection() const;
    void toggleComputerSelection(const std::string& id);
    // Ticks every selectable item of the tier, or unticks them when all are ticked.
    void toggleComputerTier(ComputerPlanTier tier);
    // What a plan row's or an insight's button does.
    void perform(const ComputerPlanAction& action);
    void refreshComputer(bool force = false);
    // The ticked rows as one Free Space Now run; the idle-projects review follows it.
    void cleanUpComputer();
    void reviewIdleProjects();
    // Shows My Computer (closing an idle Free Space Now sheet) and brings the window forward.
    void openMyComputer();
    // The retry of one row of the Free Space Now sheet; afterwards the receipts and the computer are
    // read again, as after the whole run.
    void rerunFreeSpaceRow(const std::string& id);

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

    // What the Apps screen shows and asks, as the whole-computer controller and the trends keep it.
    bool isReadingApps() const;
    const PathSet& runningApps() const;
    const PathSet& appSelection() const;
    void setAppSelection(const PathSet& selection);
    // A request from another page to the Apps screen, taken once and set back.
    const AppsFilter& appsFilter() const;
    void setAppsFilter(const AppsFilter& filter);
    void refreshApps();
    void refreshRunningApps();
    // Moves each location to the Trash in turn in the background; `done` has, on the main thread,
    // what moved and what stayed with why.
    void moveAppFilesToTrash(FileURLs locations, std::function<void(FileURLs moved, AppsPage::TrashFailures failed)> done);
    // Drops the moved items from the inventory and the selection at once.
    void forgetApps(const FileURLs& locations);
    // The volume's free space read again and the disk watcher's sample, after something moved.
    void sampleDiskSpace();

signals:
    void mapChanged();
    void inventoryChanged();
    void progressChanged();
    void isScanningChanged();
    void lastScannedAtChanged();
    void planSelectionChanged();
    void pendingProjectReviewChanged();
    void nextSmartScanAtChanged();
    void hasFullDiskAccessChanged();
    // Something else the plan is built from changed: running applications, Docker, the scanned
    // projects or folders.
    void planInputsChanged();
    void developerDataMeasurementsChanged();
    void isMeasuringDeveloperDataChanged();
    void developerDataGrowthChanged();
    void developerDataMemoryChanged();
    void scannedVolumeChanged();
    void diskStorageChanged();
    void diskLevelChanged();
    void diskBurnRateChanged();
    void freeSpaceHistoryChanged();
    void appUseDaysChanged();
    void isReadingAppsChanged();
    void runningAppsChanged();
    void appSelectionChanged();
    void appsFilterChanged();

private:
    struct AppsTrashRun;
    void trashApps(std::shared_ptr<AppsTrashRun> run);

    ComputerOverviewController& computerOverview_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    ScanController& scanner_;
    HistoryStore& history_;
    CleanupController& cleanup_;
    ReliefController& reliefController_;
    DiskWatcher& diskWatcher_;
    TrendsStore& trends_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SettingsStore> defaults_;
    records::FileURL home_;
    Hooks hooks_;
};

} // namespace korvane::desktop
