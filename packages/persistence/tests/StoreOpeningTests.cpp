/*
 * Opens stores on fresh, locked, unreachable and damaged files, and checks both the outcome and
 * what is left on disk. Opening a store directly on a damaged file must fail and leave its bytes
 * alone, whereas openHistoryStore moves such a file aside and starts a new one. Raw connections
 * stand in for other processes: they hold locks, keep log files alive and inspect the schema.
 * Scopes matter throughout, since closing the last connection is what folds the write-ahead log
 * into the main file.
 */
#include "TestSupport.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/SQLiteStore.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

using korvane::persistence::PersistenceError;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

// The store lives just inside the lambda, so nothing stays open when the caller goes on to inspect
// the files.
PersistenceError openError(const korvane::records::FileURL& url,
                           std::chrono::milliseconds lockWait = SQLiteStore::defaultLockWait)
{
    return thrownError([&] { SQLiteStore store(url, lockWait); });
}

using ScopedEnv = korvane::testing::ScopedEnvironment;

} // namespace

TEST(StoreOpening, FreshFileIsPrivateInWalModeWithTheCurrentSchema)
{
    TemporaryFolder folder;
    auto path = folder.file("history.sqlite");
    {
        SQLiteStore store(folder.url("history.sqlite"));
        // The two log files exist while a WAL connection is open, so their modes have to be
        // checked inside this scope.
        for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(permissions(path + suffix), 0600u) << suffix;

        auto db = rawConnection(path);
        EXPECT_EQ(tableNames(db), currentTables);
        EXPECT_EQ(storedSchemaVersion(db), SQLiteStore::currentSchemaVersion);
        EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    }
    // The last connection gone, SQLite folds the log back and removes it.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST(StoreOpening, NarrowsWiderModesOfTheFileAndItsLogFiles)
{
    TemporaryFolder folder;
    auto path = folder.file("history.sqlite");
    { SQLiteStore store(folder.url("history.sqlite")); }
    // Another connection keeps the log files in place while they are widened.
    auto other = rawConnection(path);
    // The write makes sure that -wal and -shm exist, and the open connection stops SQLite from
    // deleting them before the store is opened again.
    other.exec("PRAGMA journal_mode=WAL; CREATE TABLE extra (x); INSERT INTO extra VALUES (1);");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(std::filesystem::exists(path + suffix)) << suffix;
        chmod((path + suffix).c_str(), 0644);
    }

    SQLiteStore store(folder.url("history.sqlite"));

    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(permissions(path + suffix), 0600u) << suffix;
}

TEST(StoreOpening, APlaceThatCannotHoldTheFileFailsToOpenAndLeavesNothing)
{
    TemporaryFolder folder;
    writeFile(folder.file("plain"), "not a folder");
    // The first name has no parent folder, and the second has a regular file where the folder
    // should be. SQLite creates the database file but no folders, so both end in the same error.
    for (const auto& name : {"missing/history.sqlite", "plain/history.sqlite"}) {
        auto error = openError(folder.url(name));
        EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed) << name;
        EXPECT_EQ(error.description(), "Could not open Korvane storage: unable to open database file") << name;
        EXPECT_FALSE(std::filesystem::exists(folder.file(name))) << name;
    }
}

TEST(StoreOpening, AReadOnlyFolderFailsToOpen)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("locked"));
    // Mode 0500 lets the owner list and enter the folder but not create a file in it.
    chmod(folder.file("locked").c_str(), 0500);

    auto error = openError(folder.url("locked/history.sqlite"));

    EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.file("locked/history.sqlite")));
    chmod(folder.file("locked").c_str(), 0700);
}

