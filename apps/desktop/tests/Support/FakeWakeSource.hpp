/*
 * Calls registered observers when a test asks for a wake. The source's list and the subscription
 * handed out share one observer record, so destroying the subscription only switches the record
 * off; the record itself stays in the list.
 */
#pragma once

#include "Services/WakeSource.hpp"

#include <QPointer>

#include <memory>
#include <vector>

namespace korvane::desktop::testing {

// Wakes the computer when a test says so; counts who listens.
class FakeWakeSource final : public WakeSource {
public:
    struct Observer {
        QPointer<QObject> context;
        std::function<void()> onWake;
        bool active = true;
    };

    std::unique_ptr<WakeSubscription> observeWake(QObject* context, std::function<void()> onWake) override
    {
        auto observer = std::make_shared<Observer>(Observer{context, std::move(onWake)});
        observers_.push_back(observer);
        return std::make_unique<Subscription>(observer);
    }

    void wake()
    {
        // Iterates over a copy because a callback may register another observer and reallocate the
        // vector. The active flag is read right before each call, so an observer unsubscribed by
        // an earlier callback is skipped.
        const auto observers = observers_;
        for (const auto& observer : observers) {
            if (observer->active && observer->context && observer->onWake) observer->onWake();
        }
    }

    std::size_t activeCount() const
    {
        std::size_t count = 0;
        // A destroyed context does not lower this count; only the end of the subscription does.
        for (const auto& observer : observers_) count += observer->active ? 1 : 0;
        return count;
    }
    std::size_t registeredCount() const { return observers_.size(); }

private:
    class Subscription final : public WakeSubscription {
    public:
        explicit Subscription(std::shared_ptr<Observer> observer) : observer_(std::move(observer)) {}
        ~Subscription() override { observer_->active = false; }

    private:
        std::shared_ptr<Observer> observer_;
    };

    std::vector<std::shared_ptr<Observer>> observers_;
};

} // namespace korvane::desktop::testing
