#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/persistence/ReceiptHistory.hpp"
#include "korvane/persistence/SampleRecords.hpp"
#include "korvane/persistence/ScanRecords.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace korvane::persistence {

class RoomReserve;

// The one connection to the history database. Every operation is synchronous,
// prepares and finalizes its own statements and throws PersistenceError. The
// connection is thread-safe, but two transactions on two threads could
// interleave: callers run one call at a time.
class SQLiteStore final {
public:
    static constexpr std::int64_t currentSchemaVersion = 9;
    // How long a statement, and the switch to write-ahead logging at the open, waits for another
    // program to let go of the file before it fails as busy.
    static constexpr std::chrono::milliseconds defaultLockWait{5000};

    // Opens or creates the file, narrows it and its -wal and -shm files to 0600,
    // switches to write-ahead logging, checks that its pages hold together and
    // migrates the schema. A file of a newer schema is opened for reading only.
    // Throws with no connection left open; PersistenceError::isDamage() tells a
    // file that is no database, isBusy() one that another program keeps locked,
    // isFull() a disk with no room even after the store gave back the room it keeps.
    //
    // Beside the file the store keeps "<name>.reserve", room it gives back to the disk when
    // the disk is full, so a cleanup can still be recorded at 0 bytes free; it is made again
    // once the disk has room to spare.
    explicit SQLiteStore(const records::FileURL& url, std::chrono::milliseconds lockWait = defaultLockWait);
    ~SQLiteStore();
    SQLiteStore(const SQLiteStore&) = delete;
    SQLiteStore& operator=(const SQLiteStore&) = delete;

    // Receipts and their per-path results.
    void insertPlannedReceipt(const records::CleanupReceipt& receipt);
    void appendResult(const std::string& receiptID, std::int64_t ordinal, const records::CandidateResult& result);
    // The note replaces the stored one (none clears it).
    void finalizeReceipt(const std::string& id, records::CleanupStatus status, const std::vector<std::string>& paths,
                         std::uint64_t estimatedBytes, const std::optional<std::string>& note = std::nullopt);
    void updateReceiptStatus(const std::string& id, records::CleanupStatus status);
    // Gives every known receipt of `ids` the status in one transaction; returns the ids no receipt has.
    std::vector<std::string> updateReceiptStatuses(const std::vector<std::string>& ids, records::CleanupStatus status);
    // Every readable receipt with its results, newest first; receipts whose stored
    // values are corrupt are reported beside them instead of failing the read.
    ReceiptHistory receipts() const;

    // Scan cache, snapshots and manifests.
    void saveScanCache(const records::FileURL& root, std::int64_t version, records::Date savedAt,
                       const std::string& payload);
    std::optional<ScanCacheRecord> scanCache(const records::FileURL& root) const;
    void save(const ScanSnapshot& scan);
    void save(const CleanupManifest& manifest);

    // Developer-data sizes and daily samples.
    void saveDevDataSizes(const std::map<std::string, std::uint64_t>& sizes, records::Date measuredAt,
                          double keepingSeconds);
    std::vector<DevDataSizeRecord> devDataSizes(records::Date since) const;
    void saveDailySamples(const std::vector<DailySampleRecord>& samples, int keepingDays);
    std::vector<DailySampleRecord> dailySamples(const std::string& series, records::Date since) const;

    // Sentences for the user about how the file was found: set aside, repaired, or read only.
    const std::vector<std::string>& notices() const { return notices_; }
    void addNotice(std::string notice) { notices_.push_back(std::move(notice)); }
    // Present when the file belongs to a newer schema: every write then throws newerSchema.
    const std::optional<std::string>& readOnlyReason() const { return readOnlyReason_; }

private:
    void open(const std::string& path);
    void requireWritable() const;
    // Runs one write (a whole transaction, so it can run again), giving back the kept room
    // when the disk is full.
    void write(const std::function<void()>& statements);
    // What is not a receipt leaves a nearly full disk's last room to the receipts.
    void requireRoomToSpare() const;

    std::chrono::milliseconds lockWait_;
    std::unique_ptr<RoomReserve> reserve_;
    std::unique_ptr<SQLite::Database> database_;
    std::vector<std::string> notices_;
    std::optional<std::string> readOnlyReason_;
};

} // namespace korvane::persistence
