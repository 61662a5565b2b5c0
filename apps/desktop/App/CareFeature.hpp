#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Controllers/TrendsStore.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/DiskAlert.hpp"
#include "Presentation/DiskReading.hpp"
#include "Presentation/NotificationAction.hpp"
#include "Services/Clock.hpp"
#include "Services/LauncherBadge.hpp"
#include "Services/SettingsStore.hpp"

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
class AutopilotFeature;
class ComputerFeature;
class DeveloperDataController;
class DiskAlerts;
class DiskNotifying;
class DiskWatcher;
class DeveloperDataFeature;
class DockerController;
class HistoryStore;
class ComputerOverviewController;
class ReliefFeature;
class ScanController;
class SystemNotifier;

// Property types, named so moc can read them.
using DismissedInsights = std::map<std::string, records::Date>;

// Care: the smart scan and the launcher badge, the ready-to-clean reminder, the insights and the
// recovered space, proactive disk watching with its notifications, and the trends' wiring. Autopilot
// is its own feature, which the smart scan and a critical disk start.
// Main thread only; every callback and timer it starts ends with it.
class CareFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::DismissedInsights dismissedInsights READ dismissedInsights WRITE setDismissedInsights NOTIFY dismissedInsightsChanged)

public:
    struct Controllers {
        AppSettings& settings;
        ComputerOverviewController& computerOverview;
        DeveloperDataController& developerData;
        DockerController& docker;
        DiskWatcher& diskWatcher;
        TrendsStore& trends;
        HistoryStore& history;
        ScanController& scanController;
    };
    struct Features {
        ReliefFeature& relief;
        DeveloperDataFeature& developerData;
        ComputerFeature& computer;
        AutopilotFeature& autopilot;
    };
    struct Environment {
        std::shared_ptr<SettingsStore> defaults;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        // Where notifications go; see the model's environment.
        std::shared_ptr<DiskNotifying> notifier;
        std::shared_ptr<LauncherBadge> launcherBadge;
        std::function<bool()> isApplicationActive;
        CareCalendar calendar;
    };

    static constexpr const char* dismissedInsightsKey = "Korvane.care.dismissed";
    static constexpr const char* lastCleanupReminderKey = "Korvane.lastCleanupReminder";
    static constexpr double reminderSpacing = 259'200;
    static constexpr std::uint64_t reminderMinimumBytes = 5'000'000'000;
    static constexpr double smartScanWaitStep = 2;
    static constexpr int smartScanWaitSteps = 60;
    static constexpr const char* reminderBody =
        "Caches, old builds and Docker leftovers that rebuild by themselves. Nothing of yours is touched.";

    // Reads the stored dismissals, then configures proactive mode (disk watching,
    // notifications, the settings callback, developer-data sizes, the smart scan), the trends'
    // callbacks with their first load and the insights' sources.
    struct Dependencies {
        Controllers controllers;
        Features features;
        Environment environment;
    };

    explicit CareFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~CareFeature() override;

    const DismissedInsights& dismissedInsights() const { return dismissedInsights_; }
    // Stored on every assignment, the whole dictionary.
    void setDismissedInsights(DismissedInsights value);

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

    // Care insights and recovery, for the Smart Care page and the tray.
    CareInputs careInputs() const;
    // The visible insights (those hidden within the last seven days left out), built on every call.
    std::vector<CareInsight> careInsights() const;
    // Hides one insight for seven days.
    void dismissInsight(const std::string& id);
    // The receipts the recovered space is counted from; `recoveryChanged` follows them.
    const std::vector<records::CleanupReceipt>& receipts() const;
    // With the window closed Korvane goes on running, unless watching and the tray are both off.
    bool keepsRunningWithoutWindow() const;
    // Present only where notifications are posted.
    DiskAlerts* diskAlerts() const { return diskAlerts_.get(); }
    // Posts where notifications are already allowed: nobody is asked on Autopilot's behalf. `done`
    // runs either way.
    void postUnasked(DiskAlert alert, std::function<void()> done);
    // What the user chose in a notification (none: a click on a warning's body).
    void handleNotificationAction(std::optional<NotificationAction> action);
    // The menu-bar item shows when asked for, or while the disk is watched and low or pinned.
    bool showsTrayItem() const;
    // Docker's build cache by day, as the trends keep it.
    const TrendSeries& dockerCacheHistory() const;

signals:
    void dismissedInsightsChanged();
    // Something the insights are computed from changed; coalesced to one per event-loop turn.
    void careInsightsChanged();
    // The receipts changed, so the recovered space did.
    void recoveryChanged();
    void dockerCacheHistoryChanged();

private:
    // Smart scan and the launcher badge. Installs the refresh-finished callback, starts or stops the
    // whole-computer loop by the smart-scan setting, then updates the badge.
    void configureSmartScan();
    void configureProactiveMode();
    void applyProactiveSettings();
    void diskReading(const DiskReading& reading);
    void recordDeveloperDataSizes(const std::vector<devdata::DevDataMeasurement>& measurements);
    std::optional<std::string> growthSummary() const;
    void configureTrends();
    void connectCareInsights();
    void queueCareInsightsChanged();
    void smartScanWait(int waited, std::optional<std::uint64_t> key);

    AppSettings& settings_;
    ComputerOverviewController& computerOverview_;
    DeveloperDataController& developerData_;
    DockerController& docker_;
    DiskWatcher& diskWatcher_;
    TrendsStore& trends_;
    HistoryStore& history_;
    ScanController& scanController_;
    ReliefFeature& relief_;
    DeveloperDataFeature& developerDataFeature_;
    ComputerFeature& computer_;
    AutopilotFeature& autopilot_;
    Environment environment_;

    DismissedInsights dismissedInsights_;
    CareCalendar calendar_;
    std::shared_ptr<DiskNotifying> notifier_;
    std::shared_ptr<SystemNotifier> systemNotifier_;
    std::unique_ptr<DiskAlerts> diskAlerts_;
    std::shared_ptr<LauncherBadge> launcherBadge_;
    std::optional<std::int64_t> launcherBadgeCount_;
    bool launcherBadgeSent_ = false;
    bool careInsightsQueued_ = false;
    // Waits of refreshes that finished, each its own; a wait removes itself when it fires.
    std::map<std::uint64_t, std::unique_ptr<Timer>> smartScanWaits_;
    std::uint64_t nextSmartScanWait_ = 0;
};

} // namespace korvane::desktop
