#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::desktop {

// One Notify call to the freedesktop.org notification server.
struct NotificationRequest {
    QString appName = QStringLiteral("Korvane");
    // The id of a notification still shown that this one updates; 0 for a new one.
    std::uint32_t replacesID = 0;
    QString summary;
    QString body;
    // Action keys and their labels, in pairs; the key "default" is a click on the body.
    QStringList actions;
    // 0 low, 1 normal, 2 critical.
    std::uint8_t urgency = 1;
    QString category;
    // Milliseconds; -1 leaves it to the server.
    std::int32_t expireTimeout = -1;

    bool operator==(const NotificationRequest&) const = default;
};

// The desktop's notification server.
class NotificationServer {
public:
    virtual ~NotificationServer() = default;

    // Whether a server is running or can be started on the bus; none when the bus cannot be asked.
    virtual void isAvailable(std::function<void(std::optional<bool>)> done) = 0;
    // The id the server gave the notification; none when it refused or is not there.
    virtual void notify(const NotificationRequest& request, std::function<void(std::optional<std::uint32_t>)> done) = 0;

    // The server's signals, on the main thread.
    virtual void setOnActionInvoked(std::function<void(std::uint32_t id, const QString& actionKey)> handler) = 0;
    virtual void setOnClosed(std::function<void(std::uint32_t id, std::uint32_t reason)> handler) = 0;
};

// org.freedesktop.Notifications over QtDBus. Signals are taken only from the owner of that name.
class DBusNotificationServer final : public QObject, public NotificationServer {
    Q_OBJECT
public:
    static const QString service;
    static const QString path;
    static const QString interface;

    explicit DBusNotificationServer(QDBusConnection bus, QObject* parent = nullptr);
    ~DBusNotificationServer() override;

    void isAvailable(std::function<void(std::optional<bool>)> done) override;
    void notify(const NotificationRequest& request, std::function<void(std::optional<std::uint32_t>)> done) override;
    void setOnActionInvoked(std::function<void(std::uint32_t, const QString&)> handler) override;
    void setOnClosed(std::function<void(std::uint32_t, std::uint32_t)> handler) override;

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    bool subscribed_ = false;
    std::function<void(std::uint32_t, const QString&)> onActionInvoked_;
    std::function<void(std::uint32_t, std::uint32_t)> onClosed_;
};

} // namespace korvane::desktop
