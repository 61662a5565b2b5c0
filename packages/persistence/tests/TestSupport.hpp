/*
 * Gives the persistence tests a store on a file of its own and ways to look at that file from
 * outside the store: its mode bits, its raw bytes, and its tables, columns and schema version. In
 * StoreTest, `path` and `store` name the same file, so `rawConnection(path)` reaches the database
 * the store opened, and the query helpers take that connection.
 */
#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace korvane::persistence::testing {

// A fresh folder per test, removed afterwards.
class TemporaryFolder : public korvane::testing::TemporaryFolder {
public:
    std::string file(const std::string& name) const { return (path() / name).string(); }
    records::FileURL url(const std::string& name) const { return records::FileURL::path(file(name)); }
};

inline unsigned permissions(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0xFFFF;
    // The mask drops the file type and keeps the set-id and sticky bits: 0100600 gives 0600. The
    // 0xFFFF of a failed stat has bits above 07777, so it can't equal a real answer.
    return info.st_mode & 07777;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) { korvane::testing::writeFile(path, bytes); }

// A second, plain connection for building fixtures and looking at what the store wrote.
inline SQLite::Database rawConnection(const std::string& path)
{
    return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

inline std::set<std::string> tableNames(SQLite::Database& db)
{
    std::set<std::string> names;
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (query.executeStep()) names.insert(query.getColumn(0).getString());
    return names;
}

inline std::set<std::string> columnNames(SQLite::Database& db, const std::string& table)
{
    std::set<std::string> names;
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.executeStep()) names.insert(query.getColumn(0).getString());
    return names;
}

inline long long storedSchemaVersion(SQLite::Database& db)
{
    SQLite::Statement query(db, "SELECT version FROM schema_version");
    // -1 means the table exists but has no row; without the table, preparing the statement already
    // throws.
    return query.executeStep() ? query.getColumn(0).getInt64() : -1;
}

inline const std::set<std::string> currentTables{
    "schema_version", "cleanup_receipts",  "cleanup_results", "scan_cache",    "scans",
    "daily_samples",  "cleanup_manifests", "safety_rules",    "scan_schedules", "devdata_sizes"};

// The error an operation throws; a test failure when it throws none.
inline PersistenceError thrownError(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const PersistenceError& error) {
        return error;
    }
    // Records the failure without leaving the function, so a placeholder error must still be
    // returned. Exceptions of other types pass through to the test.
    ADD_FAILURE() << "the operation succeeded";
    return PersistenceError::statementFailed("none");
}

// A store on a fresh file.
class StoreTest : public ::testing::Test {
protected:
    // Must stay the first member: `path` and `store` are initialized from it, and the store is
    // destroyed before the folder.
    TemporaryFolder folder;
    std::string path = folder.file("history.sqlite");
    SQLiteStore store{folder.url("history.sqlite")};
};

} // namespace korvane::persistence::testing
