/*
 * Broadcasts the badge state as a D-Bus signal, so no reply comes back to tell the caller whether
 * a dock showed it. Each call to show sends number and visibility together and keeps neither, so a
 * later call fully replaces an earlier one for listeners.
 */
#include "Services/LauncherBadge.hpp"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <memory>

namespace korvane::desktop {

const QString UnityLauncherBadge::interface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString UnityLauncherBadge::signalName = QStringLiteral("Update");
const QString UnityLauncherBadge::objectPath = QStringLiteral("/com/korvane/LauncherEntry");
const QString UnityLauncherBadge::applicationURI = QStringLiteral("application://korvane.desktop");

UnityLauncherBadge::UnityLauncherBadge(QDBusConnection bus, QString appURI) : bus_(std::move(bus)), appURI_(std::move(appURI))
{
}

std::shared_ptr<LauncherBadge> UnityLauncherBadge::shared()
{
    static const auto badge = std::make_shared<UnityLauncherBadge>(QDBusConnection::sessionBus());
    return badge;
}

void UnityLauncherBadge::show(std::optional<std::int64_t> count)
{
    if (!bus_.isConnected()) return;
    auto message = QDBusMessage::createSignal(objectPath, interface, signalName);
    QVariantMap properties;
    // "count" is an int64 ("x") in the protocol; a hidden badge keeps 0 so listeners drop the number.
    properties.insert(QStringLiteral("count"), QVariant::fromValue(static_cast<qint64>(count.value_or(0))));
    // Visibility follows whether a count was given, not its value: show(0) sends 0 with true and
    // displays a zero, while show with none sends 0 with false.
    properties.insert(QStringLiteral("count-visible"), count.has_value());
    message << appURI_ << properties;
    bus_.send(message);
}

} // namespace korvane::desktop
