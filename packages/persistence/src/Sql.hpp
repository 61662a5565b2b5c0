#pragma once

// Statement conventions shared by every table: prepare, bind, step and read
// columns with the store's encodings, turning SQLite's failures into
// PersistenceError::statementFailed. Statements finalize when they go out of scope.

#include "korvane/records/Date.hpp"
#include "korvane/persistence/PersistenceError.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::persistence::sql {

inline constexpr const char* unknownError = "unknown error";

std::string errorMessage(const SQLite::Database& db);
// SQLite's extended result code of the connection's last failure.
int errorCode(const SQLite::Database& db);
[[noreturn]] void fail(const SQLite::Database& db);

// Runs one SQL text, which may hold several statements.
void execute(SQLite::Database& db, const char* sqlText);

SQLite::Statement prepare(SQLite::Database& db, const char* sqlText);

// A write must answer done.
void stepDone(SQLite::Statement& statement, SQLite::Database& db);
// A read: true for a row, false when done; any other answer throws.
bool stepRow(SQLite::Statement& statement, SQLite::Database& db);
// A read whose failed step ends it quietly: true only for a row.
bool stepRowQuietly(SQLite::Statement& statement);
void reset(SQLite::Statement& statement, SQLite::Database& db);

// Runs body inside BEGIN IMMEDIATE ... COMMIT; on failure rolls back and rethrows
// the first error.
template <typename Body>
void inTransaction(SQLite::Database& db, Body&& body)
{
    execute(db, "BEGIN IMMEDIATE;");
    try {
        body();
        execute(db, "COMMIT;");
    } catch (...) {
        try {
            execute(db, "ROLLBACK;");
        } catch (const PersistenceError&) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
}

void bindText(SQLite::Statement& statement, int index, const std::string& text);
void bindOptionalText(SQLite::Statement& statement, int index, const std::optional<std::string>& text);
void bindDate(SQLite::Statement& statement, int index, records::Date date);
void bindInt64(SQLite::Statement& statement, int index, std::int64_t value);
void bindDouble(SQLite::Statement& statement, int index, double value);
void bindNull(SQLite::Statement& statement, int index);
// An empty byte string is a zero-length blob, never NULL.
void bindBlob(SQLite::Statement& statement, int index, std::string_view bytes);

std::string columnText(const SQLite::Statement& statement, int index);
std::optional<std::string> columnOptionalText(const SQLite::Statement& statement, int index);
records::Date columnDate(const SQLite::Statement& statement, int index);
std::int64_t columnInt64(const SQLite::Statement& statement, int index);
std::optional<std::int64_t> columnOptionalInt64(const SQLite::Statement& statement, int index);
std::string columnBlob(const SQLite::Statement& statement, int index);

// Byte counts are unsigned; the columns are signed 64-bit.
std::int64_t cappedByteCount(std::uint64_t bytes);
std::uint64_t byteCountFromColumn(std::int64_t stored);

// Lists of strings as compact JSON arrays.
std::string encodeStrings(const std::vector<std::string>& strings);
// A stored value that cannot become part of a record.
struct CorruptValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws CorruptValue "corrupt <context>: <reason>".
std::vector<std::string> decodeStringsStrict(const std::string& text, const std::string& context);

} // namespace korvane::persistence::sql
