/*
 * Answers every call before it returns, from plain fields a test sets beforehand, so no event loop
 * is involved. A request is recorded even when it is refused, and the handlers kept by the setters
 * are fired by hand to play the user's side.
 */
#pragma once

#include "Services/NotificationServer.hpp"

#include <optional>
#include <vector>

namespace korvane::desktop::testing {

// A notification server in the test's own hands: records requests, answers with ids, emits signals.
class FakeNotificationServer final : public NotificationServer {
public:
    std::optional<bool> available = true;
    bool refuses = false;
    std::vector<NotificationRequest> requests;
    std::uint32_t nextID = 1;

    void isAvailable(std::function<void(std::optional<bool>)> done) override { done(available); }

    void notify(const NotificationRequest& request, std::function<void(std::optional<std::uint32_t>)> done) override
    {
        requests.push_back(request);
        if (refuses) {
            done(std::nullopt);
            return;
        }
        // A replacement keeps its id and uses up no new one: from nextID 1, a new request gets 1,
        // one replacing 1 gets 1 again, and the next new one gets 2.
        done(request.replacesID != 0 ? request.replacesID : nextID++);
    }

    void setOnActionInvoked(std::function<void(std::uint32_t, const QString&)> handler) override
    {
        onActionInvoked = std::move(handler);
    }
    void setOnClosed(std::function<void(std::uint32_t, std::uint32_t)> handler) override { onClosed = std::move(handler); }

    void invoke(std::uint32_t id, const QString& key)
    {
        // Calling an empty std::function would throw, so without a handler the signal is dropped.
        if (onActionInvoked) onActionInvoked(id, key);
    }
    void close(std::uint32_t id, std::uint32_t reason = 2)
    {
        if (onClosed) onClosed(id, reason);
    }

    std::function<void(std::uint32_t, const QString&)> onActionInvoked;
    std::function<void(std::uint32_t, std::uint32_t)> onClosed;
};

} // namespace korvane::desktop::testing
