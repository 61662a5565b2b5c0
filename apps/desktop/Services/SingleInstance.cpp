/*
 * Uses ownership of a bus name to decide whether this process runs or hands over to an earlier
 * one, whose Activate() turns the incoming call into a signal.
 */
#include "Services/SingleInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace korvane::desktop {

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

SingleInstance::Role SingleInstance::claim()
{
    if (!bus_.isConnected() || !bus_.interface()) return Role::alone;
    // The object first, so a later start that finds the name can already be answered.
    bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    // Without queueing, a taken name is refused at once, so this process never inherits it later
    // when the owner quits.
    const auto reply = bus_.interface()->registerService(QString::fromLatin1(serviceName),
                                                         QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return Role::primary;
    // Any result but ServiceRegistered lands here, an invalid reply included, so the call below
    // also tests whether an owner exists.
    bus_.unregisterObject(QString::fromLatin1(objectPath));

    const auto call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                     QString::fromLatin1(interfaceName), QStringLiteral("Activate"));
    // Waits at most 5000 ms; a timeout arrives as an error message, not a reply, and gives alone.
    const auto answer = bus_.call(call, QDBus::BlockWithGui, 5'000);
    return answer.type() == QDBusMessage::ReplyMessage ? Role::secondary : Role::alone;
}

void SingleInstance::Activate() { emit activationRequested(); }

} // namespace korvane::desktop
