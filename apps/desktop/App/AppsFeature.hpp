#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Presentation/AppsFilter.hpp"
#include "Presentation/AppsPresentation.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Presentation/ComputerReadings.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Presentation/TrendSeries.hpp"

#include "korvane/devdata/AppInventory.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppsInventoryController;
class ComputerOverviewController;
class DiskWatcher;
class ScanController;
class TrendsStore;

// The Apps screen: the applications the computer holds, which of them run, the user's ticks, a
// request from another page, and moving applications, their data, leftovers and installers to the
// Trash (from the screen with a toast, or as one step of a Free Space Now run). Main thread only.
class AppsFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalAppInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(bool isReadingApps READ isReadingApps NOTIFY isReadingAppsChanged)
    Q_PROPERTY(korvane::desktop::PathSet runningApps READ runningApps NOTIFY runningAppsChanged)
    Q_PROPERTY(korvane::desktop::PathSet appSelection READ appSelection WRITE setAppSelection NOTIFY appSelectionChanged)
    Q_PROPERTY(korvane::desktop::AppsFilter appsFilter READ appsFilter WRITE setAppsFilter NOTIFY appsFilterChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    Q_PROPERTY(korvane::desktop::AppUseDays appUseDays READ appUseDays NOTIFY appUseDaysChanged)
    Q_PROPERTY(korvane::desktop::TrendSeries freeSpaceHistory READ freeSpaceHistory NOTIFY freeSpaceHistoryChanged)

public:
    struct Controllers {
        AppsInventoryController& inventory;
        // Keeps the paths and the access the applications are read with.
        ComputerOverviewController& computerOverview;
        ScanController& scanController;
        DiskWatcher& diskWatcher;
        TrendsStore& trends;
    };
    // What lives in other areas of the application.
    struct Hooks {
        std::function<void(CleanupToast toast)> showToast;
        // Shows an item in the file manager.
        std::function<void(const records::FileURL& url)> reveal;
    };

    struct Dependencies {
        Controllers controllers;
        Hooks hooks;
    };

    explicit AppsFeature(Dependencies dependencies, QObject* parent = nullptr);

    // The applications as the whole-computer controller reads them.
    const OptionalAppInventory& inventory() const;
    bool isReadingApps() const;
    const PathSet& runningApps() const;
    const PathSet& appSelection() const;
    void setAppSelection(const PathSet& selection);
    // A request from another page to the Apps screen, taken once and set back.
    const AppsFilter& appsFilter() const;
    void setAppsFilter(const AppsFilter& filter);
    bool hasFullDiskAccess() const;
    const ComputerPaths& paths() const;
    // The days each application was used, and the free space by day, as the trends keep them.
    const AppUseDays& appUseDays() const;
    const TrendSeries& freeSpaceHistory() const;

    void refreshApps();
    void refreshRunningApps();
    void reveal(const records::FileURL& url);

    // Moves each application's own folder or file first and the data it keeps only once that went, then
    // the leftovers and installers together; the inventory forgets what moved.
    void trash(const std::vector<devdata::InstalledApp>& apps, const std::vector<devdata::AppLeftover>& leftovers,
               const std::vector<devdata::DownloadedInstaller>& installers, std::function<void(AppsTrashOutcome)> done);
    // The Apps screen's confirmed Move to Trash: the move, a toast of what moved and why the rest stayed,
    // then the applications read again and the free space measured. `done` follows with the moved bytes.
    void moveToTrash(AppsPage::Selection items, std::function<void(std::uint64_t movedBytes)> done = {});
    // The Free Space Now step of a plan row with an apps action.
    ReliefStep appsStep(const AppsFilter& filter, const std::string& title, const std::string& id);

signals:
    void inventoryChanged();
    void isReadingAppsChanged();
    void runningAppsChanged();
    void appSelectionChanged();
    void appsFilterChanged();
    void hasFullDiskAccessChanged();
    void appUseDaysChanged();
    void freeSpaceHistoryChanged();

private:
    struct TrashRun;
    void trashNext(std::shared_ptr<TrashRun> run);

    ComputerOverviewController& computerOverview_;
    AppsInventoryController& inventory_;
    ScanController& scanController_;
    DiskWatcher& diskWatcher_;
    TrendsStore& trends_;
    Hooks hooks_;
};

} // namespace korvane::desktop