TEST(StoreOpening, GarbageOrTruncatedFilesFailClearlyAndStayAsTheyWere)
{
    TemporaryFolder folder;
    {
        SQLiteStore store(folder.url("store.sqlite"));
    }
    {
        auto plain = rawConnection(folder.file("plain.sqlite"));
        plain.exec("CREATE TABLE a (x); INSERT INTO a VALUES (randomblob(20000)); CREATE TABLE b (y);");
    }
    // Both databases were closed by the scopes above, so the main files are complete and can be
    // cut without regard to a log.
    auto store = readFile(folder.file("store.sqlite"));
    auto plain = readFile(folder.file("plain.sqlite"));
    // More than two pages of 4096 bytes are needed, so that a file cut by one page still has its
    // first page and more.
    ASSERT_GT(store.size(), 8192u);
    ASSERT_GT(plain.size(), 8192u);
    // The cases run from no SQLite header at all, through the bare 100-byte header, to files with
    // an intact start that lack just their end.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"garbage", std::string(5000, 'x')},
        {"header only", store.substr(0, 100)},
        {"half of the store", store.substr(0, store.size() / 2)},
        {"a page short of the store", store.substr(0, store.size() - 4096)},
        {"a page short of a rollback-journal file", plain.substr(0, plain.size() - 4096)},
    };
    for (const auto& [name, bytes] : cases) {
        auto path = folder.file(name + ".sqlite");
        writeFile(path, bytes);

        auto error = openError(korvane::records::FileURL::path(path));

        EXPECT_FALSE(error.message().empty()) << name;
        // Switching to WAL rewrites bytes in the file header, so for the rollback-journal file the
        // damage must be noticed before that switch.
        EXPECT_EQ(readFile(path), bytes) << name << ": " << error.description();
    }
}

TEST(StoreOpening, WaitsForAnotherConnectionsLockReleasedInTime)
{
    // A rollback-journal file locked while the journal mode switches, and a store
    // in WAL mode whose writer holds the lock while the schema is checked.
    for (bool walAlready : {false, true}) {
        TemporaryFolder folder;
        auto path = folder.file("history.sqlite");
        // The store is destroyed at the end of this statement and leaves behind a closed file
        // already in WAL mode.
        if (walAlready) SQLiteStore first(folder.url("history.sqlite"));
        auto other = rawConnection(path);
        // In rollback mode an exclusive transaction shuts out readers as well. In WAL mode readers
        // carry on beside a writer, and BEGIN IMMEDIATE takes the write lock that a second writer
        // must wait for.
        other.exec(walAlready ? "BEGIN IMMEDIATE; CREATE TABLE extra (x);" : "BEGIN EXCLUSIVE; CREATE TABLE extra (x);");
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT;");
        });

        // The lock goes after about 300 ms, so the open succeeds only if it waits instead of
        // failing at the first busy answer. A failed expectation here does not leave the test, so
        // the join below is still reached; destroying a joinable thread would end the process.
        EXPECT_NO_THROW(SQLiteStore store(folder.url("history.sqlite"))) << "WAL already: " << walAlready;
        release.join();
    }
}

TEST(StoreOpening, ALockHeldPastTheRetryWindowFailsTheWalSwitch)
{
    TemporaryFolder folder;
    auto other = rawConnection(folder.file("history.sqlite"));
    other.exec("BEGIN EXCLUSIVE; CREATE TABLE extra (x);");

    // The wait is the store's to give: the lock outlasts a short one as it would the default.
    auto error = openError(folder.url("history.sqlite"), std::chrono::milliseconds(100));

    EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
    EXPECT_EQ(error.description(),
              "Could not open Korvane storage: could not switch storage to WAL journal mode: database is locked");
    other.exec("COMMIT;");
    // The failed open left no tables of its own, and the other connection could still commit its
    // work.
    EXPECT_EQ(tableNames(other), std::set<std::string>{"extra"});
}

TEST(HistoryLocation, LivesInTheDataHomeInFoldersOnlyTheOwnerCanEnter)
{
    TemporaryFolder folder;
    // The variable has to be set before the location is asked for, because historyStoreURL builds
    // its path from it.
    ScopedEnv dataHome("XDG_DATA_HOME", folder.file("nested/data"));

    auto url = korvane::persistence::historyStoreURL();
    EXPECT_EQ(url.path(), folder.file("nested/data/Korvane/history.sqlite"));
    auto store = korvane::persistence::openHistoryStore();

    // None of the three levels existed before, so the parents must be made as private as the
    // innermost folder.
    for (const auto& made : {"nested", "nested/data", "nested/data/Korvane"})
        EXPECT_EQ(permissions(folder.file(made)), 0700u) << made;
    EXPECT_EQ(permissions(url.path()), 0600u);
}

