#pragma once

#include <QObject>

#include "Controllers/DiskNotifying.hpp"
#include "Presentation/DiskAlertTexts.hpp"
#include "Services/Clock.hpp"

#include <korvane/advisor/AlertThrottle.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// Decides when the user is warned that the disk is filling up, and posts the warning through the notifier.
class DiskAlerts final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::NotificationAuthorization authorization READ authorization NOTIFY authorizationChanged)

public:
    static constexpr double repeatInterval = 7'200;

    explicit DiskAlerts(std::shared_ptr<DiskNotifying> notifier, std::shared_ptr<Clock> clock = SystemClock::shared(),
                        QObject* parent = nullptr);

    // Posts a warning for the reading when the throttle lets one through and notifications are allowed.
    // `done` runs when the decision is made and any post has been handed over.
    void handle(const DiskReading& reading, std::function<void()> done = {});
    // Posts a ready-made reminder when notifications are allowed; no throttle.
    void remindToClean(const DiskAlert& alert, std::function<void()> done = {});
    // No warning until now plus `seconds`; a later snooze replaces an earlier one.
    void snooze(double seconds);
    void refreshAuthorization(std::function<void()> done = {});

    // The developer-data growth sentence of the week, if any.
    void setGrowthSummary(std::function<std::optional<std::string>()> growthSummary);

    NotificationAuthorization authorization() const { return authorization_; }
    const advisor::AlertThrottle& throttle() const { return throttle_; }

    static DiskAlert alert(const DiskReading& reading, const std::optional<std::string>& growth)
    {
        return DiskAlertTexts::alert(reading, growth);
    }
    static DiskAlert autoPruneAlert(std::uint64_t freedBytes, const std::vector<std::string>& names,
                                    advisor::DiskLevel remainingLevel, std::uint64_t availableBytes)
    {
        return DiskAlertTexts::autoPruneAlert(freedBytes, names, remainingLevel, availableBytes);
    }
    static std::string duration(double seconds) { return DiskAlertTexts::duration(seconds); }

signals:
    void authorizationChanged();

private:
    // Asks for permission when it was never asked; `logAnswer` says whether the answer is logged.
    void ensureAsked(bool logAnswer, std::function<void()> then);
    bool isAllowed() const;
    void setAuthorization(NotificationAuthorization value);

    std::shared_ptr<DiskNotifying> notifier_;
    std::shared_ptr<Clock> clock_;
    advisor::AlertThrottle throttle_{repeatInterval};
    std::function<std::optional<std::string>()> growthSummary_;
    NotificationAuthorization authorization_ = NotificationAuthorization::notDetermined;
};

} // namespace korvane::desktop
