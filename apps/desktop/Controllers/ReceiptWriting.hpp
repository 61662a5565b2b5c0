#pragma once

#include <QObject>

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/persistence/ScanRecords.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// How a cleaning keeps its receipt. Each call waits until its statement ran on the history's
// database thread, so it is made from the background task that changes the disk, never from
// the main thread. Each throws persistence::PersistenceError (openFailed while the history is
// unavailable): a caller must not change anything it could not record.
class ReceiptWriting {
public:
    virtual ~ReceiptWriting() = default;
    virtual void insertPlannedReceipt(const records::CleanupReceipt& receipt) = 0;
    virtual void appendResult(const std::string& receiptID, int ordinal, const records::CandidateResult& result) = 0;
    virtual void finalizeReceipt(const std::string& id, records::CleanupStatus status,
                                 const std::vector<std::string>& paths, std::uint64_t estimatedBytes) = 0;
    // The same with a line the receipt shows under what changed; a writer that keeps no notes
    // finishes the receipt without it.
    virtual void finalizeReceiptWithNote(const std::string& id, records::CleanupStatus status,
                                         const std::vector<std::string>& paths, std::uint64_t estimatedBytes,
                                         const std::optional<std::string>& note)
    {
        (void)note;
        finalizeReceipt(id, status, paths, estimatedBytes);
    }
};

// Finishes a receipt, trying once more when the first write fails: a receipt left planned would
// show cleaned data as never cleaned. Answers the text of the last failure, nothing on success.
std::optional<std::string> finalizeReceiptWithRetry(ReceiptWriting& history, const std::string& id,
                                                    records::CleanupStatus status, const std::vector<std::string>& paths,
                                                    std::uint64_t bytes,
                                                    const std::optional<std::string>& note = std::nullopt);

// What the cleanup controller needs of the history.
class CleanupHistory : public ReceiptWriting {
public:
    // Later, on the main thread while `context` lives: the remembered reason the history
    // cannot be opened, or nothing when it is available. Opens it on first use.
    virtual void unavailableReason(QObject* context, std::function<void(std::optional<std::string>)> done) = 0;
    // Waits like the receipt writes.
    virtual void saveManifest(const persistence::CleanupManifest& manifest) = 0;
};

// What Put Back needs of the history: its receipts' new status, written together.
class ReceiptStatusWriting {
public:
    // Why a receipt's status was not written, by receipt id.
    using StatusFailures = std::map<std::string, std::string>;
    virtual ~ReceiptStatusWriting() = default;
    // Later, on the main thread: `done` gets the receipts whose status was not written. Nothing
    // or everything of one call is written, but for ids the history holds no receipt of.
    virtual void updateReceiptStatuses(const std::vector<std::string>& ids, records::CleanupStatus status,
                                       std::function<void(StatusFailures)> done) = 0;
};

} // namespace korvane::desktop
