/*
 * Keeps the cleanup history, scans, sizes and daily samples in one SQLite database that is used
 * from a single pool thread. Most calls queue a job there and hand the answer to a callback, while
 * the receipt and manifest writes of a cleanup block the caller until they are stored. The
 * database is opened by the first job that needs it, and receipts left unfinished are closed
 * before that job goes on. Writers go through `require()`, which throws when the database can't be
 * written; readers use `open()` and settle for an empty answer or a problem text.
 */
#include "Controllers/HistoryStore.hpp"

#include "Controllers/BackgroundWork.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/PersistenceError.hpp"

#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <variant>

namespace korvane::desktop {

using persistence::PersistenceError;
using persistence::SQLiteStore;

namespace {

// Only trashed and removed items count as moved; any other outcome leaves the item out of the
// cleaned paths and bytes.
bool succeeded(const records::CandidateResult& result)
{
    return std::holds_alternative<records::CandidateResult::Trashed>(result.outcome) ||
           std::holds_alternative<records::CandidateResult::Removed>(result.outcome);
}

// A receipt still planned at launch belongs to a run that never ended (quit, crash, power loss)
// or whose last write failed. It is closed from what it recorded, never from what it meant to
// do: the planned receipt lists the run's intent and its estimate, which tells a run that
// finished from one that stopped part-way, but only the results say what moved.
void repairUnfinishedReceipts(SQLiteStore& store)
{
    // A read-only database can't take the corrected receipts.
    if (store.readOnlyReason()) return;
    for (const auto& receipt : store.receipts().receipts) {
        if (receipt.status != records::CleanupStatus::planned) continue;
        // A free-space-now run keeps one result per step; "didn't finish" is its own state.
        if (receipt.projectID.starts_with("cleanup:")) continue;
        // Caught per receipt, so one that can't be closed doesn't keep the following ones from
        // being repaired.
        try {
            // No result means nothing is known to have moved, so the receipt is closed with no
            // paths and 0 bytes.
            if (receipt.results.empty()) {
                store.finalizeReceipt(receipt.id, records::CleanupStatus::canceled, {}, 0,
                                      std::string(HistoryStore::interruptedBeforeAnythingMoved));
                continue;
            }
            std::vector<std::string> cleaned;
            std::uint64_t movedBytes = 0;
            // Tells a sum of 0 or more known bytes from one that lacks some sizes; the choice of
            // the final byte count depends on it.
            bool everyMovedSizeKnown = true;
            for (const auto& result : receipt.results) {
                if (!succeeded(result)) continue;
                cleaned.push_back(result.path);
                if (result.bytes) movedBytes += *result.bytes;
                else everyMovedSizeKnown = false;
            }
            const bool isCommand = receipt.mode == records::CleanupMode::toolCommand;
            // A tool-command clean records one result for the whole run, whatever its folders.
            const bool everythingRan = isCommand || receipt.results.size() >= receipt.paths.size();
            // With 5 paths, 5 successes give completed, 3 successes and no further result give
            // partial, 4 successes and 1 failure give partial, and 5 failures give failed.
            records::CleanupStatus status = records::CleanupStatus::partial;
            if (cleaned.empty()) status = records::CleanupStatus::failed;
            else if (cleaned.size() == receipt.results.size() && everythingRan) status = records::CleanupStatus::completed;
            // The tool cleaned every folder of the receipt, not only the one its result names.
            if (isCommand && status == records::CleanupStatus::completed) cleaned = receipt.paths;
            // The estimate covers every intended folder: a complete run earned it where the sizes
            // of what moved are unknown; otherwise only what the results say moved counts.
            std::uint64_t bytes = movedBytes;
            // Say two folders moved, one of 300 bytes and one of unknown size, with an estimate of
            // 900: a completed run is booked with 900 bytes, a partial one with 300.
            if (status == records::CleanupStatus::completed && !everyMovedSizeKnown) bytes = receipt.estimatedBytes;
            std::optional<std::string> note;
            if (status != records::CleanupStatus::completed) note = std::string(HistoryStore::interruptedPartWay);
            store.finalizeReceipt(receipt.id, status, cleaned, bytes, note);
        } catch (const PersistenceError&) {
            // Left for the next launch.
        }
    }
}

std::string joined(const std::vector<std::string>& sentences)
{
    std::string text;
    for (const auto& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

} // namespace

// The one connection and what its opening gave; touched only on the store's database thread.
class HistoryDatabase {
public:
    using Clock = std::chrono::steady_clock;

    // Only stores the opener. The connection is made by the first `open()`, on the database thread
    // and not on the one that constructs this.
    explicit HistoryDatabase(HistoryStore::Opener opener) : opener_(std::move(opener)) {}

    // The open store, or nothing when it could not be opened (then `failure()` says why). A
    // database another program keeps locked, or on a disk with no room, is tried again once its
    // wait is over; any other failure stays for the run.
    SQLiteStore* open()
    {
        if (store_) return store_.get();
        // After a failed attempt, an unset retry time means the failure is final, and a set one
        // blocks new attempts until it has passed.
        if (attempts_ > 0 && (!retryAt_ || Clock::now() < *retryAt_)) return nullptr;
        ++attempts_;
        // Cleared before trying, so that a lasting failure this time isn't retried because of an
        // earlier lock.
        retryAt_.reset();
        try {
            store_ = opener_ ? opener_() : persistence::openHistoryStore();
            // An opener that returns nothing is handled as a failed opening, through the same
            // catch below.
            if (!store_) throw PersistenceError::openFailed("no database");
        } catch (const PersistenceError& error) {
            full_ = error.isFull();
            if (error.isBusy() || error.isFull()) {
                // Both may pass: the other program lets go, the user frees space.
                failure_ = error.isBusy() ? std::string(HistoryStore::lockedByAnotherProgram) : error.what();
                failureMessage_ = error.isBusy() ? failure_ : error.message();
                failureCode_ = error.sqliteCode();
                // The attempt is already counted here, so the first failure waits 0.5 seconds.
                retryAt_ = Clock::now() + retryDelay();
                return nullptr;
            }
            failure_ = error.what();
            // Rethrown as openFailed, whose text adds the same prefix once.
            failureMessage_ = error.kind() == PersistenceError::Kind::openFailed ? error.message() : failure_;
            return nullptr;
        } catch (const std::exception& error) {
            full_ = false;
            failure_ = error.what();
            failureMessage_ = failure_;
            return nullptr;
        }
        full_ = false;
        failure_.clear();
        failureMessage_.clear();
        // Runs once, before anyone gets the store. Later calls return early at the top, so a
        // receipt planned during this run is not mistaken for an abandoned one.
        try {
            repairUnfinishedReceipts(*store_);
        } catch (const std::exception&) {
            // Receipts that cannot even be read stay as they are.
        }
        return store_.get();
    }

    SQLiteStore& require()
    {
        // A read-only store is good enough for `open()` and its readers, but here it is refused
        // with the reason, before a write is tried.
        if (auto* store = open()) {
            if (const auto& reason = store->readOnlyReason()) throw PersistenceError::newerSchema(*reason);
            return *store;
        }
        // The SQLite code goes along only while a retry is pending, so the new error keeps the
        // code of the lock or full disk behind it.
        if (retryAt_) throw PersistenceError::openFailed(failureMessage_, failureCode_);
        throw PersistenceError::openFailed(failureMessage_);
    }

    const std::string& failure() const { return failure_; }
    // The last attempt to open it failed for a disk without room; read from any thread.
    bool full() const { return full_; }
    // When a locked database (or one on a full disk) is tried again, counted from the last attempt.
    std::optional<std::chrono::milliseconds> retryDelayIfLocked() const
    {
        if (!retryAt_) return std::nullopt;
        // A retry time already past gives 0 instead of a negative delay.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), *retryAt_ - Clock::now()));
    }

private:
    // 0.5 s, 1 s, 2 s ... at most 30 s between attempts.
    std::chrono::milliseconds retryDelay() const
    {
        // Attempt 1 waits 500 ms and attempt 6 waits 16 s; attempt 7 would wait 32 s and is cut to
        // 30. Capping the doublings at 6 also keeps the shift small however many attempts follow.
        const int doublings = std::min(attempts_ - 1, 6);
        return std::min(std::chrono::milliseconds(500) * (1 << doublings), std::chrono::milliseconds(30'000));
    }

    HistoryStore::Opener opener_;
    int attempts_ = 0;
    std::optional<Clock::time_point> retryAt_;
    std::unique_ptr<SQLiteStore> store_;
    // The full text for the user. `failureMessage_` is the form from which `require()` builds its
    // error, so that the prefix isn't doubled.
    std::string failure_;
    std::string failureMessage_;
    int failureCode_ = 0;
    // Atomic because the database thread writes it while other threads may read it without
    // queueing a job.
    std::atomic<bool> full_ = false;
};

HistoryStore::HistoryStore(QObject* parent, Opener opener, bool reloadAtStart)
    : QObject(parent), database_(std::make_shared<HistoryDatabase>(std::move(opener)))
{
    // One thread that never expires, so the connection is always used from the same thread.
    serial_.setMaxThreadCount(1);
    serial_.setExpiryTimeout(-1);
    // Waits for the event loop, so whoever creates the store can connect to its signals before the
    // first answer arrives.
    if (reloadAtStart) QTimer::singleShot(0, this, [this] { reloadReceipts(); });
}

// Lets queued writes finish before the store goes away.
HistoryStore::~HistoryStore() { serial_.waitForDone(); }

void HistoryStore::waitForIdle() { serial_.waitForDone(); }

// Runs the work on the database thread and returns its result, or throws its exception, to the
// caller. Jobs queued earlier run first, so the wait includes them. It must not be called from the
// database thread itself: the only thread would wait for a job that can't start.
template <class Work>
auto HistoryStore::onDatabaseBlocking(Work work) -> decltype(work(std::declval<HistoryDatabase&>()))
{
    using Result = decltype(work(std::declval<HistoryDatabase&>()));
    // A packaged task can't be copied, so the queued function holds it through a shared pointer.
    // It also carries an exception over to `get()`.
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [database = database_, work = std::move(work)]() mutable { return work(*database); });
    auto answer = task->get_future();
    serial_.start([task] { (*task)(); });
    return answer.get();
}

void HistoryStore::setReceipts(std::vector<records::CleanupReceipt> receipts)
{
    if (receipts == receipts_) return;
    receipts_ = std::move(receipts);
    emit receiptsChanged();
}

// Reads the receipts on the database thread and applies them on the store's own. The list and the
// problem are separate: a failed read reports a problem but keeps the receipts already shown, and
// a partly readable history updates both.
void HistoryStore::reloadReceipts(std::function<void()> done)
{
    struct Reading {
        std::optional<std::vector<records::CleanupReceipt>> receipts;
        std::optional<std::string> problem;
        std::optional<std::chrono::milliseconds> retry;
    };
    runInBackground(
        &serial_, this,
        [database = database_]() -> Reading {
            Reading reading;
            auto* store = database->open();
            if (!store) {
                reading.problem = database->failure();
                reading.retry = database->retryDelayIfLocked();
                return reading;
            }
            std::vector<std::string> sentences = store->notices();
            try {
                auto history = store->receipts();
                // Only the first unreadable receipt's message is quoted. For 3 of them the text
                // starts "3 receipts in the history couldn't be read, so they aren't listed".
                if (!history.unreadable.empty()) {
                    const auto count = history.unreadable.size();
                    sentences.push_back(std::to_string(count) + (count == 1 ? " receipt" : " receipts") +
                                        " in the history couldn't be read, so " + (count == 1 ? "it isn't" : "they aren't") +
                                        " listed: " + history.unreadable.front().message);
                }
                reading.receipts = std::move(history.receipts);
            } catch (const PersistenceError& error) {
                // `receipts` stays unset here, which is what keeps the current list from being
                // replaced by an empty one.
                sentences.push_back(std::string("Korvane couldn't read the history: ") + error.what());
            }
            if (!sentences.empty()) reading.problem = joined(sentences);
            return reading;
        },
        [this, done = std::move(done)](BackgroundOutcome<Reading> outcome) {
            if (outcome.value) {
                if (outcome.value->receipts) setReceipts(std::move(*outcome.value->receipts));
                // Also clears an earlier problem once a read has nothing to report.
                setProblem(outcome.value->problem);
                // A locked database is read again by itself once the other program lets go.
                if (const auto retry = outcome.value->retry; retry && !retryScheduled_) {
                    // Overlapping reloads may each bring a retry delay; the flag lets only the
                    // first of them arm a timer.
                    retryScheduled_ = true;
                    QTimer::singleShot(*retry, this, [this] {
                        // Reset before reloading, so that a database still locked can schedule the
                        // next attempt.
                        retryScheduled_ = false;
                        reloadReceipts();
                    });
                }
            }
            // Runs after this attempt even when it failed and a retry is scheduled; it doesn't
            // wait for the retry.
            if (done) done();
        });
}

void HistoryStore::setProblem(std::optional<std::string> problem)
{
    if (problem == problem_) return;
    problem_ = std::move(problem);
    emit problemChanged();
}

namespace {

// Wraps a completion that may be empty, so callers of the write methods can leave it out.
auto completionOf(HistoryStore::Completion done)
{
    return [done = std::move(done)](std::exception_ptr error) {
        if (done) done(error);
    };
}

} // namespace

void HistoryStore::save(const persistence::ScanSnapshot& scan, Completion done)
{
    // The job holds its own copy of the scan, since the caller's may be gone when its turn comes.
    // An exception from `require()` reaches the completion as its error.
    runInBackground(&serial_, this, [database = database_, scan] { database->require().save(scan); },
                    completionOf(std::move(done)));
}

void HistoryStore::updateReceiptStatus(const std::string& id, records::CleanupStatus status, Completion done)
{
    runInBackground(&serial_, this,
                    [database = database_, id, status] { database->require().updateReceiptStatus(id, status); },
                    completionOf(std::move(done)));
}

void HistoryStore::updateReceiptStatuses(const std::vector<std::string>& ids, records::CleanupStatus status,
                                         std::function<void(StatusFailures)> done)
{
    runInBackground(
        &serial_, this,
        [database = database_, ids, status] { return database->require().updateReceiptStatuses(ids, status); },
        [ids, done = std::move(done)](BackgroundOutcome<std::vector<std::string>> outcome) {
            StatusFailures failures;
            // When the call as a whole failed, every id gets the same reason. Otherwise the
            // returned ids are the ones not found, and an empty map means that all were updated.
            if (!outcome.value)
                for (const auto& id : ids) failures.emplace(id, describeError(outcome.error));
            else
                for (const auto& id : *outcome.value)
                    failures.emplace(
                        id, PersistenceError::statementFailed("cannot update the status of unknown receipt " + id).what());
            if (done) done(std::move(failures));
        });
}

void HistoryStore::devDataSizes(records::Date since,
                                std::function<void(std::vector<persistence::DevDataSizeRecord>)> done)
{
    runInBackground(
        &serial_, this,
        [database = database_, since]() -> std::vector<persistence::DevDataSizeRecord> {
            // Uses `open()`, so a read-only history can still be read. A failure gives an empty
            // list, which the caller can't tell from having no records.
            auto* store = database->open();
            if (!store) return {};
            try {
                return store->devDataSizes(since);
            } catch (const PersistenceError&) {
                return {};
            }
        },
        [done = std::move(done)](BackgroundOutcome<std::vector<persistence::DevDataSizeRecord>> outcome) {
            if (done) done(outcome.value ? std::move(*outcome.value) : std::vector<persistence::DevDataSizeRecord>{});
        });
}

void HistoryStore::saveDevDataSizes(const std::map<std::string, std::uint64_t>& sizes, records::Date at,
                                    Completion done)
{
    runInBackground(
        &serial_, this,
        [database = database_, sizes, at] { database->require().saveDevDataSizes(sizes, at, devDataKeepingSeconds); },
        completionOf(std::move(done)));
}

void HistoryStore::saveDailySamples(const std::vector<persistence::DailySampleRecord>& samples,
                                    std::function<void()> done)
{
    runInBackground(
        &serial_, this,
        [database = database_, samples] {
            auto* store = database->open();
            if (!store) return;
            try {
                store->saveDailySamples(samples, dailySampleKeepingDays);
            } catch (const PersistenceError&) {
                // Trends are a convenience: a lost sample is not worth an alert.
            }
        },
        [done = std::move(done)](std::exception_ptr) {
            if (done) done();
        });
}

void HistoryStore::dailySamples(const std::string& series, records::Date since,
                                std::function<void(std::vector<persistence::DailySampleRecord>)> done)
{
    runInBackground(
        &serial_, this,
        [database = database_, series, since]() -> std::vector<persistence::DailySampleRecord> {
            // Handles failures like `devDataSizes`: an unavailable or unreadable history gives an
            // empty list.
            auto* store = database->open();
            if (!store) return {};
            try {
                return store->dailySamples(series, since);
            } catch (const PersistenceError&) {
                return {};
            }
        },
        [done = std::move(done)](BackgroundOutcome<std::vector<persistence::DailySampleRecord>> outcome) {
            if (done) done(outcome.value ? std::move(*outcome.value) : std::vector<persistence::DailySampleRecord>{});
        });
}

void HistoryStore::saveScanCache(const scanner::ScanResult& result, records::Date savedAt, Completion done)
{
    runInBackground(
        &serial_, this,
        [database = database_, result, savedAt] {
            // The result is turned into JSON on the database thread, which spares the caller that
            // work but holds up the jobs queued behind it.
            const auto payload = result.toJSON().dump();
            database->require().saveScanCache(result.root, 1, savedAt, payload);
        },
        completionOf(std::move(done)));
}

void HistoryStore::scanCacheRecord(const records::FileURL& root,
                                   std::function<void(std::optional<persistence::ScanCacheRecord>)> done)
{
    runInBackground(
        &serial_, this,
        [database = database_, root]() -> std::optional<persistence::ScanCacheRecord> {
            // Nothing is returned both for a cache that isn't there and for one that couldn't be
            // read, so either way the caller goes on without it.
            auto* store = database->open();
            if (!store) return std::nullopt;
            try {
                return store->scanCache(root);
            } catch (const PersistenceError&) {
                return std::nullopt;
            }
        },
        [done = std::move(done)](BackgroundOutcome<std::optional<persistence::ScanCacheRecord>> outcome) {
            if (done) done(outcome.value ? std::move(*outcome.value) : std::nullopt);
        });
}

// Answers at once from the last opening attempt, without queueing or trying again; before the
// first attempt it is false.
bool HistoryStore::unavailableForRoom() const { return database_->full(); }

void HistoryStore::unavailableReason(QObject* context, std::function<void(std::optional<std::string>)> done)
{
    // The answer is bound to the caller's `context` rather than to the store.
    runInBackground(
        &serial_, context,
        [database = database_]() -> std::optional<std::string> {
            // May itself trigger an opening attempt. No reason means the history is open and
            // writable; a read-only one gives its reason, and one that didn't open gives its
            // failure.
            if (auto* store = database->open()) return store->readOnlyReason();
            return database->failure();
        },
        [done = std::move(done)](BackgroundOutcome<std::optional<std::string>> outcome) {
            if (done) done(outcome.value ? *outcome.value : std::optional<std::string>("The history is unavailable."));
        });
}

void HistoryStore::insertPlannedReceipt(const records::CleanupReceipt& receipt)
{
    // On return the receipt is stored, or an exception has been thrown. The repair at the next
    // launch can only find a run whose planned receipt was written.
    onDatabaseBlocking([receipt](HistoryDatabase& database) { database.require().insertPlannedReceipt(receipt); });
}

void HistoryStore::appendResult(const std::string& receiptID, int ordinal, const records::CandidateResult& result)
{
    // Blocks for each result, so a run that is cut short leaves behind what it had finished, which
    // is what the repair goes by.
    onDatabaseBlocking([receiptID, ordinal, result](HistoryDatabase& database) {
        database.require().appendResult(receiptID, ordinal, result);
    });
}

void HistoryStore::finalizeReceipt(const std::string& id, records::CleanupStatus status,
                                   const std::vector<std::string>& paths, std::uint64_t estimatedBytes)
{
    onDatabaseBlocking([id, status, paths, estimatedBytes](HistoryDatabase& database) {
        database.require().finalizeReceipt(id, status, paths, estimatedBytes);
    });
}

void HistoryStore::finalizeReceiptWithNote(const std::string& id, records::CleanupStatus status,
                                           const std::vector<std::string>& paths, std::uint64_t estimatedBytes,
                                           const std::optional<std::string>& note)
{
    // Differs from `finalizeReceipt` only in passing a note along, such as why a run stopped.
    onDatabaseBlocking([id, status, paths, estimatedBytes, note](HistoryDatabase& database) {
        database.require().finalizeReceipt(id, status, paths, estimatedBytes, note);
    });
}

void HistoryStore::saveManifest(const persistence::CleanupManifest& manifest)
{
    // Blocks like the receipt writes, so the caller learns of a failed save before it goes on.
    onDatabaseBlocking([manifest](HistoryDatabase& database) { database.require().save(manifest); });
}

} // namespace korvane::desktop
