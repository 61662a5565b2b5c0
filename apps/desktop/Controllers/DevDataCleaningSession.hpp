#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "Controllers/ReceiptWriting.hpp"
#include "Controllers/ToolGate.hpp"
#include "Controllers/CommandLog.hpp"
#include "Models/OutsideText.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataCleaningState.hpp"
#include "Services/Clock.hpp"

#include "korvane/devdata/DevDataCleaner.hpp"
#include "korvane/devdata/InUseGuard.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane::desktop {

struct DevDataCleaningOutcome;

using OptionalReceiptID = std::optional<std::string>;
using OptionalProblem = std::optional<std::string>;

// Runs one developer-data cleaning plan from review to result: a planned receipt first (no
// receipt, no run), then the tool commands behind the in-use guard or the moves to the Trash,
// the tools' output in a live log, one recorded result per command run or moved entry, and the
// receipt finished with its status. Lives on the main thread; the work runs on a pool.
//
// `log` and the texts of `state` come from the tools: views show them with Qt::PlainText.
class DevDataCleaningSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("plainTextProperties", "log state recordingProblem")
    Q_PROPERTY(korvane::desktop::DevDataCleaningState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString log READ log NOTIFY logChanged)
    Q_PROPERTY(korvane::desktop::OptionalReceiptID receiptID READ receiptID NOTIFY receiptIDChanged)
    Q_PROPERTY(korvane::desktop::OptionalProblem recordingProblem READ recordingProblem NOTIFY recordingProblemChanged)

public:
    using State = DevDataCleaningState;
    // True once the user pressed Stop; the cleaner's tool runs end their process group then.
    using StopTest = std::function<bool()>;
    using CleanerFactory = std::function<devdata::DevDataCleaner(StopTest)>;

    struct Environment {
        // Empty: the process table's guard, the tool runner with the login shell's PATH, the
        // folder walk and the freedesktop.org Trash.
        CleanerFactory makeCleaner;
        // Must outlive the work of every session (the history store lives for the whole run).
        ReceiptWriting* history = nullptr;
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // Empty: the global pool.
        QThreadPool* pool = nullptr;
        // Asked before a run of `tool` starts, told when it ends; a refusal keeps the session in
        // review with the gate's reason. No tool: nothing is asked.
        ToolGate gate;
        std::optional<std::string> tool;
        // The process table the in-use check reads. Empty: /proc.
        std::shared_ptr<const devdata::RunningProcessSource> runningProcesses;
        // The receipt of the multi-step run this cleaning is a step of, which its own receipt is
        // filed under, so Activity counts the two as one cleanup.
        std::optional<std::string> runReceiptID;
    };

    static constexpr qsizetype logLimit = devDataCleaningLogLimit;
    static constexpr const char* notRecordedPrefix = "Korvane couldn't record this cleanup, so it didn't run it. ";
    static constexpr const char* stoppedReason = "Stopped.";

    // How long quitting lets running tools end by themselves before it stops them.
    static constexpr std::chrono::milliseconds quitGrace{2000};

    // `blockingReason` is the in-use check made when the session is created (see blockingReason).
    DevDataCleaningSession(DevDataCleaningPlan plan, std::optional<std::string> blockingReason, Environment environment,
                           QObject* parent = nullptr);
    // A session dropped mid-run stops its tool's group and waits for its run to end, receipt
    // finished, so nothing of the run outlives the history it writes to.
    ~DevDataCleaningSession() override;

    // For quitting: lets the running ones among `sessions` end within `grace`, then stops the rest
    // and waits until every run has ended (tools' groups ended, receipts finished).
    static void endRuns(const std::vector<DevDataCleaningSession*>& sessions,
                        std::chrono::milliseconds grace = quitGrace);

    // The guard's text when a tool of the plan runs or the process list cannot be read.
    static std::optional<std::string> blockingReason(const devdata::InUseGuard& guard, const DevDataCleaningPlan& plan);
    // The real runner and Trash; the in-use guard reads `processes` (none: the process table).
    static CleanerFactory defaultCleaner(std::shared_ptr<const devdata::RunningProcessSource> processes = nullptr);

    const std::string& id() const { return id_; }
    const DevDataCleaningPlan& plan() const { return plan_; }
    const State& state() const { return state_; }
    const QString& log() const { return log_.text(); }
    // Set when a Trash run ends, for Put Back.
    const OptionalReceiptID& receiptID() const { return receiptID_; }
    // Set when the receipt could not be finished: the cleaning ran, but History does not show
    // how it ended until the next launch puts the receipt right from its recorded results.
    const OptionalProblem& recordingProblem() const { return recordingProblem_; }

    // Called once when a run ends through its normal path (not after a refusal or when the
    // planned receipt could not be written).
    std::function<void(DevDataCleaningSession&)> onFinished;

    // Starts the run from a review without a blocking reason; anything else does nothing.
    // Answers whether it started.
    bool run();
    // Ends the running tool's process group; the run then ends with what it had done.
    void stop();
    // Adds tool output to the log, keeping its newest 200,000 characters (and at most four code
    // units each).
    void append(const QString& text);
    // Check Again's verdict: review again with the new reason, or none. Only while in review.
    void recheck(std::optional<std::string> blockingReason);
    // The in-use check on the pool: the review shows it checking, and nothing runs, until the
    // answer comes; the answer is taken only while still in review and from the newest check.
    // Only while in review.
    void checkInUse();

signals:
    void stateChanged();
    void logChanged();
    void receiptIDChanged();
    void recordingProblemChanged();
    // Every run that started ends with exactly one of these, whatever its path.
    void ended();
    // The newest in-use check answered (the state holds its verdict while still in review).
    void inUseChecked();

private:
    void setState(State state);
    void finish(DevDataCleaningOutcome outcome);
    void leaveGate();
    void appendFed(const QString& text, bool restart);
    // Whether the background run has ended, waiting at most `wait` for it.
    bool runEnded(std::chrono::milliseconds wait) const;

    std::string id_;
    DevDataCleaningPlan plan_;
    Environment environment_;
    State state_;
    CommandLog log_;
    OptionalReceiptID receiptID_;
    OptionalProblem recordingProblem_;
    std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
    bool holdsGate_ = false;
    // The newest in-use check; an older one's answer is dropped.
    std::uint64_t checkGeneration_ = 0;
    std::shared_ptr<OutputFeed> feed_;
    struct Completion;
    std::shared_ptr<Completion> completion_;
    mutable QFuture<void> work_;
};

} // namespace korvane::desktop
