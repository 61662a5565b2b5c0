#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace korvane::desktop::testing {

// A D-Bus daemon of this test alone, with no services it could start on demand.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // Why it is not running.
    const QString& problem() const { return problem_; }
    const QString& address() const { return address_; }
    // A new connection of its own to the bus.
    QDBusConnection connect();
    // Processes events until `name` has an owner on the bus (or not, with `owned` false).
    bool waitForName(const QString& name, bool owned = true, int timeoutMs = 10'000);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString problem_;
    std::vector<QString> connections_;
};

} // namespace korvane::desktop::testing
