/*
 * Checks that a device number survives its conversion to a signed 64-bit integer, and that a
 * file's identity is the device and inode of the directory entry itself. Hard links therefore
 * compare equal, while a symbolic link has an identity of its own.
 */
#include "korvane/platform/FileIdentity.hpp"

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Processes.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <limits>

using korvane::platform::encodedDevice;
using korvane::platform::fileIdentity;

TEST(FileIdentity, DeviceIsTheSixtyFourBitsOfDevT)
{
    struct Case {
        dev_t device;
        std::int64_t encoded;
    };
    // The third case packs to 0xFFFFF00000000001, whose signed reading is -0xFFFFFFFFFFF. The last
    // two have all bits set, which reads as -1, and only the top bit set, which is the smallest
    // value.
    const Case cases[]{
        {0, 0},
        {makedev(8, 1), static_cast<std::int64_t>(makedev(8, 1))},
        // A large major number sets the top bit: the value turns negative, not truncated.
        {makedev(0xFFFFF000u, 1u), -0xFFFFFFFFFFFll},
        {std::numeric_limits<dev_t>::max(), -1},
        {static_cast<dev_t>(1) << 63, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(encodedDevice(c.device), c.encoded);
        // The way back goes through the unsigned type of the same width, so negative values return
        // to their original bits.
        EXPECT_EQ(static_cast<dev_t>(static_cast<std::uint64_t>(encodedDevice(c.device))), c.device) << "no bit is lost";
    }
}

TEST(FileIdentity, NamesTheEntryItselfNotWhatALinkPointsTo)
{
    korvane::testing::TemporaryFolder work;
    korvane::testing::writeFile(work / "file", "x");
    korvane::testing::fs::create_hard_link(work / "file", work / "hard");
    korvane::testing::fs::create_symlink(work / "file", work / "soft");

    auto file = fileIdentity(work / "file");
    ASSERT_TRUE(file);
    // lstat, unlike stat, describes a link itself, which matches what the identity is meant to
    // name.
    struct stat info {};
    ASSERT_EQ(::lstat((work / "file").c_str(), &info), 0);
    EXPECT_EQ(file->device, encodedDevice(info.st_dev));
    EXPECT_EQ(file->inode, info.st_ino);
    EXPECT_EQ(fileIdentity(work / "hard"), file);
    ASSERT_TRUE(fileIdentity(work / "soft"));
    EXPECT_NE(fileIdentity(work / "soft")->inode, file->inode);
    EXPECT_FALSE(fileIdentity(work / "missing"));
}
