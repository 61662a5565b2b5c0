#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "App/AppModel.hpp"
#include "Models/VolumeStorage.hpp"
#include "Services/FolderChooser.hpp"
#include "Support/ManualTime.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvane::desktop::e2e {

// The one run the steps share: the demo home the environment points at, and the application's
// own objects over it as main() builds them, with only the folder chooser's answer given.
using desktop::testing::waitUntil;

class Road {
public:
    static Road& shared();

    // The demo home; HOME and the XDG folders point into it.
    std::filesystem::path home;
    // Where the screenshots go; empty for none.
    QString shotsFolder;

    std::filesystem::path projects() const { return home / "Developer"; }
    std::filesystem::path settingsFile() const { return home / ".config/Korvane/settings.json"; }
    std::filesystem::path historyFile() const { return home / ".local/share/Korvane/history.sqlite"; }
    // Where the login shell's PATH starts: the stub tools.
    std::filesystem::path tools() const { return home / ".local/bin"; }

    // Why the tools may not run in the demo home (a folder above it others can write to); empty
    // when they may.
    std::string toolFolderProblem;
    // The stub npm finishes once this file exists.
    std::filesystem::path npmMayFinish() const { return home.parent_path() / "npm-may-finish"; }

    // The run's own session bus.
    QString busAddress;
    // The volume the disk watcher and the scan read while set; the real one otherwise.
    std::optional<VolumeStorage> volume;

    // Starts the application: the model over the production services, then the window, shown.
    void launch();
    // Quits as the application does: the window goes, the model waits for its work and goes.
    void quit();
    bool isRunning() const { return window_ != nullptr; }

    AppModel& model() const { return *model_; }
    MainWindow& window() const { return *window_; }
    FakeFolderChooser& chooser() const { return *chooser_; }

    // The widget of that object name under the window, among those shown; null when none.
    template <class W = QWidget>
    W* shown(const QString& name) const
    {
        for (auto* widget : window_->findChildren<W*>(name))
            if (widget->isVisible()) return widget;
        return nullptr;
    }

    // The same, once it shows: a window system lays out and maps on its own time.
    template <class W = QWidget>
    W* shownSoon(const QString& name, int timeoutMs = 10'000) const
    {
        W* found = nullptr;
        waitUntil([&] { return (found = shown<W>(name)) != nullptr; }, timeoutMs);
        return found;
    }

    // Saves the screen (under X) or the window as `<shotsFolder>/<name>.png`; without `settle`
    // at once, the window alone, before the events still queued can change it.
    void shot(const QString& name, bool settle = true) const;

private:
    std::shared_ptr<FakeFolderChooser> chooser_ = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> window_;
};

// dunst on the run's bus: on the display the window is on, else on one of its own from xvfb-run.
// Its menu program picks the "Free Space" action, as the user does in dunst's context menu.
class Dunst {
public:
    // The program that is missing for it, if any.
    static std::optional<std::string> missingProgram();

    explicit Dunst(const std::filesystem::path& folder);
    ~Dunst();
    Dunst(const Dunst&) = delete;
    Dunst& operator=(const Dunst&) = delete;

    // Why it is not running; empty once it owns the notifications name.
    const std::string& problem() const { return problem_; }
    // What dunstctl answers.
    QString control(const QStringList& arguments) const;

private:
    QProcess server_;
    qint64 pid_ = 0;
    std::string problem_;
};

} // namespace korvane::desktop::e2e
