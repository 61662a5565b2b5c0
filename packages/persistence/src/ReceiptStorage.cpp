/*
 * Stores cleanup receipts with their per-item results and reads them back as a history. A receipt
 * is one row in cleanup_receipts; its results are rows in cleanup_results, tied to it by receipt
 * id and ordered by ordinal. A planned receipt is inserted first, since appending a result,
 * finalizing and changing a status need its row to exist. Writers call requireWritable and then
 * run their work through write, which may run it more than once. Reading takes the columns the
 * file has and lists rows with corrupt values apart from the good ones.
 */
#include "korvane/persistence/SQLiteStore.hpp"

#include "Sql.hpp"

#include <sqlite3.h>

#include <bit>

namespace korvane::persistence {

using records::CandidateResult;
using records::CleanupReceipt;

namespace {

// The order matches the bind positions 1 to 12 in writeReceiptRow; a column added here needs a
// bind there and another placeholder in the insert.
constexpr const char* receiptColumns =
    "id, project_id, mode, created_at, paths_json, estimated_bytes, status, wake_command, repository_name, "
    "branch_name, command, note";

bool hasColumn(SQLite::Database& db, const char* table, const char* column)
{
    auto query = sql::prepare(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    sql::bindText(query, 1, table);
    sql::bindText(query, 2, column);
    return sql::stepRow(query, db);
}

// The columns to read, each one the file lacks read as NULL: a file of a newer schema is read
// as far as it goes.
std::string readableColumns(SQLite::Database& db, const char* table, const std::vector<const char*>& columns)
{
    std::string list;
    // NULL holds the place of a missing column, so the positions the readers use don't shift:
    // without branch_name, {"repository_name", "branch_name", "command"} becomes "repository_name,
    // NULL, command", and command is still third.
    for (const char* column : columns)
        list += std::string(list.empty() ? "" : ", ") + (hasColumn(db, table, column) ? column : "NULL");
    return list;
}

// Receipt id and ordinal are the table's primary key, so writing the same pair again replaces the
// whole row, including columns the new result leaves NULL.
void insertResultRow(SQLite::Database& db, const std::string& receiptID, std::int64_t ordinal,
                     const CandidateResult& result)
{
    auto insert = sql::prepare(db,
                               "INSERT OR REPLACE INTO cleanup_results (receipt_id, ordinal, path, outcome, trash_path, "
                               "device, inode, message, birth_time, bytes, folder_device, folder_inode, folder_birth_time) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sql::bindText(insert, 1, receiptID);
    sql::bindInt64(insert, 2, ordinal);
    sql::bindText(insert, 3, result.path);
    // Everything after the outcome starts as NULL, and the code below binds over what this result
    // has. Column 4 is left out because each branch sets it.
    for (int column = 5; column <= 13; ++column) sql::bindNull(insert, column);
    // Bytes belong to the result and not to its outcome, so they are stored for skipped and failed
    // items too.
    if (result.bytes) sql::bindInt64(insert, 10, sql::cappedByteCount(*result.bytes));
    std::visit(
        [&](const auto& outcome) {
            using T = std::decay_t<decltype(outcome)>;
            // The last branch takes whatever the earlier ones don't. A new outcome type needs its
            // own branch here, or it is stored as "failed" if it has a message and doesn't compile
            // if it has none. The words written here must match those that results() compares.
            if constexpr (std::is_same_v<T, CandidateResult::Trashed>) {
                sql::bindText(insert, 4, "trashed");
                sql::bindText(insert, 5, outcome.trashPath);
                if (outcome.device) sql::bindInt64(insert, 6, *outcome.device);
                // The column is signed: an inode keeps its 64 bits.
                if (outcome.inode) sql::bindInt64(insert, 7, std::bit_cast<std::int64_t>(*outcome.inode));
                if (outcome.birthTime) sql::bindInt64(insert, 9, *outcome.birthTime);
                // Device and inode are written together, because the reader rebuilds the folder
                // only when both are there; the birth time may be missing by itself.
                if (outcome.folder) {
                    sql::bindInt64(insert, 11, outcome.folder->device);
                    sql::bindInt64(insert, 12, std::bit_cast<std::int64_t>(outcome.folder->inode));
                    if (outcome.folder->birthTime) sql::bindInt64(insert, 13, *outcome.folder->birthTime);
                }
            } else if constexpr (std::is_same_v<T, CandidateResult::Removed>) {
                sql::bindText(insert, 4, "removed");
            } else if constexpr (std::is_same_v<T, CandidateResult::Skipped>) {
                sql::bindText(insert, 4, "skipped");
                // The reason of a skipped item shares the message column with the text of a failed
                // one; the outcome word tells them apart.
                sql::bindText(insert, 8, outcome.reason);
            } else {
                sql::bindText(insert, 4, "failed");
                sql::bindText(insert, 8, outcome.message);
            }
        },
        result.outcome);
    sql::stepDone(insert, db);
}

// Deleting first matters when the new list is shorter: going from five results to three, ordinals
// 3 and 4 would otherwise stay behind. Ordinals are the positions in the vector, from 0. Callers
// run this in a transaction, since the delete and the inserts are separate statements.
void replaceResults(SQLite::Database& db, const std::string& receiptID, const std::vector<CandidateResult>& results)
{
    auto remove = sql::prepare(db, "DELETE FROM cleanup_results WHERE receipt_id = ?");
    sql::bindText(remove, 1, receiptID);
    sql::stepDone(remove, db);
    for (std::size_t ordinal = 0; ordinal < results.size(); ++ordinal)
        insertResultRow(db, receiptID, static_cast<std::int64_t>(ordinal), results[ordinal]);
}

// The statement in sqlText must take its twelve parameters in the order of receiptColumns.
void writeReceiptRow(SQLite::Database& db, const CleanupReceipt& receipt, const std::string& sqlText)
{
    auto insert = sql::prepare(db, sqlText.c_str());
    sql::bindText(insert, 1, receipt.id);
    sql::bindText(insert, 2, receipt.projectID);
    sql::bindText(insert, 3, std::string(records::rawValue(receipt.mode)));
    sql::bindDate(insert, 4, receipt.createdAt);
    // The whole path list goes into a single text column; receipts() decodes it strictly, so a
    // malformed list marks the row unreadable.
    sql::bindText(insert, 5, sql::encodeStrings(receipt.paths));
    sql::bindInt64(insert, 6, sql::cappedByteCount(receipt.estimatedBytes));
    sql::bindText(insert, 7, std::string(records::rawValue(receipt.status)));
    sql::bindOptionalText(insert, 8, receipt.wakeCommand);
    sql::bindOptionalText(insert, 9, receipt.repositoryName);
    sql::bindOptionalText(insert, 10, receipt.branchName);
    sql::bindOptionalText(insert, 11, receipt.command);
    sql::bindOptionalText(insert, 12, receipt.note);
    sql::stepDone(insert, db);
}

// Reads columns by position, so resultColumns must keep the order given in receipts(): path is 0,
// outcome 1, trash_path 2, and so on to folder_birth_time at 10. A row that makes no sense throws
// CorruptValue, which receipts() turns into an unreadable entry for the whole receipt.
std::vector<CandidateResult> results(SQLite::Database& db, const std::string& resultColumns,
                                     const std::string& receiptID)
{
    auto query = sql::prepare(db, ("SELECT " + resultColumns + " FROM cleanup_results WHERE receipt_id = ? "
                                   "ORDER BY ordinal ASC").c_str());
    sql::bindText(query, 1, receiptID);
    std::vector<CandidateResult> out;
    while (sql::stepRow(query, db)) {
        CandidateResult result{sql::columnText(query, 0), CandidateResult::Removed{}};
        std::string outcome = sql::columnText(query, 1);
        auto rowName = "cleanup_results row for receipt " + receiptID + " path " + result.path;
        if (outcome == "trashed") {
            auto trashPath = sql::columnOptionalText(query, 2);
            // A trashed item can't be described without the place it went to, so a NULL here
            // counts as corruption and not as an empty path.
            if (!trashPath) throw sql::CorruptValue(rowName + " is trashed but has no trash_path");
            std::optional<std::uint64_t> inode;
            // Reverses the signed storage bit for bit: a stored -1 becomes 18446744073709551615.
            if (auto stored = sql::columnOptionalInt64(query, 4)) inode = std::bit_cast<std::uint64_t>(*stored);
            std::optional<records::FolderIdentity> folder;
            auto folderDevice = sql::columnOptionalInt64(query, 8);
            auto folderInode = sql::columnOptionalInt64(query, 9);
            // Rows written before the folder columns were added hold NULL in them and get no
            // folder identity. Half an identity is dropped as well.
            if (folderDevice && folderInode)
                folder = records::FolderIdentity{*folderDevice, std::bit_cast<std::uint64_t>(*folderInode),
                                                 sql::columnOptionalInt64(query, 10)};
            result.outcome = CandidateResult::Trashed{*trashPath, sql::columnOptionalInt64(query, 3), inode,
                                                      sql::columnOptionalInt64(query, 6), folder};
        } else if (outcome == "removed") {
            result.outcome = CandidateResult::Removed{};
        } else if (outcome == "skipped") {
            result.outcome = CandidateResult::Skipped{sql::columnText(query, 5)};
        } else if (outcome == "failed") {
            result.outcome = CandidateResult::Failed{sql::columnText(query, 5)};
        } else {
            throw sql::CorruptValue(rowName + " has unknown outcome \"" + outcome + "\"");
        }
        if (auto bytes = sql::columnOptionalInt64(query, 7)) result.bytes = sql::byteCountFromColumn(*bytes);
        out.push_back(std::move(result));
    }
    return out;
}

// A write is done only once what it wrote reads back through the indexes its readers use: a
// damaged page may take a write and fail the reads after it.
void requireReadBack(SQLite::Database& db, const std::string& receiptID, std::optional<std::int64_t> ordinal,
                     std::optional<std::string> status = std::nullopt)
{
    // The SQLITE_CORRUPT code makes isDamage() true for this error, so callers can tell it from an
    // ordinary failed statement.
    auto unreadable = [&] {
        return PersistenceError::statementFailed("what was written for receipt " + receiptID + " doesn't read back",
                                                 SQLITE_CORRUPT);
    };
    auto receipt = sql::prepare(db, "SELECT status FROM cleanup_receipts WHERE id = ?");
    sql::bindText(receipt, 1, receiptID);
    // The status is compared only when the caller passes one; otherwise finding the row is enough.
    if (!sql::stepRow(receipt, db) || (status && sql::columnText(receipt, 0) != *status)) throw unreadable();
    // Without an ordinal there is no result row to look for, as with a receipt planned without
    // results.
    if (!ordinal) return;
    auto row = sql::prepare(db, "SELECT 1 FROM cleanup_results WHERE receipt_id = ? AND ordinal = ?");
    sql::bindText(row, 1, receiptID);
    sql::bindInt64(row, 2, *ordinal);
    if (!sql::stepRow(row, db)) throw unreadable();
}

} // namespace

// Stores a new receipt with the results it already has. This is a plain INSERT on a primary key,
// so an id that is already in use fails and doesn't overwrite the earlier receipt.
void SQLiteStore::insertPlannedReceipt(const CleanupReceipt& receipt)
{
    requireWritable();
    write([&] {
        auto& db = *database_;
        sql::inTransaction(db, [&] {
            // Clears result rows left under this id before writing the new ones. It shares the
            // transaction with the receipt insert, which can still fail after the delete.
            replaceResults(db, receipt.id, receipt.results);
            writeReceiptRow(db, receipt,
                            std::string("INSERT INTO cleanup_receipts (") + receiptColumns +
                                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Looks up the last result only: with three results that is ordinal 2. For an empty
            // list the size minus one would wrap, so no ordinal is passed.
            requireReadBack(db, receipt.id,
                            receipt.results.empty() ? std::nullopt
                                                    : std::optional<std::int64_t>(receipt.results.size() - 1));
        });
    });
}

// Adds one result to an existing receipt. The caller chooses the ordinal; using one again replaces
// the earlier result, and the receipt's own row stays unchanged.
void SQLiteStore::appendResult(const std::string& receiptID, std::int64_t ordinal, const CandidateResult& result)
{
    requireWritable();
    write([&] {
        auto& db = *database_;
        sql::inTransaction(db, [&] {
            {
                // The lookup stands in for a foreign key, which cleanup_results doesn't declare:
                // without it, a result could be stored under an id that no receipt has, and
                // receipts() would not show it. The inner block ends the statement before the
                // write.
                auto exists = sql::prepare(db, "SELECT 1 FROM cleanup_receipts WHERE id = ? LIMIT 1");
                sql::bindText(exists, 1, receiptID);
                if (!sql::stepRow(exists, db))
                    throw PersistenceError::statementFailed("cannot append a result for unknown receipt " + receiptID);
            }
            insertResultRow(db, receiptID, ordinal, result);
            requireReadBack(db, receiptID, ordinal);
        });
    });
}

// Sets the closing status, paths, size and note of a receipt in one update. An absent note clears
// one stored earlier, and the result rows are not touched.
void SQLiteStore::finalizeReceipt(const std::string& id, records::CleanupStatus status,
                                  const std::vector<std::string>& paths, std::uint64_t estimatedBytes,
                                  const std::optional<std::string>& note)
{
    requireWritable();
    write([&] {
        auto& db = *database_;
        sql::inTransaction(db, [&] {
            auto update = sql::prepare(db, "UPDATE cleanup_receipts\nSET status = ?, paths_json = ?, "
                                           "estimated_bytes = ?, note = ?\nWHERE id = ?");
            sql::bindText(update, 1, std::string(records::rawValue(status)));
            sql::bindText(update, 2, sql::encodeStrings(paths));
            sql::bindInt64(update, 3, sql::cappedByteCount(estimatedBytes));
            sql::bindOptionalText(update, 4, note);
            sql::bindText(update, 5, id);
            sql::stepDone(update, db);
            // SQLite counts the rows the WHERE clause matched, even if their values stay the same,
            // so 0 means that the id doesn't exist.
            if (db.getChanges() == 0) throw PersistenceError::statementFailed("cannot finalize unknown receipt " + id);
            // Passing the status checks that the new value is what reads back, since the row
            // itself existed before the update.
            requireReadBack(db, id, std::nullopt, std::string(records::rawValue(status)));
        });
    });
}

// Changes the status alone, in a single statement, and throws for an unknown id. Unlike
// finalizeReceipt, it doesn't read the row back.
void SQLiteStore::updateReceiptStatus(const std::string& id, records::CleanupStatus status)
{
    requireWritable();
    write([&] {
        auto& db = *database_;
        auto update = sql::prepare(db, "UPDATE cleanup_receipts SET status = ? WHERE id = ?");
        sql::bindText(update, 1, std::string(records::rawValue(status)));
        sql::bindText(update, 2, id);
        sql::stepDone(update, db);
        if (db.getChanges() == 0)
            throw PersistenceError::statementFailed("cannot update the status of unknown receipt " + id);
    });
}

// Sets one status on many receipts in a single transaction. Unknown ids don't stop the others:
// they are returned in the order given, and one passed twice is listed twice. An empty result
// means that each id was found.
std::vector<std::string> SQLiteStore::updateReceiptStatuses(const std::vector<std::string>& ids,
                                                            records::CleanupStatus status)
{
    requireWritable();
    std::vector<std::string> unknown;
    write([&] {
        // The write may run again after the store gave back its room: count afresh each time.
        unknown.clear();
        auto& db = *database_;
        sql::inTransaction(db, [&] {
            auto update = sql::prepare(db, "UPDATE cleanup_receipts SET status = ? WHERE id = ?");
            for (const auto& id : ids) {
                // The statement is prepared once and used for each id. SQLite refuses new bindings
                // on a statement that has been stepped until it is reset.
                update.reset();
                update.clearBindings();
                sql::bindText(update, 1, std::string(records::rawValue(status)));
                sql::bindText(update, 2, id);
                sql::stepDone(update, db);
                // The count belongs to the latest update, so it must be read before the next id is
                // handled.
                if (db.getChanges() == 0) unknown.push_back(id);
            }
        });
    });
    return unknown;
}

// Reads the history newest first, with one further query for the results of each receipt. The
// column lists are worked out once, before the loop, and their order fixes the positions used
// below and in results().
ReceiptHistory SQLiteStore::receipts() const
{
    auto& db = *database_;
    const auto columns = readableColumns(db, "cleanup_receipts",
                                         {"id", "project_id", "mode", "created_at", "paths_json", "estimated_bytes",
                                          "status", "wake_command", "repository_name", "branch_name", "command",
                                          "note"});
    const auto resultColumns = readableColumns(
        db, "cleanup_results",
        {"path", "outcome", "trash_path", "device", "inode", "message", "birth_time", "bytes", "folder_device",
         "folder_inode", "folder_birth_time"});
    auto query = sql::prepare(db, ("SELECT " + columns + " FROM cleanup_receipts ORDER BY created_at DESC").c_str());
    ReceiptHistory history;
    while (sql::stepRow(query, db)) {
        CleanupReceipt receipt;
        // Read before the try block, so that an unreadable entry can name its receipt.
        receipt.id = sql::columnText(query, 0);
        try {
            receipt.projectID = sql::columnText(query, 1);
            // A mode this code doesn't know falls back to trash, so the receipt still shows; it is
            // not treated as corrupt.
            receipt.mode = records::fromRawValue<records::CleanupMode>(sql::columnText(query, 2))
                               .value_or(records::CleanupMode::trash);
            receipt.createdAt = sql::columnDate(query, 3);
            receipt.paths = sql::decodeStringsStrict(sql::columnText(query, 4),
                                                     "cleanup_receipts.paths_json for row " + receipt.id);
            receipt.estimatedBytes = sql::byteCountFromColumn(sql::columnInt64(query, 5));
            // An unknown status reads as failed, so it is not mistaken for a finished cleanup.
            receipt.status = records::fromRawValue<records::CleanupStatus>(sql::columnText(query, 6))
                                 .value_or(records::CleanupStatus::failed);
            receipt.wakeCommand = sql::columnOptionalText(query, 7);
            receipt.repositoryName = sql::columnOptionalText(query, 8);
            receipt.branchName = sql::columnOptionalText(query, 9);
            receipt.command = sql::columnOptionalText(query, 10);
            receipt.note = sql::columnOptionalText(query, 11);
            // Inside the try block on purpose: one corrupt result row moves the whole receipt to
            // the unreadable list, and no receipt is returned with part of its results.
            receipt.results = results(db, resultColumns, receipt.id);
        } catch (const sql::CorruptValue& corrupt) {
            // One bad row must not hide the rest of the history; SQLite's own failures still end the read.
            history.unreadable.push_back({receipt.id, corrupt.what()});
            continue;
        }
        history.receipts.push_back(std::move(receipt));
    }
    return history;
}

} // namespace korvane::persistence
