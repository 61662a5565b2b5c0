#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "App/NavigationItem.hpp"
#include "Controllers/MacOverviewController.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Presentation/AppsFilter.hpp"
#include "Presentation/AppsPresentation.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/MacPlan.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"

#include "korvane/devdata/AppInventory.hpp"
#include "korvane/models/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class CleanupController;
class DeveloperDataController;
class DeveloperDataFeature;
class DiskWatcher;
class DockerController;
class HistoryStore;
class ReliefController;
class ReliefFeature;
class ScanController;

// The whole computer and its applications: the plan of what can go, the user's ticks, the rows'
// actions, one clean-up run of the ticked rows, and moving applications to the Trash. Main
// thread only.
class ComputerFeature final : public QObject {
    Q_OBJECT

public:
    struct Controllers {
        MacOverviewController& mac;
        DeveloperDataController& developerData;
        DockerController& docker;
        ScanController& scanner;
        HistoryStore& history;
        CleanupController& cleanup;
        ReliefController& relief;
        TrendsStore& trends;
        DiskWatcher& diskWatcher;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // Shows a page of the window.
        std::function<void(NavigationItem item)> select;
        // Folders chosen to scan.
        std::function<void(const std::vector<models::FileURL>& urls)> addLocations;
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

    ComputerFeature(Controllers controllers, ReliefFeature& relief, DeveloperDataFeature& developerData,
                    std::shared_ptr<Clock> clock, models::FileURL home, Hooks hooks, QObject* parent = nullptr);

    // The whole-computer plan, built afresh from the controllers on every call.
    MacPlan macPlan() const;
    // The root first, then the additional folders.
    std::vector<models::FileURL> scannedLocations() const;
    // Once both a disk map and the scanned volume are known.
    std::optional<DiskBreakdown> diskBreakdown() const;
    // The bytes of the plan's default selection, never the user's ticks.
    std::uint64_t readyToCleanBytes() const;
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
    // Shows My Computer (closing an idle Free Space Now sheet) and brings the window forward.
    void openMyMac();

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
    const OptionalAppInventory& inventory() const;
    bool isReadingApps() const;
    const PathSet& runningApps() const;
    const PathSet& appSelection() const;
    void setAppSelection(const PathSet& selection);
    bool hasFullDiskAccess() const;
    const ComputerPaths& paths() const;
    // A request from another page to the Apps screen, taken once and set back.
    const AppsFilter& appsFilter() const;
    void setAppsFilter(const AppsFilter& filter);
    void refreshApps();
    void refreshRunningApps();
    const AppUseDays& appUseDays() const;
    const TrendSeries& free() const;
    // Moves each location to the Trash in turn in the background; `done` has, on the main thread,
    // what moved and what stayed with why.
    void moveAppFilesToTrash(FileURLs locations, std::function<void(FileURLs moved, AppsPage::TrashFailures failed)> done);
    // Drops the moved items from the inventory and the selection at once.
    void forgetApps(const FileURLs& locations);
    // The volume's free space read again and the disk watcher's sample, after something moved.
    void sampleDiskSpace();

signals:
    void inventoryChanged();
    void isReadingAppsChanged();
    void runningAppsChanged();
    void appSelectionChanged();
    void hasFullDiskAccessChanged();
    void appsFilterChanged();
    void appUseDaysChanged();
    void freeChanged();

private:
    struct AppsTrashRun;
    void trashApps(std::shared_ptr<AppsTrashRun> run);

    MacOverviewController& mac_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    ScanController& scanner_;
    HistoryStore& history_;
    CleanupController& cleanup_;
    ReliefController& reliefController_;
    TrendsStore& trends_;
    DiskWatcher& diskWatcher_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    std::shared_ptr<Clock> clock_;
    models::FileURL home_;
    Hooks hooks_;
};

} // namespace korvane::desktop
