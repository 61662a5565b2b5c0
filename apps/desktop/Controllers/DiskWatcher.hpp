#pragma once

#include <QObject>

#include "Presentation/DiskReading.hpp"
#include "Services/Clock.hpp"
#include "Services/WakeSource.hpp"

#include <korvane/advisor/BurnRate.hpp>
#include <korvane/advisor/DiskLevel.hpp>
#include <korvane/advisor/DiskThresholds.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::desktop {

using OptionalVolumeSpace = std::optional<VolumeSpace>;
using OptionalBurnRate = std::optional<advisor::BurnRate>;
using DiskSamples = std::vector<advisor::DiskSample>;

// Watches the free space of the home folder's volume: samples it on a period that shortens as the disk
// fills and again after each wake from sleep, and hands every evaluation to one callback.
class DiskWatcher final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalVolumeSpace storage READ storage NOTIFY storageChanged)
    Q_PROPERTY(korvane::advisor::DiskLevel level READ level NOTIFY levelChanged)
    Q_PROPERTY(korvane::desktop::OptionalBurnRate burnRate READ burnRate NOTIFY burnRateChanged)
    Q_PROPERTY(double lowGB READ lowGB WRITE setLowGB NOTIFY lowGBChanged)
    Q_PROPERTY(double criticalGB READ criticalGB WRITE setCriticalGB NOTIFY criticalGBChanged)
    Q_PROPERTY(korvane::desktop::DiskSamples samples READ samples NOTIFY samplesChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    using Reading = DiskReading;
    using Reader = std::function<std::optional<VolumeSpace>()>;

    static constexpr double sampleRetention = 2'100;
    static constexpr double burnRateWindow = 1'800;
    // Seconds to the next sample after one at each level, ok to emergency.
    static constexpr std::array<double, 4> sleepPeriods = {300, 60, 20, 20};

    // `read` defaults to the home folder's volume; time and wake-ups come from the given services.
    explicit DiskWatcher(Reader read = {}, std::shared_ptr<Clock> clock = SystemClock::shared(),
                         std::shared_ptr<TimerFactory> timers = QtTimerFactory::shared(),
                         std::shared_ptr<WakeSource> wake = LogindWakeSource::shared(), QObject* parent = nullptr);
    ~DiskWatcher() override;

    // Starts watching; the first sample comes as soon as the event loop runs. Does nothing while running.
    void start();
    // Stops watching; safe when stopped. The sample history stays.
    void stop();
    // Takes one sample now; an unreadable volume changes nothing and reports nothing.
    void sample();

    advisor::DiskThresholds thresholds() const;
    static double sleepPeriod(advisor::DiskLevel level);

    const OptionalVolumeSpace& storage() const { return storage_; }
    advisor::DiskLevel level() const { return level_; }
    const OptionalBurnRate& burnRate() const { return burnRate_; }
    double lowGB() const { return lowGB_; }
    double criticalGB() const { return criticalGB_; }
    const DiskSamples& samples() const { return samples_; }
    bool isRunning() const { return running_; }

    // A changed threshold re-evaluates the last reading at once, when there is one.
    void setLowGB(double value);
    void setCriticalGB(double value);
signals:
    // Every evaluation, also when nothing changed.
    void readingEvaluated(const korvane::desktop::DiskWatcher::Reading& reading);
    void storageChanged();
    void levelChanged();
    void burnRateChanged();
    void lowGBChanged();
    void criticalGBChanged();
    void samplesChanged();
    void isRunningChanged();

private:
    void evaluate(const VolumeSpace& reading);
    void loopTurn(std::uint64_t generation);

    Reader read_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    std::shared_ptr<WakeSource> wake_;

    OptionalVolumeSpace storage_;
    advisor::DiskLevel level_ = advisor::DiskLevel::ok;
    OptionalBurnRate burnRate_;
    double lowGB_ = 20;
    double criticalGB_ = 8;
    DiskSamples samples_;

    bool running_ = false;
    // A loop turn of an earlier start finds a different number and ends.
    std::uint64_t loopGeneration_ = 0;
    std::unique_ptr<Timer> loop_;
    std::unique_ptr<WakeSubscription> wakeObserver_;
};

} // namespace korvane::desktop
