/*
 * Builds history files as earlier schema versions left them, opens each with SQLiteStore, and
 * checks what the open did to the file. The fixtures are cumulative SQL scripts plus a version
 * row, written through a raw connection before the store exists. Constructing the store is what
 * runs the upgrade, so each test builds first, constructs next, then inspects the file through
 * another raw connection, the store's own reads, or both. Further cases cover a lost or
 * meaningless version row, current and newer files, a dropped table, and a step that fails
 * part-way.
 */
#include "TestSupport.hpp"

#include "korvane/persistence/SQLiteStore.hpp"

#include <gtest/gtest.h>

using korvane::persistence::PersistenceError;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

// What cleanup_receipts must hold after an upgrade from any starting version. Script 1 creates the
// first eight columns; repository_name and branch_name come with 3, command with 4 and note with
// 8. It is a set because ADD COLUMN appends, so column order depends on the path a file took.
const std::set<std::string> receiptColumns{"id",        "project_id",      "mode",           "created_at",
                                           "paths_json", "estimated_bytes", "status",         "wake_command",
                                           "repository_name", "branch_name", "command", "note"};

// The schema as each earlier release left it, with a row in every table it had.
const char* const oldSchemas[] = {
    // 1
    "CREATE TABLE cleanup_receipts (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, mode TEXT NOT NULL, "
    "created_at REAL NOT NULL, paths_json TEXT NOT NULL, estimated_bytes INTEGER NOT NULL, status TEXT NOT NULL, "
    "wake_command TEXT);"
    "INSERT INTO cleanup_receipts VALUES ('r1', 'p1', 'trash', 1700000000.0, '[\"/w/a/node_modules\"]', 1200, "
    "'completed', 'npm ci');",
    // 2
    "CREATE TABLE scans (id TEXT PRIMARY KEY, root TEXT NOT NULL, scanned_at REAL NOT NULL, "
    "project_count INTEGER NOT NULL, repository_count INTEGER NOT NULL, payload TEXT);"
    "CREATE TABLE cleanup_manifests (id TEXT PRIMARY KEY, receipt_id TEXT NOT NULL, project_id TEXT NOT NULL, "
    "created_at REAL NOT NULL, paths_json TEXT NOT NULL);"
    "CREATE TABLE safety_rules (id TEXT PRIMARY KEY, name TEXT NOT NULL, generated_names_json TEXT NOT NULL, "
    "created_at REAL NOT NULL, enabled INTEGER NOT NULL);"
    "CREATE TABLE scan_schedules (id TEXT PRIMARY KEY, root TEXT NOT NULL, interval_seconds INTEGER NOT NULL, "
    "enabled INTEGER NOT NULL, created_at REAL NOT NULL);"
    "INSERT INTO scans VALUES ('s1', '/w', 1700000000.0, 3, 1, NULL);"
    "INSERT INTO cleanup_manifests VALUES ('m1', 'r1', 'p1', 1700000000.0, '[]');"
    "INSERT INTO safety_rules VALUES ('rule1', 'Caches', '[\".cache\"]', 1700000000.0, 1);"
    "INSERT INTO scan_schedules VALUES ('sched1', '/w', 86400, 0, 1700000000.0);",
    // 3
    "ALTER TABLE cleanup_receipts ADD COLUMN repository_name TEXT;"
    "ALTER TABLE cleanup_receipts ADD COLUMN branch_name TEXT;"
    "CREATE TABLE cleanup_results (receipt_id TEXT NOT NULL, ordinal INTEGER NOT NULL, path TEXT NOT NULL, "
    "outcome TEXT NOT NULL, trash_path TEXT, device INTEGER, inode INTEGER, message TEXT, "
    "PRIMARY KEY (receipt_id, ordinal));"
    "CREATE TABLE scan_cache (root TEXT PRIMARY KEY, version INTEGER NOT NULL, saved_at REAL NOT NULL, "
    "payload BLOB NOT NULL);"
    "INSERT INTO cleanup_results VALUES ('r1', 0, '/w/a/node_modules', 'removed', NULL, NULL, NULL, NULL);"
    "INSERT INTO scan_cache VALUES ('/w', 1, 1700000000.0, x'7b7d');",
    // 4
    "ALTER TABLE cleanup_receipts ADD COLUMN command TEXT;",
    // 5
    "CREATE TABLE devdata_sizes (target_id TEXT NOT NULL, measured_at REAL NOT NULL, bytes INTEGER NOT NULL, "
    "PRIMARY KEY (target_id, measured_at));"
    "INSERT INTO devdata_sizes VALUES ('npm', 1700000000.0, 99);",
    // 6
    "CREATE TABLE daily_samples (series TEXT NOT NULL, key TEXT NOT NULL, day REAL NOT NULL, value INTEGER NOT NULL, "
    "PRIMARY KEY (series, key, day));"
    "INSERT INTO daily_samples VALUES ('free', '/', 1700000000.0, 5);",
    // 7
    "ALTER TABLE cleanup_results ADD COLUMN birth_time INTEGER;",
    // 8
    "ALTER TABLE cleanup_results ADD COLUMN bytes INTEGER;"
    "ALTER TABLE cleanup_receipts ADD COLUMN note TEXT;",
};

