#pragma once

#include "Controllers/DiskNotifying.hpp"

#include <QMetaObject>
#include <QObject>

#include <optional>
#include <vector>

namespace korvane::desktop::testing {

// Answers on the next turn of the event loop, as a real server does.
class FakeNotifier final : public DiskNotifying {
public:
    NotificationAuthorization status = NotificationAuthorization::notDetermined;
    // The answer to a permission request (none: the request fails) and the status it leaves.
    std::optional<bool> permissionAnswer = true;
    std::vector<DiskAlert> posted;
    int permissionRequests = 0;

    void authorization(std::function<void(NotificationAuthorization)> done) override
    {
        later([this, done = std::move(done)] { done(status); });
    }

    void requestPermission(std::function<void(std::optional<bool>)> done) override
    {
        ++permissionRequests;
        later([this, done = std::move(done)] {
            status = permissionAnswer.value_or(false) ? NotificationAuthorization::authorized
                                                      : NotificationAuthorization::denied;
            done(permissionAnswer);
        });
    }

    void post(const DiskAlert& alert, std::function<void()> done) override
    {
        later([this, alert, done = std::move(done)] {
            posted.push_back(alert);
            if (done) done();
        });
    }

private:
    // Queued on an object of its own, so an answer still pending when the notifier goes (a test
    // ending mid-request) is dropped with it instead of reaching a notifier that is gone.
    void later(std::function<void()> action)
    {
        QMetaObject::invokeMethod(&context_, std::move(action), Qt::QueuedConnection);
    }

    QObject context_;
};

} // namespace korvane::desktop::testing
