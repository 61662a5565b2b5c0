/*
 * Writes cleanup receipts and their results through SQLiteStore and checks what comes back from
 * receipts(). A receipt is inserted as planned, gains results by ordinal, and is then finalized;
 * appending, finalizing or changing the status needs the receipt to exist first. Values the store
 * would not write itself are planted through a raw connection, to show which are read leniently
 * and which make a receipt unreadable. The remaining cases kill a process mid-cleanup and open a
 * file that a newer schema version marked.
 */
#include "TestSupport.hpp"

#include "korvane/persistence/SQLiteStore.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <limits>

using korvane::records::CandidateResult;
using korvane::records::CleanupMode;
using korvane::records::CleanupReceipt;
using korvane::records::CleanupStatus;
using korvane::records::Date;
using korvane::persistence::PersistenceError;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

// A receipt as it stands before any folder is touched: no paths, results or size yet. The optional
// texts are filled in so that a lost one shows up when whole receipts are compared. The half
// second in the default date is exact in a double, so it must come back equal.
CleanupReceipt plannedReceipt(const std::string& id, double createdAt = 700000000.5)
{
    CleanupReceipt receipt;
    receipt.id = id;
    receipt.projectID = "3f2a9c";
    receipt.mode = CleanupMode::trash;
    receipt.createdAt = Date{createdAt};
    receipt.status = CleanupStatus::planned;
    receipt.wakeCommand = "npm ci";
    receipt.repositoryName = "shop";
    receipt.branchName = "feature/cart";
    return receipt;
}

// Names the trash file after the last part of the path: for "/w/shop/node_modules" the last slash
// is at 7, so the text from 8 on, "node_modules", is used. A path with no slash is used whole,
// since npos + 1 wraps to 0.
CandidateResult trashed(const std::string& path, std::optional<std::int64_t> device,
                        std::optional<std::uint64_t> inode)
{
    return {path, CandidateResult::Trashed{"/home/u/.local/share/Trash/files/" + path.substr(path.rfind('/') + 1),
                                           device, inode}};
}

// Runs against the fixture's open store and the path of its file, so corrupt() changes rows
// underneath a store that is already in use.
class ReceiptStorage : public StoreTest {
protected:
    // Writes a stored value the store itself would never write.
    void corrupt(const std::string& sqlText, const std::vector<std::string>& values)
    {
        auto db = rawConnection(path);
        SQLite::Statement statement(db, sqlText);
        // SQLite numbers its parameters from 1, so values[0] goes to the first question mark.
        // Values are bound as text; numbers and NULL are therefore written in the SQL itself.
        for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
        statement.exec();
    }
};

} // namespace

TEST_F(ReceiptStorage, APlannedReceiptGrowsResultsAndIsFinalized)
{
    auto receipt = plannedReceipt("r1");
    store.insertPlannedReceipt(receipt);
    // SQLite integers are signed 64-bit, so the largest inode, 18446744073709551615, does not fit
    // as a plain number. It has to come back unchanged, as does the negative device.
    store.appendResult("r1", 0, trashed("/w/shop/node_modules", -7, std::numeric_limits<std::uint64_t>::max()));
    // Ordinal 2 is written before ordinal 1. The expected list below is in ordinal order, so
    // reading may not rely on the order of writing.
    store.appendResult("r1", 2, {"/w/shop/.cache", CandidateResult::Failed{"Operation not permitted"}});
    store.appendResult("r1", 1, {"/w/shop/dist", CandidateResult::Skipped{""}});
    store.finalizeReceipt("r1", CleanupStatus::partial, {"/w/shop/node_modules"}, 5'000'000);

    auto history = store.receipts();

    ASSERT_EQ(history.receipts.size(), 1u);
    EXPECT_TRUE(history.unreadable.empty());
    // Starts from the receipt as inserted, so the comparison also proves that finalizing left the
    // mode, date, command and repository texts alone.
    auto expected = receipt;
    expected.status = CleanupStatus::partial;
    expected.paths = {"/w/shop/node_modules"};
    expected.estimatedBytes = 5'000'000;
    expected.results = {trashed("/w/shop/node_modules", -7, std::numeric_limits<std::uint64_t>::max()),
                        {"/w/shop/dist", CandidateResult::Skipped{""}},
                        {"/w/shop/.cache", CandidateResult::Failed{"Operation not permitted"}}};
    EXPECT_EQ(history.receipts.front(), expected);

    // Finalizing again with the same values still finds the receipt.
    EXPECT_NO_THROW(store.finalizeReceipt("r1", CleanupStatus::partial, {"/w/shop/node_modules"}, 5'000'000));
    // Changes the status by itself, after the receipt is finished; it needs no paths or size.
    store.updateReceiptStatus("r1", CleanupStatus::reverted);
    EXPECT_EQ(store.receipts().receipts.front().status, CleanupStatus::reverted);
}

