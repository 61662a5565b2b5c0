#pragma once

#include <QObject>
#include <QThreadPool>

#include "Presentation/AppsFilter.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Services/Clock.hpp"
#include "Services/WakeSource.hpp"

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/devdata/RunningProcess.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/records/FileURL.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane::desktop {

using OptionalDiskMap = std::optional<devdata::DiskMap>;
using OptionalAppInventory = std::optional<devdata::AppInventory>;
using OptionalDiskMapProgress = std::optional<devdata::DiskMapProgress>;
using OptionalDate = std::optional<records::Date>;
using PathSet = std::set<std::string>;
using OptionalPathSet = std::optional<std::set<std::string>>;
using FileURLs = std::vector<records::FileURL>;

// Measures the whole computer for the My Computer and Apps screens: the disk map and the application
// inventory, read in the background on demand and on the smart-scan schedule; which applications run;
// moving applications, their leftovers and installers to the Trash. Main thread only.
class ComputerOverviewController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDiskMap map READ map NOTIFY mapChanged)
    Q_PROPERTY(korvane::desktop::OptionalAppInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(korvane::desktop::OptionalDiskMapProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isReadingApps READ isReadingApps NOTIFY isReadingAppsChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
    Q_PROPERTY(korvane::desktop::PathSet runningApps READ runningApps NOTIFY runningAppsChanged)
    Q_PROPERTY(korvane::desktop::AppsFilter appsFilter READ appsFilter WRITE setAppsFilter NOTIFY appsFilterChanged)
    Q_PROPERTY(korvane::desktop::PathSet appSelection READ appSelection WRITE setAppSelection NOTIFY appSelectionChanged)
    Q_PROPERTY(korvane::desktop::OptionalPathSet planSelection READ planSelection WRITE setPlanSelection NOTIFY planSelectionChanged)
    Q_PROPERTY(bool pendingProjectReview READ pendingProjectReview WRITE setPendingProjectReview NOTIFY pendingProjectReviewChanged)
    Q_PROPERTY(bool isSmartScanRunning READ isSmartScanRunning NOTIFY isSmartScanRunningChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate nextSmartScanAt READ nextSmartScanAt NOTIFY nextSmartScanAtChanged)
    Q_PROPERTY(korvane::desktop::FileURLs allowedLocations READ allowedLocations WRITE setAllowedLocations NOTIFY allowedLocationsChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)

public:
    // Walks the disk; may throw, and throws records::CancellationError once `isCancelled` answers true.
    // `progress` may be called from any thread.
    using MapScanner = std::function<devdata::DiskMap(const FileURLs& allowed,
                                                      const std::function<void(const devdata::DiskMapProgress&)>& progress,
                                                      const std::function<bool()>& isCancelled)>;
    // Reads the applications; a cancelled read may stop early.
    using AppScanner = std::function<devdata::AppInventory(const FileURLs& allowed, const std::function<bool()>& isCancelled)>;
    // Moves one item to the Trash; throws with a sentence for the user.
    using Trasher = std::function<void(const records::FileURL&)>;
    // The distribution package that owns a path, when one does.
    using PackageOwner = std::function<std::optional<std::string>(const std::string& path)>;

    struct Services {
        MapScanner mapScanner{};
        AppScanner appScanner{};
        std::shared_ptr<const devdata::RunningProcessSource> processes{};
        Trasher trash{};
        PackageOwner packageOwner{};
        std::optional<ComputerPaths> paths{};
        std::shared_ptr<Clock> clock{};
        std::shared_ptr<TimerFactory> timers{};
        std::shared_ptr<WakeSource> wake{};
        // Low-priority threads of their own when none is given.
        QThreadPool* pool = nullptr;
    };

    // The map is stale this long after the last refresh ended.
    static constexpr double staleAfter = 1'800;
    // The app model's smart-scan schedule.
    static constexpr double smartScanEvery = 21'600;
    static constexpr double smartScanFirstAfter = 15;

    // Texts of items that stay where they are.
    static constexpr const char* openText = "It's open. Quit it first.";
    static constexpr const char* processesUnknownText = "Korvane couldn't check which apps are running, so it won't change anything.";
    static constexpr const char* notOwnText = "Korvane only moves apps you installed yourself, their data and installers.";
    static constexpr const char* otherUserText = "It belongs to another user, so Korvane leaves it where it is.";
    static constexpr const char* goneText = "It's no longer there.";
    static constexpr const char* packageManagedText = "Your package manager installed it. Remove it with: ";
    static constexpr const char* packageManagedWithoutCommandText = "Your package manager installed it, so remove it there.";

    // Empty services take the defaults: the home folder's map and inventory, /proc, the freedesktop Trash,
    // dpkg, the system clock and timers, logind's wake-ups. Starts no work.
    ComputerOverviewController();
    explicit ComputerOverviewController(Services services, QObject* parent = nullptr);
    ~ComputerOverviewController() override;

    static MapScanner defaultMapScanner();
    static AppScanner defaultAppScanner();

    // Forced: cancels the walk under way, starts a new one and a new application read.
    void refresh();
    // Refreshes the running applications, and the map only when it is stale and no walk is under way.
    void refreshIfStale(records::Date now);
    // A new application read; the map stays.
    void refreshApps();
    void refreshRunningApps();
    // Replaces the loop: `run` first after `firstAfter` seconds, then every `every` seconds, counted on the
    // wall clock so a computer that slept runs it when it wakes past the due time.
    void startSmartScan(double every, double firstAfter, std::function<void()> run);
    void stopSmartScan();

    struct TrashOutcome {
        FileURLs moved;
        std::vector<std::pair<records::FileURL, std::string>> failed;
        bool operator==(const TrashOutcome&) const = default;
    };
    // Moves each location to the Trash in turn, in the background, and hands both lists to `done` on the
    // main thread. Only what the user installed or keeps is moved; a package manager's install is refused
    // with its remove command, a running application with openText.
    void moveToTrash(FileURLs locations, std::function<void(TrashOutcome)> done);
    // Drops the moved items from the inventory and the selection at once.
    void forget(const FileURLs& locations);

    const OptionalDiskMap& map() const { return map_; }
    const OptionalAppInventory& inventory() const { return inventory_; }
    const OptionalDiskMapProgress& progress() const { return progress_; }
    bool isScanning() const { return isScanning_; }
    bool isReadingApps() const { return isReadingApps_; }
    const OptionalDate& lastScannedAt() const { return lastScannedAt_; }
    const PathSet& runningApps() const { return runningApps_; }
    const AppsFilter& appsFilter() const { return appsFilter_; }
    const PathSet& appSelection() const { return appSelection_; }
    const OptionalPathSet& planSelection() const { return planSelection_; }
    bool pendingProjectReview() const { return pendingProjectReview_; }
    bool isSmartScanRunning() const { return loopRunning_; }
    const OptionalDate& nextSmartScanAt() const { return nextSmartScanAt_; }
    const FileURLs& allowedLocations() const { return allowedLocations_; }
    // No permission guards the user's files here.
    bool hasFullDiskAccess() const { return true; }
    const ComputerPaths& paths() const { return paths_; }

    void setAppsFilter(const AppsFilter& filter);
    void setAppSelection(const PathSet& selection);
    void setPlanSelection(const OptionalPathSet& selection);
    void setPendingProjectReview(bool pending);
    void setAllowedLocations(const FileURLs& locations);
    // Runs after every disk-map refresh that ends, failed ones included.
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }
    // Runs after every application read that ends, with what it read.
    void setOnAppsRead(std::function<void(const devdata::AppInventory&)> onAppsRead) { onAppsRead_ = std::move(onAppsRead); }

signals:
    void mapChanged();
    void inventoryChanged();
    void progressChanged();
    void isScanningChanged();
    void isReadingAppsChanged();
    void lastScannedAtChanged();
    void runningAppsChanged();
    void appsFilterChanged();
    void appSelectionChanged();
    void planSelectionChanged();
    void pendingProjectReviewChanged();
    void isSmartScanRunningChanged();
    void nextSmartScanAtChanged();
    void allowedLocationsChanged();
    void hasFullDiskAccessChanged();

private:
    struct TrashRun;
    using Flag = std::shared_ptr<std::atomic<bool>>;

    void setMap(OptionalDiskMap map);
    void setInventory(OptionalAppInventory inventory);
    void setProgress(OptionalDiskMapProgress progress);
    void setIsScanning(bool value);
    void setIsReadingApps(bool value);
    void setLastScannedAt(OptionalDate date);
    void setRunningApps(PathSet apps);
    void setNextSmartScanAt(OptionalDate date);
    void setLoopRunning(bool running);
    void updateRunningApps();
    void scheduleLoop(double seconds);
    void loopTurn(std::uint64_t generation);
    void loopWoke(std::uint64_t generation);
    void trashNext(const std::shared_ptr<TrashRun>& run);
    static void cancel(Flag& flag);

    Services services_;
    ComputerPaths paths_;
    QThreadPool* pool_;

    OptionalDiskMap map_;
    OptionalAppInventory inventory_;
    OptionalDiskMapProgress progress_;
    bool isScanning_ = false;
    bool isReadingApps_ = false;
    OptionalDate lastScannedAt_;
    PathSet runningApps_;
    // Standardized executables of the user's processes at the last reading; none when /proc was unreadable.
    std::optional<std::vector<std::string>> executables_;
    AppsFilter appsFilter_;
    PathSet appSelection_;
    OptionalPathSet planSelection_;
    bool pendingProjectReview_ = false;
    OptionalDate nextSmartScanAt_;
    FileURLs allowedLocations_;
    std::function<void()> onFinished_;
    std::function<void(const devdata::AppInventory&)> onAppsRead_;

    std::uint64_t scanGeneration_ = 0;
    std::uint64_t appsGeneration_ = 0;
    // Set to stop a walk or read that a newer one replaced, so it does not run on to its end.
    Flag scanCancelled_;
    Flag appsCancelled_;

    bool loopRunning_ = false;
    std::uint64_t loopGeneration_ = 0;
    double loopEvery_ = 0;
    std::function<void()> loopRun_;
    std::unique_ptr<Timer> loopTimer_;
    std::unique_ptr<WakeSubscription> loopWake_;
};

} // namespace korvane::desktop
