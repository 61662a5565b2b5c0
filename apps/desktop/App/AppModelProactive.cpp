// Proactive mode: disk watching with its notifications, the settings that drive background work,
// the readings' consequences, developer-data sizes for growth, and the trends' callbacks.
#include "App/AppModel.hpp"

#include "Presentation/DevDataSelection.hpp"
#include "Services/NotificationServer.hpp"

#include <QGuiApplication>

namespace korvane::desktop {

namespace {

// Notifications belong to the application, never to a program that merely links the model (a test,
// a tool). The application names itself by its desktop file id, which a renamed executable or a
// wrapper keeps.
bool runsAsTheApplication()
{
    return QGuiApplication::desktopFileName() == QStringLiteral("korvane");
}

// Maps target ids to display names. emplace keeps the first entry, so a repeated id does not
// replace the name already there.
std::map<std::string, std::string> namesByID(const std::vector<devdata::DevDataMeasurement>& measurements)
{
    std::map<std::string, std::string> names;
    for (const auto& measurement : measurements) names.emplace(measurement.target.id, measurement.target.name);
    return names;
}

} // namespace

// Connects settings, notifier, disk watcher and developer data to the model. The callbacks hold a
// QPointer and check it, because the objects that keep them may still call after the model has
// gone.
void AppModel::configureProactiveMode()
{
    QPointer<AppModel> self(this);
    applyProactiveSettings();
    settings_->setOnProactiveChange([self] {
        if (self) self->applyProactiveSettings();
    });

    // A notifier supplied by the environment wins. Otherwise one on the D-Bus session bus is made,
    // and only in the application itself; elsewhere notifier_ stays null and diskAlerts_ is never
    // created, which is why its users test it first.
    notifier_ = environment_.notifier;
    if (!notifier_ && runsAsTheApplication())
        notifier_ = std::make_shared<SystemNotifier>(std::make_shared<DBusNotificationServer>(QDBusConnection::sessionBus()));
    if (notifier_) {
        // Action buttons exist only on SystemNotifier. Any other notifier still receives the disk
        // alerts, but reports no actions back to the model.
        systemNotifier_ = std::dynamic_pointer_cast<SystemNotifier>(notifier_);
        if (systemNotifier_)
            systemNotifier_->setOnAction([self](std::optional<SystemNotifier::Action> action) {
                if (self) self->handleNotificationAction(action);
            });
        diskAlerts_ = std::make_unique<DiskAlerts>(notifier_, environment_.clock);
    }

    diskWatcher_->setOnReading([self](const DiskWatcher::Reading& reading) {
        if (self) self->diskReading(reading);
    });
    // applyProactiveSettings above may already have started the watcher, and calls start again on
    // every settings change while watching is on, so start has to accept a watcher that is
    // running.
    if (settings_->watchesDisk()) diskWatcher_->start();
    developerData_->onScanned = [self](const std::vector<devdata::DevDataMeasurement>& measurements) {
        if (self) self->recordDeveloperDataSizes(measurements);
    };
    // The alerts ask for the summary through this callback when they need it, so the text reflects
    // the growth known at that moment and not at set-up.
    if (diskAlerts_)
        diskAlerts_->setGrowthSummary([self]() -> std::optional<std::string> {
            if (!self) return std::nullopt;
            return self->growthSummary();
        });
}

// Runs at set-up and after each change of the proactive settings. The thresholds are set before
// the watcher starts, and only when they differ, so a change to some other setting does not touch
// them.
void AppModel::applyProactiveSettings()
{
    if (diskWatcher_->lowGB() != settings_->lowThresholdGB()) diskWatcher_->setLowGB(settings_->lowThresholdGB());
    if (diskWatcher_->criticalGB() != settings_->criticalThresholdGB())
        diskWatcher_->setCriticalGB(settings_->criticalThresholdGB());
    if (settings_->watchesDisk())
        diskWatcher_->start();
    else
        diskWatcher_->stop();
    configureSmartScan();
}

// An empty action matches neither comparison and ends in the last branch, so a notification
// without a chosen button opens Free Space Now, as does any action not named here.
void AppModel::handleNotificationAction(std::optional<SystemNotifier::Action> action)
{
    using Action = SystemNotifier::Action;
    if (action == Action::snooze) {
        if (diskAlerts_) diskAlerts_->snooze(DiskAlerts::repeatInterval);
    } else if (action == Action::cleanUp) {
        openMyMac();
    } else {
        openRelief();
    }
}

// Follows up one disk reading: the free space goes into the trends, the alerts are told, a worse
// level refreshes the sizes, and a critical one may prune.
void AppModel::diskReading(const DiskWatcher::Reading& reading)
{
    const auto now = environment_.clock->now();
    trends_->recordFree(reading.storage.availableBytes, now);
    if (diskAlerts_) {
        // The alerts are handled in a later turn of the event loop, after the refreshes below have
        // been requested. The reading is copied for that, and the QPointer covers alerts destroyed
        // in the meantime.
        QPointer<DiskAlerts> alerts(diskAlerts_.get());
        QMetaObject::invokeMethod(
            this,
            [alerts, reading] {
                if (alerts) alerts->handle(reading);
            },
            Qt::QueuedConnection);
    }
    // True only when the level gets worse. Low to critical refreshes; critical to critical or back
    // to low does not. The comparison relies on DiskLevel listing its values from mild to severe.
    if (reading.previousLevel < reading.level) {
        developerData_->refreshIfStale(now);
        docker_->refreshIfStale(now);
    }
    // Unlike the refresh, this is asked on every critical reading, not just the first; whether a
    // prune is due is decided in the called method.
    if (reading.level >= advisor::DiskLevel::critical) autoPruneIfDue();
}

// Called after each developer-data scan. One timestamp serves the history query, the comparison
// and the saved record, so all three agree on when the sizes were measured.
void AppModel::recordDeveloperDataSizes(const std::vector<devdata::DevDataMeasurement>& measurements)
{
    const auto now = environment_.clock->now();
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& measurement : measurements) sizes.emplace(measurement.target.id, measurement.onDiskBytes);
    QPointer<AppModel> self(this);
    // Growth is measured against the stored history before these sizes join it.
    history_->devDataSizes(now.addingTimeInterval(-691'200),
                           [self, sizes, now](std::vector<persistence::DevDataSizeRecord> records) {
                               if (!self) return;
                               self->developerData_->setGrowth(DevDataGrowth::deltas(records, sizes, now));
                               self->history_->saveDevDataSizes(sizes, now);
                           });
}

std::optional<std::string> AppModel::growthSummary() const
{
    return DevDataGrowth::summary(developerData_->growth(), namesByID(developerData_->measurements()));
}

// Connects the sources that feed the trends, then loads the stored trends. The docker callback
// records the total size of the build cache, not just its reclaimable part.
void AppModel::configureTrends()
{
    QPointer<AppModel> self(this);
    docker_->onLoaded = [self](const devdata::DockerInventory& inventory) {
        if (self) self->trends_->recordDockerCache(inventory.buildCache.totalBytes, self->environment_.clock->now());
    };
    mac_->setOnAppsRead([self](const devdata::AppInventory& inventory) {
        if (!self) return;
        std::map<std::string, models::Date> lastUsed;
        // Apps without a last-use date are left out, so a missing date is never recorded as an old
        // one. The key is the app's path.
        for (const auto& app : inventory.apps)
            if (app.lastUsed) lastUsed.emplace(app.url.path(), *app.lastUsed);
        self->trends_->recordAppsLastUsed(lastUsed, self->environment_.clock->now());
    });
    trends_->reload(environment_.clock->now());
}

} // namespace korvane::desktop
