/*
 * Turns logind's sleep signal into a callback on waking. Each observeWake call makes a
 * subscription with its own receiver object, which the bus calls through a Qt slot. The
 * subscription connects when built and disconnects when destroyed, so whoever holds it decides how
 * long the wakes are reported.
 */
#include "Services/WakeSource.hpp"

#include <QObject>
#include <QPointer>

namespace korvane::desktop {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString prepareForSleep = QStringLiteral("PrepareForSleep");

class SleepSignalReceiver final : public QObject {
    Q_OBJECT
public:
    SleepSignalReceiver(QPointer<QObject> context, std::function<void()> onWake)
        : context_(std::move(context)), onWake_(std::move(onWake))
    {
    }

public slots:
    void prepareForSleep(bool goingToSleep)
    {
        // The signal carries true before sleep and false after waking, so only false goes on. The
        // QPointer turns null when the context is destroyed, which silences a subscription that
        // outlives it.
        if (!goingToSleep && context_ && onWake_) onWake_();
    }

private:
    QPointer<QObject> context_;
    std::function<void()> onWake_;
};

class LogindSubscription final : public WakeSubscription {
public:
    LogindSubscription(QDBusConnection bus, QObject* context, std::function<void()> onWake)
        : bus_(std::move(bus)), receiver_(std::make_unique<SleepSignalReceiver>(context, std::move(onWake)))
    {
        // Naming the service makes the bus deliver the signal only from the name's owner.
        connected_ = bus_.isConnected() && bus_.connect(logindService, logindPath, logindManager, prepareForSleep,
                                                        receiver_.get(), SLOT(prepareForSleep(bool)));
    }

    ~LogindSubscription() override
    {
        // The same names, receiver and slot as in the connect call, since the match is made on all
        // of them. A subscription that never connected has nothing to undo.
        if (connected_) {
            bus_.disconnect(logindService, logindPath, logindManager, prepareForSleep, receiver_.get(),
                            SLOT(prepareForSleep(bool)));
        }
    }

private:
    QDBusConnection bus_;
    std::unique_ptr<SleepSignalReceiver> receiver_;
    bool connected_ = false;
};

} // namespace

LogindWakeSource::LogindWakeSource(QDBusConnection bus) : bus_(std::move(bus)) {}

std::unique_ptr<WakeSubscription> LogindWakeSource::observeWake(QObject* context, std::function<void()> onWake)
{
    return std::make_unique<LogindSubscription>(bus_, context, std::move(onWake));
}

std::shared_ptr<WakeSource> LogindWakeSource::shared()
{
    // Built at the first call and shared by later callers.
    static const auto source = std::make_shared<LogindWakeSource>(QDBusConnection::systemBus());
    return source;
}

} // namespace korvane::desktop

#include "WakeSource.moc"
