#include "korvane/persistence/SQLiteStore.hpp"

#include "RoomReserve.hpp"
#include "Schema.hpp"
#include "Sql.hpp"
#include "WriteAheadLogging.hpp"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace korvane::persistence {

namespace {

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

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

// Up to this size the whole check (every index against its table) runs at each open; it takes
// milliseconds for a history of months. Past it, the quick check, unless the last run didn't end.
constexpr off_t fullCheckLimit = 64 * 1024 * 1024;

// A file whose pages, or whose indexes and tables, do not hold together is found at the open,
// not halfway through a cleanup: a lost index entry would hide results without a word.
void checkIntegrity(SQLite::Database& db, bool whole)
{
    auto check = sql::prepare(db, whole ? "PRAGMA integrity_check(1);" : "PRAGMA quick_check(1);");
    if (!sql::stepRow(check, db)) sql::fail(db);
    const std::string answer = sql::columnText(check, 0);
    if (answer != "ok") throw PersistenceError::statementFailed("the history file is damaged: " + answer, SQLITE_CORRUPT);
}

// The header's read and write versions (1 or 2 for every SQLite file): a flip there would make
// the file unreadable ("unsupported file format") or read only for good, which is damage.
void checkHeader(const std::string& path)
{
    // Without blocking: whatever stands at the name, only a regular file is read here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info {};
    unsigned char header[20] = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const auto got = regular ? ::pread(fd, header, sizeof header, 0) : -1;
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof header)) return;
    for (const int at : {18, 19})
        if (header[at] != 1 && header[at] != 2)
            throw PersistenceError::statementFailed("the history file's header is damaged (its format reads as " +
                                                        std::to_string(header[at]) + ")",
                                                    SQLITE_CORRUPT);
}

// The last connection removes the log when it closes; one left means a run ended uncleanly (or
// another one is open now).
bool logLeftBehind(const std::string& path)
{
    struct stat info {};
    return ::stat((path + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

bool smallEnoughForTheWholeCheck(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || info.st_size <= fullCheckLimit;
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

void enableWriteAheadLogging(SQLite::Database& db, std::chrono::milliseconds lockWait)
{
    wal::retryWhileBusy([&] { return attemptEnableWriteAheadLogging(db); }, [] { return wal::Clock::now(); },
                        [](wal::Seconds delay) { std::this_thread::sleep_for(delay); }, lockWait);
}

// SQLite reports a disk without room as "full" where a write needed a page, and as an I/O
// error where its -shm file could not grow.
bool outOfRoom(const PersistenceError& error, const RoomReserve& reserve)
{
    const int primary = error.sqliteCode() & 0xFF;
    return primary == SQLITE_FULL || (primary == SQLITE_IOERR && reserve.diskNearlyFull());
}

PersistenceError withWhatToDo(const PersistenceError& error)
{
    std::string message = "the disk that holds the history is full (" + error.message() +
                          "). Emptying the Trash frees space without a receipt; "
                          "then try again.";
    if (error.kind() == PersistenceError::Kind::openFailed)
        return PersistenceError::openFailed(std::move(message), SQLITE_FULL);
    return PersistenceError::statementFailed(std::move(message), SQLITE_FULL);
}

// Runs `attempt`; where the disk had no room, gives a part of the kept room back and runs it
// again, until it runs or no room is left to give.
template <typename Attempt>
void withRoom(RoomReserve& reserve, Attempt&& attempt)
{
    // A disk without room gets some before the write, so what runs beside it (the Trash's own
    // files) finds some too.
    if (reserve.diskWithoutRoom()) reserve.release();
    for (;;) {
        try {
            attempt();
            return;
        } catch (const PersistenceError& error) {
            if (!outOfRoom(error, reserve)) throw;
            if (!reserve.release()) throw withWhatToDo(error);
        }
    }
}

} // namespace

SQLiteStore::SQLiteStore(const records::FileURL& url, std::chrono::milliseconds lockWait)
    : lockWait_(lockWait), reserve_(std::make_unique<RoomReserve>(url.path() + ".reserve"))
{
    withRoom(*reserve_, [&] {
        database_.reset();
        notices_.clear();
        readOnlyReason_.reset();
        open(url.path());
    });
    reserve_->restoreIfRoom();
}

void SQLiteStore::write(const std::function<void()>& statements)
{
    withRoom(*reserve_, statements);
    reserve_->restoreIfRoom();
}

void SQLiteStore::requireRoomToSpare() const
{
    if (reserve_->diskNearlyFull())
        throw PersistenceError::statementFailed("the disk that holds the history is nearly full; its last room is "
                                                "kept for recording cleanups",
                                                SQLITE_FULL);
}

void SQLiteStore::open(const std::string& path)
{
    checkHeader(path);
    const bool wholeCheck = smallEnoughForTheWholeCheck(path) || logLeftBehind(path);
    try {
        database_ = std::make_unique<SQLite::Database>(path.c_str(), openFlags, 0, nullptr);
    } catch (const SQLite::Exception& error) {
        const char* text = error.what();
        throw PersistenceError::openFailed(text && *text ? text : sql::unknownError, error.getErrorCode());
    }
    // From here a throw destroys database_, which closes the connection.
    if (sqlite3_busy_timeout(database_->getHandle(), static_cast<int>(lockWait_.count())) != SQLITE_OK)
        sql::fail(*database_);
    makePrivate(path);
    enableWriteAheadLogging(*database_, lockWait_);
    // The log is folded back every 512 KiB rather than every 4 MiB, so its file, which keeps
    // its size once grown, stays within what the kept room can give on a full disk.
    sql::execute(*database_, "PRAGMA wal_autocheckpoint=128;");
    makeCompanionsPrivate(path);
    checkIntegrity(*database_, wholeCheck);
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
