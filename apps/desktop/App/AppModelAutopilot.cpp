// Autopilot: the ten-minute clock, the weekly safe clean, the automatic prunes on a critical disk,
// the monthly report, and what the Smart Care page reads of them (insights, recovered space).
#include "App/AppModel.hpp"

#include "Presentation/CareRecovery.hpp"

namespace korvane::desktop {

// Care insights and recovered space.

CareInputs AppModel::careInputs() const
{
    CareInputs inputs;
    inputs.free = trends_->free();
    inputs.dockerCache = trends_->dockerCache();
    inputs.growth = developerData_->growth();
    for (const auto& measurement : developerData_->measurements())
        inputs.names.emplace(measurement.target.id, measurement.target.name);
    // One plan serves both the rows and the ready bytes.
    const auto plan = macPlan();
    for (const auto& item : plan.items) inputs.plan.push_back(CarePlanRow{item.id, item.title, item.detail, item.bytes});
    inputs.readyBytes = plan.selectedBytes(plan.defaultSelection());
    inputs.receipts = history_->receipts();
    inputs.now = environment_.clock->now();
    inputs.calendar = calendar_;
    return inputs;
}

std::vector<CareInsight> AppModel::careInsights() const
{
    const auto inputs = careInputs();
    return CareDismissals::visible(CareInsights::make(inputs), dismissedInsights_, inputs.now);
}

void AppModel::dismissInsight(const std::string& id)
{
    setDismissedInsights(CareDismissals::dismissing(id, dismissedInsights_, environment_.clock->now()));
}

std::vector<CareRecovery::Week> AppModel::recoveredWeeks(int count) const
{
    return CareRecovery::weeks(history_->receipts(), count, environment_.clock->now(), calendar_);
}

CareRecovery::Month AppModel::recoveredThisMonth() const
{
    return CareRecovery::month(history_->receipts(), environment_.clock->now(), calendar_);
}

void AppModel::connectCareInsights()
{
    const auto queue = [this] { queueCareInsightsChanged(); };
    connect(trends_.get(), &TrendsStore::freeChanged, this, queue);
    connect(trends_.get(), &TrendsStore::dockerCacheChanged, this, queue);
    connect(developerData_.get(), &DeveloperDataController::growthChanged, this, queue);
    connect(developerData_.get(), &DeveloperDataController::measurementsChanged, this, queue);
    connect(mac_.get(), &MacOverviewController::mapChanged, this, queue);
    connect(mac_.get(), &MacOverviewController::inventoryChanged, this, queue);
    connect(mac_.get(), &MacOverviewController::runningAppsChanged, this, queue);
    connect(docker_.get(), &DockerController::inventoryChanged, this, queue);
    connect(scanner_.get(), &ScanController::projectsChanged, this, queue);
    connect(this, &AppModel::dismissedInsightsChanged, this, queue);
    connect(history_.get(), &HistoryStore::receiptsChanged, this, [this] {
        queueCareInsightsChanged();
        emit recoveryChanged();
    });
}

void AppModel::queueCareInsightsChanged()
{
    if (careInsightsQueued_) return;
    careInsightsQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            careInsightsQueued_ = false;
            emit careInsightsChanged();
        },
        Qt::QueuedConnection);
}

// Pausing.

bool AppModel::isPausedAt(models::Date now) const { return autopilotPausedUntil_ && *autopilotPausedUntil_ > now; }

bool AppModel::isAutopilotPaused() const { return isPausedAt(environment_.clock->now()); }

// The clock.

void AppModel::startAutopilotClock()
{
    autopilotTimer_.reset();
    // Timers do not count the time asleep; on wake the wall clock says whether a tick is due.
    autopilotWake_ = environment_.wakeSource->observeWake(this, [this] { autopilotWoke(); });
    scheduleAutopilotTick(autopilotPeriod);
    emit autopilotClockChanged();
}

void AppModel::scheduleAutopilotTick(double seconds)
{
    nextAutopilotTickAt_ = environment_.clock->now().addingTimeInterval(seconds);
    // Owned by the model, so the clock ends with it.
    autopilotTimer_ = environment_.timers->singleShot(seconds, this, [this] { autopilotTick(); });
}

