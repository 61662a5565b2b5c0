#include "TestSupport.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/SQLiteStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <map>
#include <random>

using korvane::records::CandidateResult;
using korvane::records::CleanupMode;
using korvane::records::CleanupReceipt;
using korvane::records::CleanupStatus;
using korvane::records::Date;
using korvane::persistence::PersistenceError;
using korvane::persistence::SQLiteStore;
using namespace korvane::persistence::testing;

namespace {

namespace fs = std::filesystem;

// Hundreds of copies are opened and written: in memory where the machine has it, so the syncs
// cost nothing.
fs::path scratch()
{
    std::error_code error;
    return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

constexpr int receiptCount = 24;
constexpr int resultsPerReceipt = 100;

CleanupReceipt planned(const std::string& id, double createdAt)
{
    CleanupReceipt receipt;
    receipt.id = id;
    receipt.projectID = "project-" + id;
    receipt.mode = CleanupMode::trash;
    receipt.createdAt = Date{createdAt};
    receipt.status = CleanupStatus::planned;
    receipt.wakeCommand = "npm ci --ignore-scripts";
    return receipt;
}

CandidateResult result(int receipt, int ordinal)
{
    const std::string name = "r" + std::to_string(receipt) + "-" + std::to_string(ordinal);
    return {"/home/user/code/shop/packages/" + name + "/node_modules",
            CandidateResult::Trashed{"/home/user/.local/share/Trash/files/" + name, 64769,
                                     static_cast<std::uint64_t>(1'000'000 + receipt * 1000 + ordinal), 1'700'000'000}};
}

// A history as a few weeks of use leave it: receipts finished, each with its results.
void writeHistory(const std::string& path, int receipts = receiptCount, int results = resultsPerReceipt)
{
    SQLiteStore store(korvane::records::FileURL::path(path));
    for (int r = 0; r < receipts; ++r) {
        const std::string id = "receipt-" + std::to_string(r);
        store.insertPlannedReceipt(planned(id, 700'000'000.0 + r));
        std::vector<std::string> paths;
        for (int i = 0; i < results; ++i) {
            store.appendResult(id, i, result(r, i));
            // A few paths keep reading each copy quick; the results are what a flip may lose.
            if (i < 5) paths.push_back(result(r, i).path);
        }
        store.finalizeReceipt(id, CleanupStatus::completed, paths, 4096u * static_cast<unsigned>(results));
    }
}

// What became of one damaged copy, as the user would meet it.
enum class Met { found, intact, silentLoss, readOnly, writeReportedDone };

std::string describe(Met met)
{
    switch (met) {
    case Met::found: return "found";
    case Met::intact: return "intact";
    case Met::silentLoss: return "results lost without a word";
    case Met::readOnly: return "read as a newer version";
    case Met::writeReportedDone: return "a write reported done though reads fail";
    }
    return "?";
}

Met open(const std::string& path)
{
    std::unique_ptr<SQLiteStore> store;
    try {
        store = korvane::persistence::openSettingAsideDamage(korvane::records::FileURL::path(path));
    } catch (const PersistenceError&) {
        return Met::found;
    }
    if (store->readOnlyReason()) return Met::readOnly;
    if (!store->notices().empty()) return Met::found;
    bool readable = true;
    std::size_t receipts = 0;
    std::size_t results = 0;
    try {
        const auto history = store->receipts();
        if (!history.unreadable.empty()) return Met::found;
        receipts = history.receipts.size();
        for (const auto& receipt : history.receipts) results += receipt.results.size();
    } catch (const PersistenceError&) {
        readable = false;
    }
    try {
        store->insertPlannedReceipt(planned("after-damage", 800'000'000));
        store->appendResult("after-damage", 0, result(99, 0));
    } catch (const PersistenceError&) {
        return Met::found;
    }
    if (!readable) return Met::writeReportedDone;
    if (receipts != receiptCount || results != std::size_t{receiptCount} * resultsPerReceipt) return Met::silentLoss;
    return Met::intact;
}

} // namespace

// Bytes of a real history flipped as a bad sector would: every copy is either read whole, or its
// damage is found (set aside and told, or a failure that says so). None loses results without a
// word, none reads as a newer version's history, none takes a write while its reads fail.
TEST(DamagedHistory, EverySeededFlipIsReadWholeOrFound)
{
    korvane::testing::TemporaryFolder folder(scratch());
    const std::string original = (folder.path() / "original.sqlite").string();
    writeHistory(original);
    ASSERT_FALSE(fs::exists(original + "-wal"));
    std::string bytes = readFile(original);
    ASSERT_GT(bytes.size(), 100'000u);

    std::mt19937 random(49);
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255);
    std::map<Met, int> met;
    for (int flip = 0; flip < 400; ++flip) {
        const std::size_t at = position(random);
        const auto by = static_cast<char>(mask(random));
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ by);
        korvane::testing::TemporaryFolder place(folder.path());
        const std::string path = (place.path() / "history.sqlite").string();
        writeFile(path, damaged);
        const Met outcome = open(path);
        ++met[outcome];
        if (outcome != Met::found && outcome != Met::intact)
            ADD_FAILURE() << "flip " << flip << " at byte " << at << " (xor " << int(static_cast<unsigned char>(by))
                          << "): " << describe(outcome);
    }
    std::string tally;
    for (const auto& [outcome, count] : met) tally += describe(outcome) + ": " + std::to_string(count) + "; ";
    RecordProperty("outcomes", tally);
    std::cout << "400 seeded flips: " << tally << "\n";
}

// A header that names a schema its version row doesn't is damage, not a newer version: set aside
// and told, and the history opens writable.
TEST(DamagedHistory, AHeaderNamingAnotherSchemaIsDamageUnlessTheVersionRowAgrees)
{
    struct Case {
        std::string name;
        std::int64_t header;
        std::int64_t row;
        bool newer;
    };
    const std::vector<Case> cases{
        {"header flipped to a huge schema", 33554440, SQLiteStore::currentSchemaVersion, false},
        {"header one ahead, row current", SQLiteStore::currentSchemaVersion + 1, SQLiteStore::currentSchemaVersion,
         false},
        {"header ahead of a row also ahead", 33554440, SQLiteStore::currentSchemaVersion + 1, false},
        {"row ahead: a newer Korvane", SQLiteStore::currentSchemaVersion, SQLiteStore::currentSchemaVersion + 1, true},
        {"both one ahead: a newer Korvane", SQLiteStore::currentSchemaVersion + 1,
         SQLiteStore::currentSchemaVersion + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.file("history.sqlite");
        writeHistory(path, 3, 5);
        {
            auto db = rawConnection(path);
            db.exec("PRAGMA user_version=" + std::to_string(c.header) + ";");
            db.exec("UPDATE schema_version SET version=" + std::to_string(c.row) + ";");
        }
        auto store = korvane::persistence::openSettingAsideDamage(korvane::records::FileURL::path(path));
        EXPECT_EQ(store->readOnlyReason().has_value(), c.newer);
        if (c.newer) continue;
        ASSERT_EQ(store->notices().size(), 1u);
        EXPECT_NE(store->notices().front().find("damaged"), std::string::npos) << store->notices().front();
        EXPECT_NO_THROW(store->insertPlannedReceipt(planned("after", 800'000'000)));
    }
}

// The header's read and write versions past what SQLite knows leave the file unreadable or read
// only for good: that is damage too, found at the open.
TEST(DamagedHistory, AHeaderWithAnUnknownFormatIsDamage)
{
    for (const std::size_t offset : {std::size_t{18}, std::size_t{19}}) {
        SCOPED_TRACE(offset);
        TemporaryFolder folder;
        const std::string path = folder.file("history.sqlite");
        writeHistory(path, 3, 5);
        std::string bytes = readFile(path);
        bytes[offset] = 3;
        writeFile(path, bytes);

        auto store = korvane::persistence::openSettingAsideDamage(korvane::records::FileURL::path(path));
        ASSERT_EQ(store->notices().size(), 1u);
        EXPECT_NE(store->notices().front().find("set it aside"), std::string::npos) << store->notices().front();
        EXPECT_FALSE(store->readOnlyReason());
        EXPECT_NO_THROW(store->insertPlannedReceipt(planned("after", 800'000'000)));
        EXPECT_EQ(store->receipts().receipts.size(), 1u);
    }
}
