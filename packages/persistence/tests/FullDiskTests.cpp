#include "TestSupport.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/testing/Mounts.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

using korvane::records::CandidateResult;
using korvane::records::CleanupMode;
using korvane::records::CleanupReceipt;
using korvane::records::CleanupStatus;
using korvane::records::Date;
using korvane::persistence::PersistenceError;
using korvane::persistence::SQLiteStore;
using korvane::testing::SmallDisk;
using namespace korvane::persistence::testing;

namespace {

constexpr std::uint64_t diskBytes = 16 * 1024 * 1024;

CleanupReceipt planned(const std::string& id)
{
    CleanupReceipt receipt;
    receipt.id = id;
    receipt.projectID = "shop";
    receipt.mode = CleanupMode::trash;
    receipt.createdAt = Date::now();
    receipt.status = CleanupStatus::planned;
    return receipt;
}

// What a cleanup writes, in the order it writes it: the receipt before anything moves, one
// result per folder as it goes, the final status at the end.
void recordCleanup(SQLiteStore& store, const std::string& id, int folders)
{
    store.insertPlannedReceipt(planned(id));
    std::vector<std::string> paths;
    for (int i = 0; i < folders; ++i) {
        const std::string path = "/home/u/shop/packages/p" + std::to_string(i) + "/node_modules";
        store.appendResult(id, i,
                           {path, CandidateResult::Trashed{"/home/u/.local/share/Trash/files/node_modules." +
                                                               std::to_string(i),
                                                           64769, 1000u + static_cast<unsigned>(i), 1700000000}});
        paths.push_back(path);
    }
    store.finalizeReceipt(id, CleanupStatus::completed, paths, 1'000'000);
}

void expectRecorded(SQLiteStore& store, const std::string& id, std::size_t folders)
{
    const auto history = store.receipts();
    const auto found = std::find_if(history.receipts.begin(), history.receipts.end(),
                                    [&](const CleanupReceipt& receipt) { return receipt.id == id; });
    ASSERT_NE(found, history.receipts.end()) << id;
    EXPECT_EQ(found->status, CleanupStatus::completed);
    EXPECT_EQ(found->results.size(), folders);
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk->mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here: " << std::strerror(errno);
    }

    korvane::testing::TemporaryFolder folder;
    std::string at = folder.makeFolder("data");
    std::unique_ptr<SmallDisk> disk = std::make_unique<SmallDisk>(at, diskBytes);
    korvane::records::FileURL url = korvane::records::FileURL::path(at + "/history.sqlite");
};

} // namespace

// The disk fills while Korvane runs: the cleanup that would give space back is still recorded.
TEST_F(FullDisk, AnOpenHistoryStillRecordsACleanupAtZeroBytesFree)
{
    auto store = korvane::persistence::openSettingAsideDamage(url);
    recordCleanup(*store, "before", 3);
    ASSERT_EQ(disk->fill(), 0u);

    for (int folders : {1, 40, 400}) {
        const std::string id = "full-" + std::to_string(folders);
        ASSERT_NO_THROW(recordCleanup(*store, id, folders)) << folders << " folders";
        expectRecorded(*store, id, static_cast<std::size_t>(folders));
    }
    expectRecorded(*store, "before", 3);
}

// Korvane starts on a disk that filled while it was closed.
TEST_F(FullDisk, AHistoryOpenedAtZeroBytesFreeRecordsACleanup)
{
    {
        auto store = korvane::persistence::openSettingAsideDamage(url);
        recordCleanup(*store, "before", 3);
    }
    ASSERT_EQ(disk->fill(), 0u);

    std::unique_ptr<SQLiteStore> store;
    ASSERT_NO_THROW(store = korvane::persistence::openSettingAsideDamage(url));
    ASSERT_NO_THROW(recordCleanup(*store, "full", 40));
    expectRecorded(*store, "full", 40);
    expectRecorded(*store, "before", 3);
}

// The disk fills again after a cleanup recorded in the kept room, before what it freed is seen (a
// tool's clean that frees space needs a receipt of its own too): the next cleanup still records.
TEST_F(FullDisk, TheRoomKeptServesAgainWhenTheDiskFillsAgain)
{
    auto store = korvane::persistence::openSettingAsideDamage(url);
    recordCleanup(*store, "before", 3);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(disk->fill(), 0u);
        const std::string id = "full-" + std::to_string(round);
        ASSERT_NO_THROW(recordCleanup(*store, id, 40)) << "the disk filled " << round + 1 << " times";
        expectRecorded(*store, id, 40);
    }
    expectRecorded(*store, "before", 3);
}

// The room the history kept for itself comes back once the user has freed space, ready for the
// next time the disk fills.
TEST_F(FullDisk, TheRoomKeptComesBackOnceSpaceIsFreed)
{
    auto store = korvane::persistence::openSettingAsideDamage(url);
    ASSERT_EQ(disk->fill(), 0u);
    recordCleanup(*store, "first", 40);
    disk->empty();
    recordCleanup(*store, "after", 1);
    ASSERT_EQ(disk->fill(), 0u);

    ASSERT_NO_THROW(recordCleanup(*store, "second", 40));
    expectRecorded(*store, "second", 40);
}

// A first start on a disk already full: nothing can be written, and the failure says so and
// what to do, never a bare "disk I/O error".
TEST_F(FullDisk, WhereNothingCanBeWrittenTheFailureSaysWhatToDo)
{
    ASSERT_EQ(disk->fill(), 0u);
    const auto error = thrownError([&] { korvane::persistence::openSettingAsideDamage(url); });
    EXPECT_TRUE(error.isFull()) << error.sqliteCode();
    EXPECT_NE(error.description().find("disk"), std::string::npos) << error.description();
    EXPECT_NE(error.description().find("full"), std::string::npos) << error.description();
    EXPECT_NE(error.description().find("Trash"), std::string::npos) << error.description();
}
