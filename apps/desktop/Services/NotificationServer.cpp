/*
 * Talks to the desktop's notification server over D-Bus: it sends notifications, asks whether a
 * server can be reached, and passes the server's two signals to handlers set by the owner. Replies
 * come through one asynchronous helper with the server object as context, so callbacks still
 * pending when it is destroyed are dropped. When the bus is not connected, the callbacks get none
 * before the method returns.
 */
#include "Services/NotificationServer.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace korvane::desktop {

const QString DBusNotificationServer::service = QStringLiteral("org.freedesktop.Notifications");
const QString DBusNotificationServer::path = QStringLiteral("/org/freedesktop/Notifications");
const QString DBusNotificationServer::interface = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString busInterface = QStringLiteral("org.freedesktop.DBus");

// Calls `method` on the bus and hands the reply to `done` on the main thread while `context` lives.
void callAsync(QDBusConnection& bus, const QDBusMessage& message, QObject* context,
               std::function<void(const QDBusMessage&)> done)
{
    // No timeout is passed, so QtDBus's default applies. The watcher is a child of the context and
    // is deleted with it if no reply has come by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

} // namespace

DBusNotificationServer::DBusNotificationServer(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus))
{
    if (bus_.isConnected()) {
        // Naming the service makes QtDBus pass on only signals sent by the current owner of the name,
        // so another program on the bus cannot act on our notifications.
        const bool actions = bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
        const bool closed = bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                                         SLOT(notificationClosed(uint, uint)));
        // Tells the destructor whether there are subscriptions to undo.
        subscribed_ = actions && closed;
    }
}

DBusNotificationServer::~DBusNotificationServer()
{
    if (subscribed_) {
        // The arguments must repeat those of the constructor, since QtDBus finds the subscription
        // to remove by comparing them.
        bus_.disconnect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                        SLOT(actionInvoked(uint, QString)));
        bus_.disconnect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(notificationClosed(uint, uint)));
    }
}

// Asks the bus daemon up to two questions: whether the name has an owner now and, if not, whether
// it is on the list of names the bus can start. A failed or empty reply to either gives none, so
// false means that the bus did answer and the service is neither running nor startable.
void DBusNotificationServer::isAvailable(std::function<void(std::optional<bool>)> done)
{
    if (!bus_.isConnected()) {
        done(std::nullopt);
        return;
    }
    auto hasOwner = QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("NameHasOwner"));
    hasOwner << service;
    callAsync(bus_, hasOwner, this, [this, done](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        if (reply.arguments().constFirst().toBool()) {
            done(true);
            return;
        }
        // Not running yet, but the bus may start it on the first call.
        const auto activatable =
            QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("ListActivatableNames"));
        callAsync(bus_, activatable, this, [done](const QDBusMessage& names) {
            if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(names.arguments().constFirst().toStringList().contains(service));
        });
    });
}

void DBusNotificationServer::notify(const NotificationRequest& request,
                                    std::function<void(std::optional<std::uint32_t>)> done)
{
    if (!bus_.isConnected()) {
        done(std::nullopt);
        return;
    }
    QVariantMap hints;
    // The urgency hint has to travel as a single byte; a plain int in the variant would be sent as
    // a 32-bit number, a different D-Bus type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(request.urgency));
    if (!request.category.isEmpty()) hints.insert(QStringLiteral("category"), request.category);

    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Order and types must match the Notify signature, hence the casts to uint and int. The empty
    // string is the icon argument. The values are copied into the message, so the request need not
    // outlive this call.
    message << request.appName << static_cast<uint>(request.replacesID) << QString() << request.summary
            << request.body << request.actions << hints << static_cast<int>(request.expireTimeout);
    callAsync(bus_, message, this, [done](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        bool isNumber = false;
        // A first argument that does not convert to a number gives none, so it is not mistaken for
        // an id of 0.
        const uint id = reply.arguments().constFirst().toUInt(&isNumber);
        done(isNumber ? std::optional<std::uint32_t>(id) : std::nullopt);
    });
}

// Replaces the handler set before; an empty function turns delivery off.
void DBusNotificationServer::setOnActionInvoked(std::function<void(std::uint32_t, const QString&)> handler)
{
    onActionInvoked_ = std::move(handler);
}

void DBusNotificationServer::setOnClosed(std::function<void(std::uint32_t, std::uint32_t)> handler)
{
    onClosed_ = std::move(handler);
}

// Connected by its text signature, so a change to the name or parameters must be repeated in the
// SLOT strings of the constructor and destructor. The id is passed on unfiltered, which leaves it
// to the handler to recognise its own notifications.
void DBusNotificationServer::actionInvoked(uint id, const QString& actionKey)
{
    if (onActionInvoked_) onActionInvoked_(id, actionKey);
}

void DBusNotificationServer::notificationClosed(uint id, uint reason)
{
    if (onClosed_) onClosed_(id, reason);
}

} // namespace korvane::desktop
