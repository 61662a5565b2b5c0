// Autopilot: the ten-minute clock and its pause, the weekly safe clean, the automatic prunes on a
// critical disk, and the monthly report.
#include "App/AutopilotFeature.hpp"

#include "Controllers/DiskState.hpp"
#include "App/AppSettings.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/AutoPruner.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DiskAlerts.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/TrendsStore.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/DevDataSelection.hpp"
#include "Presentation/ReliefPlanner.hpp"

#include <QPointer>

#include <algorithm>

namespace korvane::desktop {

namespace {

OptionalDate pausedUntilFrom(const SettingsStore& store)
{
    const auto seconds = store.doubleValue(AutopilotFeature::pausedUntilKey);
    if (seconds && *seconds > 0) return records::Date::fromUnix(*seconds);
    return std::nullopt;
}

} // namespace

AutopilotFeature::AutopilotFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      settings_(dependencies.controllers.settings),
      developerData_(dependencies.controllers.developerData),
      diskWatcher_(dependencies.controllers.diskWatcher),
      autoPruner_(dependencies.controllers.autoPruner),
      trends_(dependencies.controllers.trends),
      history_(dependencies.controllers.history),
      diskState_(dependencies.controllers.diskState),
      relief_(dependencies.features.relief),
      developerDataFeature_(dependencies.features.developerData),
      environment_(std::move(dependencies.environment)),
      hooks_(std::move(dependencies.hooks))
{
    calendar_ = environment_.calendar;
    idleMonitor_ = environment_.idleMonitor;
    autopilotPausedUntil_ = pausedUntilFrom(*environment_.defaults);
    startAutopilotClock();
}

AutopilotFeature::~AutopilotFeature() = default;

void AutopilotFeature::setAutopilotPausedUntil(OptionalDate value)
{
    const bool changed = autopilotPausedUntil_ != value;
    autopilotPausedUntil_ = value;
    if (value)
        environment_.defaults->setDouble(pausedUntilKey, value->unixTime());
    else
        environment_.defaults->setInteger(pausedUntilKey, 0);
    if (changed) emit autopilotPausedUntilChanged();
}

// The clock.

void AutopilotFeature::startAutopilotClock()
{
    autopilotTimer_.reset();
    // Timers do not count the time asleep; on wake the wall clock says whether a tick is due.
    autopilotWake_ = environment_.wakeSource->observeWake(this, [this] { autopilotWoke(); });
    scheduleAutopilotTick(autopilotPeriod);
    emit autopilotClockChanged();
}

void AutopilotFeature::scheduleAutopilotTick(double seconds)
{
    nextAutopilotTickAt_ = environment_.clock->now().addingTimeInterval(seconds);
    // Owned by the feature, so the clock ends with it.
    autopilotTimer_ = environment_.timers->singleShot(seconds, this, [this] { autopilotTick(); });
}

void AutopilotFeature::autopilotTick()
{
    const auto now = environment_.clock->now();
    scheduleAutopilotTick(autopilotPeriod);
    emit autopilotClockChanged();
    weeklySafeCleanIfDue(now);
    monthlyReportIfDue(now);
    // Dismissals expire and dates move on with the clock.
    emit ticked();
}

void AutopilotFeature::autopilotWoke()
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

std::optional<std::string> AutopilotFeature::monthlyReportLastMonth() const
{
    return environment_.defaults->stringValue(monthlyReportLastMonthKey);
}

void AutopilotFeature::monthlyReportIfDue(records::Date now, std::function<void()> done)
{
    auto finish = [&done] {
        if (done) done();
    };
    auto* alerts = diskAlerts();
    if (!settings_.care().monthlyReport() || !alerts) return finish();
    if (!MonthlyReport::isDue(monthlyReportLastMonth(), now, calendar_)) return finish();
    // The month counts as done before anything is posted, so one report goes out at most.
    environment_.defaults->setString(monthlyReportLastMonthKey, MonthlyReport::monthKey(now, calendar_));
    const auto alert = MonthlyReport::make(history_.receipts(), trends_.free(), now, calendar_);
    if (!alert) return finish();
    alerts->remindToClean(*alert, std::move(done));
}

// The weekly safe clean.

OptionalDate AutopilotFeature::weeklySafeCleanLastRun() const
{
    const auto seconds = environment_.defaults->doubleValue(weeklySafeCleanLastRunKey);
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    return records::Date::fromUnix(*seconds);
}

void AutopilotFeature::weeklySafeCleanIfDue(records::Date now)
{
    if (!settings_.care().weeklySafeClean() || isPausedAt(now)) return;
    const auto last = weeklySafeCleanLastRun();
    if (!last) {
        // The first call only starts the weekly schedule.
        environment_.defaults->setDouble(weeklySafeCleanLastRunKey, now.unixTime());
        emit weeklySafeCleanLastRunChanged();
        return;
    }
    const auto slot = WeeklySafeClean::nextSlot(*last, calendar_);
    if (!slot || now < *slot) return;
    QPointer<AutopilotFeature> self(this);
    idleMonitor_->idleSeconds(this, [self, now](std::optional<double> idle) {
        if (self) self->weeklySafeCleanDecide(now, idle);
    });
}

void AutopilotFeature::weeklySafeCleanDecide(records::Date now, std::optional<double> idleSeconds)
{
    // Asked again: the answer may come after a setting, a pause or another run changed things.
    if (!settings_.care().weeklySafeClean() || isPausedAt(now)) return;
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

void AutopilotFeature::setIdleTimeKnown(bool known)
{
    if (idleTimeKnown_ == known) return;
    idleTimeKnown_ = known;
    emit idleTimeKnownChanged();
}

// Automatic prunes.

bool AutopilotFeature::autoPruneGatesOpen() const
{
    if (autoPruner_.isRunning()) return false;
    const auto last = environment_.defaults->doubleValue(AutoPruner::lastAttemptKey).value_or(0);
    if (last != 0 && environment_.clock->now().unixTime() - last < AutoPruner::attemptSpacing) return false;
    if (developerDataFeature_.isCleaning()) return false;
    // Busy covers a retried row as well as a whole run.
    return !relief_.isBusy();
}

void AutopilotFeature::autoPruneIfDue()
{
    if (!settings_.care().autoPrunes() || isPausedAt(environment_.clock->now()) || !autoPruneGatesOpen()) return;
    runAutoPrune();
}

void AutopilotFeature::runAutoPrune(std::function<void()> done)
{
    // A run already waiting for its measurement takes this one's end too: a second start neither
    // replaces the pass under way nor waits for it twice.
    if (autoPruneMeasuring_) {
        if (done) autoPruneWaiting_.push_back(std::move(done));
        return;
    }
    // A pass under way is as fresh as a new one; replacing it would restart the measuring.
    if (!developerData_.isScanning()) developerData_.refresh();
    if (!developerData_.isScanning()) return pruneMeasured(std::move(done));
    autoPruneMeasuring_ = true;
    if (done) autoPruneWaiting_.push_back(std::move(done));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&developerData_, &DeveloperDataController::isScanningChanged, this, [this, connection] {
        if (developerData_.isScanning()) return;
        disconnect(*connection);
        autoPruneMeasuring_ = false;
        auto waiting = std::exchange(autoPruneWaiting_, {});
        pruneMeasured([waiting = std::move(waiting)] {
            for (const auto& each : waiting) each();
        });
    });
}

void AutopilotFeature::pruneMeasured(std::function<void()> done)
{
    std::vector<ReliefCandidate> candidates;
    for (const auto& measurement : developerData_.measurements())
        // A prune whose figure comes afterwards is weighed by what it works over.
        candidates.push_back(ReliefCandidate{measurement.target.id, measurement.target.name,
                                             measurement.keepInUseIsUnknown() ? measurement.onDiskBytes
                                                                              : measurement.keepInUseBytes,
                                             measurement.target.automatable});
    QPointer<AutopilotFeature> self(this);
    autoPruner_.run(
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
            self->diskState_.refresh([self, outcome, done = std::move(done)]() mutable {
                if (!self) return;
                self->postAutoPruneAlert(outcome, std::move(done));
            });
        });
    if (autoPruner_.isRunning()) emit autoPruneRunningChanged();
}

