// The fixture writers end the test at a write the disk or the permissions refused, naming the
// path and the errno, instead of leaving a short file for a later assertion to trip over.
#include "korvane/testing/AnotherUser.hpp"
#include "korvane/testing/FixtureGit.hpp"
#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryTree.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korvane::testing;

// What the fixture call threw, or nothing when it went through.
std::optional<std::string> failureOf(const std::function<void()>& call)
{
    try {
        // Anything thrown that is not a std::exception passes through and reaches the test runner.
        call();
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    }
    return std::nullopt;
}

// Follows links, and answers 0 for a missing file as well as for an empty one. It serves a failure
// message, not a check.
std::uint64_t fileSize(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    }

    // The order of these three members matters: scratch makes the folder, `at` names it, and the
    // disk is mounted there last. Destruction runs in reverse, so the disk goes before the folder
    // under it. Its size is 1 << 20 bytes, which is 1 MiB.
    TemporaryFolder scratch;
    std::string at = scratch.makeFolder("disk");
    SmallDisk disk{at, 1 << 20};
};

TEST_F(FullDiskTest, EveryWriterEndsTheTestNamingThePathAndTheErrno)
{
    if (IsSkipped()) return;
    // Made before the disk fills: the folders the writers write in.
    TemporaryFolder folder{fs::path(at)};
    // An optional lets the tree be built inside the inner scope, while TMPDIR points at the small
    // disk, and still live after the variable has its old value back.
    std::optional<TemporaryTree> tree;
    {
        ScopedEnvironment temporary{"TMPDIR", at};
        tree.emplace();
    }
    ASSERT_TRUE(tree->path().starts_with(at)) << tree->path();
    FixtureGit git{fs::path(at) / "git-home"};
    // Long enough that tmpfs must find room for the target instead of keeping it with the inode,
    // yet below the 4096-byte path limit, so the refusal is about space and not about the name.
    const std::string longTarget(3000, 't');
    ASSERT_EQ(disk.fill(), 0u) << "the disk did not fill";

    const std::string content(64 * 1024, 'x');
    // `path` and `says` must both appear in the message that `call` throws; `writer` labels the
    // assertion.
    struct Case {
        const char* writer;
        std::string path;
        std::function<void()> call;
        std::string says;
    };
    // On Linux errno 28 is ENOSPC. The repository case looks for the error's text instead of its
    // number.
    const std::vector<Case> cases{
        {"writeFile", at + "/plain.bin", [&] { writeFile(at + "/plain.bin", content); }, "(errno 28)"},
        {"TemporaryFolder::writeFile", folder / "sub/held.bin", [&] { folder.writeFile("sub/held.bin", content); },
         "(errno 28)"},
        {"writeScript", at + "/tool", [&] { writeScript(at + "/tool", content); }, "(errno 28)"},
        {"TemporaryTree::file", tree->path("a/b.bin"), [&] { tree->file("a/b.bin", content); }, "(errno 28)"},
        {"TemporaryTree::symlink", tree->path("link"), [&] { tree->symlink(longTarget, "link"); }, "(errno 28)"},
        {"FixtureGit::makeRepository", at + "/repository", [&] { git.makeRepository(at + "/repository"); },
         "No space left on device"},
    };
    for (const auto& test : cases) {
        const auto failure = failureOf(test.call);
        // The assertion has to be fatal, because the next two lines dereference the failure.
        ASSERT_TRUE(failure) << test.writer << " went on as if " << test.path << " were written on a full disk";
        EXPECT_NE(failure->find(test.path), std::string::npos) << test.writer << ": " << *failure;
        EXPECT_NE(failure->find(test.says), std::string::npos) << test.writer << ": " << *failure;
    }
}

TEST_F(FullDiskTest, AFileThatOnlyPartlyFitsIsAFailureNotAShortFile)
{
    if (IsSkipped()) return;
    const auto spare = at + "/spare";
    // Removing this 256 KiB file after the disk is full leaves a known gap. The 1 MiB write below
    // then starts well and runs out of room after about a quarter, 262,144 of 1,048,576 bytes.
    writeFile(spare, std::string(256 * 1024, 's'));
    ASSERT_EQ(disk.fill(), 0u) << "the disk did not fill";
    ASSERT_EQ(::unlink(spare.c_str()), 0);
    ASSERT_GT(disk.freeBytes(), 0u);

    const auto file = at + "/big.bin";
    const auto failure = failureOf([&] { writeFile(file, std::string(1 << 20, 'b')); });
    ASSERT_TRUE(failure) << "a short file of " << fileSize(file) << " of " << (1 << 20)
                         << " bytes was taken for the whole";
    EXPECT_NE(failure->find(file), std::string::npos) << *failure;
    EXPECT_NE(failure->find("(errno 28)"), std::string::npos) << *failure;
}

TEST(FixtureWriters, AWriteOrAChangeThePermissionsRefuseEndsTheTest)
{
    TemporaryTree tree;
    tree.folder("closed");
    // Mode 0555 lets everyone list and enter the folder but gives no one the write bit.
    tree.mode("closed", 0555);
    // Another user must be able to pass through the root to reach the closed folder.
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    // The first call is refused at the file itself, the second already at the missing folder
    // `deeper`.
    std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"writeFile", [&] { writeFile(tree.path("closed/file"), "x"); }},
        {"TemporaryTree::file", [&] { tree.file("closed/deeper/file", "x"); }},
    };
    // Only the owner may change a mode, and the other user owns nothing here.
    if (runningAsRoot()) calls.emplace_back("TemporaryTree::mode", [&] { tree.mode("closed", 0777); });
    // Root writes anywhere: the refusal is seen as another user.
    const bool passed = asAnotherUser([&] {
        for (const auto& [writer, call] : calls) {
            const auto failure = failureOf(call);
            if (!failure) {
                ADD_FAILURE() << writer << " went on as if it had been allowed";
                continue;
            }
            // The closed folder's path is a prefix of the paths used in both writes, so it is
            // found whichever step was refused.
            EXPECT_NE(failure->find(tree.path("closed")), std::string::npos) << writer << ": " << *failure;
            // Errno 13 is EACCES, for a write in the closed folder; errno 1 is EPERM, for a mode
            // change by someone who is not the owner.
            const bool refused = failure->find("(errno 13)") != std::string::npos ||
                                 failure->find("(errno 1)") != std::string::npos;
            EXPECT_TRUE(refused) << writer << ": " << *failure;
        }
    });
    EXPECT_TRUE(passed) << "a refused write went unnoticed (the other user's output is above)";

    // A missing file gives ENOENT, errno 2, to root as well, so this check needs no other user.
    const auto missing = failureOf([&] { tree.mode("absent", 0700); });
    ASSERT_TRUE(missing) << "a chmod of a missing file went unnoticed";
    EXPECT_NE(missing->find(tree.path("absent")), std::string::npos) << *missing;
    EXPECT_NE(missing->find("(errno 2)"), std::string::npos) << *missing;
}

} // namespace
