#pragma once

#include <QObject>
#include <QThreadPool>

#include "Controllers/AppsInventoryController.hpp"
#include "Presentation/AppsFilter.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Presentation/ComputerReadings.hpp"
#include "Services/Clock.hpp"
#include "Services/WakeSource.hpp"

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

// Measures the whole computer for the My Computer screen: the disk map, read in the background on demand
// and on the smart-scan schedule, with the applications of the Apps screen read again alongside; the
// plan's ticks. Main thread only.
class ComputerOverviewController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDiskMap map READ map NOTIFY mapChanged)
    Q_PROPERTY(korvane::desktop::OptionalDiskMapProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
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

    // The application services go to the applications' own controller.
    struct Services {
        MapScanner mapScanner{};
        AppsInventoryController::AppScanner appScanner{};
        std::shared_ptr<const devdata::RunningProcessSource> processes{};
        AppsInventoryController::Trasher trash{};
        AppsInventoryController::PackageOwner packageOwner{};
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

    // Empty services take the defaults: the home folder's map and inventory, /proc, the freedesktop Trash,
    // dpkg, the system clock and timers, logind's wake-ups. Starts no work.
    ComputerOverviewController();
    explicit ComputerOverviewController(Services services, QObject* parent = nullptr);
    ~ComputerOverviewController() override;

    // The applications, read again with every forced refresh.
    AppsInventoryController& apps() const { return *apps_; }

    // Forced: cancels the walk under way, starts a new one and a new application read.
    void refresh();
    // Refreshes the running applications, and the map only when it is stale and no walk is under way.
    void refreshIfStale(records::Date now);
    // Replaces the loop: `run` first after `firstAfter` seconds, then every `every` seconds, counted on the
    // wall clock so a computer that slept runs it when it wakes past the due time.
    void startSmartScan(double every, double firstAfter, std::function<void()> run);
    void stopSmartScan();

    const OptionalDiskMap& map() const { return map_; }
    const OptionalDiskMapProgress& progress() const { return progress_; }
    bool isScanning() const { return isScanning_; }
    const OptionalDate& lastScannedAt() const { return lastScannedAt_; }
    const OptionalPathSet& planSelection() const { return planSelection_; }
    bool pendingProjectReview() const { return pendingProjectReview_; }
    bool isSmartScanRunning() const { return loopRunning_; }
    const OptionalDate& nextSmartScanAt() const { return nextSmartScanAt_; }
    const FileURLs& allowedLocations() const { return allowedLocations_; }
    // No permission guards the user's files here.
    bool hasFullDiskAccess() const { return true; }
    const ComputerPaths& paths() const { return paths_; }

    void setPlanSelection(const OptionalPathSet& selection);
    void setPendingProjectReview(bool pending);
    void setAllowedLocations(const FileURLs& locations);
signals:
    // After every disk-map refresh that ends, failed ones included.
    void refreshFinished();
    void mapChanged();
    void progressChanged();
    void isScanningChanged();
    void lastScannedAtChanged();
    void planSelectionChanged();
    void pendingProjectReviewChanged();
    void isSmartScanRunningChanged();
    void nextSmartScanAtChanged();
    void allowedLocationsChanged();
    void hasFullDiskAccessChanged();

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    void setMap(OptionalDiskMap map);
    void setProgress(OptionalDiskMapProgress progress);
    void setIsScanning(bool value);
    void setLastScannedAt(OptionalDate date);
    void setNextSmartScanAt(OptionalDate date);
    void setLoopRunning(bool running);
    void scheduleLoop(double seconds);
    void loopTurn(std::uint64_t generation);
    void loopWoke(std::uint64_t generation);
    static void cancel(Flag& flag);

    Services services_;
    ComputerPaths paths_;
    QThreadPool* pool_;
    std::unique_ptr<AppsInventoryController> apps_;

    OptionalDiskMap map_;
    OptionalDiskMapProgress progress_;
    bool isScanning_ = false;
    OptionalDate lastScannedAt_;
    OptionalPathSet planSelection_;
    bool pendingProjectReview_ = false;
    OptionalDate nextSmartScanAt_;
    FileURLs allowedLocations_;

    std::uint64_t scanGeneration_ = 0;
    // Set to stop a walk that a newer one replaced, so it does not run on to its end.
    Flag scanCancelled_;

    bool loopRunning_ = false;
    std::uint64_t loopGeneration_ = 0;
    double loopEvery_ = 0;
    std::function<void()> loopRun_;
    std::unique_ptr<Timer> loopTimer_;
    std::unique_ptr<WakeSubscription> loopWake_;
};

} // namespace korvane::desktop