// Here the results go in together with the receipt, without appendResult, and must be stored just
// the same.
TEST_F(ReceiptStorage, EveryOutcomeRoundTripsWithItsPayload)
{
    auto receipt = plannedReceipt("r1");
    receipt.mode = CleanupMode::toolCommand;
    receipt.command = "npm cache clean --force";
    // Absent texts must come back absent, not as empty strings, or the whole-receipt comparison
    // fails.
    receipt.wakeCommand.reset();
    receipt.repositoryName.reset();
    receipt.branchName.reset();
    // The trashed cases sit on the edges: no identity at all, the smallest device with inode 0,
    // and inode 2^63, the first value too large for a signed 64-bit integer. Zero must stay
    // distinct from absent, and the failure with an empty message must stay a failure.
    receipt.results = {
        trashed("/w/a", std::nullopt, std::nullopt),
        trashed("/w/b", std::numeric_limits<std::int64_t>::min(), 0),
        trashed("/w/c", 0, std::uint64_t{1} << 63),
        {"/w/d", CandidateResult::Removed{}},
        {"/w/e", CandidateResult::Skipped{"in use by node"}},
        {"/w/f", CandidateResult::Failed{""}},
    };
    store.insertPlannedReceipt(receipt);

    EXPECT_EQ(store.receipts().receipts, std::vector<CleanupReceipt>{receipt});
}

TEST_F(ReceiptStorage, ATrashedItemKeepsItsBirthTimeAndOlderRowsReadWithout)
{
    store.insertPlannedReceipt(plannedReceipt("r1"));
    auto born = trashed("/w/a", 5, 9);
    // Well above 2^53, where a double no longer holds every whole number. Passing this value
    // through one would change its last digits.
    std::get<CandidateResult::Trashed>(born.outcome).birthTime = 1'798'717'684'074'071'306;
    auto early = trashed("/w/b", 5, 10);
    // The smallest value is still a real birth time and may not be read as a missing one.
    std::get<CandidateResult::Trashed>(early.outcome).birthTime = std::numeric_limits<std::int64_t>::min();
    store.appendResult("r1", 0, born);
    store.appendResult("r1", 1, early);
    // As a release before birth times were kept wrote it.
    corrupt("INSERT INTO cleanup_results (receipt_id, ordinal, path, outcome, trash_path, device, inode, message) "
            "VALUES ('r1', 2, '/w/c', 'trashed', '/t/files/c', 5, 11, NULL)",
            {});

    auto results = store.receipts().receipts.front().results;

    // The third row never named birth_time, so the column is NULL and the result reads with no
    // birth time while its device and inode survive.
    EXPECT_EQ(results, (std::vector<CandidateResult>{born, early, {"/w/c", CandidateResult::Trashed{"/t/files/c", 5, 11}}}));
}

TEST_F(ReceiptStorage, ATrashedItemKeepsTheFolderItCameFromAndOlderRowsReadWithout)
{
    store.insertPlannedReceipt(plannedReceipt("r1"));
    // The first identity has a negative device and an inode beyond the signed range. The second
    // has no birth time, and must still read as a folder, not as no folder.
    const std::vector<std::optional<korvane::records::FolderIdentity>> folders{
        korvane::records::FolderIdentity{-1, std::uint64_t{1} << 63, 1'798'717'684'074'071'306},
        korvane::records::FolderIdentity{7, 12, std::nullopt},
    };
    std::vector<CandidateResult> written;
    // Ordinals 0 and 1 get inodes 20 and 21, apart from the folder's own inode, so mixing up the
    // two identities would show.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        auto result = trashed("/w/" + std::to_string(i), 5, 20 + i);
        std::get<CandidateResult::Trashed>(result.outcome).folder = folders[i];
        store.appendResult("r1", static_cast<std::int64_t>(i), result);
        written.push_back(result);
    }
    // As a release before the folder was kept wrote it.
    corrupt("INSERT INTO cleanup_results (receipt_id, ordinal, path, outcome, trash_path, device, inode, message, "
            "birth_time, bytes) VALUES ('r1', 2, '/w/c', 'trashed', '/t/files/c', 5, 11, NULL, 3, NULL)",
            {});
    // The older row has a birth time of 3 but no folder columns, so its folder must read as absent
    // without affecting the rest.
    written.push_back({"/w/c", CandidateResult::Trashed{"/t/files/c", 5, 11, 3}});

    EXPECT_EQ(store.receipts().receipts.front().results, written);
}

