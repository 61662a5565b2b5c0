/*
 * Carries the store's values into and out of SQLite statements and gives callers one error type
 * for failures to prepare, bind, step or reset. SQLiteCpp reports these in two ways: exceptions
 * are translated by rethrow(), while the try... calls return a code, after which fail() reads the
 * message from the connection. The column readers need a statement whose last step gave a row.
 */
#include "Sql.hpp"

#include "korvane/records/JSONCoding.hpp"

#include <sqlite3.h>

#include <limits>

namespace korvane::persistence::sql {

namespace {

[[noreturn]] void rethrow(const SQLite::Exception& error)
{
    const char* text = error.what();
    throw PersistenceError::statementFailed(text && *text ? text : unknownError, error.getErrorCode());
}

// Wraps the bind calls, which throw SQLite::Exception on failure, for instance for an index the
// statement doesn't have.
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const SQLite::Exception& error) {
        rethrow(error);
    }
}

} // namespace

std::string errorMessage(const SQLite::Database& db)
{
    const char* text = db.getHandle() ? db.getErrorMsg() : nullptr;
    return text && *text ? text : unknownError;
}

// The extended code keeps the primary one in its low byte, which is why callers mask with 0xFF:
// 4874, an I/O error on the -shm file, gives 10, SQLITE_IOERR.
int errorCode(const SQLite::Database& db) { return db.getHandle() ? sqlite3_extended_errcode(db.getHandle()) : 0; }

// Reads the connection's latest error, so it must run before another call on that connection
// replaces it.
void fail(const SQLite::Database& db) { throw PersistenceError::statementFailed(errorMessage(db), errorCode(db)); }

void execute(SQLite::Database& db, const char* sqlText)
{
    char* error = nullptr;
    if (const int code = sqlite3_exec(db.getHandle(), sqlText, nullptr, nullptr, &error); code != SQLITE_OK) {
        std::string text = error ? error : unknownError;
        // sqlite3_exec allocates the message and leaves it to the caller to free, so it is copied
        // first; freeing null does nothing.
        sqlite3_free(error);
        const int extended = sqlite3_extended_errcode(db.getHandle());
        throw PersistenceError::statementFailed(text, extended != SQLITE_OK ? extended : code);
    }
}

SQLite::Statement prepare(SQLite::Database& db, const char* sqlText)
{
    try {
        return SQLite::Statement(db, sqlText);
    } catch (const SQLite::Exception& error) {
        rethrow(error);
    }
}

void stepDone(SQLite::Statement& statement, SQLite::Database& db)
{
    // A row counts as a failure here too, so this suits only statements that return none.
    if (statement.tryExecuteStep() != SQLITE_DONE) fail(db);
}

bool stepRow(SQLite::Statement& statement, SQLite::Database& db)
{
    int result = statement.tryExecuteStep();
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    fail(db);
}

bool stepRowQuietly(SQLite::Statement& statement) { return statement.tryExecuteStep() == SQLITE_ROW; }

void reset(SQLite::Statement& statement, SQLite::Database& db)
{
    // sqlite3_reset repeats the error of a failed last step, so resetting after such a step throws
    // as well. Bound values outlast a reset.
    if (statement.tryReset() != SQLITE_OK) fail(db);
}

// SQLiteCpp has SQLite copy the text, so a temporary, such as the result of encodeStrings(), may
// be gone before the step.
void bindText(SQLite::Statement& statement, int index, const std::string& text)
{
    // Length -1: the text ends at its first NUL character.
    guarded([&] { statement.bind(index, text.c_str()); });
}

void bindOptionalText(SQLite::Statement& statement, int index, const std::optional<std::string>& text)
{
    if (text) bindText(statement, index, *text);
    else bindNull(statement, index);
}

void bindDate(SQLite::Statement& statement, int index, records::Date date) { bindDouble(statement, index, date.unixTime()); }

void bindDouble(SQLite::Statement& statement, int index, double value)
{
    guarded([&] { statement.bind(index, value); });
}

void bindInt64(SQLite::Statement& statement, int index, std::int64_t value)
{
    guarded([&] { statement.bind(index, static_cast<int64_t>(value)); });
}

void bindNull(SQLite::Statement& statement, int index)
{
    guarded([&] { statement.bind(index); });
}

void bindBlob(SQLite::Statement& statement, int index, std::string_view bytes)
{
    // The length is passed on as an int: 2,147,483,648 bytes would turn negative in the cast
    // below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw PersistenceError::statementFailed("string or blob too big");
    // SQLite binds a null pointer as NULL; any other pointer with length 0 is a zero-length blob.
    static constexpr char empty = 0;
    const void* data = bytes.empty() ? &empty : bytes.data();
    guarded([&] { statement.bind(index, data, static_cast<int>(bytes.size())); });
}

std::string columnText(const SQLite::Statement& statement, int index)
{
    // NULL reads as an empty string; columnOptionalText() tells the two apart.
    return statement.getColumn(index).getText("");
}

std::optional<std::string> columnOptionalText(const SQLite::Statement& statement, int index)
{
    auto column = statement.getColumn(index);
    if (column.isNull()) return std::nullopt;
    return std::string(column.getText(""));
}

records::Date columnDate(const SQLite::Statement& statement, int index)
{
    return records::Date::fromUnix(statement.getColumn(index).getDouble());
}

std::int64_t columnInt64(const SQLite::Statement& statement, int index)
{
    return statement.getColumn(index).getInt64();
}

std::optional<std::int64_t> columnOptionalInt64(const SQLite::Statement& statement, int index)
{
    auto column = statement.getColumn(index);
    if (column.isNull()) return std::nullopt;
    return column.getInt64();
}

std::string columnBlob(const SQLite::Statement& statement, int index)
{
    auto column = statement.getColumn(index);
    // The blob is fetched before its size, so that the size belongs to the form just read. SQLite
    // gives a null pointer for a zero-length blob, so that and NULL both come back as an empty
    // string.
    const void* data = column.getBlob();
    int size = column.getBytes();
    if (!data || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Without the cap, a count of 2^63 would be stored as a negative number, which
// byteCountFromColumn() reads as 0.
std::int64_t cappedByteCount(std::uint64_t bytes)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > largest ? largest : bytes);
}

std::uint64_t byteCountFromColumn(std::int64_t stored) { return stored > 0 ? static_cast<std::uint64_t>(stored) : 0; }

std::string encodeStrings(const std::vector<std::string>& strings)
{
    // Names on Linux may be any bytes; replacing what is not UTF-8 keeps the
    // list readable instead of storing a text that no reader accepts.
    return records::json::Json(strings).dump(-1, ' ', false, records::json::Json::error_handler_t::replace);
}

std::vector<std::string> decodeStringsStrict(const std::string& text, const std::string& context)
{
    auto corrupt = [&](const std::string& reason) {
        return CorruptValue("corrupt " + context + ": " + reason);
    };
    // The false turns off the parser's exceptions: invalid text comes back as a discarded value,
    // tested next. Valid JSON that is no list of strings is left for decodeStrings() to reject.
    auto parsed = records::json::Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw corrupt("The given data was not valid JSON.");
    try {
        return records::json::decodeStrings(parsed);
    } catch (const records::json::DecodingError& error) {
        throw corrupt(error.what());
    }
}

} // namespace korvane::persistence::sql
