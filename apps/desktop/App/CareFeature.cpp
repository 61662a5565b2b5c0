// Care: the smart scan of the whole computer, the launcher badge with the ready-to-clean size and
// the reminder; what the Smart Care page reads of the insights and the recovered space; proactive mode: disk watching with its notifications, the settings that drive background work,
// developer-data sizes for growth, and the trends' callbacks.
#include "App/CareFeature.hpp"

#include "App/AppSettings.hpp"
#include "App/AutopilotFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/MenuCommands.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskAlerts.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/ComputerOverviewController.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/SystemNotifier.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Services/NotificationServer.hpp"

#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace korvane::desktop {

namespace {


// Notifications belong to the application, never to a program that merely links the model (a test,
// a tool). The application names itself by its desktop file id, which a renamed executable or a
// wrapper keeps.
bool runsAsTheApplication()
{
    return QGuiApplication::desktopFileName() == QStringLiteral("korvane");
}

// Lookup table for growthSummary, which has growth by target id but must show names. emplace keeps
// the first name when an id occurs twice.
std::map<std::string, std::string> namesByID(const std::vector<devdata::DevDataMeasurement>& measurements)
{
    std::map<std::string, std::string> names;
    for (const auto& measurement : measurements) names.emplace(measurement.target.id, measurement.target.name);
    return names;
}


// One value that is not a number drops the whole dictionary, as a half-read one would mislead.
DismissedInsights dismissedInsightsFrom(const SettingsStore& store)
{
    // Reads back what setDismissedInsights writes: an object from insight id to the unix time of
    // its dismissal. A missing value, or one that is not an object, counts as nothing dismissed.
    const auto stored = store.value(CareFeature::dismissedInsightsKey);
    if (!stored || !stored->is_object()) return {};
    DismissedInsights out;
    for (const auto& [key, value] : stored->items()) {
        if (!value.is_number()) return {};
        out[key] = records::Date::fromUnix(value.get<double>());
    }
    return out;
}

} // namespace

// The order of the body matters. The calendar, badge and dismissals are copied out of environment_
// first, because configureProactiveMode already updates the launcher badge through
// applyProactiveSettings. The controllers and the other features are only referenced, so they must
// outlive this object.
CareFeature::CareFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      settings_(dependencies.controllers.settings),
      computerOverview_(dependencies.controllers.computerOverview),
      developerData_(dependencies.controllers.developerData),
      docker_(dependencies.controllers.docker),
      diskWatcher_(dependencies.controllers.diskWatcher),
      trends_(dependencies.controllers.trends),
      history_(dependencies.controllers.history),
      scanController_(dependencies.controllers.scanController),
      relief_(dependencies.features.relief),
      developerDataFeature_(dependencies.features.developerData),
      computer_(dependencies.features.computer),
      autopilot_(dependencies.features.autopilot),
      environment_(std::move(dependencies.environment))
{
    calendar_ = environment_.calendar;
    launcherBadge_ = environment_.launcherBadge;
    dismissedInsights_ = dismissedInsightsFrom(*environment_.defaults);

    // Proactive mode (disk watching, notifications, the settings callback, developer-data sizes,
    // the smart scan), then the trends' callbacks with their first load.
    connect(&trends_, &TrendsStore::dockerCacheChanged, this, &CareFeature::dockerCacheHistoryChanged);
    configureProactiveMode();
    configureTrends();
    connectCareInsights();
}

CareFeature::~CareFeature() = default;

const TrendSeries& CareFeature::dockerCacheHistory() const { return trends_.dockerCache(); }
const std::vector<records::CleanupReceipt>& CareFeature::receipts() const { return history_.receipts(); }

// Reads the stored setting on each call, so a change takes effect without any signal.
bool CareFeature::keepsRunningWithoutWindow() const
{
    return !application::quitsAfterLastWindowCloses(*environment_.defaults);
}
// Writes the whole dictionary on every assignment, even an equal one, but signals only a real
// change. The comparison has to come before the move, which empties value. An empty map is stored
// as an empty object, which dismissedInsightsFrom reads as no dismissals.
void CareFeature::setDismissedInsights(DismissedInsights value)
{
    const bool changed = dismissedInsights_ != value;
    dismissedInsights_ = std::move(value);
    SettingsStore::Json stored = SettingsStore::Json::object();
    for (const auto& [key, date] : dismissedInsights_) stored[key] = date.unixTime();
    environment_.defaults->setValue(dismissedInsightsKey, stored);
    if (changed) emit dismissedInsightsChanged();
}



