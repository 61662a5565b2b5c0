#pragma once

#include "Services/Clock.hpp"

#include <QPointer>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace korvane::desktop::testing {

// A clock that moves only when a test says so. Readable from any thread, as the system clock is.
class ManualClock final : public Clock {
public:
    explicit ManualClock(records::Date start = records::Date{800'000'000}) : now_(start.secondsSinceReferenceDate) {}
    records::Date now() const override { return records::Date{now_.load()}; }
    void set(records::Date date) { now_ = date.secondsSinceReferenceDate; }
    void advance(double seconds) { now_ = now_.load() + seconds; }

private:
    std::atomic<double> now_;
};

// Timers that fire when `advance` passes their due time, in due order, moving the clock with them.
class ManualTimerFactory final : public TimerFactory {
public:
    explicit ManualTimerFactory(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    std::unique_ptr<Timer> singleShot(double seconds, QObject* context, std::function<void()> action) override;
    std::unique_ptr<Timer> repeating(double seconds, QObject* context, std::function<void()> action) override;

    // Moves time forward by `seconds`, firing every timer that falls due on the way.
    void advance(double seconds);
    // Timers still waiting.
    std::size_t pendingCount() const;
    // Due times, in seconds from now, of the waiting timers.
    std::vector<double> pendingDelays() const;

    struct Entry {
        double due = 0;
        double interval = 0;
        bool repeats = false;
        bool cancelled = false;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> action;
    };

private:
    std::shared_ptr<ManualClock> clock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::unique_ptr<Timer> add(double seconds, bool repeats, QObject* context, std::function<void()> action);
};

// Processes events until `predicate` holds or `timeoutMs` passes; returns whether it held.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 10'000);

} // namespace korvane::desktop::testing
