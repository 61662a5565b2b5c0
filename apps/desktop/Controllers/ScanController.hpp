#pragma once

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/ScanEvent.hpp"
#include "Controllers/ScanLocations.hpp"
#include "Controllers/ScanProgressAccumulator.hpp"
#include "Controllers/ScanWork.hpp"
#include "Presentation/ScanReadings.hpp"
#include "Models/VolumeStorage.hpp"
#include "Services/Clock.hpp"
#include "Services/FolderChooser.hpp"
#include "Services/ProjectRootStore.hpp"
#include "korvane/advisor/Recommendation.hpp"
#include "korvane/persistence/ScanRecords.hpp"
#include "korvane/advisor/RecommendationEngine.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RepositoryRecord.hpp"
#include "korvane/records/ScanIssue.hpp"
#include "korvane/safety/ProjectUsage.hpp"
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// Property types, named so moc can read them.
using ScanRepositoryList = std::vector<records::RepositoryRecord>;
using ScanProjectList = std::vector<records::ProjectRecord>;
using ScanIssueList = std::vector<records::ScanIssue>;
using ScanRecommendationList = std::vector<advisor::Recommendation>;
using ScanOptionalProgress = std::optional<scanner::ScanProgress>;
using ProjectUsageMap = std::map<std::string, safety::ProjectUsage>;

