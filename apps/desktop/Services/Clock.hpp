#pragma once

#include <korvane/records/Date.hpp>

#include <functional>
#include <memory>

class QObject;

namespace korvane::desktop {

// Every controller that waits or compares dates asks one of these, so tests can run days in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual records::Date now() const = 0;
};

class SystemClock final : public Clock {
public:
    records::Date now() const override { return records::Date::now(); }
    static std::shared_ptr<Clock> shared();
};

// Seconds that only move forward, for measuring elapsed time: the wall clock may jump.
// Its dates mean nothing beyond their differences.
class SteadyClock final : public Clock {
public:
    records::Date now() const override;
    static std::shared_ptr<Clock> shared();
};

// A pending wait; destroying it cancels it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // Runs `action` once after `seconds` on the main thread, unless `context` is gone first.
    virtual std::unique_ptr<Timer> singleShot(double seconds, QObject* context, std::function<void()> action) = 0;
    // Runs `action` every `seconds` until cancelled or `context` is gone.
    virtual std::unique_ptr<Timer> repeating(double seconds, QObject* context, std::function<void()> action) = 0;
};

class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> singleShot(double seconds, QObject* context, std::function<void()> action) override;
    std::unique_ptr<Timer> repeating(double seconds, QObject* context, std::function<void()> action) override;
    static std::shared_ptr<TimerFactory> shared();
};

} // namespace korvane::desktop