// Runs at construction and again on every proactive settings change, through
// applyProactiveSettings, so both branches must cope with being repeated.
void CareFeature::configureSmartScan()
{
    QPointer<CareFeature> self(this);
    if (settings_.care().smartScan()) {
        computerOverview_.startSmartScan(ComputerOverviewController::smartScanEvery, ComputerOverviewController::smartScanFirstAfter, [self] {
            if (!self) return;
            self->computer_.refreshComputer(false);
            // self is tested again because the refresh before it runs other code, which may have
            // ended this feature. The weekly clean checks its own slot, setting and pause, so
            // asking here as well as from Autopilot's clock does not make it run more often.
            if (self) self->autopilot_.weeklySafeCleanIfDue(self->environment_.clock->now());
        });
    } else {
        computerOverview_.stopSmartScan();
    }
    // Done in both branches, so switching the badge setting shows at once and does not wait for
    // the next scan.
    updateLauncherBadge();
}

// Connected to refreshFinished, so any finished overview refresh ends here, not only one the smart
// scan started.
void CareFeature::smartScanFinished() { smartScanWait(0, std::nullopt); }

// Holds back the badge and the reminder until the developer-data and Docker reads are over, since
// their sizes may still be changing. It checks, sets a timer and calls itself again with waited
// one higher. key names the timer that has just fired and is empty on the first call.
void CareFeature::smartScanWait(int waited, std::optional<std::uint64_t> key)
{
    // Drops the timer that led to this call, so the map holds pending waits only. waited and key
    // were passed by value and stay usable after the erase.
    if (key) smartScanWaits_.erase(*key);
    const bool reading = developerData_.isScanning() || docker_.isLoading();
    // waited starts at 0, so at most smartScanWaitSteps timers are set. After the last one the
    // work goes ahead even if a read is still running, and a stuck read cannot hold up the badge
    // for good.
    if (reading && waited < smartScanWaitSteps) {
        // The timer belongs to the model: it never fires once the model is gone.
        const auto next = nextSmartScanWait_++;
        // A fresh key for each timer lets the waits of two overlapping refreshes run side by side.
        // Under a shared key the second would replace the first.
        smartScanWaits_[next] = environment_.timers->singleShot(smartScanWaitStep, this,
                                                                [this, waited, next] { smartScanWait(waited + 1, next); });
        return;
    }
    updateLauncherBadge();
    // The clock is read here, after the waiting, so the pause and the spacing are judged at the
    // moment of posting.
    remindToCleanIfWorthIt(environment_.clock->now());
}

// Decimal gigabytes, and none below one, so the badge never shows 0. 999,999,999 bytes give none,
// 1,499,999,999 give 1, and 1,500,000,000 give 2, because the remainder reaches half a gigabyte.
std::optional<std::int64_t> CareFeature::badgeGigabytes(std::uint64_t bytes)
{
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    if (bytes < gigabyte) return std::nullopt;
    // Halves away from zero, without the overflow of adding half a gigabyte first.
    return static_cast<std::int64_t>(bytes / gigabyte + (bytes % gigabyte >= gigabyte / 2 ? 1 : 0));
}

std::optional<std::string> CareFeature::launcherBadgeLabel() const
{
    if (!launcherBadgeCount_) return std::nullopt;
    return std::to_string(*launcherBadgeCount_) + " GB";
}

void CareFeature::updateLauncherBadge()
{
    std::optional<std::int64_t> count;
    // count stays empty when the setting is off or less than a gigabyte is ready. Either way the
    // badge is cleared.
    if (settings_.care().showsCleanupBadge()) count = badgeGigabytes(computer_.readyToCleanBytes());
    // The first update is always sent, so a badge left by an earlier run is cleared.
    if (launcherBadgeSent_ && count == launcherBadgeCount_) return;
    launcherBadgeSent_ = true;
    launcherBadge_->show(count);
    if (count == launcherBadgeCount_) return;
    launcherBadgeCount_ = count;
}

