#pragma once

#include <QDBusConnection>
#include <QObject>

namespace korvane::desktop {

// One Korvane per session: the first to start owns a name on the session bus and answers
// Activate; a later start asks it to bring its window forward and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.korvane.Korvane")

public:
    static constexpr const char* serviceName = "dev.korvane.Korvane";
    static constexpr const char* objectPath = "/dev/korvane/Korvane";
    static constexpr const char* interfaceName = "dev.korvane.Korvane";

    enum class Role {
        // This process owns the name and is the one that runs.
        primary,
        // Another one owns it and was asked to come forward; this one should end.
        secondary,
        // No session bus: nothing to share, this one runs on its own.
        alone,
    };

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Claims the name once. With the name taken, asks its owner to activate; an owner that does
    // not answer leaves this one to run, since a hung process should not keep Korvane from starting.
    Role claim();

public slots:
    Q_SCRIPTABLE void Activate();

signals:
    // Another start asked for the main window.
    void activationRequested();

private:
    QDBusConnection bus_;
};

} // namespace korvane::desktop
