/*
 * Checks HistoryStore against real SQLite files in a temporary data folder: first use, reading
 * back, repair of unfinished receipts, and what it reports when the file is locked, damaged, too
 * new or cannot be made. Where a test needs earlier history, it writes that through the
 * persistence layer or SQLite before building a HistoryStore on it. The store answers through
 * callbacks, so tests wait for them with waitUntil, while its blocking, throwing writes go through
 * offMainThread. The receipt list is read after a reload or a wait, not straight after a write.
 */
#include "Cleanup/CleanupFixtures.hpp"
#include "Support/ManualTime.hpp"
#include "Support/SoonLocked.hpp"

#include "Controllers/HistoryStore.hpp"
#include "Presentation/ReceiptPresentation.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <thread>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using records::CleanupStatus;
using persistence::PersistenceError;
using namespace desktop::testing;

// Blocking history calls are made off the main thread, as the cleanup does.
template <class Work>
void offMainThread(Work work)
{
    // get waits for the work and rethrows what it threw, so an unexpected exception still fails
    // the test. The calling thread is blocked meanwhile, so the work must not wait for a callback
    // delivered there.
    std::async(std::launch::async, std::move(work)).get();
}

std::optional<std::string> reasonOf(HistoryStore& store)
{
    // The outer optional tells whether the answer came, the inner one holds it; an inner nullopt
    // means that there is no reason against recording.
    std::optional<std::optional<std::string>> answer;
    store.unavailableReason(&store, [&](std::optional<std::string> reason) { answer = reason; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(std::nullopt);
}

// ASSERT_TRUE returns only from this helper, so a test goes on after a failed wait, with the
// failure recorded.
void reload(HistoryStore& store)
{
    bool done = false;
    store.reloadReceipts([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    // The mask drops the file type, so a regular file's 0100600 compares as 0600, and keeps the
    // set-id and sticky bits. 0xFFFF is above 07777, so a missing path matches no real mode.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFF;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    // The home comes first because both variables take their paths from it. The data folder is not
    // made here, so the store has to create it.
    TemporaryFolder home;
    ScopedEnvironment homeVariable{"HOME", home.path().string()};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home.path() / "data").string()};
    fs::path database() const { return home.path() / "data/Korvane/history.sqlite"; }
};

TEST_F(HistoryStoreTest, FirstRunCreatesAPrivateDatabaseAndStaysQuiet)
{
    HistoryStore store;
    QSignalSpy changes(&store, &HistoryStore::receiptsChanged);
    // Asking for the reason also waits until opening has been tried, so the file can be looked for
    // right after.
    EXPECT_EQ(reasonOf(store), std::nullopt);
    ASSERT_TRUE(fs::exists(database()));
    // Under the common umask of 022, plain creation would give at best 0644 for the file and 0755
    // for the folder, so these modes need the store to narrow them itself.
    EXPECT_EQ(modeOf(database()), 0600u);
    EXPECT_EQ(modeOf(database().parent_path()), 0700u);
    reload(store);
    EXPECT_TRUE(store.receipts().empty());
    EXPECT_EQ(changes.count(), 0);

    offMainThread([&] {
        store.insertPlannedReceipt(receipt("A", CleanupStatus::planned));
        store.appendResult("A", 0, trashed("/w/p/dist"));
        store.finalizeReceipt("A", CleanupStatus::completed, {"/w/p/dist"}, 42);
    });
    reload(store);
    ASSERT_EQ(store.receipts().size(), 1u);
    EXPECT_EQ(store.receipts()[0].status, CleanupStatus::completed);
    EXPECT_EQ(store.receipts()[0].results, std::vector{trashed("/w/p/dist")});
    EXPECT_EQ(changes.count(), 1);
    reload(store);
    EXPECT_EQ(changes.count(), 1) << "an unchanged list was announced";

    bool updated = false;
    store.updateReceiptStatus("A", CleanupStatus::reverted, [&](std::exception_ptr error) { updated = !error; });
    ASSERT_TRUE(waitUntil([&] { return updated; }));
    std::exception_ptr unknown;
    bool answered = false;
    store.updateReceiptStatus("nope", CleanupStatus::reverted, [&](std::exception_ptr error) {
        unknown = error;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(unknown);
}

// The Korvane folder cannot be made (a file has its name): every read answers empty, every write
// fails with the remembered text, and mending the cause does not help until the next run.
TEST_F(HistoryStoreTest, AnUnavailableDatabaseIsRememberedForTheRun)
{
    korvane::testing::writeFile(home.path() / "data/Korvane", "not a folder");
    HistoryStore store(nullptr, {}, false);
    const auto reason = reasonOf(store);
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->starts_with("Could not open Korvane storage: ")) << *reason;
    EXPECT_EQ(reason->find("Could not open Korvane storage: Could not"), std::string::npos) << *reason;

    std::optional<std::vector<persistence::DevDataSizeRecord>> sizes;
    store.devDataSizes(records::Date{0}, [&](auto records) { sizes = records; });
    std::optional<std::vector<persistence::DailySampleRecord>> samples;
    store.dailySamples("free", records::Date{0}, [&](auto records) { samples = records; });
    bool cacheAnswered = false;
    store.scanCacheRecord(records::FileURL::directory("/w"), [&](auto record) { cacheAnswered = !record.has_value(); });
    bool savedQuietly = false;
    store.saveDailySamples({{"free", "home", records::Date{0}, 1}}, [&] { savedQuietly = true; });
    ASSERT_TRUE(waitUntil([&] { return sizes && samples && cacheAnswered && savedQuietly; }));
    EXPECT_TRUE(sizes->empty());
    EXPECT_TRUE(samples->empty());
    reload(store);
    EXPECT_TRUE(store.receipts().empty());

    // A result that cannot be encoded fails as such, before the database is asked.
    scanner::ScanResult unencodable;
    unencodable.root = records::FileURL::directory("/w");
    // The byte 0xFF occurs nowhere in valid UTF-8, so this message cannot be written as JSON. The
    // exception type checked below tells that failure from the PersistenceError an unavailable
    // history gives.
    unencodable.issues.emplace_back(records::FileURL::path("/w/x"), records::ScanIssue::Kind::unreadable, "bad \xff");
    std::exception_ptr encoding;
    store.saveScanCache(unencodable, records::Date{0}, [&](std::exception_ptr error) { encoding = error; });
    ASSERT_TRUE(waitUntil([&] { return encoding != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(encoding), records::json::Json::exception);

    // The obstacle is gone, yet the same text must come back and no database file may appear,
    // since the outcome of the first open holds for this store.
    fs::remove(home.path() / "data/Korvane");
    EXPECT_EQ(reasonOf(store), reason);
    offMainThread([&] {
        try {
            store.insertPlannedReceipt(receipt("A", CleanupStatus::planned));
            ADD_FAILURE() << "a receipt was written to an unavailable history";
        } catch (const PersistenceError& error) {
            EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
            EXPECT_EQ(std::string(error.what()), *reason);
        }
    });
    EXPECT_FALSE(fs::exists(database()));
}

// A run that never ended (quit, crash, power loss) or whose final write failed leaves its receipt
// planned, holding what it meant to clean and its estimate. The next launch closes it from what
// it recorded: the bytes of what moved, never the estimate of what did not; a receipt with no
// result as not run, saying why. Activity then counts only what finished.
TEST_F(HistoryStoreTest, TheNextLaunchFinishesReceiptsLeftPlanned)
{
    auto withBytes = [](records::CandidateResult result, std::uint64_t bytes) {
        result.bytes = bytes;
        return result;
    };
    {
        // The scope closes this connection before the HistoryStore below opens the file, as an
        // earlier run would have by ending.
        auto store = persistence::openHistoryStore();
        // Both paths have a result, and 1,000,000 + 2,000,000 equals the estimate of 3,000,000, so
        // the repair ends at completed with nothing dropped.
        auto whole = receipt("whole", CleanupStatus::planned, {}, 3'000'000);
        whole.paths = {"/w/a/dist", "/w/a/node_modules"};
        store->insertPlannedReceipt(whole);
        store->appendResult("whole", 0, withBytes(trashed("/w/a/dist"), 1'000'000));
        store->appendResult("whole", 1, withBytes(trashed("/w/a/node_modules"), 2'000'000));

        // One path moved, one was skipped and .next has no result, so of three paths and 5,000,000
        // bytes only /w/b/dist and its 2,000,000 may remain, and the status becomes partial.
        auto stopped = receipt("stopped", CleanupStatus::planned, {}, 5'000'000);
        stopped.paths = {"/w/b/dist", "/w/b/node_modules", "/w/b/.next"};
        store->insertPlannedReceipt(stopped);
        store->appendResult("stopped", 0, withBytes(trashed("/w/b/dist"), 2'000'000));
        store->appendResult("stopped", 1, skipped("/w/b/node_modules", "changed"));

        // A tool's clean records one result for all its folders.
        auto tool = receipt("tool", CleanupStatus::planned, {}, 7'000'000);
        tool.mode = records::CleanupMode::toolCommand;
        tool.paths = {"/h/.cache/pip", "/h/.cache/pip-tools"};
        store->insertPlannedReceipt(tool);
        store->appendResult("tool", 0, removed("/h/.cache/pip"));

        // Interrupted before its first folder: the estimate of 5 GB moved nowhere.
        auto nothing = receipt("nothing", CleanupStatus::planned, {}, 5'000'000'000);
        nothing.paths = {"/w/c/node_modules"};
        store->insertPlannedReceipt(nothing);
        // Although it holds a result like some of the others, this receipt, with its own kind of
        // project ID, must still be planned after the repair.
        auto run = receipt("run", CleanupStatus::planned);
        run.projectID = "cleanup:1";
        store->insertPlannedReceipt(run);
        store->appendResult("run", 0, removed("Docker build cache"));
    }

    HistoryStore store;
    reload(store);
    std::map<std::string, records::CleanupReceipt> byID;
    for (const auto& stored : store.receipts()) byID[stored.id] = stored;
    EXPECT_EQ(byID.at("whole").status, CleanupStatus::completed);
    EXPECT_EQ(byID.at("whole").paths, (std::vector<std::string>{"/w/a/dist", "/w/a/node_modules"}));
    EXPECT_EQ(byID.at("whole").estimatedBytes, 3'000'000u);
    EXPECT_EQ(byID.at("stopped").status, CleanupStatus::partial);
    EXPECT_EQ(byID.at("stopped").paths, std::vector<std::string>{"/w/b/dist"});
    EXPECT_EQ(byID.at("stopped").estimatedBytes, 2'000'000u) << "the repaired partial receipt lost what moved";
    EXPECT_EQ(byID.at("stopped").note, std::string(HistoryStore::interruptedPartWay));
    EXPECT_EQ(ReceiptPresentation::detail(byID.at("stopped")), "Partial \u00b7 2 MB \u00b7 1 folder");
    EXPECT_EQ(byID.at("tool").status, CleanupStatus::completed);
    EXPECT_EQ(byID.at("tool").paths, (std::vector<std::string>{"/h/.cache/pip", "/h/.cache/pip-tools"}));
    EXPECT_EQ(byID.at("tool").estimatedBytes, 7'000'000u);
    EXPECT_EQ(byID.at("nothing").status, CleanupStatus::canceled);
    EXPECT_TRUE(byID.at("nothing").paths.empty());
    EXPECT_EQ(byID.at("nothing").estimatedBytes, 0u);
    EXPECT_EQ(byID.at("nothing").note, std::string(HistoryStore::interruptedBeforeAnythingMoved));
    EXPECT_EQ(byID.at("run").status, CleanupStatus::planned);

    // The sum is 12,000,000 bytes from the whole, stopped and tool receipts. The canceled one was
    // cut to 0, and the run that is still planned must add nothing.
    EXPECT_EQ(ReceiptPresentation::recoveredBytes(store.receipts()), 3'000'000u + 2'000'000 + 7'000'000);
    // The partial run and the free-space-now run that keeps its own unfinished state.
    EXPECT_EQ(ReceiptPresentation::attentionCount(store.receipts()), 2);
}

// Another program holds the write lock past the store's wait at the first use: the store says so,
// and once the lock goes it reads the five receipts by itself and records again.
TEST_F(HistoryStoreTest, ADatabaseLockedAtTheFirstUseIsReadOnceTheLockGoes)
{
    {
        auto store = persistence::openHistoryStore();
        for (int i = 0; i < 5; ++i) store->insertPlannedReceipt(receipt("r" + std::to_string(i), CleanupStatus::completed));
    }
    SQLite::Database other(database().string(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // statement and block nobody yet.
    other.exec("BEGIN IMMEDIATE;");

    HistoryStore store(nullptr, historySoonLocked());
    ASSERT_TRUE(waitUntil([&] { return store.problem().has_value(); }, 60'000));
    EXPECT_EQ(store.problem(), std::string(HistoryStore::lockedByAnotherProgram));
    EXPECT_TRUE(store.receipts().empty());

    other.exec("COMMIT;");
    // No reload is asked for between the commit and this wait, so the receipts can only appear
    // through the store's own retry.
    ASSERT_TRUE(waitUntil([&] { return store.receipts().size() == 5; }, 120'000))
        << "the receipts on disk never came back: " << store.problem().value_or("");
    EXPECT_EQ(store.problem(), std::nullopt);
    EXPECT_EQ(reasonOf(store), std::nullopt);
    offMainThread([&] { EXPECT_NO_THROW(store.insertPlannedReceipt(receipt("after", CleanupStatus::planned))); });
}

// A first start on a disk already full: the history can't even be made. The user is told the
// disk is full and what to do, and once space is freed the history opens by itself, with no
// restart, and records again.
TEST_F(HistoryStoreTest, AHistoryOnAFullDiskOpensOnceSpaceIsFreed)
{
    // The disk covers the data folder alone, with 8 times 1,048,576 = 8,388,608 bytes, so filling
    // it leaves the rest of the home usable. It is declared before the store and so outlives it.
    korvane::testing::SmallDisk disk((home.path() / "data").string(), 8 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    ASSERT_EQ(disk.fill(), 0u);

    HistoryStore store;
    ASSERT_TRUE(waitUntil([&] { return store.problem().has_value(); }, 60'000));
    EXPECT_NE(store.problem()->find("full"), std::string::npos) << *store.problem();
    EXPECT_NE(store.problem()->find("Trash"), std::string::npos) << *store.problem();
    offMainThread([&] {
        try {
            store.insertPlannedReceipt(receipt("full", CleanupStatus::planned));
            ADD_FAILURE() << "a receipt was reported written on a full disk";
        } catch (const PersistenceError& error) {
            EXPECT_TRUE(error.isFull()) << error.what() << " code " << error.sqliteCode();
        }
    });

    // Here empty is an action, not a question as on a container: it frees the space that fill
    // took.
    disk.empty();
    ASSERT_TRUE(waitUntil([&] { return !store.problem().has_value(); }, 60'000))
        << "the history never opened after space was freed: " << store.problem().value_or("");
    offMainThread([&] { EXPECT_NO_THROW(store.insertPlannedReceipt(receipt("after", CleanupStatus::planned))); });
}

// What the user reads about a history that is not as it should be: a damaged file set aside
// (named), and a file of a newer Korvane shown but closed to cleanups.
TEST_F(HistoryStoreTest, AHistoryThatIsNotAsItShouldBeIsExplained)
{
    fs::create_directories(database().parent_path());
    // An SQLite file starts with a fixed 16-byte header, so 8,192 bytes of x cannot be opened as a
    // database.
    korvane::testing::writeFile(database(), std::string(8192, 'x'));
    {
        HistoryStore store;
        ASSERT_TRUE(waitUntil([&] { return store.problem().has_value(); }, 60'000));
        EXPECT_NE(store.problem()->find(database().string() + ".damaged-"), std::string::npos) << *store.problem();
        // A problem to show and a reason not to record are separate: the damaged file is reported,
        // yet the fresh one takes writes.
        EXPECT_EQ(reasonOf(store), std::nullopt) << "a new history records again";
    }
    fs::remove_all(database().parent_path());
    {
        auto first = persistence::openHistoryStore();
        first->insertPlannedReceipt(receipt("kept", CleanupStatus::completed));
    }
    // The temporary connection closes at the end of this statement, before the store opens the
    // file. The receipt stays readable, but the version of 99 closes the history to writes.
    SQLite::Database(database().string(), SQLite::OPEN_READWRITE).exec("UPDATE schema_version SET version = 99;");
    HistoryStore store;
    ASSERT_TRUE(waitUntil([&] { return store.receipts().size() == 1; }, 60'000));
    ASSERT_TRUE(store.problem().has_value());
    EXPECT_NE(store.problem()->find("newer version of Korvane"), std::string::npos) << *store.problem();
    const auto reason = reasonOf(store);
    ASSERT_TRUE(reason.has_value()) << "a cleanup would run without a receipt";
    offMainThread([&] {
        try {
            store.insertPlannedReceipt(receipt("new", CleanupStatus::planned));
            ADD_FAILURE() << "a receipt was written into a newer history";
        } catch (const PersistenceError& error) {
            EXPECT_EQ(error.kind(), PersistenceError::Kind::newerSchema);
        }
    });
}

TEST_F(HistoryStoreTest, SizesSamplesAndTheScanCache)
{
    HistoryStore store;
    const auto now = records::Date{800'000'000};
    int saved = 0;
    // 2,592,001 seconds is 30 days of 86,400 seconds plus one, so this size is dated 797,407,999.
    // Once the next save has run at 800,000,000, only that later size may be left.
    store.saveDevDataSizes({{"npm", 10}}, now.addingTimeInterval(-2'592'001), [&](std::exception_ptr e) { saved += !e; });
    store.saveDevDataSizes({{"npm", 20}}, now, [&](std::exception_ptr e) { saved += !e; });
    ASSERT_TRUE(waitUntil([&] { return saved == 2; }));
    std::optional<std::vector<persistence::DevDataSizeRecord>> sizes;
    // Asking from date 0 leaves nothing out by age, so a single record means the older one is gone
    // from the store and was not merely filtered.
    store.devDataSizes(records::Date{0}, [&](auto records) { sizes = records; });
    ASSERT_TRUE(waitUntil([&] { return sizes.has_value(); }));
    ASSERT_EQ(sizes->size(), 1u);
    EXPECT_EQ(sizes->front().bytes, 20u);

    scanner::ScanResult result;
    result.root = records::FileURL::directory("/w/projects");
    result.scannedAt = now;
    bool cached = false;
    store.saveScanCache(result, now, [&](std::exception_ptr e) { cached = !e; });
    ASSERT_TRUE(waitUntil([&] { return cached; }));
    std::optional<persistence::ScanCacheRecord> record;
    // An empty record is a valid answer for a root that was not cached, so this flag is what tells
    // it from no answer yet.
    bool answered = false;
    store.scanCacheRecord(result.root, [&](auto value) {
        record = value;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->version, 1);
    // The payload is JSON text; parsing it and comparing the whole result covers the conversion in
    // both directions.
    EXPECT_EQ(scanner::ScanResult::fromJSON(records::json::Json::parse(record->payload)), result);
}

} // namespace
} // namespace korvane::desktop
