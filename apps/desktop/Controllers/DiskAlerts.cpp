/*
 * Decides whether a disk warning or cleaning reminder may be shown and hands it to the notifier.
 * Both paths re-read the permission, ask for it if the user has not yet decided, and post only
 * when allowed; warnings must pass the throttle first. The steps are chained callbacks, each
 * holding a QPointer, so a chain stops silently, without calling `done`, once this object is gone.
 */
#include "Controllers/DiskAlerts.hpp"

#include "Models/Logging.hpp"

#include <QPointer>

namespace korvane::desktop {

namespace {

// Callers may pass no callback, and calling an empty std::function would throw.
void finish(const std::function<void()>& done)
{
    if (done) done();
}

} // namespace

DiskAlerts::DiskAlerts(std::shared_ptr<DiskNotifying> notifier, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), notifier_(std::move(notifier)), clock_(std::move(clock))
{
}

void DiskAlerts::setGrowthSummary(std::function<std::optional<std::string>()> growthSummary)
{
    growthSummary_ = std::move(growthSummary);
}

void DiskAlerts::setAuthorization(NotificationAuthorization value)
{
    if (value == authorization_) return;
    authorization_ = value;
    emit authorizationChanged();
}

bool DiskAlerts::isAllowed() const
{
    return authorization_ == NotificationAuthorization::authorized ||
           authorization_ == NotificationAuthorization::provisional;
}

void DiskAlerts::refreshAuthorization(std::function<void()> done)
{
    QPointer<DiskAlerts> self(this);
    notifier_->authorization([self, done = std::move(done)](NotificationAuthorization status) {
        if (!self) return;
        self->setAuthorization(status);
        finish(done);
    });
}

// Runs `then` at once when the permission is already settled. Otherwise it asks and then reads the
// status again: the yes or no answer serves only the log, while isAllowed goes by the status.
void DiskAlerts::ensureAsked(bool logAnswer, std::function<void()> then)
{
    if (authorization_ != NotificationAuthorization::notDetermined) {
        then();
        return;
    }
    QPointer<DiskAlerts> self(this);
    notifier_->requestPermission([self, logAnswer, then = std::move(then)](std::optional<bool> granted) {
        if (!self) return;
        if (logAnswer) {
            qCInfo(diskLog, "asked for notification permission: %s", granted.value_or(false) ? "granted" : "not granted");
        }
        self->refreshAuthorization(then);
    });
}

void DiskAlerts::handle(const DiskReading& reading, std::function<void()> done)
{
    // The throttle counts the warning now, before permission is known: one that is not shown still
    // makes the next wait for a worse level or the repeat interval.
    if (!throttle_.shouldAlert(reading.level, clock_->now())) {
        finish(done);
        return;
    }
    QPointer<DiskAlerts> self(this);
    // The inner steps use `self` unchecked because refreshAuthorization and ensureAsked call on
    // only after finding the object alive.
    refreshAuthorization([self, reading, done] {
        self->ensureAsked(true, [self, reading, done] {
            const int level = static_cast<int>(reading.level);
            if (!self->isAllowed()) {
                qCInfo(diskLog, "warning due at level %d but notifications are not allowed (status %d)", level,
                       static_cast<int>(self->authorization_));
                finish(done);
                return;
            }
            qCInfo(diskLog, "posting a disk warning at level %d", level);
            // Fetched only now, so the summary is current when posted and is not computed for a
            // warning that is held back.
            const auto growth = self->growthSummary_ ? self->growthSummary_() : std::nullopt;
            self->notifier_->post(alert(reading, growth), done ? done : [] {});
        });
    });
}

// Does not consult the throttle, so neither a snooze nor a recent warning holds a reminder back.
void DiskAlerts::remindToClean(const DiskAlert& alert, std::function<void()> done)
{
    QPointer<DiskAlerts> self(this);
    refreshAuthorization([self, alert, done] {
        self->ensureAsked(false, [self, alert, done] {
            if (!self->isAllowed()) {
                finish(done);
                return;
            }
            self->notifier_->post(alert, done ? done : [] {});
        });
    });
}

void DiskAlerts::snooze(double seconds)
{
    // Counts from the current time: snooze(3600) at 10:00 hands the throttle 11:00.
    throttle_.snooze(clock_->now().addingTimeInterval(seconds));
}

} // namespace korvane::desktop