// The tables each version had, and the rows written into them above.
const std::vector<std::pair<int, std::vector<std::pair<std::string, int>>>> rowsByVersion{
    {1, {{"cleanup_receipts", 1}}},
    {2, {{"scans", 1}, {"cleanup_manifests", 1}, {"safety_rules", 1}, {"scan_schedules", 1}}},
    {3, {{"cleanup_results", 1}, {"scan_cache", 1}}},
    {5, {{"devdata_sizes", 1}}},
    {6, {{"daily_samples", 1}}},
};

void buildSchema(const std::string& path, int version, std::optional<long long> recordedVersion)
{
    auto db = rawConnection(path);
    // Each script holds just the changes of its own version, so they run in order from the first.
    // Version 3 runs indexes 0, 1 and 2; script 3 alters the table that script 1 created.
    for (int v = 1; v <= version; ++v) db.exec(oldSchemas[v - 1]);
    db.exec("CREATE TABLE schema_version (version INTEGER NOT NULL);");
    // With no recorded version the schema_version table exists but is empty, which is the lost-row
    // case, not a missing table.
    if (recordedVersion) {
        SQLite::Statement insert(db, "INSERT INTO schema_version VALUES (?)");
        insert.bind(1, static_cast<int64_t>(*recordedVersion));
        insert.exec();
    }
}

// SQL cannot bind a table name as a parameter, so it is joined into the text.
int rowCount(SQLite::Database& db, const std::string& table)
{
    // Table names come from the fixtures above, never from outside.
    return db.execAndGet("SELECT count(*) FROM " + table).getInt();
}

// Reads the file itself, not the store's view of it. It expects a file made by buildSchema with
// the scripts up to fromVersion, since the row counts below are those the scripts inserted.
void expectUpgradedKeepingRows(const std::string& path, int fromVersion)
{
    auto db = rawConnection(path);
    EXPECT_EQ(tableNames(db), currentTables);
    EXPECT_EQ(storedSchemaVersion(db), SQLiteStore::currentSchemaVersion);
    // buildSchema leaves the header alone, so this value can only come from the upgrade. Header
    // and row must end up equal, because a header that disagrees with the row can be taken for
    // damage at a later open.
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt64(), SQLiteStore::currentSchemaVersion);
    // A file that began with an empty version table must gain a row, and one that began with a row
    // must have it replaced, not joined by a second.
    EXPECT_EQ(rowCount(db, "schema_version"), 1);
    EXPECT_EQ(columnNames(db, "cleanup_receipts"), receiptColumns);
    EXPECT_EQ(columnNames(db, "cleanup_results").count("birth_time"), 1u);
    EXPECT_EQ(columnNames(db, "cleanup_results").count("bytes"), 1u);
    // None of the scripts above adds these columns, so finding them shows that the store's upgrade
    // went past the last script.
    for (const auto* column : {"folder_device", "folder_inode", "folder_birth_time"})
        EXPECT_EQ(columnNames(db, "cleanup_results").count(column), 1u) << column;
    for (const auto& [version, tables] : rowsByVersion) {
        // Tables from later scripts were created empty by the upgrade, so they have no fixture
        // rows to count. From version 3 the entries 1, 2 and 3 are checked, while 5 and 6 are
        // skipped.
        if (version > fromVersion) continue;
        for (const auto& [table, rows] : tables) EXPECT_EQ(rowCount(db, table), rows) << table;
    }
}

} // namespace

