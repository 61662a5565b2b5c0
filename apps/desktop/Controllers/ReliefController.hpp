#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/ReceiptWriting.hpp"
#include "Controllers/ToolGate.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

using ReliefRows = std::vector<ReliefRow>;
using OptionalBytes = std::optional<std::uint64_t>;
using OptionalDate = std::optional<records::Date>;
using OptionalText = std::optional<std::string>;

// Runs a list of cleaning steps strictly one after another and keeps the free-space-now sheet's
// state: its phase, one row per step with its live status, the bytes freed and moved, and the
// user's ticks. Each run with a receipt writer keeps one umbrella receipt under "cleanup:" with
// one result per step; the steps (developer-data cleaning sessions) keep their own receipts.
// A step that keeps none of its own (`needsRunReceipt`: deleting from the Trash, moving
// applications) runs only once the umbrella receipt is written, else it is skipped with the
// reason. Main thread only; the receipt writes run on a pool.
class ReliefController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(korvane::desktop::ReliefPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(korvane::desktop::ReliefRows rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(quint64 freedBytes READ freedBytes NOTIFY freedBytesChanged)
    Q_PROPERTY(quint64 movedBytes READ movedBytes NOTIFY movedBytesChanged)
    Q_PROPERTY(korvane::desktop::OptionalBytes availableBefore READ availableBefore NOTIFY availableBeforeChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate finishedAt READ finishedAt NOTIFY finishedAtChanged)
    Q_PROPERTY(korvane::desktop::OptionalText opensLast READ opensLast NOTIFY opensLastChanged)
    Q_PROPERTY(korvane::desktop::OptionalText receiptID READ receiptID NOTIFY receiptIDChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    using Phase = ReliefPhase;
    using Row = ReliefRow;
    using Status = ReliefRowStatus;

    struct Environment {
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // Empty: the global pool.
        QThreadPool* pool = nullptr;
        ToolGate gate;
    };

    static constexpr const char* notRecordedReason = "Korvane couldn't record this cleanup, so it didn't run it.";

    explicit ReliefController(Environment environment, QObject* parent = nullptr);
    explicit ReliefController(QObject* parent = nullptr) : ReliefController(Environment{}, parent) {}

    bool isPresented() const { return isPresented_; }
    void setPresented(bool presented);
    Phase phase() const { return phase_; }
    const ReliefRows& rows() const { return rows_; }
    quint64 freedBytes() const { return freedBytes_; }
    quint64 movedBytes() const { return movedBytes_; }
    const OptionalBytes& availableBefore() const { return availableBefore_; }
    const OptionalDate& startedAt() const { return startedAt_; }
    const OptionalDate& finishedAt() const { return finishedAt_; }
    const OptionalText& opensLast() const { return opensLast_; }
    const OptionalText& receiptID() const { return receiptID_; }
    bool isBusy() const;
    std::optional<double> duration() const;

    // Shows the sheet; when not busy, resets it to choosing first.
    void present();
    void toggle(const std::string& id, const std::set<std::string>& currentSelection);
    // The ticks the sheet shows: the user's once they ticked anything, else the planner's default.
    std::set<std::string> selection(const std::vector<ReliefSuggestion>& suggestions) const;

    // Runs the steps and calls `done` when the last step and the receipt are done. Nothing (and
    // `done` is not called) while busy or for no steps. `history` must outlive the run.
    bool run(std::vector<ReliefStep> steps, OptionalBytes availableBefore, OptionalText opensLast,
             ReceiptWriting* history, std::function<void()> done = {});
    // Runs one skipped or failed step of a finished run again; answers whether it started.
    bool rerun(const std::string& id, std::function<void()> done = {});
    // After Korvane's items were deleted from the Trash from the finished sheet.
    void trashEmptied(std::uint64_t freedBytes);
    // The same when some of what moved could not be deleted: that much stays counted as moved.
    void trashEmptied(std::uint64_t freedBytes, std::uint64_t stillInTrash);

signals:
    void isPresentedChanged();
    void phaseChanged();
    void rowsChanged();
    void freedBytesChanged();
    void movedBytesChanged();
    void availableBeforeChanged();
    void startedAtChanged();
    void finishedAtChanged();
    void opensLastChanged();
    void receiptIDChanged();
    void isBusyChanged();
    // A run or a rerun ended, its receipt written as far as it could be.
    void runFinished();

private:
    template <class T>
    void assign(T& field, T value, void (ReliefController::*changed)());
    void setRowStatus(std::size_t index, Status status);
    void afterChange(bool wasBusy);
    void performFrom(std::size_t index, std::function<void()> done);
    void perform(std::size_t index, std::function<void()> done);
    // Writes the run's receipt, then runs the steps; on a disk too full for it, first the step
    // that frees room without one.
    void recordAndPerform(records::CleanupReceipt receipt, bool mayFreeRoomFirst, std::function<void()> afterSteps);
    void earlierMovesDeleted(std::size_t index);
    void finalizeReceipt(std::function<void()> done);
    records::CleanupReceipt umbrellaReceipt() const;

    Environment environment_;
    bool isPresented_ = false;
    Phase phase_ = Phase::choosing;
    ReliefRows rows_;
    quint64 freedBytes_ = 0;
    quint64 movedBytes_ = 0;
    OptionalBytes availableBefore_;
    OptionalDate startedAt_;
    OptionalDate finishedAt_;
    OptionalText opensLast_;
    OptionalText receiptID_;
    std::vector<ReliefStep> steps_;
    ReceiptWriting* history_ = nullptr;
    // Why the umbrella receipt is missing, for the steps that need it.
    std::string notRecorded_;
    // The Trash-emptying step run ahead of the others because the disk had no room for the receipt.
    std::optional<std::size_t> ranAhead_;
    std::set<std::string> chosen_;
    bool hasChosen_ = false;
};

} // namespace korvane::desktop