// Posts at most one reminder per spacing, and only if every gate below lets it through. done runs
// at once when a gate refuses; otherwise it is handed on with the alert.
void CareFeature::remindToCleanIfWorthIt(records::Date now, std::function<void()> done)
{
    // Holds done by reference, so it may be called only before done is moved into remindToClean at
    // the end.
    auto finish = [&done] {
        if (done) done();
    };
    if (!settings_.care().smartScan() || !settings_.care().cleanupReminders()) return finish();
    if (autopilot_.isPausedAt(now)) return finish();
    if (!diskAlerts_) return finish();
    if (environment_.isApplicationActive()) return finish();
    const auto bytes = computer_.readyToCleanBytes();
    if (bytes < reminderMinimumBytes) return finish();
    // No stored time counts as 0, the start of 1970, so the first reminder passes the spacing. The
    // comparison is strict: exactly reminderSpacing seconds after the last one is still too early.
    const auto last = environment_.defaults->doubleValue(lastCleanupReminderKey).value_or(0);
    if (!(now.unixTime() - last > reminderSpacing)) return finish();

    // Written before posting: a second refresh finishing meanwhile finds the spacing closed.
    environment_.defaults->setDouble(lastCleanupReminderKey, now.unixTime());
    DiskAlert alert;
    alert.title = byteText(bytes) + " is ready to clean";
    alert.body = reminderBody;
    alert.isWarning = true;
    alert.isCleanupReady = true;
    diskAlerts_->remindToClean(alert, std::move(done));
}



// Care insights and recovered space.

CareInputs CareFeature::careInputs() const
{
    // Gathers one snapshot of everything the insights depend on. A new source added here also
    // needs its change signal in connectCareInsights, or the page keeps showing old insights.
    CareInputs inputs;
    inputs.free = trends_.free();
    inputs.dockerCache = trends_.dockerCache();
    inputs.growth = developerData_.growth();
    for (const auto& measurement : developerData_.measurements())
        inputs.names.emplace(measurement.target.id, measurement.target.name);
    // One plan serves both the rows and the ready bytes.
    const auto plan = computer_.computerPlan();
    for (const auto& item : plan.items) inputs.plan.push_back(CarePlanRow{item.id, item.title, item.detail, item.bytes});
    // Counts only the rows selected by default, so it can be less than the sum of the rows above.
    inputs.readyBytes = plan.selectedBytes(plan.defaultSelection());
    inputs.receipts = history_.receipts();
    inputs.now = environment_.clock->now();
    inputs.calendar = calendar_;
    return inputs;
}

// Worked out anew on each call and not cached; careInsightsChanged tells readers when to ask
// again. Making and filtering use the same inputs.now, so a dismissal cannot expire between the
// two.
std::vector<CareInsight> CareFeature::careInsights() const
{
    const auto inputs = careInputs();
    return CareDismissals::visible(CareInsights::make(inputs), dismissedInsights_, inputs.now);
}

void CareFeature::dismissInsight(const std::string& id)
{
    // Goes through the setter, which stores the dismissal and, on a change, raises the signal that
    // queues careInsightsChanged.
    setDismissedInsights(CareDismissals::dismissing(id, dismissedInsights_, environment_.clock->now()));
}

void CareFeature::connectCareInsights()
{
    const auto queue = [this] { queueCareInsightsChanged(); };
    connect(&trends_, &TrendsStore::freeChanged, this, queue);
    connect(&trends_, &TrendsStore::dockerCacheChanged, this, queue);
    connect(&developerData_, &DeveloperDataController::growthChanged, this, queue);
    connect(&developerData_, &DeveloperDataController::measurementsChanged, this, queue);
    connect(&computerOverview_, &ComputerOverviewController::mapChanged, this, queue);
    connect(&computerOverview_.apps(), &AppsInventoryController::inventoryChanged, this, queue);
    connect(&computerOverview_.apps(), &AppsInventoryController::runningAppsChanged, this, queue);
    connect(&docker_, &DockerController::inventoryChanged, this, queue);
    connect(&scanController_, &ScanController::projectsChanged, this, queue);
    connect(this, &CareFeature::dismissedInsightsChanged, this, queue);
    // Dismissals expire and dates move on with Autopilot's clock.
    connect(&autopilot_, &AutopilotFeature::ticked, this, queue);
    // Receipts feed the recovered space as well. recoveryChanged goes out directly for each
    // change, while the insights signal is gathered by the queue.
    connect(&history_, &HistoryStore::receiptsChanged, this, [this] {
        queueCareInsightsChanged();
        emit recoveryChanged();
    });
}