TEST(Migration, EveryEarlierVersionUpgradesToTheCurrentSchemaKeepingItsRows)
{
    // The bound follows the array, so a script added to oldSchemas is tested without touching this
    // loop.
    for (int version = 1; version <= static_cast<int>(std::size(oldSchemas)); ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        TemporaryFolder folder;
        buildSchema(folder.file("history.sqlite"), version, version);

        // The constructor does the whole upgrade. The store stays open while the helper looks at
        // the file through its own connection.
        SQLiteStore store(folder.url("history.sqlite"));

        expectUpgradedKeepingRows(folder.file("history.sqlite"), version);
        auto history = store.receipts();
        ASSERT_EQ(history.receipts.size(), 1u);
        const auto& receipt = history.receipts.front();
        EXPECT_EQ(receipt.id, "r1");
        EXPECT_EQ(receipt.paths, std::vector<std::string>{"/w/a/node_modules"});
        EXPECT_EQ(receipt.estimatedBytes, 1200u);
        EXPECT_EQ(receipt.wakeCommand, "npm ci");
        EXPECT_EQ(receipt.repositoryName, std::nullopt);
        // The row r1 was inserted by script 1, before this column existed, so it reads as absent
        // from every starting version.
        EXPECT_EQ(receipt.command, std::nullopt);
        // Script 3 inserts the one result of r1. From versions 1 and 2 the results table is
        // created by the upgrade and starts empty.
        EXPECT_EQ(receipt.results.size(), version >= 3 ? 1u : 0u);
        EXPECT_EQ(receipt.note, std::nullopt);
        if (version >= 3) {
            EXPECT_EQ(receipt.results.front().bytes, std::nullopt) << "an older result knows no size";
        }
    }
}

