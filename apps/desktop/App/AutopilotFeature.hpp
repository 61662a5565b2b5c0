#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Presentation/AutoPruneOutcome.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/DiskAlert.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"
#include "Services/IdleMonitor.hpp"
#include "Services/SettingsStore.hpp"
#include "Services/WakeSource.hpp"

#include "korvane/records/Date.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppSettings;
class AutoPruner;
class DeveloperDataController;
class DeveloperDataFeature;
class DiskAlerts;
class DiskState;
class DiskWatcher;
class HistoryStore;
class ReliefFeature;
struct ReliefCandidate;
class TrendsStore;

// Property types, named so moc can read them.
using OptionalDate = std::optional<records::Date>;

// Autopilot: the ten-minute clock and its pause, the weekly safe clean, the monthly report and the
// automatic prunes on a critical disk. Main thread only; every callback and timer it starts ends
// with it.
class AutopilotFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDate autopilotPausedUntil READ autopilotPausedUntil WRITE setAutopilotPausedUntil NOTIFY autopilotPausedUntilChanged)

public:
    // What the last automatic prune did, and when.
    struct LastAutoPrune {
        AutoPruneOutcome outcome;
        records::Date at;
        bool operator==(const LastAutoPrune&) const = default;
    };
    struct Controllers {
        AppSettings& settings;
        DeveloperDataController& developerData;
        DiskWatcher& diskWatcher;
        AutoPruner& autoPruner;
        TrendsStore& trends;
        HistoryStore& history;
        DiskState& diskState;
    };
    struct Features {
        ReliefFeature& relief;
        DeveloperDataFeature& developerData;
    };
    struct Environment {
        std::shared_ptr<SettingsStore> defaults;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<WakeSource> wakeSource;
        std::shared_ptr<IdleMonitor> idleMonitor;
        std::function<bool()> isApplicationActive;
        CareCalendar calendar;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // Present only where notifications are posted.
        std::function<DiskAlerts*()> diskAlerts;
        // Posts where notifications are already allowed; `done` runs either way.
        std::function<void(DiskAlert alert, std::function<void()> done)> postUnasked;
    };

    static constexpr const char* pausedUntilKey = "Korvane.autopilot.pausedUntil";
    static constexpr const char* weeklySafeCleanLastRunKey = "Korvane.weeklySafeClean.lastRun";
    static constexpr const char* monthlyReportLastMonthKey = "Korvane.monthlyReport.lastMonth";
    static constexpr double autopilotPeriod = 600;
    static constexpr double weeklyIdleSeconds = 600;

    // Reads the stored pause, then starts the clock.
    struct Dependencies {
        Controllers controllers;
        Features features;
        Environment environment;
        Hooks hooks;
    };

    explicit AutopilotFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~AutopilotFeature() override;

    const OptionalDate& autopilotPausedUntil() const { return autopilotPausedUntil_; }
    // Stored on every assignment; the integer 0 when cleared.
    void setAutopilotPausedUntil(OptionalDate value);
    bool isPausedAt(records::Date now) const { return autopilotPausedUntil_ && *autopilotPausedUntil_ > now; }

    // Replaces the ten-minute clock: each tick runs the weekly safe clean and then the monthly report
    // when due. It counts on the wall clock and checks again on wake, and ends with the feature.
    void startAutopilotClock();
    bool isAutopilotClockRunning() const { return autopilotTimer_ != nullptr; }
    const OptionalDate& nextAutopilotTickAt() const { return nextAutopilotTickAt_; }
    // Posts last month's report once a month, from the first Monday 09:00; `done` runs either way.
    void monthlyReportIfDue(records::Date now, std::function<void()> done = {});
    std::optional<std::string> monthlyReportLastMonth() const;
    // The last weekly safe clean, none before the first.
    OptionalDate weeklySafeCleanLastRun() const;
    // Decides by itself; the idle time is asked first, so a due clean starts once it answers.
    void weeklySafeCleanIfDue(records::Date now);
    // Prunes when the setting allows, Autopilot is not paused and no other run is under way or recent.
    void autoPruneIfDue();
    const std::optional<LastAutoPrune>& lastAutoPrune() const { return lastAutoPrune_; }
    // Whether the desktop told the user's idle time when the weekly clean last asked; true until an
    // answer says not.
    // Without it the weekly safe clean waits only while Korvane is the active application.
    bool isIdleTimeKnown() const { return idleTimeKnown_; }
    // The feature's clock, which the views read relative times against.
    records::Date now() const { return environment_.clock->now(); }

signals:
    void autopilotPausedUntilChanged();
    // On every assignment.
    void lastAutoPruneChanged();
    void weeklySafeCleanLastRunChanged();
    void idleTimeKnownChanged();
    void autopilotClockChanged();
    // Each tick of the clock, after its runs started.
    void ticked();
    // An automatic prune run (the critical-disk one or the weekly safe clean) started or ended.
    void autoPruneRunningChanged();

private:
    void autopilotTick();
    void autopilotWoke();
    void scheduleAutopilotTick(double seconds);
    // The gates every automatic run shares: no run of the pruner under way or tried in the last
    // 1,800 s, no developer-data cleaning and no Free Space Now run going on.
    bool autoPruneGatesOpen() const;
    void weeklySafeCleanDecide(records::Date now, std::optional<double> idleSeconds);
    void setIdleTimeKnown(bool known);
    void runAutoPrune(std::function<void()> done = {});
    void pruneMeasured(std::function<void()> done);
    std::optional<ReliefStep> autoPruneStep(const ReliefCandidate& candidate);
    void postAutoPruneAlert(const AutoPruneOutcome& outcome, std::function<void()> done);
    void setLastAutoPrune(std::optional<LastAutoPrune> value);
    DiskAlerts* diskAlerts() const;

    AppSettings& settings_;
    DeveloperDataController& developerData_;
    DiskWatcher& diskWatcher_;
    AutoPruner& autoPruner_;
    TrendsStore& trends_;
    HistoryStore& history_;
    DiskState& diskState_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    Environment environment_;
    Hooks hooks_;

    OptionalDate autopilotPausedUntil_;
    CareCalendar calendar_;
    std::shared_ptr<IdleMonitor> idleMonitor_;
    std::optional<LastAutoPrune> lastAutoPrune_;
    // An automatic run waits for a developer-data pass; the ends of the runs waiting with it.
    bool autoPruneMeasuring_ = false;
    bool idleTimeKnown_ = true;
    std::vector<std::function<void()>> autoPruneWaiting_;
    OptionalDate nextAutopilotTickAt_;
    std::unique_ptr<Timer> autopilotTimer_;
    std::unique_ptr<WakeSubscription> autopilotWake_;
};

} // namespace korvane::desktop
