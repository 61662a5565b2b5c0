// The smart scan of the whole computer, the launcher badge with the ready-to-clean size, the
// ready-to-clean reminder, and the Developer Data page's clean and the sheet's retry through
// Free Space Now.
#include "App/AppModel.hpp"

#include "Models/DisplayFunctions.hpp"

namespace korvane::desktop {

void AppModel::configureSmartScan()
{
    QPointer<AppModel> self(this);
    mac_->setOnFinished([self] {
        if (self) self->smartScanFinished();
    });
    if (settings_->smartScan()) {
        mac_->startSmartScan(MacOverviewController::smartScanEvery, MacOverviewController::smartScanFirstAfter, [self] {
            if (!self) return;
            self->refreshMac(false);
            if (self) self->weeklySafeCleanIfDue(self->environment_.clock->now());
        });
    } else {
        mac_->stopSmartScan();
    }
    updateLauncherBadge();
}

void AppModel::smartScanFinished() { smartScanWait(0, std::nullopt); }

void AppModel::smartScanWait(int waited, std::optional<std::uint64_t> key)
{
    if (key) smartScanWaits_.erase(*key);
    const bool reading = developerData_->isScanning() || docker_->isLoading();
    if (reading && waited < smartScanWaitSteps) {
        // The timer belongs to the model: it never fires once the model is gone.
        const auto next = nextSmartScanWait_++;
        smartScanWaits_[next] = environment_.timers->singleShot(smartScanWaitStep, this,
                                                                [this, waited, next] { smartScanWait(waited + 1, next); });
        return;
    }
    updateLauncherBadge();
    remindToCleanIfWorthIt(environment_.clock->now());
}

std::uint64_t AppModel::readyToCleanBytes() const
{
    const auto plan = macPlan();
    return plan.selectedBytes(plan.defaultSelection());
}

std::optional<std::int64_t> AppModel::badgeGigabytes(std::uint64_t bytes)
{
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    if (bytes < gigabyte) return std::nullopt;
    // Halves away from zero, without the overflow of adding half a gigabyte first.
    return static_cast<std::int64_t>(bytes / gigabyte + (bytes % gigabyte >= gigabyte / 2 ? 1 : 0));
}

std::optional<std::string> AppModel::launcherBadgeLabel() const
{
    if (!launcherBadgeCount_) return std::nullopt;
    return std::to_string(*launcherBadgeCount_) + " GB";
}

void AppModel::updateLauncherBadge()
{
    std::optional<std::int64_t> count;
    if (settings_->showsCleanupBadge()) count = badgeGigabytes(readyToCleanBytes());
    // The first update is always sent, so a badge left by an earlier run is cleared.
    if (launcherBadgeSent_ && count == launcherBadgeCount_) return;
    launcherBadgeSent_ = true;
    launcherBadge_->show(count);
    if (count == launcherBadgeCount_) return;
    launcherBadgeCount_ = count;
    emit launcherBadgeChanged();
}

void AppModel::remindToCleanIfWorthIt(models::Date now, std::function<void()> done)
{
    auto finish = [&done] {
        if (done) done();
    };
    if (!settings_->smartScan() || !settings_->cleanupReminders()) return finish();
    if (isPausedAt(now)) return finish();
    if (!diskAlerts_) return finish();
    if (environment_.isApplicationActive()) return finish();
    const auto bytes = readyToCleanBytes();
    if (bytes < reminderMinimumBytes) return finish();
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

void AppModel::cleanDeveloperData(const std::set<std::string>& ids)
{
    const auto now = environment_.clock->now();
    std::vector<ReliefStep> steps;
    for (const auto& measurement : developerData_->measurements()) {
        if (!ids.count(measurement.target.id)) continue;
        if (measurement.target.cleaning.isInformational() || measurement.keepInUseBytes == 0) continue;
        if (auto plan = DevDataCleaningPlan::target(measurement, devdata::DevDataCleanLevel::keepInUse, now))
            steps.push_back(cleaningStep(*plan, "devdata-" + measurement.target.id));
    }
    if (steps.empty()) return;
    // A refused run would show someone else's sheet under an alert; say so and keep the ticks.
    if (relief_->isBusy()) {
        setErrorMessage(std::string(reliefBusyText));
        return;
    }
    relief_->present();
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_->volumeStorage()) available = storage->availableBytes;
    QPointer<AppModel> self(this);
    runRelief(std::move(steps), available, [self] {
        if (!self) return;
        if (self->developerData_->cleanChoice()) self->developerData_->setCleanChoice(std::nullopt);
        self->updateLauncherBadge();
    });
}

void AppModel::rerunCleanUpStep(const std::string& id)
{
    QPointer<AppModel> self(this);
    relief_->rerun(id, [self] {
        if (!self) return;
        self->history_->reloadReceipts([self] {
            if (self) self->refreshDiskState({});
        });
    });
}

} // namespace korvane::desktop