// Turns a burst of changes into one signal. If three sources change before the event loop comes
// round, the first queues the call, the other two return at the flag, and careInsightsChanged is
// emitted once. Qt drops the queued call if this object is destroyed first.
void CareFeature::queueCareInsightsChanged()
{
    if (careInsightsQueued_) return;
    careInsightsQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a listener queues another round and
            // is not lost.
            careInsightsQueued_ = false;
            emit careInsightsChanged();
        },
        Qt::QueuedConnection);
}

void CareFeature::postUnasked(DiskAlert alert, std::function<void()> done)
{
    // Copies done, unlike the finish in remindToCleanIfWorthIt, because it is still needed after
    // this function has returned.
    auto finish = [done] {
        if (done) done();
    };
    if (!diskAlerts_) return finish();
    QPointer<CareFeature> self(this);
    diskAlerts_->refreshAuthorization([self, alert = std::move(alert), finish] {
        // The answer may come after the feature has ended, so both are checked again. done still
        // runs in that case, and the caller is not left waiting.
        if (!self || !self->diskAlerts_) return finish();
        const auto status = self->diskAlerts_->authorization();
        if (status != NotificationAuthorization::authorized && status != NotificationAuthorization::provisional)
            return finish();
        // notifier_ needs no test here: diskAlerts_ is created only where a notifier exists.
        self->notifier_->post(alert, finish);
    });
}




// Wires up the background work. Callbacks handed to other objects hold a QPointer, so they do
// nothing once this feature is gone.
void CareFeature::configureProactiveMode()
{
    QPointer<CareFeature> self(this);
    connect(&computerOverview_, &ComputerOverviewController::refreshFinished, this, &CareFeature::smartScanFinished);
    applyProactiveSettings();
    settings_.setOnProactiveChange([self] {
        if (self) self->applyProactiveSettings();
    });

    notifier_ = environment_.notifier;
    // A notifier from the environment comes first. With neither that nor the application's own,
    // diskAlerts_ stays empty, and reminders, alerts and snoozing quietly do nothing.
    if (!notifier_ && runsAsTheApplication())
        notifier_ = std::make_shared<SystemNotifier>(std::make_shared<DBusNotificationServer>(QDBusConnection::sessionBus()));
    if (notifier_) {
        // Only a SystemNotifier reports which button was pressed. Another kind of notifier still
        // posts but has no action handler.
        systemNotifier_ = std::dynamic_pointer_cast<SystemNotifier>(notifier_);
        if (systemNotifier_)
            systemNotifier_->setOnAction([self](std::optional<SystemNotifier::Action> action) {
                if (self) self->handleNotificationAction(action);
            });
        diskAlerts_ = std::make_unique<DiskAlerts>(notifier_, environment_.clock);
    }

    connect(&diskWatcher_, &DiskWatcher::readingEvaluated, this, &CareFeature::diskReading);
    // applyProactiveSettings has already asked the watcher to start, before readingEvaluated was
    // connected. This call comes once readings have a receiver.
    if (settings_.watchesDisk()) diskWatcher_.start();
    connect(&developerData_, &DeveloperDataController::passFinished, this, &CareFeature::recordDeveloperDataSizes);
    if (diskAlerts_)
        diskAlerts_->setGrowthSummary([self]() -> std::optional<std::string> {
            if (!self) return std::nullopt;
            return self->growthSummary();
        });
}

void CareFeature::applyProactiveSettings()
{
    // The thresholds are set only when they differ, so a change to some other setting leaves them
    // untouched. They are in place before the watcher starts.
    if (diskWatcher_.lowGB() != settings_.lowThresholdGB()) diskWatcher_.setLowGB(settings_.lowThresholdGB());
    if (diskWatcher_.criticalGB() != settings_.criticalThresholdGB())
        diskWatcher_.setCriticalGB(settings_.criticalThresholdGB());
    if (settings_.watchesDisk())
        diskWatcher_.start();
    else
        diskWatcher_.stop();
    configureSmartScan();
}