// Receipt and ordinal together identify a result, so a second append replaces the first. A retry
// that succeeds leaves one result, not a failure beside a removal.
TEST_F(ReceiptStorage, AppendingTheSameOrdinalAgainKeepsTheLaterResult)
{
    store.insertPlannedReceipt(plannedReceipt("r1"));
    store.appendResult("r1", 0, {"/w/a", CandidateResult::Failed{"busy"}});
    store.appendResult("r1", 0, {"/w/a", CandidateResult::Removed{}});

    auto results = store.receipts().receipts.front().results;
    EXPECT_EQ(results, (std::vector<CandidateResult>{{"/w/a", CandidateResult::Removed{}}}));
}

// Each of these calls must find its receipt. Without that check, appending would leave a result
// belonging to nothing, and the two updates would change no row yet seem to succeed.
TEST_F(ReceiptStorage, UnknownReceiptsAreRefusedAndNothingIsWritten)
{
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { store.appendResult("nope", 0, {"/w/a", CandidateResult::Removed{}}); },
         "cannot append a result for unknown receipt nope"},
        {[&] { store.finalizeReceipt("nope", CleanupStatus::completed, {"/w/a"}, 1); },
         "cannot finalize unknown receipt nope"},
        {[&] { store.updateReceiptStatus("nope", CleanupStatus::reverted); },
         "cannot update the status of unknown receipt nope"},
    };
    for (const auto& [operation, message] : cases) {
        auto error = thrownError(operation);
        EXPECT_EQ(error.kind(), PersistenceError::Kind::statementFailed);
        // description() puts the general sentence in front of the message, so this checks both the
        // prefix and the exact cause.
        EXPECT_EQ(error.description(), "Korvane storage operation failed: " + message);
    }
    auto db = rawConnection(path);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM cleanup_results").getInt(), 0);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM cleanup_receipts").getInt(), 0);
}

// The second receipt has the same id but no results. If the insert replaced the row, or cleared
// old results before failing, the comparison at the end would show it.
TEST_F(ReceiptStorage, ADuplicatePlannedReceiptFailsAndKeepsTheFirstWithItsResults)
{
    auto first = plannedReceipt("r1");
    first.results = {{"/w/a", CandidateResult::Removed{}}};
    store.insertPlannedReceipt(first);

    auto error = thrownError([&] { store.insertPlannedReceipt(plannedReceipt("r1")); });

    EXPECT_EQ(error.kind(), PersistenceError::Kind::statementFailed);
    EXPECT_EQ(error.message(), "UNIQUE constraint failed: cleanup_receipts.id");
    EXPECT_EQ(store.receipts().receipts, std::vector<CleanupReceipt>{first});
}

// Inserted as 100, 300, 200 so that neither insertion order nor its reverse gives the expected
// 300, 200, 100.
TEST_F(ReceiptStorage, ReceiptsComeNewestFirstAndOddStoredValuesReadLeniently)
{
    store.insertPlannedReceipt(plannedReceipt("old", 100.0));
    store.insertPlannedReceipt(plannedReceipt("new", 300.0));
    store.insertPlannedReceipt(plannedReceipt("middle", 200.0));
    // "complete" and "shred" are not among the stored words. An unknown status reads as failed, so
    // it cannot pass for a finished cleanup; an unknown mode reads as trash and a negative size as
    // 0.
    corrupt("UPDATE cleanup_receipts SET status = 'complete', mode = 'shred', estimated_bytes = -5 WHERE id = ?",
            {"middle"});
    store.appendResult("old", 0, {"/w/a", CandidateResult::Skipped{"x"}});
    // A skipped result with no message reads as an empty reason, and the receipt stays readable.
    corrupt("UPDATE cleanup_results SET message = NULL WHERE receipt_id = ?", {"old"});

    auto receipts = store.receipts().receipts;

    ASSERT_EQ(receipts.size(), 3u);
    EXPECT_EQ(receipts[0].id, "new");
    EXPECT_EQ(receipts[1].id, "middle");
    EXPECT_EQ(receipts[2].id, "old");
    EXPECT_EQ(receipts[1].status, CleanupStatus::failed);
    EXPECT_EQ(receipts[1].mode, CleanupMode::trash);
    EXPECT_EQ(receipts[1].estimatedBytes, 0u);
    EXPECT_EQ(receipts[2].results, (std::vector<CandidateResult>{{"/w/a", CandidateResult::Skipped{""}}}));
}

