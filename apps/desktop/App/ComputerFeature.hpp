#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "App/NavigationItem.hpp"
#include "Models/KVViewMode.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Presentation/ComputerPlan.hpp"
#include "Presentation/ComputerReadings.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/TrendSeries.hpp"
#include "Services/Clock.hpp"
#include "Services/SettingsStore.hpp"

#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppsFeature;
class CleanupController;
class ComputerOverviewController;
class DeveloperDataController;
class DeveloperDataFeature;
class DiskState;
class DiskWatcher;
class DockerController;
class HistoryStore;
class ReliefController;
class ReliefFeature;
class ScanController;
class TrendsStore;

// The My Computer screen: the plan of what can go on the whole computer, the user's ticks, the rows'
// actions, one clean-up run of the ticked rows, and the walk, disk and developer-data state it shows.
// Main thread only.
class ComputerFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDiskMap map READ map NOTIFY mapChanged)
    Q_PROPERTY(korvane::desktop::OptionalAppInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(korvane::desktop::OptionalDiskMapProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(korvane::desktop::ComputerScanState scanState READ scanState NOTIFY scanStateChanged)
    Q_PROPERTY(korvane::desktop::OptionalPathSet planSelection READ planSelection WRITE setPlanSelection NOTIFY planSelectionChanged)
    // Read as the Free Space Now sheet closes, so no signal of its own.
    Q_PROPERTY(bool pendingProjectReview READ pendingProjectReview)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    Q_PROPERTY(korvane::desktop::ComputerDeveloperData developerData READ developerData NOTIFY developerDataChanged)
    Q_PROPERTY(korvane::desktop::ComputerDiskState diskState READ diskState NOTIFY diskStateChanged)
    Q_PROPERTY(korvane::desktop::TrendSeries freeSpaceHistory READ freeSpaceHistory NOTIFY freeSpaceHistoryChanged)

public:
    struct Controllers {
        ComputerOverviewController& computerOverview;
        DeveloperDataController& developerData;
        DockerController& docker;
        ScanController& scanController;
        HistoryStore& history;
        CleanupController& cleanup;
        ReliefController& relief;
        DiskWatcher& diskWatcher;
        TrendsStore& trends;
        DiskState& diskState;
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
        std::function<void(std::string message)> raiseAlert;
        std::function<void()> requestMainWindow;
        // After a clean ran: the launcher badge follows what is left.
        std::function<void()> updateLauncherBadge;
    };

    struct Dependencies {
        Controllers controllers;
        ReliefFeature& relief;
        DeveloperDataFeature& developerData;
        // Moves the applications of a plan row.
        AppsFeature& apps;
        std::shared_ptr<Clock> clock;
        // Keeps the My Computer page's mode.
        std::shared_ptr<SettingsStore> defaults;
        records::FileURL home;
        Hooks hooks;
    };

    explicit ComputerFeature(Dependencies dependencies, QObject* parent = nullptr);

    // The whole-computer overview as its controller keeps it.
    const OptionalDiskMap& map() const;
    const OptionalAppInventory& inventory() const;
    const OptionalDiskMapProgress& progress() const;
    ComputerScanState scanState() const;
    // None until the user ticks anything.
    const OptionalPathSet& planSelection() const;
    void setPlanSelection(const OptionalPathSet& selection);
    // A run of ticked rows named the idle projects: their review follows once the sheet closes.
    bool pendingProjectReview() const;
    bool hasFullDiskAccess() const;
    // Whether Homebrew is installed, so its own clean-up can be offered; looked for once per run.
    bool hasHomebrew() const;
    const ComputerPaths& paths() const;
    ComputerDeveloperData developerData() const;
    ComputerDiskState diskState() const;
    // The trends' free space by day.
    const TrendSeries& freeSpaceHistory() const;
    // The My Computer page's mode, stored.
    KVViewMode myComputerMode() const;
    void setMyComputerMode(KVViewMode mode);

    // The whole-computer plan, built afresh from the controllers on every call.
    ComputerPlan computerPlan() const;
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

signals:
    void mapChanged();
    void inventoryChanged();
    void progressChanged();
    void scanStateChanged();
    void planSelectionChanged();
    void hasFullDiskAccessChanged();
    // Something else the plan is built from changed: running applications, Docker, the scanned
    // projects or folders.
    void planInputsChanged();
    // Also when developer data's growth or the memory reading changes.
    void developerDataChanged();
    void diskStateChanged();
    void freeSpaceHistoryChanged();

private:
    // The root first, then the additional folders.
    std::vector<records::FileURL> scannedLocations() const;

    ComputerOverviewController& computerOverview_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    ScanController& scanController_;
    HistoryStore& history_;
    CleanupController& cleanup_;
    ReliefController& reliefController_;
    DiskWatcher& diskWatcher_;
    TrendsStore& trends_;
    DiskState& diskState_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    AppsFeature& apps_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SettingsStore> defaults_;
    records::FileURL home_;
    Hooks hooks_;
    // A first map of the computer asked for while the projects' scan walks the same disk on
    // the same pool: it starts once that scan ends.
    bool mapWaitsForScan_ = false;
};

} // namespace korvane::desktop
