#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include "Controllers/CommandLog.hpp"

#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/platform/ToolLookup.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/WakePlan.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane::desktop {

struct WakeRun;

// What a wake session runs with; each absent one is the production one.
struct WakeOptions {
    // The login shell's PATH of trusted folders, with a note on each one left out; blocks, so
    // it is asked off the main thread.
    std::function<devdata::ToolPath()> searchPath;
    QThreadPool* pool = nullptr;
    // Between SIGTERM to the command's process group and SIGKILL to it, on Stop.
    std::chrono::milliseconds terminationGrace{2000};
};

// Reinstalls one project's dependencies from its lockfile, scripts disabled, with a live log.
// No program the project ships runs: its settings that name one are outranked by the
// install's environment, or refuse the install before anything starts (safety::WakeGuard).
// Lives on the main thread.
class WakeSession final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString log READ log NOTIFY logChanged)

public:
    struct State {
        // waiting: asked to start while an earlier wake's process group is still being ended; it
        // starts once that group is gone.
        enum class Kind { ready, waiting, running, succeeded, failed, cancelled };
        Kind kind = Kind::ready;
        // For failed: the sentence shown to the user.
        std::string message;
        bool operator==(const State&) const = default;
    };

    // The lockfile install; for a project with a manifest but no lockfile, the manager's plain
    // install, which is not exact. Nothing for a project with neither.
    static std::unique_ptr<WakeSession> make(const records::ProjectRecord& project, WakeOptions options = {},
                                             QObject* parent = nullptr);
    // A run still going is stopped; its process group is ended and reaped in the background.
    ~WakeSession() override;

    const std::string& id() const { return id_; }
    const std::string& projectName() const { return projectName_; }
    const safety::WakePlan& plan() const { return plan_; }
    // False for the plain install: versions resolve anew, so the tree may differ.
    bool isExact() const { return exact_; }
    const State& state() const { return state_; }
    const QString& log() const { return log_.text(); }

    // Starts or restarts the command. Refused (false) while this session runs or waits, and while
    // another wake's command runs, so a second run never leaves the first one unattended. While a
    // stopped wake's process group is still ending (this session's or another's) the session waits
    // and starts once the group is gone.
    bool start();
    // Stops a running command: SIGTERM to its whole process group, SIGKILL after the grace. A
    // waiting session starts nothing.
    void cancel();

    // Wakes whose process (or search-path probe) has not ended yet, over every session.
    static int liveRuns();

signals:
    void stateChanged();
    void logChanged();
    // This session's command has ended and its process group is gone (after a success, a failure
    // or a stop): what it installed is all on the disk.
    void runEnded();

private:
    WakeSession(std::string projectName, records::PackageManager packageManager, safety::WakePlan plan, bool exact,
                WakeOptions options, QObject* parent);

    void begin();
    // On the main thread once a wake's process group has been reaped.
    static void runReleased();

    void launch(const devdata::ToolPath& path, const platform::FoundTool& tool, const std::optional<std::string>& refusal);
    void append(const QString& text);
    void setState(State state);

    std::string id_;
    std::string projectName_;
    records::PackageManager packageManager_;
    safety::WakePlan plan_;
    bool exact_ = true;
    WakeOptions options_;
    State state_;
    CommandLog log_;
    std::shared_ptr<WakeRun> run_;
};

} // namespace korvane::desktop