// Four receipts are damaged in different ways and one is left alone. Unlike an odd status or mode,
// a bad path list or result makes its receipt unreadable, but it may not take the others with it.
TEST_F(ReceiptStorage, ACorruptReceiptIsReportedWhileTheOthersStayReadable)
{
    for (const char* id : {"a", "b", "c", "d", "e"}) store.insertPlannedReceipt(plannedReceipt(id));
    for (const char* id : {"a", "b", "c", "d", "e"}) store.appendResult(id, 0, trashed("/w/x", 1, 2));
    corrupt("UPDATE cleanup_receipts SET paths_json = '{not json' WHERE id = ?", {"a"});
    // Valid JSON of the wrong element type, which must be told apart from text that is not JSON at
    // all.
    corrupt("UPDATE cleanup_receipts SET paths_json = '[1, 2]' WHERE id = ?", {"b"});
    corrupt("UPDATE cleanup_results SET trash_path = NULL WHERE receipt_id = ?", {"c"});
    corrupt("UPDATE cleanup_results SET outcome = 'shredded' WHERE receipt_id = ?", {"d"});

    auto history = store.receipts();

    ASSERT_EQ(history.receipts.size(), 1u);
    EXPECT_EQ(history.receipts.front().id, "e");
    // Keyed by receipt id, so the check does not depend on the order in which the failures are
    // reported.
    std::map<std::string, std::string> unreadable;
    for (const auto& entry : history.unreadable) unreadable[entry.receiptID] = entry.message;
    EXPECT_EQ(unreadable, (std::map<std::string, std::string>{
                              {"a", "corrupt cleanup_receipts.paths_json for row a: The given data was not valid JSON."},
                              {"b", "corrupt cleanup_receipts.paths_json for row b: Expected to decode String but "
                                    "found another type."},
                              {"c", "cleanup_results row for receipt c path /w/x is trashed but has no trash_path"},
                              {"d", "cleanup_results row for receipt d path /w/x has unknown outcome \"shredded\""},
                          }));
}

TEST_F(ReceiptStorage, TextsEndAtAnEmbeddedNulAndOddBytesStayReadable)
{
    auto receipt = plannedReceipt("r1");
    // The explicit length 16 counts 11 characters, the NUL and "tail"; without it the string would
    // stop at the NUL before reaching the store. Reading gives back the first 11.
    receipt.projectID = std::string("devdata:npm\0tail", 16);
    // The byte e9 alone is not valid UTF-8. The paths are kept as JSON text, where it becomes the
    // three bytes of U+FFFD, while a result's path has a column of its own.
    receipt.paths = {"/w/caf\xe9/build", "/w/plain"};
    store.insertPlannedReceipt(receipt);
    store.appendResult("r1", 0, {"/w/caf\xe9/build", CandidateResult::Removed{}});

    auto history = store.receipts();

    ASSERT_EQ(history.receipts.size(), 1u);
    const auto& read = history.receipts.front();
    EXPECT_EQ(read.projectID, "devdata:npm");
    // The list keeps its place and count; the result keeps the exact bytes.
    EXPECT_EQ(read.paths, (std::vector<std::string>{"/w/caf\xef\xbf\xbd/build", "/w/plain"}));
    EXPECT_EQ(read.results.front().path, "/w/caf\xe9/build");
}

TEST_F(ReceiptStorage, AProcessKilledMidCleanupLeavesItsReceiptWithTheResultsSoFar)
{
    // A real process is needed: an exception or an early return would still run the store's
    // destructor, which a kill does not.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own connection, as the application that was killed would have had.
        SQLiteStore own(korvane::records::FileURL::path(path));
        own.insertPlannedReceipt(plannedReceipt("running"));
        own.appendResult("running", 0, trashed("/w/a/node_modules", 2049, 131));
        own.appendResult("running", 1, {"/w/a/dist", CandidateResult::Skipped{"in use"}});
        // SIGKILL cannot be caught, so nothing is flushed or closed. What the parent reads was
        // already stored when each call returned.
        kill(getpid(), SIGKILL);
        // Reached only if the kill did not work. It ends the child without running the rest of the
        // tests, and the signal check in the parent then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto history = store.receipts();

    ASSERT_EQ(history.receipts.size(), 1u);
    const auto& receipt = history.receipts.front();
    // Still planned, since finalizing never happened. This is how an interrupted cleanup is told
    // from a finished one.
    EXPECT_EQ(receipt.status, CleanupStatus::planned);
    EXPECT_EQ(receipt.results, (std::vector<CandidateResult>{trashed("/w/a/node_modules", 2049, 131),
                                                             {"/w/a/dist", CandidateResult::Skipped{"in use"}}}));
    // A new open must also accept the file that the killed process left behind.
    SQLiteStore reopened(korvane::records::FileURL::path(path));
    EXPECT_EQ(reopened.receipts().receipts.size(), 1u);
}

