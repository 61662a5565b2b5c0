#include "Schema.hpp"

#include "Sql.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace korvane::persistence::schema {

namespace {

constexpr const char* createReceipts =
    "CREATE TABLE IF NOT EXISTS cleanup_receipts (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, mode TEXT NOT NULL, "
    "created_at REAL NOT NULL, paths_json TEXT NOT NULL, estimated_bytes INTEGER NOT NULL, status TEXT NOT NULL, "
    "wake_command TEXT);";

constexpr const char* createVersion2Tables =
    "CREATE TABLE IF NOT EXISTS scans (id TEXT PRIMARY KEY, root TEXT NOT NULL, scanned_at REAL NOT NULL, "
    "project_count INTEGER NOT NULL, repository_count INTEGER NOT NULL, payload TEXT);"
    "CREATE TABLE IF NOT EXISTS cleanup_manifests (id TEXT PRIMARY KEY, receipt_id TEXT NOT NULL, "
    "project_id TEXT NOT NULL, created_at REAL NOT NULL, paths_json TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS safety_rules (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "generated_names_json TEXT NOT NULL, created_at REAL NOT NULL, enabled INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scan_schedules (id TEXT PRIMARY KEY, root TEXT NOT NULL, "
    "interval_seconds INTEGER NOT NULL, enabled INTEGER NOT NULL, created_at REAL NOT NULL);";

constexpr const char* createResults =
    "CREATE TABLE IF NOT EXISTS cleanup_results (receipt_id TEXT NOT NULL, ordinal INTEGER NOT NULL, "
    "path TEXT NOT NULL, outcome TEXT NOT NULL, trash_path TEXT, device INTEGER, inode INTEGER, message TEXT, "
    "PRIMARY KEY (receipt_id, ordinal));";

constexpr const char* createScanCache =
    "CREATE TABLE IF NOT EXISTS scan_cache (root TEXT PRIMARY KEY, version INTEGER NOT NULL, "
    "saved_at REAL NOT NULL, payload BLOB NOT NULL);";

constexpr const char* createDevDataSizes =
    "CREATE TABLE IF NOT EXISTS devdata_sizes (target_id TEXT NOT NULL, measured_at REAL NOT NULL, "
    "bytes INTEGER NOT NULL, PRIMARY KEY (target_id, measured_at));";

constexpr const char* createDailySamples =
    "CREATE TABLE IF NOT EXISTS daily_samples (series TEXT NOT NULL, key TEXT NOT NULL, day REAL NOT NULL, "
    "value INTEGER NOT NULL, PRIMARY KEY (series, key, day));";

void setSchemaVersion(SQLite::Database& db, std::int64_t version)
{
    sql::execute(db, "DELETE FROM schema_version;");
    auto insert = sql::prepare(db, "INSERT INTO schema_version (version) VALUES (?)");
    sql::bindInt64(insert, 1, version);
    sql::stepDone(insert, db);
}

std::int64_t storedVersion(SQLite::Database& db)
{
    auto query = sql::prepare(db, "SELECT version FROM schema_version LIMIT 1");
    return sql::stepRowQuietly(query) ? sql::columnInt64(query, 0) : 0;
}

// A database whose version row went missing may already carry the column; adding
// it only when absent lets every step run again on such a file.
void addColumnIfMissing(SQLite::Database& db, const char* table, const char* column, const char* alter)
{
    auto query = sql::prepare(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    sql::bindText(query, 1, table);
    sql::bindText(query, 2, column);
    if (!sql::stepRow(query, db)) sql::execute(db, alter);
}

void addReceiptColumnIfMissing(SQLite::Database& db, const char* column, const char* alter)
{
    addColumnIfMissing(db, "cleanup_receipts", column, alter);
}

void migrateToV3(SQLite::Database& db)
{
    addReceiptColumnIfMissing(db, "repository_name", "ALTER TABLE cleanup_receipts ADD COLUMN repository_name TEXT;");
    addReceiptColumnIfMissing(db, "branch_name", "ALTER TABLE cleanup_receipts ADD COLUMN branch_name TEXT;");
    sql::execute(db, createResults);
    sql::execute(db, createScanCache);
}

using Step = void (*)(SQLite::Database&);

// Put Back tells a reused inode number by the birth time of the trashed item.
void migrateToV7(SQLite::Database& db)
{
    sql::execute(db, createResults);
    addColumnIfMissing(db, "cleanup_results", "birth_time", "ALTER TABLE cleanup_results ADD COLUMN birth_time INTEGER;");
}

// A receipt keeps what each moved item held, so a run finished late still names what moved;
// and a sentence for the receipts whose results cannot say how they ended.
void migrateToV8(SQLite::Database& db)
{
    sql::execute(db, createResults);
    addColumnIfMissing(db, "cleanup_results", "bytes", "ALTER TABLE cleanup_results ADD COLUMN bytes INTEGER;");
    addReceiptColumnIfMissing(db, "note", "ALTER TABLE cleanup_receipts ADD COLUMN note TEXT;");
}

// Put Back goes only into the folder an item came from: a result keeps that folder's identity.
void migrateToV9(SQLite::Database& db)
{
    sql::execute(db, createResults);
    addColumnIfMissing(db, "cleanup_results", "folder_device", "ALTER TABLE cleanup_results ADD COLUMN folder_device INTEGER;");
    addColumnIfMissing(db, "cleanup_results", "folder_inode", "ALTER TABLE cleanup_results ADD COLUMN folder_inode INTEGER;");
    addColumnIfMissing(db, "cleanup_results", "folder_birth_time",
                       "ALTER TABLE cleanup_results ADD COLUMN folder_birth_time INTEGER;");
}

const std::array<Step, 9> steps{
    [](SQLite::Database& db) { sql::execute(db, createReceipts); },
    [](SQLite::Database& db) {
        sql::execute(db, (std::string(createReceipts) + createVersion2Tables).c_str());
    },
    migrateToV3,
    [](SQLite::Database& db) {
        addReceiptColumnIfMissing(db, "command", "ALTER TABLE cleanup_receipts ADD COLUMN command TEXT;");
    },
    [](SQLite::Database& db) { sql::execute(db, createDevDataSizes); },
    [](SQLite::Database& db) { sql::execute(db, createDailySamples); },
    migrateToV7,
    migrateToV8,
    migrateToV9,
};

constexpr std::array<const char*, 9> currentTables{"cleanup_receipts", "scans",         "cleanup_manifests",
                                                   "safety_rules",     "scan_schedules", "cleanup_results",
                                                   "scan_cache",       "devdata_sizes",  "daily_samples"};

std::vector<std::string> missingTables(SQLite::Database& db)
{
    std::vector<std::string> missing;
    for (const char* table : currentTables) {
        auto query = sql::prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        sql::bindText(query, 1, table);
        if (!sql::stepRow(query, db)) missing.emplace_back(table);
    }
    return missing;
}

// The version a newer Korvane may also have left in the file header.
std::int64_t headerVersion(SQLite::Database& db)
{
    auto query = sql::prepare(db, "PRAGMA user_version;");
    return sql::stepRow(query, db) ? sql::columnInt64(query, 0) : 0;
}


} // namespace

Migration migrate(SQLite::Database& db)
{
    constexpr auto current = static_cast<std::int64_t>(steps.size());
    Migration migration;
    sql::execute(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);");
    // The version row says which Korvane wrote the file; a newer one also leaves its version in
    // the header. A header naming a newer schema the row doesn't is a changed byte, not a newer
    // Korvane.
    const auto stored = storedVersion(db);
    const auto header = headerVersion(db);
    if (header > current && header != stored)
        throw PersistenceError::statementFailed("the history file is damaged: its header names schema version " +
                                                    std::to_string(header) + ", its version row " +
                                                    std::to_string(stored),
                                                SQLITE_CORRUPT);
    if (stored > current) {
        migration.newerVersion = stored;
        return migration;
    }
    sql::inTransaction(db, [&] {
        std::int64_t version = storedVersion(db);
        for (std::int64_t next = version < 0 ? 1 : version + 1; next <= current; ++next) {
            steps[static_cast<std::size_t>(next - 1)](db);
            setSchemaVersion(db, next);
        }
        // A file of the current version that lost a table would answer every read of it with an
        // error; every step can run again, so they make what is missing.
        migration.recreatedTables = missingTables(db);
        if (!migration.recreatedTables.empty())
            for (const auto& step : steps) step(db);
        if (headerVersion(db) != current)
            sql::execute(db, ("PRAGMA user_version=" + std::to_string(current) + ";").c_str());
    });
    return migration;
}

} // namespace korvane::persistence::schema
