#pragma once

#include "korvane/records/FileURL.hpp"

#include <QDBusConnection>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QObject;
class QWidget;

namespace korvane::desktop {

// What a folder chooser asks: several folders may be chosen at once, files never.
struct FolderChoice {
    std::string title;
    std::string message = "Korvane only scans folders you explicitly choose.";
    // The confirm button's label; the chooser's own when none.
    std::optional<std::string> acceptLabel;
    std::optional<records::FileURL> startFolder;

    // The first-run and folder-list chooser.
    static FolderChoice root(std::optional<records::FileURL> startFolder);
    // The chooser of further folders to scan.
    static FolderChoice additional(std::optional<records::FileURL> startFolder);

    bool operator==(const FolderChoice&) const = default;
};

// Shows a folder chooser without blocking. `done` runs once on the main thread with the chosen
// folders, empty when the user dismissed it, and never once `context` is gone.
class FolderChooser {
public:
    using Done = std::function<void(std::vector<records::FileURL>)>;
    virtual ~FolderChooser() = default;
    virtual void chooseFolders(const FolderChoice& choice, QObject* context, Done done) = 0;
};

// Answers every request at once with the folders it was given; keeps what it was asked.
class FakeFolderChooser final : public FolderChooser {
public:
    explicit FakeFolderChooser(std::vector<records::FileURL> answer = {}) : answer_(std::move(answer)) {}
    void chooseFolders(const FolderChoice& choice, QObject* context, Done done) override;

    void setAnswer(std::vector<records::FileURL> answer) { answer_ = std::move(answer); }
    const std::vector<FolderChoice>& requests() const { return requests_; }

private:
    std::vector<records::FileURL> answer_;
    std::vector<FolderChoice> requests_;
};

// The desktop portal's file chooser when the session bus has one, else Qt's own folder dialog.
class DesktopFolderChooser final : public FolderChooser {
public:
    using Fallback = std::function<void(const FolderChoice&, QObject*, Done)>;

    // `fallback` is what runs when the portal does not answer; the folder dialog unless given.
    explicit DesktopFolderChooser(QDBusConnection bus = QDBusConnection::sessionBus(), Fallback fallback = {});

    void chooseFolders(const FolderChoice& choice, QObject* context, Done done) override;

    // Qt's non-native dialog set up for `choice`: folders only, several at once, the message above
    // the list. Not shown yet; it deletes itself when closed.
    static QFileDialog* makeDialog(const FolderChoice& choice, QWidget* parent = nullptr);
    // Opens the dialog without blocking.
    static void chooseWithDialog(const FolderChoice& choice, QObject* context, Done done);

private:
    QDBusConnection bus_;
    Fallback fallback_;
};

} // namespace korvane::desktop
