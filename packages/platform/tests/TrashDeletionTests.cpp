/*
 * Checks that deleting from the Trash removes only the very item that was moved there. Each of the
 * first two tests moves something with moveToTrash, then hands the returned path and identity to
 * deleteFromTrash and looks at the status, the freed bytes and what is left on disk. The last one
 * offers a folder that was never in a Trash. Files placed outside, or swapped in under the same
 * name, must survive with their contents.
 */
#include "korvane/platform/Trash.hpp"

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Processes.hpp"
#include "korvane/testing/Results.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvane::testing;
using korvane::platform::deleteFromTrash;
using korvane::platform::ItemIdentity;
using korvane::platform::moveToTrash;
using korvane::platform::TrashDeletion;
using korvane::platform::TrashedEntry;

namespace {

// The entry must hold an identity, as it is dereferenced unchecked; the birth time may be absent
// and is passed on as it is.
ItemIdentity identityOf(const TrashedEntry& entry) { return {*entry.identity, entry.birthTime}; }

// Allocated bytes of everything under `path`, links themselves and never what they point to.
std::uint64_t allocatedTree(const fs::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // st_blocks counts units of 512 bytes whatever the file system's block size. A 20,000 byte
    // file stored in five 4096 byte blocks reports 40 units, so 20,480 bytes.
    std::uint64_t bytes = static_cast<std::uint64_t>(info.st_blocks) * 512;
    // lstat reports a link to a folder as a link, so the recursion never enters it.
    if (S_ISDIR(info.st_mode))
        for (const auto& entry : fs::directory_iterator(path)) bytes += allocatedTree(entry.path());
    return bytes;
}

TEST(TrashDeletion, DeletesKorvanesItemAndItsRecordWithoutFollowingLinks)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "outside/keep.txt", "not Korvane's");
    writeFile(work / "outside/folder/keep.txt", "not Korvane's either");
    writeFile(work / "p/node_modules/a/index.js", std::string(20'000, 'x'));
    writeFile(work / "p/node_modules/b.js", "b");
    fs::create_symlink(work / "outside/keep.txt", work / "p/node_modules/link-to-file");
    fs::create_directory_symlink(work / "outside/folder", work / "p/node_modules/a/link-to-folder");
    // Measured before the move, while the tree is still at its first path; the count includes the
    // two links but not their targets.
    const auto expectedBytes = allocatedTree(work / "p/node_modules");

    auto moved = succeeded(moveToTrash(work / "p/node_modules"));
    auto deletion = deleteFromTrash(moved.trashPath, identityOf(moved));
    EXPECT_EQ(deletion.status, TrashDeletion::Status::deleted);
    EXPECT_EQ(deletion.freedBytes, expectedBytes);
    // symlink_status looks at the entry itself, so even a link whose target is gone would be
    // noticed here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(moved.trashPath)));
    EXPECT_FALSE(fs::exists(moved.infoPath)) << "no ghost entry stays in the Trash";
    EXPECT_EQ(readFile(work / "outside/keep.txt"), "not Korvane's");
    EXPECT_EQ(readFile(work / "outside/folder/keep.txt"), "not Korvane's either");

    // Deleting it again finds nothing.
    EXPECT_EQ(deleteFromTrash(moved.trashPath, identityOf(moved)).status, TrashDeletion::Status::notInTrash);

    // A moved link goes itself; what it points to stays.
    fs::create_symlink(work / "outside/keep.txt", work / "p/link");
    auto link = succeeded(moveToTrash(work / "p/link"));
    EXPECT_EQ(deleteFromTrash(link.trashPath, identityOf(link)).status, TrashDeletion::Status::deleted);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link.trashPath)));
    EXPECT_EQ(readFile(work / "outside/keep.txt"), "not Korvane's");
}

TEST(TrashDeletion, AnItemReplacedByAnotherOfTheSameNameStays)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "p/cache/old.bin", "Korvane moved this");
    auto moved = succeeded(moveToTrash(work / "p/cache"));
    // The stranger exists before the original goes, so it cannot take over its inode.
    writeFile(home.trash() + "/files/stranger/mine.txt", "someone else's");
    // The original must go first: its path has to be free for the rename, which puts the other
    // folder there under the same name but with its own inode.
    fs::remove_all(moved.trashPath);
    fs::rename(home.trash() + "/files/stranger", moved.trashPath);

    auto deletion = deleteFromTrash(moved.trashPath, identityOf(moved));
    EXPECT_EQ(deletion.status, TrashDeletion::Status::notTheMovedItem);
    EXPECT_EQ(deletion.freedBytes, 0u);
    EXPECT_EQ(readFile(moved.trashPath + "/mine.txt"), "someone else's");
    // A refused deletion leaves the info record in place too.
    EXPECT_TRUE(fs::exists(moved.infoPath));

    // The same inode born at another time is another item too.
    writeFile(work / "q/cache/old.bin", "x");
    auto other = succeeded(moveToTrash(work / "q/cache"));
    // Not every file system reports a birth time; without one there is nothing to tell apart and
    // this part is skipped.
    if (other.birthTime) {
        // Only the birth time in this copy is changed, so the inode still matches and the refusal
        // must come from the time alone.
        auto older = identityOf(other);
        *older.birthTime -= 1'000'000'000;
        EXPECT_EQ(deleteFromTrash(other.trashPath, older).status, TrashDeletion::Status::notTheMovedItem);
        EXPECT_TRUE(fs::exists(other.trashPath));
    }
}

TEST(TrashDeletion, NothingOutsideATrashFilesFolderIsDeleted)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "files/p/keep.txt", "a project folder named files");
    // The identity is the folder's real one, so a mismatch can't explain the refusal; its place on
    // disk must.
    auto identity = korvane::platform::entryStatusWithoutLinks(work / "files/p");
    ASSERT_TRUE(identity);
    // A parent named "files" is not enough to count as a Trash, and neither is the relative path
    // tried next.
    EXPECT_EQ(deleteFromTrash(work / "files/p", identity->identity).status, TrashDeletion::Status::notInTrash);
    EXPECT_EQ(deleteFromTrash("files/p", identity->identity).status, TrashDeletion::Status::notInTrash);
    EXPECT_TRUE(fs::exists(work / "files/p/keep.txt"));
}

} // namespace
