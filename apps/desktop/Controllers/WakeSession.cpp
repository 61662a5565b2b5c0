/*
 * Runs one project's install command in the background and keeps its state and log on the main
 * thread. start() begins at once or lets the session wait; begin() looks up the PATH, the tool and
 * any refusal on a pool thread; launch(), back on the main thread, builds the request, and a
 * second pool job runs the process and reports its outcome. Each attempt has its own WakeRun,
 * shared with those jobs, so the stop request and the live count outlast the session. A run must
 * be released on every path, or the count stays above zero and waiting sessions never start.
 */
#include "Controllers/WakeSession.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/Logging.hpp"

#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/platform/ToolLookup.hpp"

#include <QPointer>
#include <QUuid>
#include <QThreadPool>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

extern char** environ;

namespace korvane::desktop {

namespace {

// Runs created and not yet released, over all sessions, stopped ones included. Atomic because
// worker threads release runs while the main thread reads the count.
std::atomic<int> liveRunCount = 0;

std::string signalName(int signal)
{
    if (const char* abbreviation = ::sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
    return "an unknown signal";
}

// Ours, with the login shell's PATH, the switches that keep tools quiet and non-interactive,
// and the settings that outrank the project's own.
std::vector<std::pair<std::string, std::string>> childEnvironment(const std::string& path,
                                                                  records::PackageManager packageManager)
{
    safety::WakeGuard::Environment inherited;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        // An entry with no '=' or with an empty name is skipped. The split is at the first '=', so
        // "OPTS=a=b" gives the name OPTS and the value "a=b".
        if (equals == std::string_view::npos || equals == 0) continue;
        inherited.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    std::vector<std::pair<std::string, std::string>> set{{"PATH", path}, {"CI", "1"}, {"NO_COLOR", "1"}};
    for (auto& setting : safety::WakeGuard::environment(packageManager, inherited)) set.push_back(std::move(setting));
    // Inherited variables that share a name with a setting are dropped before the settings are
    // appended, so a tool can't pick up the inherited value instead of ours. The guard above still
    // got the full list.
    std::erase_if(inherited, [&](const auto& variable) {
        return std::any_of(set.begin(), set.end(), [&](const auto& setting) { return setting.first == variable.first; });
    });
    inherited.insert(inherited.end(), set.begin(), set.end());
    return inherited;
}

// How the tool ended, never what it wrote.
void logEnd(const std::string& executable, const std::string& folder, const platform::ProcessResult& result,
            std::chrono::steady_clock::duration took, bool stopped)
{
    const double seconds = std::chrono::duration<double>(took).count();
    const auto tool = logText(executable);
    const auto where = logText(folder);
    if (result.outcome == platform::ProcessOutcome::launchFailed) {
        qCWarning(toolsLog, "%s in %s couldn't be started: %s", tool.constData(), where.constData(),
                  logText(result.failureReason).constData());
        return;
    }
    // A stop request is named first, even when the outcome itself says something else. An empty
    // text means that none of these cut the run short; only then is code 0 logged as info, so a
    // stopped tool that still exits with 0 is a warning.
    const char* how = result.outcome == platform::ProcessOutcome::cancelled || stopped ? ", stopped on request"
                      : result.outcome == platform::ProcessOutcome::timedOut         ? ", stopped at its time limit"
                      : result.outcome == platform::ProcessOutcome::readFailed       ? ", its output unreadable"
                                                                                     : "";
    if (result.signaled)
        qCWarning(toolsLog, "%s in %s ended by signal %d (%s)%s after %.1f s", tool.constData(), where.constData(),
                  result.status, signalName(result.status).c_str(), how, seconds);
    else if (result.status == 0 && !*how)
        qCInfo(toolsLog, "%s in %s exited with code 0 after %.1f s", tool.constData(), where.constData(), seconds);
    else
        qCWarning(toolsLog, "%s in %s exited with code %d%s after %.1f s", tool.constData(), where.constData(),
                  result.status, how, seconds);
}

} // namespace

// What a session and its background work share: the stop request, and whether the run still
// counts as live (until its process has been reaped).
struct WakeRun {
    std::atomic<bool> stop = false;
    std::atomic<bool> released = false;
    // Told on the main thread once the run no longer counts as live.
    std::function<void()> onReleased;