// SQLite refuses ADD COLUMN for a name the table already has, so a step run again must cope with
// finding its work done. With tables of version 8 recorded as -3, every column the scripts add is
// already there, and the rows must still survive.
TEST(Migration, AMissingOrMeaninglessVersionRowRunsEveryStepSafelyAgain)
{
    // A lost version row over tables that already carry the later columns must
    // not make every open fail.
    for (std::optional<long long> recorded : {std::optional<long long>{}, std::optional<long long>{0},
                                              std::optional<long long>{-3}}) {
        for (int version : {1, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE("tables of version " + std::to_string(version) + ", recorded " +
                         (recorded ? std::to_string(*recorded) : "nothing"));
            TemporaryFolder folder;
            buildSchema(folder.file("history.sqlite"), version, recorded);

            // The store lives only inside this statement, so it is closed again before the file is
            // inspected.
            EXPECT_NO_THROW(SQLiteStore store(folder.url("history.sqlite")));

            expectUpgradedKeepingRows(folder.file("history.sqlite"), version);
        }
    }
}

TEST(Migration, CurrentAndNewerVersionsAreLeftUntouched)
{
    // tablesOf is how many scripts build the file, version is what its row claims, and tables is
    // the exact set expected after the open.
    struct Case {
        int tablesOf;
        long long version;
        std::set<std::string> tables;
    };
    // The extra table is one the store does not know. It must still be there after the open, in
    // the current file as well as the newer one.
    auto withFuture = currentTables;
    withFuture.insert("future");
    const std::vector<Case> cases{
        {static_cast<int>(std::size(oldSchemas)), SQLiteStore::currentSchemaVersion, withFuture},
        {1, 99, {"future", "cleanup_receipts", "schema_version"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        TemporaryFolder folder;
        auto path = folder.file("history.sqlite");
        {
            auto db = rawConnection(path);
            db.exec("PRAGMA journal_mode=WAL; CREATE TABLE future (x); INSERT INTO future VALUES (1);");
        }
        buildSchema(path, c.tablesOf, c.version);
        // The scripts stop short of the current schema. These columns complete the file, so that
        // its tables match the version it claims.
        if (c.version == SQLiteStore::currentSchemaVersion)
            rawConnection(path).exec("ALTER TABLE cleanup_results ADD COLUMN folder_device INTEGER;"
                                     "ALTER TABLE cleanup_results ADD COLUMN folder_inode INTEGER;"
                                     "ALTER TABLE cleanup_results ADD COLUMN folder_birth_time INTEGER;");

        SQLiteStore store(folder.url("history.sqlite"));

        auto db = rawConnection(path);
        EXPECT_EQ(storedSchemaVersion(db), c.version);
        EXPECT_EQ(tableNames(db), c.tables);
        EXPECT_EQ(rowCount(db, "cleanup_receipts"), 1);
        // This file claims 99 over the tables of script 1. Had any upgrade step run, command would
        // have appeared here, and the table set above would have grown.
        if (c.version > SQLiteStore::currentSchemaVersion) {
            EXPECT_EQ(columnNames(db, "cleanup_receipts").count("command"), 0u);
        }
    }
}

// A file that says it is current but lost a table would answer every read of it with an error:
// the table is made again, and the store says so.
TEST(Migration, ACurrentFileThatLostATableGetsItBackAndSaysSo)
{
    for (const std::string table : {"cleanup_results", "cleanup_receipts"}) {
        SCOPED_TRACE(table);
        TemporaryFolder folder;
        auto path = folder.file("history.sqlite");
        {
            // The inner scope closes this store before the table is dropped, so the next open
            // starts from the file alone.
            SQLiteStore first(folder.url("history.sqlite"));
            korvane::records::CleanupReceipt receipt;
            receipt.id = "kept";
            receipt.projectID = "p";
            // One receipt with one result puts a row in both tables, so whichever is dropped had
            // something to lose.
            receipt.results = {{"/w/a/dist", korvane::records::CandidateResult::Removed{}}};
            first.insertPlannedReceipt(receipt);
        }
        rawConnection(path).exec("DROP TABLE " + table + ";");

        SQLiteStore store(folder.url("history.sqlite"));

        ASSERT_EQ(store.notices().size(), 1u);
        EXPECT_NE(store.notices().front().find(table), std::string::npos) << store.notices().front();
        auto history = store.receipts();
        // Losing the results leaves the receipt, now with none. Losing the receipts leaves nothing
        // to list, even though the result row is still in its table.
        if (table == "cleanup_results") {
            ASSERT_EQ(history.receipts.size(), 1u) << "the receipts that are left are still shown";
            EXPECT_TRUE(history.receipts.front().results.empty());
        } else {
            EXPECT_TRUE(history.receipts.empty());
        }
        korvane::records::CleanupReceipt next;
        next.id = "next";
        next.projectID = "p";
        // The table made again must also take writes, not merely answer reads with nothing.
        EXPECT_NO_THROW(store.insertPlannedReceipt(next));
        auto db = rawConnection(path);
        EXPECT_EQ(tableNames(db), currentTables);
    }
}

// Tables and indexes share one namespace in SQLite, so the index planted below makes step 3 fail.
// Whatever that step had already done has to be rolled back with it.
TEST(Migration, AFailingStepLeavesTheFileAsItWas)
{
    TemporaryFolder folder;
    auto path = folder.file("history.sqlite");
    buildSchema(path, 2, 2);
    // The version-3 step cannot create a table under a name an index holds.
    rawConnection(path).exec("CREATE INDEX scan_cache ON scans (root);");

    auto error = thrownError([&] { SQLiteStore store(folder.url("history.sqlite")); });

    EXPECT_EQ(error.kind(), PersistenceError::Kind::statementFailed);
    EXPECT_EQ(error.message(), "there is already an index named scan_cache");

    auto db = rawConnection(path);
    // The version row must still say 2. If it had moved on, a later open would pass over work that
    // was never kept.
    EXPECT_EQ(storedSchemaVersion(db), 2);
    EXPECT_EQ(columnNames(db, "cleanup_receipts").count("repository_name"), 0u);
    EXPECT_EQ(tableNames(db).count("cleanup_results"), 0u);
    EXPECT_EQ(rowCount(db, "cleanup_receipts"), 1);
}