// Owns the folders to scan and everything shown about their last scan. Runs the engine on a
// pool, streams measured projects and progress back in batches every 100 ms, publishes the
// merged result at the end, and puts back what was shown before when a scan is cancelled or fails.
// Lives on the main thread; every property notifies only on a real change.
class ScanController : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::ScanRepositoryList repositories READ repositories NOTIFY repositoriesChanged)
    Q_PROPERTY(korvane::desktop::ScanProjectList projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(korvane::desktop::ScanIssueList scanIssues READ scanIssues NOTIFY scanIssuesChanged)
    Q_PROPERTY(korvane::desktop::ScanRecommendationList recommendations READ recommendations NOTIFY recommendationsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(korvane::desktop::ScanOptionalProgress scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(korvane::desktop::ScanOptionalDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
    Q_PROPERTY(korvane::desktop::ProjectUsageMap projectUsage READ projectUsage NOTIFY projectUsageChanged)
    Q_PROPERTY(korvane::desktop::OptionalVolumeStorage volumeStorage READ volumeStorage NOTIFY volumeStorageChanged)

public:
    using VolumeReader = std::function<std::optional<VolumeStorage>(const records::FileURL&)>;

    struct Environment {
        // The remembered folders; without one, nothing is remembered across launches.
        std::shared_ptr<ProjectRootStore> rootStore;
        // Asks the user for folders; without one the choosers do nothing.
        std::shared_ptr<FolderChooser> folderChooser;
        ScanWork::Work work = ScanWork::defaultWork();
        // Where the suggested folders are looked for, and what the broad-root test compares with.
        records::FileURL homeDirectory;
        ScanWork::UsageReader usageReader = ScanWork::defaultUsageReader();
        VolumeReader volumeReader = &VolumeStorage::read;
        // Read on the engine's thread too, for the time of a merged result.
        std::shared_ptr<Clock> clock = SystemClock::shared();
        std::shared_ptr<TimerFactory> timers = QtTimerFactory::shared();
        QThreadPool* pool = QThreadPool::globalInstance();
    };

    // Takes the locations from the remembered folders; saves nothing, scans nothing, sends nothing.
    explicit ScanController(Environment environment, QObject* parent = nullptr);
    ~ScanController() override;

    // The folders to scan; changing them rescans.
    ScanLocations& folders() const { return *folders_; }
    const ScanRepositoryList& repositories() const { return repositories_; }
    const ScanProjectList& projects() const { return projects_; }
    const ScanIssueList& scanIssues() const { return scanIssues_; }
    const ScanRecommendationList& recommendations() const { return recommendations_; }
    bool isScanning() const { return isScanning_; }
    const ScanOptionalProgress& scanProgress() const { return scanProgress_; }
    const ScanOptionalDate& lastScannedAt() const { return lastScannedAt_; }
    const ProjectUsageMap& projectUsage() const { return projectUsage_; }
    const OptionalVolumeStorage& volumeStorage() const { return volumeStorage_; }

    // The locations a scan covers.
    std::vector<records::FileURL> scannedLocations() const { return folders_->locations(); }

    // Whether a scan or a change of locations may start now (false while a cleanup executes).
    void setCanStartScan(std::function<bool()> canStartScan) { canStartScan_ = std::move(canStartScan); }

    // Reads the root's volume again; notifies only when it changed.
    void refreshVolumeStorage();

    // Scans every location, replacing a running scan.
    void scan();
    // Stops the running scan and puts back what was shown before it.
    void cancelScan();
    // Shows the cached scan of the root, once, before anything else was shown. Returns whether it did.
    bool showCachedResults(const scanner::ScanResult& result, records::Date savedAt);
    // The same for a cache as the history stores it, decoded off the main thread (a large one
    // takes a while); `done` on the main thread with whether it showed it. Nothing once it is gone.
    void showCachedScan(const persistence::ScanCacheRecord& record, std::function<void(bool shown)> done);
    // Asks, off the main thread, which shown projects running processes use; the newest request
    // applies unless results were published meanwhile.
    void refreshProjectUsage(const std::vector<records::ProjectRecord>& projects);

signals:
    // Every event of a scan, on the main thread, as it happens.
    void scanEvent(const korvane::desktop::ScanEvent& event);
    void repositoriesChanged();
    void projectsChanged();
    void scanIssuesChanged();
    void recommendationsChanged();
    void isScanningChanged();
    void scanProgressChanged();
    void lastScannedAtChanged();
    void projectUsageChanged();
    void volumeStorageChanged();

private:
    struct DisplayedResults {
        ScanOptionalURL root;
        ScanRepositoryList repositories;
        ScanProjectList projects;
        ScanIssueList issues;
        ScanRecommendationList recommendations;
        ScanOptionalDate lastScannedAt;

        bool hasResults() const { return lastScannedAt.has_value() || !projects.empty(); }
    };

    struct ActiveScan {
        std::uint64_t generation = 0;
        std::shared_ptr<ScanCancellationFlag> cancellation;
        // The 100 ms drain loop; destroying it stops the loop.
        std::unique_ptr<Timer> drain;
        DisplayedResults previous;
    };

    DisplayedResults displayedResults() const;
    void publish(const DisplayedResults& results);
    void stopActiveScan();
    std::optional<std::int64_t> apply(ScanProgressAccumulator::Drain batch, std::uint64_t generation);
    void engineEnded(std::uint64_t generation, BackgroundOutcome<ScanWork::Output> outcome,
                     const records::FileURL& root);
    void finish(BackgroundOutcome<ScanWork::Output> outcome, const records::FileURL& root,
                const DisplayedResults& previous);
    void send(const ScanEvent& event);
    void setRepositories(ScanRepositoryList value);
    void setProjects(ScanProjectList value);
    void setScanIssues(ScanIssueList value);
    void setRecommendations(ScanRecommendationList value);
    void setIsScanning(bool value);
    void setScanProgress(ScanOptionalProgress value);
    void setLastScannedAt(ScanOptionalDate value);

    Environment environment_;
    std::function<bool()> canStartScan_;

    std::unique_ptr<ScanLocations> folders_;
    ScanRepositoryList repositories_;
    ScanProjectList projects_;
    ScanIssueList scanIssues_;
    ScanRecommendationList recommendations_;
    bool isScanning_ = false;
    ScanOptionalProgress scanProgress_;
    ScanOptionalDate lastScannedAt_;
    ProjectUsageMap projectUsage_;
    OptionalVolumeStorage volumeStorage_;

    // The root whose results are on screen.
    ScanOptionalURL resultsRoot_;
    std::optional<ActiveScan> activeScan_;
    RequestGeneration scanGenerations_;
    // Every publish makes the sweeps started before it stale, and so does every newer sweep.
    RequestGeneration usageSweeps_;
};

} // namespace korvane::desktop
