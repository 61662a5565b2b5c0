/*
 * Checks the count of bytes a file shares with no other file. FiemapTally is fed hand-made batches
 * of extents, so its sums and its stopping rule can be tested on any file system. The path-based
 * and folder-based privateSize calls then run on a real file and have to agree. What they should
 * answer depends on the file system under the temporary folder, so that test first asks which kind
 * it is.
 */
#include "korvane/platform/Fiemap.hpp"
#include "korvane/platform/PrivateSize.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvane::platform;

// The value initialisation clears the reserved fields too. The physical address is just the
// logical one moved by a constant.
fiemap_extent extent(std::uint64_t logical, std::uint64_t length, std::uint32_t flags)
{
    fiemap_extent e{};
    e.fe_logical = logical;
    e.fe_physical = logical + 0x100000;
    e.fe_length = length;
    e.fe_flags = flags;
    return e;
}

TEST(Fiemap, CountsOnlyExtentsThatAreNotShared)
{
    // The shape btrfs answers for a file partly reflinked into a copy, over two batches.
    std::vector<fiemap_extent> first{
        extent(0, 131072, FIEMAP_EXTENT_SHARED),
        extent(131072, 65536, 0),
    };
    std::vector<fiemap_extent> second{
        extent(196608, 4096, FIEMAP_EXTENT_UNWRITTEN),
        extent(200704, 8192, FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_ENCODED),
        extent(208896, 1000, FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_LAST),
    };
    // The first batch ends at 131072 + 65536 = 196608, which is where the next request has to
    // start. Without a LAST flag the tally stays open. The shared 131072 and 8192 bytes are left
    // out, while unwritten and inline extents count, giving 70632.
    FiemapTally tally;
    tally.add(first);
    EXPECT_FALSE(tally.finished());
    EXPECT_EQ(tally.nextOffset(), 196608u);
    tally.add(second);
    EXPECT_TRUE(tally.finished());
    EXPECT_EQ(tally.privateBytes(), 65536u + 4096u + 1000u);
}

TEST(Fiemap, EndsOnAnEmptyBatchOrOneThatDoesNotMoveForward)
{
    FiemapTally empty;
    empty.add({});
    EXPECT_TRUE(empty.finished());
    EXPECT_EQ(empty.privateBytes(), 0u);

    FiemapTally stuck;
    std::vector<fiemap_extent> batch{extent(0, 4096, 0)};
    // The batch ends at 4096 both times. The first call moves the offset from 0 to 4096; the
    // second moves it nowhere, which ends the tally although no extent carries the LAST flag.
    stuck.add(batch);
    EXPECT_FALSE(stuck.finished());
    stuck.add(batch);
    EXPECT_TRUE(stuck.finished()) << "a file system repeating itself must not loop for ever";
}

TEST(PrivateSize, OnlyFileSystemsThatShareExtentsAreAsked)
{
    EXPECT_TRUE(fileSystemTypeSharesExtents(0x9123683E)); // btrfs
    EXPECT_TRUE(fileSystemTypeSharesExtents(0x58465342)); // XFS
    EXPECT_TRUE(fileSystemTypeSharesExtents(0xCA451A4E)); // bcachefs
    EXPECT_FALSE(fileSystemTypeSharesExtents(0xEF53));    // ext2/3/4
    EXPECT_FALSE(fileSystemTypeSharesExtents(0x01021994)); // tmpfs
    EXPECT_FALSE(fileSystemTypeSharesExtents(0x794C7630)); // overlayfs
}

TEST(PrivateSize, AnswersOnlyForRegularFilesOnSharingFileSystems)
{
    std::string pattern = (fs::temp_directory_path() / "korvane-private-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and root can be
    // taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    korvane::testing::writeFile(root / "file", std::string(50000, 'z'));
    fs::create_symlink(root / "file", root / "link");
    mkfifo((root / "fifo").c_str(), 0600);

    struct statfs info {};
    ASSERT_EQ(statfs(root.c_str(), &info), 0);
    const bool sharing = fileSystemTypeSharesExtents(static_cast<std::int64_t>(info.f_type));

    auto size = privateSize((root / "file").string());
    if (sharing) {
        ASSERT_TRUE(size);
        // At least, not exactly: extents cover whole blocks, so with 4096-byte blocks 50000 bytes
        // take 13 blocks, or 53248 bytes.
        EXPECT_GE(*size, 50000u) << "a fresh file shares nothing";
    } else {
        EXPECT_FALSE(size) << "this file system cannot share extents";
    }
    // The link leads to a regular file that might get an answer, so it must not be followed.
    EXPECT_FALSE(privateSize((root / "link").string()));
    EXPECT_FALSE(privateSize((root / "fifo").string())) << "never opened, so it cannot block";
    EXPECT_FALSE(privateSize((root / "missing").string()));
    EXPECT_FALSE(privateSize(root.string()));

    PrivateSizeProbe probe;
    int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    auto file = fileInfo((root / "file").string());
    ASSERT_TRUE(file);
    // Both sides are optionals, so this also holds when neither call has an answer.
    EXPECT_EQ(probe.privateSize(folder, "file", *file), size);
    close(folder);
    fs::remove_all(root);
}

} // namespace
