#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/ReceiptWriting.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/persistence/SampleRecords.hpp"
#include "korvane/persistence/ScanRecords.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

class HistoryDatabase;

// The application's one door to the history database. One connection, opened on first use on
// the store's own database thread, where every statement runs one at a time; answers come back
// to the main thread. When the database cannot be opened the failure is remembered for the
// whole run (reads answer empty, writes fail with PersistenceError::openFailed), except when
// another program keeps it locked or its disk has no room: then it is tried again with growing
// waits, and the receipts are read by themselves once it frees. A damaged file is set aside and a new one started; a
// file of a newer Korvane is read but never written.
class HistoryStore final : public QObject, public CleanupHistory, public ReceiptStatusWriting {
    Q_OBJECT

public:
    using Opener = std::function<std::unique_ptr<persistence::SQLiteStore>()>;
    using Completion = std::function<void(std::exception_ptr)>;

    // Reloads the receipts right after construction, on the event loop, unless told not to.
    // The default opener is $XDG_DATA_HOME/Korvane/history.sqlite.
    explicit HistoryStore(QObject* parent = nullptr, Opener opener = {}, bool reloadAtStart = true);
    ~HistoryStore() override;

    // Newest first, each with its results, as last read.
    const std::vector<records::CleanupReceipt>& receipts() const { return receipts_; }
    // What the user should know about the history as last read: why it is unavailable or
    // read only, what was set aside or repaired, what could not be read. Nothing when all is well.
    const std::optional<std::string>& problem() const { return problem_; }

    static constexpr std::string_view interruptedBeforeAnythingMoved =
        "The cleanup was interrupted before anything moved.";
    static constexpr std::string_view interruptedPartWay =
        "The cleanup was interrupted before it finished; this receipt shows what it recorded.";
    static constexpr std::string_view lockedByAnotherProgram =
        "Another program is keeping the history database locked, so Korvane can't read or record receipts "
        "right now. It tries again by itself.";

    void reloadReceipts(std::function<void()> done = {});

    void save(const persistence::ScanSnapshot& scan, Completion done = {});
    void updateReceiptStatus(const std::string& id, records::CleanupStatus status, Completion done = {});
    // In one transaction.
    void updateReceiptStatuses(const std::vector<std::string>& ids, records::CleanupStatus status,
                               std::function<void(StatusFailures)> done) override;
    void devDataSizes(records::Date since, std::function<void(std::vector<persistence::DevDataSizeRecord>)> done);
    // Keeps thirty days of sizes before `at`.
    void saveDevDataSizes(const std::map<std::string, std::uint64_t>& sizes, records::Date at, Completion done = {});
    // Keeps ninety days before the newest day of the batch; failures are dropped.
    void saveDailySamples(const std::vector<persistence::DailySampleRecord>& samples, std::function<void()> done = {});
    void dailySamples(const std::string& series, records::Date since,
                      std::function<void(std::vector<persistence::DailySampleRecord>)> done);
    // The result is encoded before the database is asked, so an encoding error comes first.
    void saveScanCache(const scanner::ScanResult& result, records::Date savedAt, Completion done = {});
    // The stored row of a root folder; nothing when absent, unreadable or unavailable.
    void scanCacheRecord(const records::FileURL& root,
                         std::function<void(std::optional<persistence::ScanCacheRecord>)> done);

    void unavailableReason(QObject* context, std::function<void(std::optional<std::string>)> done) override;
    // The history could not be opened for a disk without room, the last time it was tried.
    bool unavailableForRoom() const;

    void insertPlannedReceipt(const records::CleanupReceipt& receipt) override;
    void appendResult(const std::string& receiptID, int ordinal, const records::CandidateResult& result) override;
    void finalizeReceipt(const std::string& id, records::CleanupStatus status, const std::vector<std::string>& paths,
                         std::uint64_t estimatedBytes) override;
    void finalizeReceiptWithNote(const std::string& id, records::CleanupStatus status,
                                 const std::vector<std::string>& paths, std::uint64_t estimatedBytes,
                                 const std::optional<std::string>& note) override;
    void saveManifest(const persistence::CleanupManifest& manifest) override;

    // Waits for every statement asked for so far (used when quitting).
    void waitForIdle();

    static constexpr double devDataKeepingSeconds = 2'592'000;
    static constexpr int dailySampleKeepingDays = 90;

signals:
    void receiptsChanged();
    void problemChanged();

private:
    template <class Work>
    auto onDatabaseBlocking(Work work) -> decltype(work(std::declval<HistoryDatabase&>()));

    void setReceipts(std::vector<records::CleanupReceipt> receipts);
    void setProblem(std::optional<std::string> problem);

    std::shared_ptr<HistoryDatabase> database_;
    QThreadPool serial_;
    std::vector<records::CleanupReceipt> receipts_;
    std::optional<std::string> problem_;
    bool retryScheduled_ = false;
};

} // namespace korvane::desktop
