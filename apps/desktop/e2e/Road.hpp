#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "App/AppModel.hpp"
#include "Models/VolumeStorage.hpp"
#include "Services/FolderChooser.hpp"
#include "Support/FixedProcesses.hpp"
#include "Support/ManualTime.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop::e2e {

// The road's waits, bounded, and long enough for a window system on a busy machine, which lays out
// and answers on its own time.
inline bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 30'000)
{
    return testing::waitUntil(predicate, timeoutMs);
}

// The one run the steps share: the demo home the environment points at, and the application's
// own objects over it as main() builds them, with only the folder chooser's answer, the process
// table and the disk given.

class Road {
public:
    static Road& shared();

    // The demo home; HOME and the XDG folders point into it.
    std::filesystem::path home;
    // Where the screenshots go; empty for none.
    QString shotsFolder;
    // For screenshots: the window's size at launch (the desktop's choice when not valid) and the
    // appearance chosen before it shows.
    QSize shotsWindowSize;
    bool shotsInDark = false;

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
    // The volume the disk watcher and the scan read while set; one with room to spare otherwise,
    // never the machine's own, whose free space would decide what the steps see.
    std::optional<VolumeStorage> volume;
    // What the in-use checks see running: nothing, whatever runs on the machine.
    std::shared_ptr<testing::FixedProcesses> processes =
        std::make_shared<testing::FixedProcesses>(std::vector<devdata::RunningProcess>{});

    // Starts the application: the model over the production services, then the window, shown.
    void launch();
    // Quits as the application does: the window goes, the model waits for its work and goes.
    void quit();
    bool isRunning() const { return window_ != nullptr; }
    // Whether a step has started the application, so a later one may start it again.
    bool launchedBefore() const { return launchedBefore_; }

    // What keeps the application from rest: work running, a sheet or dialog open. Empty at rest.
    std::string busy() const;
    // Brings it to rest as a user would between tasks: open sheets closed as Escape closes them,
    // the stub npm let finish, the disk roomy again; then waits, bounded, for the work to end.
    // Answers what is still not at rest, empty when it is.
    std::string settle();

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
    W* shownSoon(const QString& name, int timeoutMs = 30'000) const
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
    bool launchedBefore_ = false;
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
