/*
 * Runs the step made by emptyTrashStep against a real Trash under a temporary HOME, and checks
 * which items it deletes and how the stored receipts change. The disk tests trash real folders
 * with platform::moveToTrash, record each one's path and identity through storeReceipt, then run
 * the step in a ReliefController. Rows, files and reloaded receipts are compared afterwards. The
 * environment variables are set before any history is built or item is moved, so that order has to
 * stay. A last table test needs no disk and checks how an emptying outcome becomes a step result.
 */
#include "Support/FullHistory.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/HistoryStore.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/ReliefController.hpp"

#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/platform/Trash.hpp"
#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Results.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::readFile;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using records::CandidateResult;
using records::CleanupReceipt;
using records::CleanupStatus;
using testing::waitUntil;

// Counts space on disk rather than file length, and adds the blocks of each folder to those of its
// contents. With 4 KiB blocks, a 30,000-byte file takes 8 blocks, so it counts as 32,768 bytes.
std::uint64_t allocatedTree(const fs::path& path)
{
    // lstat looks at a link itself, so a link to a folder is not descended into and its target
    // adds nothing to the sum.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // st_blocks is in units of 512 bytes on Linux, whatever block size the file system uses.
    std::uint64_t bytes = static_cast<std::uint64_t>(info.st_blocks) * 512;
    if (S_ISDIR(info.st_mode))
        for (const auto& entry : fs::directory_iterator(path)) bytes += allocatedTree(entry.path());
    return bytes;
}

// Records the device, inode and birth time beside the Trash path, so that a different item found
// later under the same path can be told apart. The entry must hold an identity, because it is
// dereferenced here.
CandidateResult trashedResult(const std::string& original, const platform::TrashedEntry& entry)
{
    return {original, CandidateResult::Trashed{entry.trashPath, entry.identity->device, entry.identity->inode,
                                               entry.birthTime}};
}