    WakeRun() { ++liveRunCount; }
    void release()
    {
        // The exchange lets one caller through, so a second release neither lowers the count again
        // nor calls onReleased twice. The count falls before the callback is sent, because
        // runReleased() reads it there.
        if (released.exchange(true)) return;
        --liveRunCount;
        deliverToMainThread(onReleased);
    }
    bool live() const { return !released; }
};

namespace {

// Live runs whose stop has not been asked for: a wake that is really running. Main thread only.
std::vector<std::weak_ptr<WakeRun>>& liveRunList()
{
    static std::vector<std::weak_ptr<WakeRun>> runs;
    return runs;
}

// A stopped run whose process is still ending doesn't count here, though it does in liveRunCount;
// start() uses the difference to tell a refusal from a wait.
bool anotherRunIsRunning()
{
    auto& runs = liveRunList();
    std::erase_if(runs, [](const auto& weak) {
        const auto run = weak.lock();
        return !run || !run->live();
    });
    return std::any_of(runs.begin(), runs.end(), [](const auto& weak) {
        const auto run = weak.lock();
        return run && !run->stop;
    });
}

// Sessions waiting for the last stopped group to end. Main thread only.
std::vector<QPointer<WakeSession>>& waitingSessions()
{
    static std::vector<QPointer<WakeSession>> sessions;
    return sessions;
}

} // namespace

int WakeSession::liveRuns() { return liveRunCount; }

void WakeSession::runReleased()
{
    // With two stopped runs, the first release leaves the count at 1 and returns here; the second
    // goes on. A run begun in the meantime also holds the waiting sessions back until its own
    // release.
    if (liveRunCount > 0) return;
    // The list is emptied before the loop, because begin() and setState() emit a signal whose
    // handlers may call start() and add a session to it.
    auto waiting = std::exchange(waitingSessions(), {});
    bool begun = false;
    for (const auto& session : waiting) {
        if (!session || session->state_.kind != State::Kind::waiting) continue;
        // One wake at a time: any other that waited is offered again.
        if (begun) {
            session->setState({State::Kind::ready, {}});
            continue;
        }
        session->begin();
        begun = true;
    }
}

std::unique_ptr<WakeSession> WakeSession::make(const records::ProjectRecord& project, WakeOptions options,
                                               QObject* parent)
{
    safety::WakePlan plan;
    bool exact = true;
    try {
        plan = safety::WakeCommandBuilder().make(project, false);
    } catch (const std::exception&) {
        auto plain = safety::WakeCommandBuilder().plainInstall(project);
        if (!plain) return nullptr;
        plan = std::move(*plain);
        exact = false;
    }
    auto name = project.branchName.empty() ? project.repositoryName : project.branchName;
    return std::unique_ptr<WakeSession>(
        new WakeSession(std::move(name), project.packageManager, std::move(plan), exact, std::move(options), parent));
}

WakeSession::WakeSession(std::string projectName, records::PackageManager packageManager, safety::WakePlan plan,
                         bool exact, WakeOptions options, QObject* parent)
    : QObject(parent),
      id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()),
      projectName_(std::move(projectName)),
      packageManager_(packageManager),
      plan_(std::move(plan)),
      exact_(exact),
      options_(std::move(options))
{
    if (!options_.searchPath) options_.searchPath = [] { return devdata::ShellEnvironment::toolPath(); };
    if (!options_.pool) options_.pool = QThreadPool::globalInstance();
}

WakeSession::~WakeSession()
{
    // Only the flag is set; nothing waits here. The worker jobs hold the run themselves and still
    // see the flag, while their QPointer to the session turns null and their main-thread callbacks
    // leave it alone.
    if (run_) run_->stop = true;
}

void WakeSession::setState(State state)
{
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
}

void WakeSession::append(const QString& text)
{
    if (log_.append(text)) emit logChanged();
}

bool WakeSession::start()
{
    if (state_.kind == State::Kind::running || state_.kind == State::Kind::waiting) return false;
    // A session that was cancelled gets past this check while its process ends, as its own run has
    // `stop` set and isn't counted as running.
    if (anotherRunIsRunning()) {
        qCInfo(toolsLog, "install for %s refused: another install is running", logText(projectName_).constData());
        return false;
    }
    if (!log_.text().isEmpty()) {
        log_.clear();
        emit logChanged();
    }
    if (liveRunCount > 0) {
        // Only stopped groups are left: start once the last of them is gone.
        setState({State::Kind::waiting, {}});
        waitingSessions().emplace_back(this);
        return true;
    }
    begin();
    return true;
}

void WakeSession::begin()
{
    setState({State::Kind::running, {}});

    auto run = std::make_shared<WakeRun>();
    QPointer<WakeSession> self(this);
    // The callback holds a QPointer and not the run, which would otherwise keep itself alive
    // through its own member. Listeners to runEnded() are told before a waiting session gets its
    // turn, and the waiting ones are served even when this session is gone.
    run->onReleased = [self] {
        if (self) emit self->runEnded();
        runReleased();
    };
    run_ = run;
    liveRunList().push_back(run);
    options_.pool->start([self, run, searchPath = options_.searchPath, packageManager = packageManager_,
                          folder = plan_.workingDirectory.path(), executable = plan_.executable] {
        devdata::ToolPath path;
        try {
            path = searchPath();
        } catch (...) {
            path = devdata::ShellEnvironment::trusted(devdata::ShellEnvironment::fallbackPath);
        }
        auto tool = platform::findTool(executable, path.path);
        // Read with the path, off the main thread: the settings files of the project and above it.
        std::optional<std::string> refusal;
        // Settings that can't be read count as a refusal, so the install doesn't go ahead on a
        // project whose settings were not checked.
        try {
            refusal = safety::WakeGuard::refusal(packageManager, folder, platform::homeDirectory());
        } catch (const std::exception& error) {
            refusal = std::string("Korvane couldn't read this project's settings, so it won't install it: ") + error.what();
        }
        // Found only in a folder left out of the PATH: refused, not missing.
        if (!refusal && !tool.path && tool.problem.empty()) refusal = path.refusalFor(executable);
        deliverToMainThread([self, run, path = std::move(path), tool = std::move(tool), refusal = std::move(refusal)] {
            // The session is gone or has moved on to another run, so launch() won't be reached to
            // release this one. Without the release here liveRunCount would never fall back to
            // zero.
            if (!self || self->run_ != run) {
                run->release();
                return;
            }
            self->launch(path, tool, refusal);
        });
    });
}

void WakeSession::launch(const devdata::ToolPath& path, const platform::FoundTool& tool,
                         const std::optional<std::string>& refusal)
{
    auto run = run_;
    if (state_.kind != State::Kind::running || run->stop) {
        // Stopped while the search path was read: nothing is started.
        run->release();
        return;
    }
    if (refusal) {
        qCInfo(toolsLog, "%s refused in %s: %s", logText(plan_.executable).constData(),
               logText(plan_.workingDirectory.path()).constData(), logText(*refusal).constData());
        // Released before the state changes, so a listener to stateChanged() that calls start()
        // again doesn't find this run still live.
        run->release();
        setState({State::Kind::failed, *refusal});
        return;
    }
    append(QString::fromStdString("$ " + plan_.displayCommand() + "\n"));
    for (const auto& note : path.notes) append(QString::fromStdString(note + "\n"));
    if (!tool.path) {
        run->release();
        // An empty problem means that the tool was simply not found; otherwise the lookup has a
        // reason, which goes into the log as well as the state.
        if (tool.problem.empty()) {
            qCInfo(toolsLog, "%s isn't on the tools' PATH", logText(plan_.executable).constData());
            setState({State::Kind::failed, plan_.executable + " isn't installed, or isn't on your shell's PATH."});
            return;
        }
        const auto why = tool.refusal(plan_.executable);
        append(QString::fromStdString(why + "\n"));
        qCWarning(toolsLog, "%s", logText(why).constData());
        setState({State::Kind::failed, why});
        return;
    }

    platform::ProcessRequest request;
    request.executable = *tool.path;
    request.arguments = plan_.arguments;
    request.environment = childEnvironment(path.path, packageManager_);
    request.workingDirectory = plan_.workingDirectory.path();
    request.mergeStandardError = true;
    request.terminationGrace = options_.terminationGrace;
    request.keptTail = 0; // the log keeps what matters
    // Reads the run's flag and not the session, so a stop still reaches the process after the
    // session is destroyed.
    request.isCancelled = [run] { return run->stop.load(); };

    QPointer<WakeSession> self(this);
    // The output reaches the log in batches, a few times a second, however fast it comes.
    auto feed = OutputFeed::make(this, [self](const QString& text, bool restart) {
        if (!self) return;
        // On a restart `text` replaces the whole log. append() signals only a change that it made
        // itself, so a log that was emptied with nothing new to add needs the signal below.
        if (restart) self->log_.clear();
        self->append(text);
        if (restart && text.isEmpty()) emit self->logChanged();
    });
    options_.pool->start([self, run, feed, request = std::move(request), executable = plan_.executable]() mutable {
        request.onOutput = [feed](platform::ProcessStream, std::string_view chunk) { feed->push(chunk); };
        const auto startedAt = std::chrono::steady_clock::now();
        const auto result = platform::ProcessLauncher::run(request);
        logEnd(executable, request.workingDirectory.value_or(""), result, std::chrono::steady_clock::now() - startedAt,
               run->stop.load());
        // The group has been ended and the child reaped by now; the run is released once its
        // last output and its outcome are queued, so whoever hears of its end sees them.

        WakeSession::State state{State::Kind::failed, {}};
        // A signal number and an exit code share `status`, so `signaled` is tested before the
        // codes: 9 reads as SIGKILL with it and as exit code 9 without it. 127 is the shell's code
        // for a command that wasn't found, and a negative status falls through to the last branch.
        if (result.outcome == platform::ProcessOutcome::launchFailed) {
            state.message = executable + " couldn't be started. Is it installed? " + result.failureReason;
        } else if (result.signaled) {
            state.message = executable + " was stopped by signal " + std::to_string(result.status) + " (" +
                            signalName(result.status) + ").";
        } else if (result.status == 0) {
            state = {State::Kind::succeeded, {}};
        } else if (result.status == 127) {
            state.message = executable + " isn't installed, or isn't on your shell's PATH.";
        } else if (result.status > 0) {
            state.message = executable + " stopped with exit code " + std::to_string(result.status) +
                            ". The log above says why.";
        } else {
            state.message = "Korvane couldn't follow " + executable + ": " + result.failureReason;
        }
        deliverToMainThread([self, run, feed, state = std::move(state)] {
            // What the command wrote last is in the log before its end is shown.
            feed->flush(true);
            if (!self || self->run_ != run) return;
            // A cancelled run stays cancelled.
            if (self->state_.kind != State::Kind::running) return;
            self->setState(state);
        });
        run->release();
    });
}

void WakeSession::cancel()
{
    if (state_.kind == State::Kind::waiting) {
        std::erase_if(waitingSessions(), [this](const auto& session) { return session == this; });
        setState({State::Kind::cancelled, {}});
        return;
    }
    if (state_.kind != State::Kind::running) return;
    // The state turns cancelled at once, while the process may still be ending. The run stays live
    // until it is released, so a start() right after this waits, and the outcome that arrives
    // later is ignored.
    if (run_) run_->stop = true;
    setState({State::Kind::cancelled, {}});
}

} // namespace korvane::desktop
