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
