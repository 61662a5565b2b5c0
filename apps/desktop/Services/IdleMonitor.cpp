/*
 * Asks the session bus how long the user has been idle, first the screen saver and then, when that
 * reply holds no usable number, Mutter. Both calls are asynchronous and share one helper and one
 * reply parser; the two services differ in unit, so Mutter's figure is converted to seconds.
 * Without a bus connection the answer is none, given before idleSeconds returns.
 */
#include "Services/IdleMonitor.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>

namespace korvane::desktop {

namespace {

// The context is both the watcher's parent and the connection's receiver, so destroying it drops
// the pending reply and done never runs. It must not be null, since connect refuses a null
// receiver. A timeout also ends in finished, with an error message as the reply.
void call(QDBusConnection& bus, const QDBusMessage& message, QObject* context,
          std::function<void(const QDBusMessage&)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, SessionIdleMonitor::callTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

// The first argument as an unsigned count, when the reply carries one.
std::optional<double> count(const QDBusMessage& reply)
{
    // An error reply can carry arguments too, such as its message text, so the type is checked
    // before the first argument is read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto value = reply.arguments().constFirst();
    bool ok = false;
    const auto number = value.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<double>(number);
}

} // namespace

SessionIdleMonitor::SessionIdleMonitor(QDBusConnection bus) : bus_(std::move(bus)) {}

std::shared_ptr<IdleMonitor> SessionIdleMonitor::shared()
{
    static const auto monitor = std::make_shared<SessionIdleMonitor>(QDBusConnection::sessionBus());
    return monitor;
}

void SessionIdleMonitor::idleSeconds(QObject* context, std::function<void(std::optional<double>)> done)
{
    if (!bus_.isConnected()) {
        done(std::nullopt);
        return;
    }
    const auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
    QPointer<QObject> guard(context);
    call(bus_, message, context, [this, guard, done = std::move(done)](const QDBusMessage& reply) mutable {
        // Zero seconds is an answer as well: only a missing number leads on to Mutter.
        if (auto seconds = count(reply)) return done(seconds);
        if (!guard) return;
        askMutter(guard, std::move(done));
    });
}

void SessionIdleMonitor::askMutter(QObject* context, std::function<void(std::optional<double>)> done)
{
    const auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    call(bus_, message, context, [done = std::move(done)](const QDBusMessage& reply) {
        const auto milliseconds = count(reply);
        // The count is already a double, so the fraction survives: 2500 milliseconds become 2.5
        // seconds.
        done(milliseconds ? std::optional<double>(*milliseconds / 1'000) : std::nullopt);
    });
}

} // namespace korvane::desktop
