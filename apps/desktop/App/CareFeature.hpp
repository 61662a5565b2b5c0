#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Controllers/AutoPruner.hpp"
#include "Controllers/DiskAlerts.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/SystemNotifier.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"
#include "Services/IdleMonitor.hpp"
#include "Services/LauncherBadge.hpp"
#include "Services/SettingsStore.hpp"
#include "Services/WakeSource.hpp"

#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppSettings;
class ComputerFeature;
class DeveloperDataController;
class DeveloperDataFeature;
class DockerController;
class HistoryStore;
class ComputerOverviewController;
class ReliefFeature;
class ScanController;

// Property types, named so moc can read them.
using OptionalDate = std::optional<records::Date>;
using DismissedInsights = std::map<std::string, records::Date>;

// Care and Autopilot: the smart scan and the launcher badge, the ready-to-clean reminder, the
// insights and the recovered space, the Autopilot clock with its weekly safe clean, monthly report
// and automatic prunes, proactive disk watching with its notifications, and the trends' wiring.
// Main thread only; every callback and timer it starts ends with it.
class CareFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDate autopilotPausedUntil READ autopilotPausedUntil WRITE setAutopilotPausedUntil NOTIFY autopilotPausedUntilChanged)
    Q_PROPERTY(korvane::desktop::DismissedInsights dismissedInsights READ dismissedInsights WRITE setDismissedInsights NOTIFY dismissedInsightsChanged)

public:
    // What the last automatic prune did, and when.
    struct LastAutoPrune {
        AutoPruner::Outcome outcome;
        records::Date at;
        bool operator==(const LastAutoPrune&) const = default;
    };
    struct Controllers {
        AppSettings& settings;
        ComputerOverviewController& computerOverview;
        DeveloperDataController& developerData;
        DockerController& docker;
        DiskWatcher& diskWatcher;
        AutoPruner& autoPruner;
        TrendsStore& trends;
        HistoryStore& history;
        ScanController& scanner;
    };
    struct Features {
        ReliefFeature& relief;
        DeveloperDataFeature& developerData;
        ComputerFeature& computer;
    };
    struct Environment {
        std::shared_ptr<SettingsStore> defaults;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<WakeSource> wakeSource;
        // Where notifications go; see the model's environment.
        std::shared_ptr<DiskNotifying> notifier;
        std::shared_ptr<LauncherBadge> launcherBadge;
        std::shared_ptr<IdleMonitor> idleMonitor;
        std::function<bool()> isApplicationActive;
        CareCalendar calendar;
    };
    // What lives in other areas of the application.
    struct Hooks {
        std::function<void(std::function<void()> done)> refreshDiskState;
    };

    static constexpr const char* pausedUntilKey = "Korvane.autopilot.pausedUntil";
    static constexpr const char* dismissedInsightsKey = "Korvane.care.dismissed";
    static constexpr const char* lastCleanupReminderKey = "Korvane.lastCleanupReminder";
    static constexpr const char* weeklySafeCleanLastRunKey = "Korvane.weeklySafeClean.lastRun";
    static constexpr const char* monthlyReportLastMonthKey = "Korvane.monthlyReport.lastMonth";
    static constexpr double autopilotPeriod = 600;
    static constexpr double weeklyIdleSeconds = 600;
    static constexpr double reminderSpacing = 259'200;
    static constexpr std::uint64_t reminderMinimumBytes = 5'000'000'000;
    static constexpr double smartScanWaitStep = 2;
    static constexpr int smartScanWaitSteps = 60;
    static constexpr const char* reminderBody =
        "Caches, old builds and Docker leftovers that rebuild by themselves. Nothing of yours is touched.";

    // Reads the stored pause and dismissals, then configures proactive mode (disk watching,
    // notifications, the settings callback, developer-data sizes, the smart scan), the trends'
    // callbacks with their first load, the Autopilot clock and the insights' sources.
    CareFeature(Controllers controllers, Features features, Environment environment, Hooks hooks,
                QObject* parent = nullptr);
    ~CareFeature() override;

    const OptionalDate& autopilotPausedUntil() const { return autopilotPausedUntil_; }
    // Stored on every assignment; the integer 0 when cleared.
    void setAutopilotPausedUntil(OptionalDate value);
    const DismissedInsights& dismissedInsights() const { return dismissedInsights_; }
    // Stored on every assignment, the whole dictionary.
    void setDismissedInsights(DismissedInsights value);

    // Smart scan and the launcher badge. Installs the refresh-finished callback, starts or stops the
    // whole-computer loop by the smart-scan setting, then updates the badge.
    void configureSmartScan();
    // After every whole-computer refresh: waits (2 s steps, at most 60) while developer data or
    // Docker is still being read, then updates the badge and checks the reminder.
    void smartScanFinished();
    // The whole gigabytes the badge shows for `bytes` (halves away from zero), none under 1 GB.
    static std::optional<std::int64_t> badgeGigabytes(std::uint64_t bytes);
    void updateLauncherBadge();
    // What the launcher icon shows now: whole gigabytes ready to clean, none when hidden.
    const std::optional<std::int64_t>& launcherBadgeCount() const { return launcherBadgeCount_; }
    // The same as a label, "2 GB".
    std::optional<std::string> launcherBadgeLabel() const;
    // Posts the ready-to-clean reminder when every condition holds; `done` runs either way.
    void remindToCleanIfWorthIt(records::Date now, std::function<void()> done = {});

    // Care insights, recovery and Autopilot, for the Smart Care page and the tray.
    const CareCalendar& calendar() const { return calendar_; }
    CareInputs careInputs() const;
    // The visible insights (those hidden within the last seven days left out), built on every call.
    std::vector<CareInsight> careInsights() const;
    // Hides one insight for seven days.
    void dismissInsight(const std::string& id);
    // Space given back per week, oldest first, ending with this week.
    std::vector<CareRecovery::Week> recoveredWeeks(int count = 8) const;
    // Space given back this calendar month.
    CareRecovery::Month recoveredThisMonth() const;
    bool isAutopilotPaused() const;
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
    const std::optional<LastAutoPrune>& lastAutoPrune() const { return lastAutoPrune_; }
    // The receipts the recovered space is counted from; `recoveryChanged` follows them.
    const std::vector<records::CleanupReceipt>& receipts() const;
    // The feature's clock, which the care views read relative times against.
    records::Date now() const { return environment_.clock->now(); }
    // With the window closed Korvane goes on running, unless watching and the tray are both off.
    bool keepsRunningWithoutWindow() const;
    // Whether the desktop told the user's idle time when the weekly clean last asked; true until an
    // answer says not.
    // Without it the weekly safe clean waits only while Korvane is the active application.
    bool isIdleTimeKnown() const { return idleTimeKnown_; }
    // Present only where notifications are posted.
    DiskAlerts* diskAlerts() const { return diskAlerts_.get(); }
    // What the user chose in a notification (none: a click on a warning's body).
    void handleNotificationAction(std::optional<SystemNotifier::Action> action);
    // The menu-bar item shows when asked for, or while the disk is watched and low or pinned.
    bool showsTrayItem() const;
    // Docker's build cache by day, as the trends keep it.
    const TrendSeries& dockerCacheHistory() const;

