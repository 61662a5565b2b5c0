#include "korvane/persistence/SQLiteStore.hpp"

#include "Schema.hpp"
#include "Sql.hpp"
#include "WriteAheadLogging.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace korvane::persistence {

namespace {

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
constexpr int busyTimeoutMilliseconds = 5000;

[[noreturn]] void permissionsFailed(int error)
{
    throw PersistenceError::openFailed(std::string("could not set storage file permissions to 0600: ") +
                                       std::strerror(error));
}

void makePrivate(const std::string& path)
{
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) permissionsFailed(errno);
}

// SQLite gives new -wal and -shm files the main file's mode, but files left by
// an earlier run keep theirs, and they hold the same data.
void makeCompanionsPrivate(const std::string& path)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string companion = path + suffix;
        if (chmod(companion.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT) permissionsFailed(errno);
    }
}

// A file whose pages do not hold together is found at the open, not halfway through a cleanup.
void checkIntegrity(SQLite::Database& db)
{
    auto check = sql::prepare(db, "PRAGMA quick_check(1);");
    if (!sql::stepRow(check, db)) sql::fail(db);
    const std::string answer = sql::columnText(check, 0);
    if (answer != "ok") throw PersistenceError::statementFailed("the history file is damaged: " + answer, SQLITE_CORRUPT);
}

bool isBusy(int resultCode) { return (resultCode & 0xFF) == SQLITE_BUSY; }

std::optional<wal::SQLiteBusyError> attemptEnableWriteAheadLogging(SQLite::Database& db)
{
    std::optional<SQLite::Statement> pragma;
    try {
        pragma.emplace(db, "PRAGMA journal_mode=WAL;");
    } catch (const SQLite::Exception& error) {
        if (isBusy(error.getErrorCode())) return wal::SQLiteBusyError{error.what()};
        throw PersistenceError::statementFailed(error.what(), error.getErrorCode());
    }
    int result = pragma->tryExecuteStep();
    if (result == SQLITE_ROW) {
        wal::requireWalMode(sql::columnText(*pragma, 0));
        return std::nullopt;
    }
    if (isBusy(result)) return wal::SQLiteBusyError{sql::errorMessage(db)};
    sql::fail(db);
}

void enableWriteAheadLogging(SQLite::Database& db)
{
    wal::retryWhileBusy([&] { return attemptEnableWriteAheadLogging(db); }, [] { return wal::Clock::now(); },
                        [](wal::Seconds delay) { std::this_thread::sleep_for(delay); });
}

} // namespace

SQLiteStore::SQLiteStore(const records::FileURL& url)
{
    const std::string& path = url.path();
    try {
        database_ = std::make_unique<SQLite::Database>(path.c_str(), openFlags, 0, nullptr);
    } catch (const SQLite::Exception& error) {
        const char* text = error.what();
        throw PersistenceError::openFailed(text && *text ? text : sql::unknownError, error.getErrorCode());
    }
    // From here a throw destroys database_, which closes the connection.
    if (sqlite3_busy_timeout(database_->getHandle(), busyTimeoutMilliseconds) != SQLITE_OK) sql::fail(*database_);
    makePrivate(path);
    enableWriteAheadLogging(*database_);
    makeCompanionsPrivate(path);
    checkIntegrity(*database_);
    auto migration = schema::migrate(*database_);
    if (migration.newerVersion) {
        // Written by a newer Korvane: its rows are read as far as they can be, never changed.
        readOnlyReason_ = "This history was written by a newer version of Korvane (schema version " +
                          std::to_string(*migration.newerVersion) +
                          "), so this version shows it but doesn't record anything in it.";
        sql::execute(*database_, "PRAGMA query_only=1;");
        notices_.push_back(*readOnlyReason_);
    }
    if (!migration.recreatedTables.empty()) {
        std::string names;
        for (const auto& table : migration.recreatedTables) names += (names.empty() ? "" : ", ") + table;
        notices_.push_back("The history database was missing " +
                           std::string(migration.recreatedTables.size() == 1 ? "its table " : "its tables ") + names +
                           "; Korvane made " + (migration.recreatedTables.size() == 1 ? "it" : "them") +
                           " again, empty. What they held is not in this history.");
    }
}

void SQLiteStore::requireWritable() const
{
    if (readOnlyReason_)
        throw PersistenceError::newerSchema("Korvane can't record this: the history was written by a newer version "
                                            "of Korvane, and this version doesn't change it.");
}

SQLiteStore::~SQLiteStore() = default;

} // namespace korvane::persistence