void AppModel::autopilotTick()
{
    const auto now = environment_.clock->now();
    scheduleAutopilotTick(autopilotPeriod);
    emit autopilotClockChanged();
    weeklySafeCleanIfDue(now);
    monthlyReportIfDue(now);
    // Dismissals expire and dates move on with the clock.
    queueCareInsightsChanged();
}

void AppModel::autopilotWoke()
{
    if (!autopilotTimer_ || !nextAutopilotTickAt_) return;
    const double left = nextAutopilotTickAt_->timeIntervalSince(environment_.clock->now());
    if (left <= 0) {
        autopilotTick();
    } else {
        scheduleAutopilotTick(left);
        emit autopilotClockChanged();
    }
}

// The monthly report.

std::optional<std::string> AppModel::monthlyReportLastMonth() const
{
    return environment_.defaults->stringValue(monthlyReportLastMonthKey);
}

void AppModel::monthlyReportIfDue(models::Date now, std::function<void()> done)
{
    auto finish = [&done] {
        if (done) done();
    };
    if (!settings_->monthlyReport() || !diskAlerts_) return finish();
    if (!MonthlyReport::isDue(monthlyReportLastMonth(), now, calendar_)) return finish();
    // The month counts as done before anything is posted, so one report goes out at most.
    environment_.defaults->setString(monthlyReportLastMonthKey, MonthlyReport::monthKey(now, calendar_));
    const auto alert = MonthlyReport::make(history_->receipts(), trends_->free(), now, calendar_);
    if (!alert) return finish();
    diskAlerts_->remindToClean(*alert, std::move(done));
}

// The weekly safe clean.

OptionalDate AppModel::weeklySafeCleanLastRun() const
{
    const auto seconds = environment_.defaults->doubleValue(weeklySafeCleanLastRunKey);
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    return models::Date::fromUnix(*seconds);
}

void AppModel::weeklySafeCleanIfDue(models::Date now)
{
    if (!settings_->weeklySafeClean() || isPausedAt(now)) return;
    const auto last = weeklySafeCleanLastRun();
    if (!last) {
        // The first call only starts the weekly schedule.
        environment_.defaults->setDouble(weeklySafeCleanLastRunKey, now.unixTime());
        emit weeklySafeCleanLastRunChanged();
        return;
    }
    const auto slot = WeeklySafeClean::nextSlot(*last, calendar_);
    if (!slot || now < *slot) return;
    QPointer<AppModel> self(this);
    idleMonitor_->idleSeconds(this, [self, now](std::optional<double> idle) {
        if (self) self->weeklySafeCleanDecide(now, idle);
    });
}

void AppModel::weeklySafeCleanDecide(models::Date now, std::optional<double> idleSeconds)
{
    // Asked again: the answer may come after a setting, a pause or another run changed things.
    if (!settings_->weeklySafeClean() || isPausedAt(now)) return;
    const auto last = weeklySafeCleanLastRun();
    if (!last) return;
    const auto slot = WeeklySafeClean::nextSlot(*last, calendar_);
    if (!slot || now < *slot) return;
    setIdleTimeKnown(idleSeconds.has_value());
    // Where the desktop tells no idle time, the clean waits only while Korvane itself is in use, so
    // it still runs each week.
    const bool quiet = idleSeconds ? *idleSeconds >= weeklyIdleSeconds : !environment_.isApplicationActive();
    if (!quiet) return;
    if (!autoPruneGatesOpen()) return;
    environment_.defaults->setDouble(weeklySafeCleanLastRunKey, now.unixTime());
    emit weeklySafeCleanLastRunChanged();
    runAutoPrune();
}

void AppModel::setIdleTimeKnown(bool known)
{
    if (idleTimeKnown_ == known) return;
    idleTimeKnown_ = known;
    emit idleTimeKnownChanged();
}

// Automatic prunes.

bool AppModel::autoPruneGatesOpen() const
{
    if (autoPruner_->isRunning()) return false;
    const auto last = environment_.defaults->doubleValue(AutoPruner::lastAttemptKey).value_or(0);
    if (last != 0 && environment_.clock->now().unixTime() - last < AutoPruner::attemptSpacing) return false;
    if (devDataCleaning_ && devDataCleaning_->state().isRunning()) return false;
    // Busy covers a retried row as well as a whole run.
    return !relief_->isBusy();
}

