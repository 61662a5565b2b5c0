/*
 * Runs timers against a test's clock instead of real time. The factory and the handle it returns
 * share one entry: cancelling marks the entry, and the next advance sweeps it out before picking
 * what to fire. The wait helper at the end is separate and measures real time while it processes
 * events.
 */
#include "Support/ManualTime.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <limits>

namespace korvane::desktop::testing {

namespace {

class ManualTimer final : public Timer {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerFactory::Entry> entry) : entry_(std::move(entry)) {}
    // Dropping the handle cancels the timer, so a caller must keep it for as long as the timer
    // should run.
    ~ManualTimer() override { cancel(); }
    void cancel() override { entry_->cancelled = true; }
    bool isActive() const override
    {
        // A QPointer is null both when no context was given and when the context was destroyed;
        // hasContext tells the two apart, and only the second stops the timer.
        return !entry_->cancelled && (!entry_->hasContext || entry_->context);
    }

private:
    std::shared_ptr<ManualTimerFactory::Entry> entry_;
};

} // namespace

std::unique_ptr<Timer> ManualTimerFactory::add(double seconds, bool repeats, QObject* context,
                                               std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->due = clock_->now().secondsSinceReferenceDate + std::max(0.0, seconds);
    entry->interval = std::max(0.0, seconds);
    entry->repeats = repeats;
    entry->context = context;
    entry->hasContext = context != nullptr;
    entry->action = std::move(action);
    entries_.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

std::unique_ptr<Timer> ManualTimerFactory::singleShot(double seconds, QObject* context, std::function<void()> action)
{
    return add(seconds, false, context, std::move(action));
}

std::unique_ptr<Timer> ManualTimerFactory::repeating(double seconds, QObject* context, std::function<void()> action)
{
    return add(seconds, true, context, std::move(action));
}

void ManualTimerFactory::advance(double seconds)
{
    const double end = clock_->now().secondsSinceReferenceDate + seconds;
    for (;;) {
        // Swept on every round, since the action just fired or the events after it may have
        // cancelled timers or destroyed contexts.
        std::erase_if(entries_, [](const auto& entry) {
            return entry->cancelled || (entry->hasContext && !entry->context);
        });
        std::shared_ptr<Entry> next;
        for (const auto& entry : entries_) {
            // The strict comparison lets the entry registered first win a tie. Timers added by an
            // action take part in the same advance if they fall due by its end.
            if (entry->due <= end && (!next || entry->due < next->due)) next = entry;
        }
        if (!next) break;
        // The maximum keeps time from running backwards when the clock was already moved past an
        // entry's due time.
        clock_->set(records::Date{std::max(clock_->now().secondsSinceReferenceDate, next->due)});
        // Rescheduled before the action runs. With an interval of 10, advancing by 25 fires at 10
        // and 20 and leaves the next 5 seconds away. A zero interval fires once, as it would
        // otherwise stay due and the loop would never end.
        if (next->repeats && next->interval > 0) {
            next->due += next->interval;
        } else {
            next->cancelled = true;
        }
        // `next` keeps the entry alive even if the action cancels it, and a mutable action keeps its state.
        next->action();
        // Work the action queued runs while the clock still stands at this timer's time.
        QCoreApplication::processEvents();
    }
    clock_->set(records::Date{end});
}

std::size_t ManualTimerFactory::pendingCount() const
{
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) {
        return !entry->cancelled && (!entry->hasContext || entry->context);
    }));
}

std::vector<double> ManualTimerFactory::pendingDelays() const
{
    std::vector<double> delays;
    for (const auto& entry : entries_) {
        if (!entry->cancelled && (!entry->hasContext || entry->context)) {
            delays.push_back(entry->due - clock_->now().secondsSinceReferenceDate);
        }
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!predicate()) {
        // Checked after the predicate, so a condition that already holds succeeds even with a
        // timeout of 0.
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace korvane::desktop::testing