// An empty action, like any other than snooze and cleanUp, falls through to the last branch and
// opens relief.
void CareFeature::handleNotificationAction(std::optional<NotificationAction> action)
{
    using Action = SystemNotifier::Action;
    if (action == Action::snooze) {
        if (diskAlerts_) diskAlerts_->snooze(DiskAlerts::repeatInterval);
    } else if (action == Action::cleanUp) {
        computer_.openMyComputer();
    } else {
        relief_.openRelief();
    }
}

void CareFeature::diskReading(const DiskReading& reading)
{
    const auto now = environment_.clock->now();
    // Recorded for every reading, even without notifications, since the trend of free space does
    // not depend on alerts.
    trends_.recordFree(reading.storage.availableBytes, now);
    if (diskAlerts_) {
        QPointer<DiskAlerts> alerts(diskAlerts_.get());
        // Queued, so the alert is handled only after this slot has returned and the refreshes and
        // prune below have been asked for. The reading is captured by value because the reference
        // may not last that long.
        QMetaObject::invokeMethod(
            this,
            [alerts, reading] {
                if (alerts) alerts->handle(reading);
            },
            Qt::QueuedConnection);
    }
    // Only a rise in level refreshes the sizes; a disk that stays critical does not ask again with
    // every reading. This comes before the prune, which joins a developer-data pass already under
    // way instead of starting its own.
    if (reading.previousLevel < reading.level) {
        developerData_.refreshIfStale(now);
        docker_.refreshIfStale(now);
    }
    // Called on every critical reading, not just the first. The setting, the pause and the gates
    // in autoPruneIfDue keep it from pruning each time.
    if (reading.level >= advisor::DiskLevel::critical) autopilot_.autoPruneIfDue();
}

void CareFeature::recordDeveloperDataSizes(const std::vector<devdata::DevDataMeasurement>& measurements)
{
    // Taken once and captured, so the growth and the saved sizes carry the time of this pass,
    // however late the history answers.
    const auto now = environment_.clock->now();
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& measurement : measurements) sizes.emplace(measurement.target.id, measurement.onDiskBytes);
    QPointer<CareFeature> self(this);
    // Growth is measured against the stored history before these sizes join it.
    history_.devDataSizes(now.addingTimeInterval(-691'200),
                           [self, sizes, now](std::vector<persistence::DevDataSizeRecord> records) {
                               if (!self) return;
                               self->developerData_.setGrowth(DevDataGrowth::deltas(records, sizes, now));
                               self->history_.saveDevDataSizes(sizes, now);
                           });
}

std::optional<std::string> CareFeature::growthSummary() const
{
    return DevDataGrowth::summary(developerData_.growth(), namesByID(developerData_.measurements()));
}

// The recorders are connected before the first load at the end, so no inventory that arrives after
// it is missed.
void CareFeature::configureTrends()
{
    connect(&docker_, &DockerController::inventoryLoaded, this, [this](const devdata::DockerInventory& inventory) {
        trends_.recordDockerCache(inventory.buildCache.totalBytes, environment_.clock->now());
    });
    connect(&computerOverview_.apps(), &AppsInventoryController::appsRead, this,
            [this](const devdata::AppInventory& inventory) {
                std::map<std::string, records::Date> lastUsed;
                // Apps without a known last use are left out, not recorded with a made-up date.
                for (const auto& app : inventory.apps)
                    if (app.lastUsed) lastUsed.emplace(app.url.path(), *app.lastUsed);
                trends_.recordAppsLastUsed(lastUsed, environment_.clock->now());
            });
    trends_.reload(environment_.clock->now());
}


// The setting for the tray item wins outright. Without it, an unwatched disk shows nothing,
// because its level is not being followed. A watched disk shows the item whenever the level is not
// ok, and at ok only if free space is pinned.
bool CareFeature::showsTrayItem() const
{
    if (settings_.showsMenuBarExtra()) return true;
    if (!settings_.watchesDisk()) return false;
    if (diskWatcher_.level() != advisor::DiskLevel::ok) return true;
    return settings_.pinsFreeSpaceInMenuBar();
}

} // namespace korvane::desktop
