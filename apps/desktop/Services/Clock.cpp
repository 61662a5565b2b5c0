/*
 * Supplies wall-clock and steady time, and timers that wrap a QTimer behind the Timer interface.
 * Each shared() creates its instance on first use and returns that same one afterwards. A timer
 * starts as soon as it is made, and dropping the returned pointer ends the wait.
 */
#include "Services/Clock.hpp"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace korvane::desktop {

std::shared_ptr<Clock> SystemClock::shared()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

records::Date SteadyClock::now() const
{
    using namespace std::chrono;
    return records::Date{duration<double>(steady_clock::now().time_since_epoch()).count()};
}

std::shared_ptr<Clock> SteadyClock::shared()
{
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(double seconds, bool repeats, QObject* context, std::function<void()> action)
        : timer_(new QTimer(context))
    {
        timer_->setSingleShot(!repeats);
        timer_->setTimerType(Qt::PreciseTimer);
        // 1.5 becomes 1500 ms; negative and non-finite waits become 0. The cap on the next line
        // keeps the cast within int, about 24.8 days.
        const double milliseconds = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
        timer_->setInterval(static_cast<int>(std::min(milliseconds, 2147483647.0)));
        QObject::connect(timer_, &QTimer::timeout, context, std::move(action));
        timer_->start();
    }

    ~QtTimer() override { cancel(); }

    void cancel() override
    {
        // The context is the QTimer's parent and may have deleted it already, which empties this
        // pointer. deleteLater lets an action cancel its own timer while the timeout is still
        // being delivered.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }

    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};

} // namespace

std::unique_ptr<Timer> QtTimerFactory::singleShot(double seconds, QObject* context, std::function<void()> action)
{
    return std::make_unique<QtTimer>(seconds, false, context, std::move(action));
}

std::unique_ptr<Timer> QtTimerFactory::repeating(double seconds, QObject* context, std::function<void()> action)
{
    return std::make_unique<QtTimer>(seconds, true, context, std::move(action));
}

std::shared_ptr<TimerFactory> QtTimerFactory::shared()
{
    static const auto factory = std::make_shared<QtTimerFactory>();
    return factory;
}

} // namespace korvane::desktop