signals:
    void autopilotPausedUntilChanged();
    void dismissedInsightsChanged();
    void launcherBadgeChanged();
    // Something the insights are computed from changed; coalesced to one per event-loop turn.
    void careInsightsChanged();
    // The receipts changed, so the recovered space did.
    void recoveryChanged();
    // On every assignment.
    void lastAutoPruneChanged();
    void weeklySafeCleanLastRunChanged();
    void idleTimeKnownChanged();
    void autopilotClockChanged();
    // An automatic prune run (the critical-disk one or the weekly safe clean) started or ended.
    void autoPruneRunningChanged();
    void dockerCacheHistoryChanged();

private:
    void configureProactiveMode();
    void applyProactiveSettings();
    void diskReading(const DiskWatcher::Reading& reading);
    void recordDeveloperDataSizes(const std::vector<devdata::DevDataMeasurement>& measurements);
    std::optional<std::string> growthSummary() const;
    void configureTrends();
    void connectCareInsights();
    void queueCareInsightsChanged();
    void smartScanWait(int waited, std::optional<std::uint64_t> key);
    void autopilotTick();
    void autopilotWoke();
    void scheduleAutopilotTick(double seconds);
    bool isPausedAt(records::Date now) const;
    // The gates every automatic run shares: no run of the pruner under way or tried in the last
    // 1,800 s, no developer-data cleaning and no Free Space Now run going on.
    bool autoPruneGatesOpen() const;
    void autoPruneIfDue();
    void weeklySafeCleanDecide(records::Date now, std::optional<double> idleSeconds);
    void setIdleTimeKnown(bool known);
    void runAutoPrune(std::function<void()> done = {});
    void pruneMeasured(std::function<void()> done);
    std::optional<ReliefStep> autoPruneStep(const ReliefCandidate& candidate);
    void postAutoPruneAlert(const AutoPruner::Outcome& outcome, std::function<void()> done);
    void setLastAutoPrune(std::optional<LastAutoPrune> value);

    AppSettings& settings_;
    ComputerOverviewController& computerOverview_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    DiskWatcher& diskWatcher_;
    AutoPruner& autoPruner_;
    TrendsStore& trends_;
    HistoryStore& history_;
    ScanController& scanner_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    ComputerFeature& computer_;
    Environment environment_;
    Hooks hooks_;

    OptionalDate autopilotPausedUntil_;
    DismissedInsights dismissedInsights_;
    CareCalendar calendar_;
    std::shared_ptr<DiskNotifying> notifier_;
    std::shared_ptr<SystemNotifier> systemNotifier_;
    std::unique_ptr<DiskAlerts> diskAlerts_;
    std::shared_ptr<LauncherBadge> launcherBadge_;
    std::shared_ptr<IdleMonitor> idleMonitor_;
    std::optional<std::int64_t> launcherBadgeCount_;
    bool launcherBadgeSent_ = false;
    std::optional<LastAutoPrune> lastAutoPrune_;
    // An automatic run waits for a developer-data pass; the ends of the runs waiting with it.
    bool autoPruneMeasuring_ = false;
    bool idleTimeKnown_ = true;
    std::vector<std::function<void()>> autoPruneWaiting_;
    OptionalDate nextAutopilotTickAt_;
    std::unique_ptr<Timer> autopilotTimer_;
    std::unique_ptr<WakeSubscription> autopilotWake_;
    bool careInsightsQueued_ = false;
    // Waits of refreshes that finished, each its own; a wait removes itself when it fires.
    std::map<std::uint64_t, std::unique_ptr<Timer>> smartScanWaits_;
    std::uint64_t nextSmartScanWait_ = 0;
};

} // namespace korvane::desktop
