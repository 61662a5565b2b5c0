#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace korvane::desktop::testing {

// A session bus of the test's own, started from a configuration that activates no services, so
// nothing of the machine answers on it. Its connections are closed and the daemon stopped at the end.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False, with the reason in `why`, where dbus-daemon is missing or did not start.
    bool started() const { return started_; }
    const QString& why() const { return why_; }
    const QString& address() const { return address_; }
    // A new connection to the bus, as another program would have.
    QDBusConnection connect();

private:
    QProcess daemon_;
    QString address_;
    QString configPath_;
    QStringList connectionNames_;
    bool started_ = false;
    QString why_;
};

// org.freedesktop.FileManager1 as a file manager serves it; keeps the calls it was given.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Owns the name on `connection` and serves /org/freedesktop/FileManager1.
    explicit FakeFileManager(QDBusConnection connection);
    ~FakeFileManager() override;

    std::vector<QStringList> shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    QDBusConnection connection_;
};

// org.freedesktop.portal.FileChooser's OpenFile: answers each request with `answer` on the request
// object, as the portal does, and keeps what it was asked.
class FakeFileChooserPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakeFileChooserPortal(QDBusConnection connection);
    ~FakeFileChooserPortal() override;

    struct Request {
        QString title;
        QVariantMap options;
    };
    std::vector<Request> requests;
    // The response code (0 chosen, 1 cancelled, 2 failed) and the URIs sent with 0.
    uint responseCode = 0;
    QStringList answer;

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title, const QVariantMap& options);

private:
    QDBusConnection connection_;
};

} // namespace korvane::desktop::testing