// The history is written from a thread of its own, as the application's pool does.
void storeReceipt(HistoryStore& history, const std::string& id, CleanupStatus status,
                  const std::vector<CandidateResult>& results)
{
    // get() blocks until the thread has finished, which keeps the captured references valid. It
    // also rethrows what the thread threw, so a failed write reaches the calling test.
    std::async(std::launch::async, [&] {
        CleanupReceipt receipt;
        receipt.id = id;
        receipt.projectID = "project-" + id;
        // The planned receipt goes in first, the results follow under their index, and the final
        // status is written last.
        history.insertPlannedReceipt(receipt);
        for (std::size_t i = 0; i < results.size(); ++i) history.appendResult(id, static_cast<int>(i), results[i]);
        history.finalizeReceipt(id, status, {}, 1'000);
    }).get();
}

// Members are built from top to bottom and destroyed in reverse: the history is created once both
// variables point into root, and is gone before they and the folder are.
class KorvaneTrashTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    ScopedEnvironment homeVariable{"HOME", root / "home"};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", root / "home/.local/share"};
    HistoryStore history{nullptr, {}, false};

    void SetUp() override { fs::create_directories(root.path() / "home/.local/share"); }

    void store(const std::string& id, CleanupStatus status, const std::vector<CandidateResult>& results)
    {
        storeReceipt(history, id, status, results);
    }
    // Reloads before reading, so the map shows what is stored and not what the history held
    // earlier. The reload reports through a callback, hence the wait.
    std::map<std::string, CleanupStatus> statuses()
    {
        bool done = false;
        history.reloadReceipts([&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        std::map<std::string, CleanupStatus> result;
        for (const auto& receipt : history.receipts()) result[receipt.id] = receipt.status;
        return result;
    }
};

// Five stored receipts each stand for one case: an item still in place, one replaced by another
// folder, one already gone, one whose receipt is reverted, and one with nothing in the Trash.
TEST_F(KorvaneTrashTest, DeletesOnlyKorvanesOwnItemsAndMarksTheirReceipts)
{
    const std::string work = root / "work";
    writeFile(work + "/outside/keep.txt", "not Korvane's");
    writeFile(work + "/web/node_modules/react/index.js", std::string(30'000, 'r'));
    // Deleting the tree has to remove this link without touching the folder it points to.
    fs::create_symlink(work + "/outside", work + "/web/node_modules/react/link-outside");
    // Measured before the move, since the path no longer exists afterwards.
    const auto ownBytes = allocatedTree(work + "/web/node_modules");
    auto ours = korvane::testing::succeeded(platform::moveToTrash(work + "/web/node_modules"));

    writeFile(work + "/api/dist/app.js", "built");
    auto replaced = korvane::testing::succeeded(platform::moveToTrash(work + "/api/dist"));
    // Someone else's folder now lies under the same name; it was made first, so its inode differs.
    const std::string trashFiles = root / "home/.local/share/Trash/files";
    writeFile(trashFiles + "/made-elsewhere/notes.txt", "someone else's");
    fs::remove_all(replaced.trashPath);
    fs::rename(trashFiles + "/made-elsewhere", replaced.trashPath);

    writeFile(work + "/old/build/out.o", "gone");
    auto gone = korvane::testing::succeeded(platform::moveToTrash(work + "/old/build"));
    // The receipt still names this item, but nothing is left at its Trash path when the step runs.
    fs::remove_all(gone.trashPath);

    writeFile(work + "/back/cache/c", "put back already, then trashed by hand");
    // This item is in the Trash with a matching identity. Only the reverted status of its receipt
    // keeps the step from deleting it.
    auto revertedItem = korvane::testing::succeeded(platform::moveToTrash(work + "/back/cache"));

    // The skipped second result checks that a receipt can become emptied although not all of its
    // results were trashed.
    store("ours", CleanupStatus::completed, {trashedResult(work + "/web/node_modules", ours),
                                             {work + "/web/.next", CandidateResult::Skipped{"In use"}}});
    store("replaced", CleanupStatus::partial, {trashedResult(work + "/api/dist", replaced)});
    store("gone", CleanupStatus::completed, {trashedResult(work + "/old/build", gone)});
    store("reverted", CleanupStatus::reverted, {trashedResult(work + "/back/cache", revertedItem)});
    // A removed result has no Trash entry, so this receipt must keep its status.
    store("tools", CleanupStatus::completed, {{"npm cache clean", CandidateResult::Removed{}}});

    // The step runs under the run's receipt, as Free Space Now runs it.
    ReliefController controller;
    bool finished = false;
    // run only reports that the run was accepted; the end comes through the callback, so the
    // assertions below have to wait for it.
    ASSERT_TRUE(controller.run({emptyTrashStep("empty-trash", "Empty Korvane's items in the Trash", history, &controller)},
                               std::nullopt, std::nullopt, &history, [&] { finished = true; }));
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    ASSERT_EQ(controller.rows().size(), 1u);
    EXPECT_EQ(controller.rows()[0].status, ReliefRowStatus{ReliefRowStatus::Done{ownBytes}});
    EXPECT_EQ(controller.freedBytes(), ownBytes) << "only what was deleted counts";
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ours.trashPath)));
    EXPECT_FALSE(fs::exists(ours.infoPath));
    EXPECT_EQ(readFile(work + "/outside/keep.txt"), "not Korvane's") << "the link inside was followed";
    EXPECT_EQ(readFile(replaced.trashPath + "/notes.txt"), "someone else's");
    EXPECT_TRUE(fs::exists(revertedItem.trashPath));

    auto now = statuses();
    EXPECT_EQ(now["ours"], CleanupStatus::emptied);
    // Nothing of these is Korvane's in the Trash any more.
    EXPECT_EQ(now["replaced"], CleanupStatus::emptied);
    EXPECT_EQ(now["gone"], CleanupStatus::emptied);
    EXPECT_EQ(now["reverted"], CleanupStatus::reverted);
    EXPECT_EQ(now["tools"], CleanupStatus::completed);
    // Five receipts were stored above and the run adds one, which makes six.
    EXPECT_EQ(history.receipts().size(), 6u) << "the run's own receipt beside the others";
}

TEST(KorvaneTrashOnAFullDisk, EmptyingGoesFirstAndWhatItFreesLetsTheRunAndTheNextCleanupBeRecorded)
{
    TemporaryFolder root;
    // The home folder is a disk of 16 MiB, so the history, the work folder and the Trash share one
    // small space and deleting from the Trash makes room for receipts.
    korvane::testing::SmallDisk disk{root / "home", 16 * 1024 * 1024};
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    ScopedEnvironment homeVariable{"HOME", root / "home"};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", root / "home/.local/share"};
    fs::create_directories(root.path() / "home/.local/share");
    HistoryStore history{nullptr, {}, false};
    auto store = [&](const std::string& id, const std::vector<CandidateResult>& results) {
        storeReceipt(history, id, CleanupStatus::completed, results);
    };

    const std::string work = root / "home/work";
    // 3 << 20 is 3,145,728 bytes, the space the emptying is expected to give back.
    writeFile(work + "/web/node_modules/big.bin", std::string(3 << 20, 'b'));
    auto earlier = korvane::testing::succeeded(platform::moveToTrash(work + "/web/node_modules"));
    store("earlier", {trashedResult(work + "/web/node_modules", earlier)});
    // The disk fills after each cleanup recorded in the room the history keeps, until that room is spent.
    testing::leaveNoRoomForAReceipt(disk, history);

    ReliefController controller;
    // Shared, because the step's function is copied into the controller and the test reads the
    // same counter afterwards.
    auto cleanupRuns = std::make_shared<int>(0);
    ReliefStep recorded;
    recorded.id = "cleanup";
    recorded.title = "A cleanup that keeps the run's receipt";
    // This step may run only once the run's receipt is written, which the full disk prevents until
    // the emptying has freed space.
    recorded.needsRunReceipt = true;
    recorded.tool = "cleanup";
    recorded.run = [cleanupRuns](auto done) {
        ++*cleanupRuns;
        done(ReliefStepResult::freed(0));
    };
    bool finished = false;
    // The emptying is listed second on purpose: the run succeeds only if it is brought forward.
    ASSERT_TRUE(controller.run({recorded, emptyTrashStep("empty-trash", "Empty Korvane's items in the Trash", history, &controller)},
                               std::nullopt, std::nullopt, &history, [&] { finished = true; }));
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    ASSERT_EQ(controller.rows().size(), 2u);
    // Rows keep the order of the list passed in, so the emptying is row 1 although it ran first.
    const auto* emptied = std::get_if<ReliefRowStatus::Done>(&controller.rows()[1].status.value);
    ASSERT_TRUE(emptied) << "the emptying did not run";
    // A lower bound, because the freed figure counts allocated blocks, which can exceed the file's
    // length.
    EXPECT_GE(emptied->bytes, std::uint64_t{3} << 20);
    EXPECT_FALSE(fs::exists(fs::symlink_status(earlier.trashPath)));
    EXPECT_EQ(*cleanupRuns, 1) << "the step that needs the run's receipt did not run";
    ASSERT_TRUE(controller.receiptID()) << "the run was not recorded";

    // What the emptying freed lets the next cleanup record and move.
    writeFile(work + "/api/dist/app.js", "built");
    auto next = korvane::testing::succeeded(platform::moveToTrash(work + "/api/dist"));
    ASSERT_NO_THROW(store("next", {trashedResult(work + "/api/dist", next)}));
    bool reloaded = false;
    history.reloadReceipts([&] { reloaded = true; });
    ASSERT_TRUE(waitUntil([&] { return reloaded; }));
    const auto receipts = history.receipts();
    // The list also holds the receipts "earlier" and "next", so the run's own is looked up by its
    // id.
    auto run = std::find_if(receipts.begin(), receipts.end(), [&](const auto& r) { return r.id == *controller.receiptID(); });
    ASSERT_NE(run, receipts.end());
    EXPECT_EQ(run->results.size(), 2u) << "both steps' results are in the run's receipt";
    EXPECT_TRUE(std::any_of(receipts.begin(), receipts.end(), [](const auto& r) { return r.id == "next"; }));
}

// In these cases the second number counts deleted items and the third those that failed. With 2
// and 1 the result is partial, 2 of 3; with 0 and 3 it is a plain failure. The fourth number does
// not turn the first case into a partial one.
TEST(KorvaneTrash, ResultsOfAPartlyFailedDeletionKeepTheirCount)
{
    struct Case {
        TrashEmptyingOutcome outcome;
        ReliefStepResult expected;
    };
    const Case cases[] = {
        {{500, 2, 0, 1, {"a"}, std::nullopt}, ReliefStepResult::freed(500)},
        {{0, 0, 0, 0, {}, std::nullopt}, ReliefStepResult::freed(0)},
        {{500, 2, 1, 0, {"a"}, "Korvane couldn't delete x from the Trash: Busy."},
         ReliefStepResult::partial(500, false, 2, 3, "Korvane couldn't delete x from the Trash: Busy.")},
        {{0, 0, 3, 0, {}, "Korvane couldn't delete x from the Trash: Busy."},
         ReliefStepResult::failed("Korvane couldn't delete x from the Trash: Busy.")},
    };
    for (const auto& c : cases) EXPECT_EQ(reliefResult(c.outcome), c.expected);
}

} // namespace
} // namespace korvane::desktop
