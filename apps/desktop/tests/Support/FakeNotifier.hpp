#pragma once

#include "Controllers/DiskNotifying.hpp"

#include <QMetaObject>
#include <QCoreApplication>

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
    static void later(std::function<void()> action)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
    }
};

} // namespace korvane::desktop::testing
