/*
 * Turns readings of the home volume into a sample history, a burn rate and a disk level, and
 * signals what changed. A one-shot timer that is armed again after each turn drives the sampling,
 * while wake-ups and direct calls take extra samples through the same path. Changed thresholds
 * skip the reading and only evaluate the stored one again. A generation number ties each timer
 * turn to the start that armed it.
 */
#include "Controllers/DiskWatcher.hpp"

#include "Models/Logging.hpp"
#include "Services/HomeVolume.hpp"

#include <korvane/advisor/DiskPressure.hpp>

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace korvane::desktop {

using advisor::BurnRate;
using advisor::DiskLevel;

namespace {

const char* levelName(DiskLevel level)
{
    switch (level) {
    case DiskLevel::ok: return "ok";
    case DiskLevel::low: return "low";
    case DiskLevel::critical: return "critical";
    case DiskLevel::emergency: return "emergency";
    }
    return "unknown";
}

} // namespace

DiskWatcher::DiskWatcher(Reader read, std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                         std::shared_ptr<WakeSource> wake, QObject* parent)
    : QObject(parent),
      read_(read ? std::move(read) : Reader(&readHomeVolumeSpace)),
      clock_(std::move(clock)),
      timers_(std::move(timers)),
      wake_(std::move(wake))
{
}

DiskWatcher::~DiskWatcher() = default;

double DiskWatcher::sleepPeriod(DiskLevel level)
{
    // A value outside 0 to 3 is clamped, so the index stays within the four periods; index 1, for
    // example, waits 60 seconds.
    const auto index = static_cast<std::size_t>(std::clamp(static_cast<int>(level), 0, 3));
    return sleepPeriods[index];
}

advisor::DiskThresholds DiskWatcher::thresholds() const
{
    // The total is 0 until the first successful reading.
    return advisor::DiskThresholds(lowGB_, criticalGB_, storage_ ? storage_->totalBytes : 0);
}

void DiskWatcher::start()
{
    if (running_) return;
    running_ = true;
    const std::uint64_t generation = ++loopGeneration_;

    if (wake_) {
        QPointer<DiskWatcher> self(this);
        wakeObserver_ = wake_->observeWake(this, [self] {
            if (!self) return;
            // The sample is queued on the watcher's event loop instead of being taken inside the
            // wake callback.
            QMetaObject::invokeMethod(
                self, [self] { if (self) self->sample(); }, Qt::QueuedConnection);
        });
    }
    loop_ = timers_->singleShot(0, this, [this, generation] { loopTurn(generation); });
    emit isRunningChanged();
}

void DiskWatcher::stop()
{
    if (!running_) return;
    running_ = false;
    // Makes a turn that is already on its way end without sampling, even if the watcher is started
    // again first.
    ++loopGeneration_;
    loop_.reset();
    wakeObserver_.reset();
    emit isRunningChanged();
}

void DiskWatcher::loopTurn(std::uint64_t generation)
{
    if (!running_ || generation != loopGeneration_) return;
    sample();
    // The callback may have stopped or restarted the watcher.
    if (!running_ || generation != loopGeneration_) return;
    // Armed after the sample, so the wait follows the level just found: a drop from ok to critical
    // shortens it from 300 to 20 seconds at once.
    loop_ = timers_->singleShot(sleepPeriod(level_), this, [this, generation] { loopTurn(generation); });
}

void DiskWatcher::sample()
{
    const std::optional<VolumeSpace> reading = read_();
    if (!reading) {
        qCDebug(diskLog, "the home volume couldn't be read");
        return;
    }
    const records::Date now = clock_->now();

    samples_.push_back({now, reading->availableBytes});
    // Keeping 2100 seconds leaves 300 beyond the burn-rate window of 1800, as long as the longest
    // wait between samples. A sample exactly 2100 seconds old stays.
    std::erase_if(samples_, [now](const advisor::DiskSample& sample) {
        return now.timeIntervalSince(sample.date) > sampleRetention;
    });
    emit samplesChanged();

    const std::optional<BurnRate> rate = BurnRate::make(samples_, now, burnRateWindow);
    if (rate != burnRate_) {
        burnRate_ = rate;
        emit burnRateChanged();
    }
    // Comes after the burn rate, because the reading sent to listeners carries it.
    evaluate(*reading);
}

void DiskWatcher::evaluate(const VolumeSpace& reading)
{
    if (storage_ != reading) {
        storage_ = reading;
        emit storageChanged();
    }
    // Kept before the level changes: the level calculation takes it as input, and listeners
    // compare it with the new level.
    const DiskLevel previous = level_;
    const DiskLevel next = advisor::DiskPressure::level(reading.availableBytes, thresholds(), previous);
    if (next != level_) {
        qCInfo(diskLog, "disk level %s -> %s: %llu of %llu bytes free (low below %.1f GB, critical below %.1f GB)",
               levelName(level_), levelName(next), static_cast<unsigned long long>(reading.availableBytes),
               static_cast<unsigned long long>(reading.totalBytes), lowGB_, criticalGB_);
        level_ = next;
        emit levelChanged();
    }
    emit readingEvaluated(Reading{reading, next, previous, burnRate_});
}

void DiskWatcher::setLowGB(double value)
{
    if (value == lowGB_) return;
    lowGB_ = value;
    emit lowGBChanged();
    // Uses the stored reading, so the sample history and the burn rate stay as they are, but
    // listeners still get a fresh evaluation.
    if (storage_) evaluate(*storage_);
}

void DiskWatcher::setCriticalGB(double value)
{
    if (value == criticalGB_) return;
    criticalGB_ = value;
    emit criticalGBChanged();
    if (storage_) evaluate(*storage_);
}

} // namespace korvane::desktop
