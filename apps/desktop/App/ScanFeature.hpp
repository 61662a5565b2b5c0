#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Controllers/ScanEvent.hpp"
#include "Models/SuggestedLocation.hpp"
#include "Presentation/ScanReadings.hpp"

#include "korvane/records/FileURL.hpp"
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppSettings;
class CleanupController;
class DiskState;
class FeedbackFeature;
class HistoryStore;
class NavigationFeature;
class ScanController;
class SettingsStore;
class WorkspaceFeature;
class WorkspacePresenter;

// Property types, named so moc can read them.
using AgentLocationList = std::vector<records::FileURL>;
using NormalizedPathSet = std::set<std::string>;

// The folders Korvane scans: the launch restore, locations dropped, chosen or removed, the agents'
// worktree folders, what each scan event shows, and the disk state after changes on disk.
// Main thread only.
class ScanFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(korvane::desktop::AgentLocationList detectedAgentLocations READ detectedAgentLocations NOTIFY detectedAgentLocationsChanged)
    Q_PROPERTY(korvane::desktop::NormalizedPathSet dismissedAgentLocations READ dismissedAgentLocations NOTIFY dismissedAgentLocationsChanged)
    Q_PROPERTY(bool isScanningBroadRoot READ isScanningBroadRoot NOTIFY isScanningBroadRootChanged)
    Q_PROPERTY(korvane::desktop::ScanOptionalURL root READ root NOTIFY rootChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(korvane::desktop::ScanOptionalDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
    Q_PROPERTY(korvane::desktop::OptionalVolumeStorage volumeStorage READ volumeStorage NOTIFY volumeStorageChanged)

public:
    static constexpr const char* dismissedAgentLocationsKey = "Korvane.dismissedAgentLocations";

    struct Dependencies {
        ScanController& scanController;
        HistoryStore& history;
        WorkspacePresenter& presenter;
        CleanupController& cleanup;
        DiskState& diskState;
        AppSettings& settings;
        SettingsStore& defaults;
        records::FileURL home;
        NavigationFeature& navigation;
        FeedbackFeature& feedback;
        WorkspaceFeature& workspace;
    };

    explicit ScanFeature(Dependencies dependencies, QObject* parent = nullptr);

    const std::string& statusMessage() const { return statusMessage_; }
    // The detail line shown for a scan progress.
    std::string statusMessage(const scanner::ScanProgress& progress) const;
    bool isScanningBroadRoot() const { return isScanningBroadRoot_; }
    const AgentLocationList& detectedAgentLocations() const { return detectedAgentLocations_; }
    const NormalizedPathSet& dismissedAgentLocations() const { return dismissedAgentLocations_; }

    // The user's home folder, which locations are shown relative to.
    const records::FileURL& home() const { return d_.home; }

    // The scan controller's state.
    const ScanOptionalURL& root() const;
    // The root followed by the additional folders; empty without a root.
    std::vector<records::FileURL> locations() const;
    bool isScanning() const;
    const ScanOptionalDate& lastScannedAt() const;
    const OptionalVolumeStorage& volumeStorage() const;
    // The likely project folders of the first-run screen, found once per run.
    const std::vector<SuggestedLocation>& suggestedLocations();
    void chooseRoot(std::optional<records::FileURL> startingAt = std::nullopt);
    void scan();
    void cancelScan();

    // Shows the cached scan of `root` when nothing was scanned yet, then adds uncovered agent folders,
    // or rescans when scan-on-launch is on. Emits `launchRestored` at the end.
    void showCachedResultsThenRefresh(const records::FileURL& root);
    // Folders dropped or chosen: the folders among them are added and scanned.
    void addLocations(const std::vector<records::FileURL>& urls);
    // Stops scanning a location; an agent folder is remembered as dismissed.
    void removeLocation(const records::FileURL& url);
    void chooseAdditionalLocations();
    std::vector<records::FileURL> uncoveredAgentLocations() const;
    // Adds the agent folders no location covers; answers whether it did.
    bool addAgentLocationsIfNeeded();
    void dismissAgentLocation(const records::FileURL& url);
    // Finds the agent folders again (Documents ones only when a location lies in Documents).
    void refreshAgentLocations();
    // Re-reads the volume and the disk watcher and recounts Korvane's items in the Trash;
    // continues with `done` once the count is in.
    void refreshDiskState(std::function<void()> done = {});

    // What the scan controller calls back with (wired at construction).
    void handle(const ScanEvent& event);

signals:
    void statusMessageChanged();
    void detectedAgentLocationsChanged();
    void dismissedAgentLocationsChanged();
    void isScanningBroadRootChanged();
    void rootChanged();
    void locationsChanged();
    void isScanningChanged();
    void lastScannedAtChanged();
    void volumeStorageChanged();
    // The launch restore has shown what it could and started what it should.
    void launchRestored();

private:
    void saveScan(const scanner::ScanResult& result);
    void setStatusMessage(std::string value);
    void setDetectedAgentLocations(AgentLocationList value);
    void setScanningBroadRoot(bool value);

    Dependencies d_;
    std::string statusMessage_;
    AgentLocationList detectedAgentLocations_;
    NormalizedPathSet dismissedAgentLocations_;
    bool isScanningBroadRoot_ = false;
};

} // namespace korvane::desktop
