#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DockerController.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataCleaningState.hpp"
#include "Services/Clock.hpp"
#include "Services/ItemRevealer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class HistoryStore;
class ReliefFeature;
class ScanController;

// Developer data and Docker: the Developer Data page's clean and review, the clean sheet's one
// session, and the Docker page's clean-up, each run as Free Space Now steps. Main thread only.
class DeveloperDataFeature final : public QObject {
    Q_OBJECT

public:
    struct Controllers {
        DeveloperDataController& developerData;
        DockerController& docker;
        ScanController& scanner;
        HistoryStore& history;
    };
    struct Environment {
        std::shared_ptr<Clock> clock;
        QThreadPool* pool = nullptr;
        std::shared_ptr<const devdata::RunningProcessSource> runningProcesses;
        std::shared_ptr<ItemRevealer> revealer;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // Shows the Developer Data page.
        std::function<void()> showDeveloperDataPage;
        std::function<void(std::string message)> raiseAlert;
        std::function<void(std::string text)> announce;
        std::function<void(std::optional<CleanupToast> toast)> showToast;
        // After a clean ran: the launcher badge follows what is left.
        std::function<void()> updateLauncherBadge;
    };

    DeveloperDataFeature(Controllers controllers, ReliefFeature& relief, Environment environment, Hooks hooks,
                         QObject* parent = nullptr);
    ~DeveloperDataFeature() override;

    // Shows the Developer Data page with one target selected.
    void openDeveloperData(const std::string& target);
    // Opens the clean sheet's session for `plan`, in review with the in-use check's reason;
    // ignored while a session runs.
    void reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan);
    DevDataCleaningSession* devDataCleaning() const { return devDataCleaning_.get(); }
    // The clean sheet closes with nothing; notifies on every assignment. Ignored while it runs.
    void closeDevDataCleaning();
    // Check Again of the clean sheet: the in-use check once more, off the main thread; the session
    // takes the verdict only while it is still the one shown and still in review.
    void checkDevDataCleaningAgain();
    // Whether the sheet's cleaning runs now.
    bool isCleaning() const;
    // What the clean sheet shows of the session open now, and its Run; none open: no sheet.
    // The log and the state's texts come from the tools: views show them as plain text.
    std::optional<std::string> devDataCleaningID() const;
    std::optional<DevDataCleaningPlan> devDataCleaningPlan() const;
    DevDataCleaningState devDataCleaningState() const;
    QString devDataCleaningLog() const;
    // Starts the open session from a review without a blocking reason; answers whether it started.
    bool runDevDataCleaning();
    // The Developer Data page's Clean: the ticked targets at their keep-what's-in-use level as one
    // Free Space Now run, the user's ticks cleared once it ran. Nothing when no step results; a run
    // refused because one is busy says so and keeps the ticks.
    void cleanDeveloperData(const std::set<std::string>& ids);
    // Shows the items selected in the file manager, in one window.
    void showInFileManager(const std::vector<std::string>& paths);
    // Docker clean-up: the ticked build cache (entries unused for a week), images and volumes as up
    // to three steps of a Free Space Now run. A run refused because one is busy says so and keeps
    // the ticks.
    void cleanUpDocker(const std::set<std::string>& imageIDs, bool buildCache, const std::set<std::string>& volumeNames);

    // What the Developer Data page shows, as the developer-data controller keeps it.
    const DevDataMeasurementList& measurements() const;
    const OptionalMemorySnapshot& memory() const;
    bool isScanning() const;
    const OptionalScanDate& lastScannedAt() const;
    const OptionalTargetID& selection() const;
    void setSelection(OptionalTargetID id);
    const DevDataGrowthMap& growth() const;
    const OptionalTargetIDs& cleanChoice() const;
    void setCleanChoice(OptionalTargetIDs choice);
    KVViewMode viewMode() const;
    void setViewMode(KVViewMode mode);
    void refresh();
    void refreshIfStale(records::Date now);
    // Whether a Free Space Now run is on, which the page's Clean waits for.
    bool isReliefBusy() const;

    // What the Docker page shows, as the Docker controller keeps it.
    const OptionalDockerInventory& dockerInventory() const;
    OptionalBool isDockerAvailable() const;
    bool isDockerLoading() const;
    const StringSet& dockerDeselected() const;
    void setDockerDeselected(StringSet ids);
    const StringSet& dockerTickedVolumes() const;
    void setDockerTickedVolumes(StringSet names);
    void refreshDocker();
    void refreshDockerIfStale(records::Date now);
    // Why Docker did not answer: as the developer-data scan put it on the Docker engine target (a
    // socket that refuses this user says how to get in), else the reader's own reason.
    std::optional<std::string> dockerEngineNote() const;

    // Ends the sheet's session together with `others` (the running steps' sessions), as the
    // application closes.
    void endSessions(std::vector<DevDataCleaningSession*> others);

signals:
    void devDataCleaningChanged();
    void devDataCleaningStateChanged();
    void devDataCleaningLogChanged();
    void measurementsChanged();
    void memoryChanged();
    void isScanningChanged();
    void lastScannedAtChanged();
    void selectionChanged();
    void growthChanged();
    void cleanChoiceChanged();
    void viewModeChanged();
    void reliefBusyChanged();
    void dockerInventoryChanged();
    void dockerAvailableChanged();
    void dockerLoadingChanged();
    void dockerDeselectedChanged();
    void dockerTickedVolumesChanged();
    // The engine note may have changed.
    void dockerEngineNoteChanged();

private:
    DeveloperDataController& developerData_;
    DockerController& docker_;
    ScanController& scanner_;
    HistoryStore& history_;
    ReliefFeature& relief_;
    Environment environment_;
    Hooks hooks_;
    std::unique_ptr<DevDataCleaningSession> devDataCleaning_;
};

} // namespace korvane::desktop
