#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/ReliefController.hpp"
#include "Controllers/ToolGate.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/ReliefRunState.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"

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
class DeveloperDataController;
class DiskState;
class DiskWatcher;
class DockerController;
class HistoryStore;
class ScanController;
class WorkspacePresenter;

// Free Space Now: the planner's suggestions, the chosen ones as steps, runs on the sheet, and the
// one tool gate every cleaning asks. Also the step of a developer-data cleaning plan, which every
// run of developer data goes through. Main thread only.
class ReliefFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(korvane::desktop::ReliefPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    struct Controllers {
        ReliefController& relief;
        DeveloperDataController& developerData;
        DockerController& docker;
        DiskWatcher& diskWatcher;
        ScanController& scanController;
        HistoryStore& history;
        WorkspacePresenter& presenter;
        CleanupController& cleanup;
        DiskState& diskState;
    };
    struct Environment {
        std::shared_ptr<Clock> clock;
        QThreadPool* pool = nullptr;
        std::shared_ptr<const devdata::RunningProcessSource> runningProcesses;
        DevDataCleaningSession::CleanerFactory devDataCleaner;
        records::FileURL home;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // The application's one alert.
        std::function<void(std::string message)> raiseAlert;
        // The exclusion of deleting from the Trash with Put Back and cleanups.
        std::function<bool()> beginTrashDeletion;
        std::function<void()> endTrashDeletion;
        // Brings the main window forward, or opens it again.
        std::function<void()> requestMainWindow;
    };

    struct Dependencies {
        Controllers controllers;
        Environment environment;
        Hooks hooks;
    };

    explicit ReliefFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~ReliefFeature() override;

    // The sheet's state, as the relief controller keeps it.
    bool isPresented() const;
    void setPresented(bool presented);
    ReliefPhase phase() const;
    bool isBusy() const;
    // The run on the sheet: its rows, totals and times.
    ReliefRunState runState() const;
    // The ticks of the choosing sheet among `suggestions`; a tick of `id` flips it.
    std::set<std::string> selection(const std::vector<ReliefSuggestion>& suggestions) const;
    void toggle(const std::string& id, const std::set<std::string>& currentSelection);
    // Shows the sheet, choosing, without reading anything again.
    void present();
    // The retry of one row; `done` follows. Answers whether it ran.
    bool rerun(const std::string& id, std::function<void()> done = {});
    // The run's items were deleted from the Trash; `stillInTrash` of them stayed.
    void trashEmptied(std::uint64_t freedBytes, std::uint64_t stillInTrash);

    std::vector<ReliefSuggestion> reliefSuggestions() const;
    // Runs the chosen suggestions that are steps, the Trash emptying last. Answers whether a run
    // started; a refused one says why and keeps the ticks.
    bool freeSpaceNow(const std::set<std::string>& selection);
    void reviewReliefFolders(const std::vector<std::string>& projectIDs);
    // Shows the sheet over recent measurements and brings the window forward.
    void openRelief();

    // Runs `steps` on the sheet, then reloads receipts and the disk state; `after` follows.
    // Answers false, running nothing, while a run is busy.
    bool runRelief(std::vector<ReliefStep> steps, std::optional<std::uint64_t> availableBefore,
                   std::function<void()> after = {});
    // The step of a developer-data cleaning plan under `id`, run by a session of its own.
    ReliefStep cleaningStep(const DevDataCleaningPlan& plan, const std::string& id);
    // After a cleaning ended: remeasures, reads Docker (at the end of a run that says so, `inRun`)
    // and the receipts and the disk again.
    void developerDataCleaningFinished(const DevDataCleaningPlan& plan, bool inRun = false);
    // What a cleaning session is built over.
    DevDataCleaningSession::Environment sessionEnvironment() const;

    // The one gate every cleaning asks before it runs a tool: a developer-data clean, a Free Space
    // Now step, an automatic prune and the weekly safe clean never run the same tool at once.
    ToolGate toolGate();
    bool isToolRunning(const std::string& tool) const { return toolsRunning_.count(tool) > 0; }

signals:
    void isPresentedChanged();
    void phaseChanged();
    void isBusyChanged();
    // Any part of `runState` changed.
    void runStateChanged();

private:
    std::optional<ReliefStep> reliefStep(const ReliefSuggestion& suggestion);

    ReliefController& relief_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    DiskWatcher& diskWatcher_;
    ScanController& scanController_;
    HistoryStore& history_;
    WorkspacePresenter& presenter_;
    CleanupController& cleanup_;
    DiskState& diskState_;
    Environment environment_;
    Hooks hooks_;
    // The tools a cleaning runs now.
    std::set<std::string> toolsRunning_;
    // A run under way reads Docker once, after its last step.
    bool readsDockerAfterRun_ = false;
};

} // namespace korvane::desktop