TEST(HistoryLocation, AFolderThatCannotBeMadeFailsToOpen)
{
    TemporaryFolder folder;
    writeFile(folder.file("plain"), "not a folder");
    ScopedEnv dataHome("XDG_DATA_HOME", folder.file("plain/data"));

    auto error = thrownError([] { korvane::persistence::openHistoryStore(); });

    EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
    // The message names the folder that could not be made, not the Korvane folder below it. It
    // also lacks the "Could not open" prefix that description() puts in front.
    EXPECT_EQ(error.message(), "could not create folder " + folder.file("plain/data") + ": Not a directory");
}

// A file that is no database, or one cut short, would fail every launch: it is set aside under
// a name beside it, byte for byte, the message names it, and a new history starts.
TEST(HistoryLocation, ADamagedFileIsSetAsideWholeAndANewHistoryStarts)
{
    std::string whole;
    {
        TemporaryFolder source;
        {
            SQLiteStore store(source.url("history.sqlite"));
            // Forty receipts with 300-character paths grow the file past four pages, so that half
            // of it is still several pages long.
            for (int i = 0; i < 40; ++i) {
                korvane::records::CleanupReceipt receipt;
                receipt.id = "r" + std::to_string(i);
                receipt.projectID = "p";
                receipt.paths = {std::string(300, 'a' + static_cast<char>(i % 26))};
                store.insertPlannedReceipt(receipt);
            }
        }
        // Read after the inner scope has closed the store, so that the receipts are in the main
        // file and not in the log.
        whole = readFile(source.file("history.sqlite"));
    }
    ASSERT_GT(whole.size(), 4u * 4096);
    std::string badHeader = whole;
    // The replacement is exactly 16 characters, the length of SQLite's signature, so only the
    // signature changes and the rest keeps its offsets.
    badHeader.replace(0, 16, "not a database!!");
    // Half the size is rounded down to a page boundary: 45,056 bytes would give 22,528, then 5
    // whole pages or 20,480. That cut looks like a well-formed but shorter file, unlike the
    // garbage, whose 5000 bytes are no multiple of a page.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a bad header", badHeader},
        {"garbage", std::string(5000, 'x')},
        {"half of it", whole.substr(0, (whole.size() / 2) / 4096 * 4096)},
        {"a page short", whole.substr(0, whole.size() - 4096)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        ScopedEnv dataHome("XDG_DATA_HOME", folder.file("data"));
        const auto url = korvane::persistence::historyStoreURL();
        std::filesystem::create_directories(folder.file("data/Korvane"));
        writeFile(url.path(), bytes);

        std::unique_ptr<SQLiteStore> store;
        ASSERT_NO_THROW(store = korvane::persistence::openHistoryStore());
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file("data/Korvane")))
            if (entry.path().filename().string().starts_with("history.sqlite.damaged-")) kept.push_back(entry.path());
        // Exactly one file may be set aside, and the assertion also guards the front() calls
        // below.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept.front().string()), bytes) << "the damaged file was not kept as it was";
        ASSERT_EQ(store->notices().size(), 1u);
        EXPECT_NE(store->notices().front().find(kept.front().string()), std::string::npos) << store->notices().front();
        // Receipts still readable in the damaged file are not carried over; the new history starts
        // empty.
        EXPECT_TRUE(store->receipts().receipts.empty());
        korvane::records::CleanupReceipt next;
        next.id = "next";
        next.projectID = "p";
        EXPECT_NO_THROW(store->insertPlannedReceipt(next));
        // Closes the first store before the second opens. Assigning directly would open the new
        // one while the old was still alive, which is no restart.
        store.reset();

        // The next launch opens the new history as it is.
        store = korvane::persistence::openHistoryStore();
        EXPECT_TRUE(store->notices().empty());
        // The one receipt is "next", so the new file was kept, and the notice about the damaged
        // one is not repeated.
        EXPECT_EQ(store->receipts().receipts.size(), 1u);
    }
}