// A file a newer Korvane wrote, whichever way it records its version, is read but never
// changed: every write is refused with a sentence, and the file keeps its version and rows.
TEST(ReceiptFile, ANewerSchemaIsReadButNeverWritten)
{
    // The header alone naming a newer schema is damage (see DamagedHistoryTests), not a newer Korvane.
    for (const std::string mark :
         {"UPDATE schema_version SET version = 99;", "UPDATE schema_version SET version = 99; PRAGMA user_version=99;"}) {
        // The first mark changes the version row alone; the second changes the header too. Either
        // must be taken as a newer file.
        SCOPED_TRACE(mark);
        TemporaryFolder folder;
        const auto path = folder.file("history.sqlite");
        {
            SQLiteStore first(folder.url("history.sqlite"));
            CleanupReceipt kept;
            kept.id = "kept";
            kept.projectID = "p";
            kept.status = CleanupStatus::completed;
            first.insertPlannedReceipt(kept);
        }
        rawConnection(path).exec(mark);

        SQLiteStore store(folder.url("history.sqlite"));

        ASSERT_TRUE(store.readOnlyReason().has_value());
        EXPECT_NE(store.readOnlyReason()->find("newer version of Korvane"), std::string::npos);
        EXPECT_NE(store.readOnlyReason()->find("99"), std::string::npos);
        ASSERT_EQ(store.receipts().receipts.size(), 1u);
        CleanupReceipt next;
        next.id = "next";
        next.projectID = "p";
        // Apart from the insert, the writes aim at the receipt that exists, so a refusal comes
        // from the version and not from an unknown id.
        const std::vector<std::function<void()>> writes{
            [&] { store.insertPlannedReceipt(next); },
            [&] { store.appendResult("kept", 0, {"/w/a", CandidateResult::Removed{}}); },
            [&] { store.finalizeReceipt("kept", CleanupStatus::failed, {}, 0); },
            [&] { store.updateReceiptStatus("kept", CleanupStatus::reverted); },
        };
        for (const auto& write : writes) {
            const auto error = thrownError(write);
            EXPECT_EQ(error.kind(), PersistenceError::Kind::newerSchema) << error.what();
        }
        auto db = rawConnection(path);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM cleanup_receipts").getInt(), 1);
        // The finalize and the status change above would both have altered this value.
        EXPECT_EQ(db.execAndGet("SELECT status FROM cleanup_receipts").getString(), "completed");
        // With the first mark only the row says 99, with the second both do, so the larger of the
        // two is 99 either way.
        EXPECT_EQ(std::max<long long>(storedSchemaVersion(db), db.execAndGet("PRAGMA user_version").getInt64()), 99);
    }
}

// Each moved item keeps its size, so a receipt finished from its results names what moved.
TEST(ReceiptFile, ResultsKeepTheBytesOfWhatMovedAndReceiptsTheirNote)
{
    TemporaryFolder folder;
    SQLiteStore store(folder.url("history.sqlite"));
    CleanupReceipt planned;
    planned.id = "r";
    planned.projectID = "p";
    store.insertPlannedReceipt(planned);
    CandidateResult moved{"/w/a/dist", CandidateResult::Trashed{"/t/files/dist", 1, 2}};
    // Larger than 4,294,967,295, so a size cut to 32 bits anywhere on the way would not match.
    moved.bytes = 5'000'000'000;
    store.appendResult("r", 0, moved);
    store.appendResult("r", 1, {"/w/a/.next", CandidateResult::Skipped{"changed"}});
    store.finalizeReceipt("r", CleanupStatus::partial, {"/w/a/dist"}, 5'000'000'000, "It stopped part-way.");

    auto history = store.receipts();
    ASSERT_EQ(history.receipts.size(), 1u);
    const auto& receipt = history.receipts.front();
    ASSERT_EQ(receipt.results.size(), 2u);
    EXPECT_EQ(receipt.results[0].bytes, 5'000'000'000u);
    // A skipped item moved nothing and was given no size; it must read as unknown, not as 0.
    EXPECT_EQ(receipt.results[1].bytes, std::nullopt);
    EXPECT_EQ(receipt.note, "It stopped part-way.");
    // Finalizing without a note clears the earlier one, so a caller that wants to keep it has to
    // pass it again.
    store.finalizeReceipt("r", CleanupStatus::partial, {"/w/a/dist"}, 5'000'000'000);
    EXPECT_EQ(store.receipts().receipts.front().note, std::nullopt);
}