std::optional<ReliefStep> AutopilotFeature::autoPruneStep(const ReliefCandidate& candidate)
{
    const auto& measurements = developerData_.measurements();
    const auto it = std::find_if(measurements.begin(), measurements.end(),
                                 [&](const auto& m) { return m.target.id == candidate.id; });
    if (it == measurements.end()) return std::nullopt;
    auto plan = DevDataCleaningPlan::target(*it, devdata::DevDataCleanLevel::keepInUse, environment_.clock->now());
    if (!plan) return std::nullopt;
    // Filed as Autopilot's, which the monthly report and the insights count apart.
    plan->receiptID = "auto:" + plan->receiptID;
    return relief_.cleaningStep(*plan, "auto-" + candidate.id);
}

DiskAlerts* AutopilotFeature::diskAlerts() const { return hooks_.diskAlerts ? hooks_.diskAlerts() : nullptr; }

void AutopilotFeature::postAutoPruneAlert(const AutoPruneOutcome& outcome, std::function<void()> done)
{
    if (!diskAlerts() || !hooks_.postUnasked) {
        if (done) done();
        return;
    }
    const auto level = diskWatcher_.level();
    const std::uint64_t available = diskWatcher_.storage() ? diskWatcher_.storage()->availableBytes : 0;
    hooks_.postUnasked(DiskAlerts::autoPruneAlert(outcome.freedBytes, outcome.pruned, level, available), std::move(done));
}

void AutopilotFeature::setLastAutoPrune(std::optional<LastAutoPrune> value)
{
    lastAutoPrune_ = std::move(value);
    emit lastAutoPruneChanged();
}

} // namespace korvane::desktop