void AppModel::autoPruneIfDue()
{
    if (!settings_->autoPrunes() || isAutopilotPaused() || !autoPruneGatesOpen()) return;
    runAutoPrune();
}

void AppModel::runAutoPrune(std::function<void()> done)
{
    // A run already waiting for its measurement takes this one's end too: a second start neither
    // replaces the pass under way nor waits for it twice.
    if (autoPruneMeasuring_) {
        if (done) autoPruneWaiting_.push_back(std::move(done));
        return;
    }
    // A pass under way is as fresh as a new one; replacing it would restart the measuring.
    if (!developerData_->isScanning()) developerData_->refresh();
    if (!developerData_->isScanning()) return pruneMeasured(std::move(done));
    autoPruneMeasuring_ = true;
    if (done) autoPruneWaiting_.push_back(std::move(done));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(developerData_.get(), &DeveloperDataController::isScanningChanged, this, [this, connection] {
        if (developerData_->isScanning()) return;
        disconnect(*connection);
        autoPruneMeasuring_ = false;
        auto waiting = std::exchange(autoPruneWaiting_, {});
        pruneMeasured([waiting = std::move(waiting)] {
            for (const auto& each : waiting) each();
        });
    });
}

void AppModel::pruneMeasured(std::function<void()> done)
{
    std::vector<ReliefCandidate> candidates;
    for (const auto& measurement : developerData_->measurements())
        candidates.push_back(ReliefCandidate{measurement.target.id, measurement.target.name, measurement.keepInUseBytes,
                                             measurement.target.automatable});
    QPointer<AppModel> self(this);
    autoPruner_->run(
        std::move(candidates),
        [self](const ReliefCandidate& candidate) -> std::optional<ReliefStep> {
            if (!self) return std::nullopt;
            return self->autoPruneStep(candidate);
        },
        [self, done = std::move(done)](AutoPruner::Outcome outcome) mutable {
            if (!self) return;
            emit self->autoPruneRunningChanged();
            if (outcome.isEmpty()) {
                if (done) done();
                return;
            }
            self->setLastAutoPrune(LastAutoPrune{outcome, self->environment_.clock->now()});
            self->refreshDiskState([self, outcome, done = std::move(done)]() mutable {
                if (!self) return;
                self->postAutoPruneAlert(outcome, std::move(done));
            });
        });
    if (autoPruner_->isRunning()) emit autoPruneRunningChanged();
}

std::optional<ReliefStep> AppModel::autoPruneStep(const ReliefCandidate& candidate)
{
    const auto& measurements = developerData_->measurements();
    const auto it = std::find_if(measurements.begin(), measurements.end(),
                                 [&](const auto& m) { return m.target.id == candidate.id; });
    if (it == measurements.end()) return std::nullopt;
    auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, environment_.clock->now());
    if (!plan) return std::nullopt;
    // Filed as Autopilot's, which the monthly report and the insights count apart.
    plan->receiptID = "auto:" + plan->receiptID;
    return cleaningStep(*plan, "auto-" + candidate.id);
}

void AppModel::postAutoPruneAlert(const AutoPruner::Outcome& outcome, std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    if (!diskAlerts_) return finish();
    const auto level = diskWatcher_->level();
    const std::uint64_t available = diskWatcher_->storage() ? diskWatcher_->storage()->availableBytes : 0;
    QPointer<AppModel> self(this);
    diskAlerts_->refreshAuthorization([self, outcome, level, available, finish] {
        if (!self || !self->diskAlerts_) return finish();
        const auto status = self->diskAlerts_->authorization();
        // Nobody is asked for permission on Autopilot's behalf.
        if (status != NotificationAuthorization::authorized && status != NotificationAuthorization::provisional)
            return finish();
        self->notifier_->post(DiskAlerts::autoPruneAlert(outcome.freedBytes, outcome.pruned, level, available), finish);
    });
}

void AppModel::setLastAutoPrune(std::optional<LastAutoPrune> value)
{
    lastAutoPrune_ = std::move(value);
    emit lastAutoPruneChanged();
}

} // namespace korvane::desktop
