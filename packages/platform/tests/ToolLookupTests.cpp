#include "korvane/platform/ToolLookup.hpp"

#include "korvane/testing/AnotherUser.hpp"
#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using korvane::platform::findTool;
using korvane::testing::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

constexpr gid_t usersGroup = 100;

// The user's own bin folder beside a folder another user owns and fills as they please (an
// unpacked tarball, an `npm -g --prefix` of theirs), below folders nobody else can change.
class ToolFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(base.path());
        if (!korvane::testing::runningAsRoot()) GTEST_SKIP() << "another user's files can be made only as root";
        fs::permissions(base.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(bin);
        fs::create_directories(theirs);
        ASSERT_EQ(::chown(theirs.c_str(), korvane::testing::anotherUserID, korvane::testing::anotherUserID), 0);
    }

    // A script the other user writes into their own folder, as they would.
    std::string theirScript(const std::string& name, const std::string& body = "exit 0") const
    {
        const auto path = theirs + "/" + name;
        EXPECT_TRUE(korvane::testing::asAnotherUser([&] {
            korvane::testing::writeFile(path, "#!/bin/sh\n" + body + "\n");
            return ::chmod(path.c_str(), 0755) == 0;
        }));
        return path;
    }

    std::string ownScript(const std::string& path, const std::string& body = "exit 0") const
    {
        korvane::testing::writeScript(path, body);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return path;
    }

    TemporaryFolder base{korvane::testing::testProgramFolder()};
    std::string bin = base / "home/bin";
    std::string theirs = base / "theirs";
};

TEST_F(ToolFiles, ATerminalWouldFindTheseButTheyMayNotRun)
{
    const auto linkedNpm = theirScript("npm");
    fs::create_symlink(linkedNpm, bin + "/npm");

    // Made by them, then moved into the user's folder (as an unpacking root would leave it).
    fs::rename(theirScript("pnpm"), bin + "/pnpm");

    const auto yarn = ownScript(bin + "/yarn");
    ASSERT_EQ(::chown(yarn.c_str(), 0, usersGroup), 0);
    fs::permissions(yarn, fs::perms::group_write, fs::perm_options::add);

    const auto bun = ownScript(bin + "/bun");
    fs::permissions(bun, fs::perms::others_write, fs::perm_options::add);

    // Through two of the user's own links, the second relative, into their folder.
    fs::create_symlink("../../theirs/cargo", bin + "/cargo-real");
    theirScript("cargo");
    fs::create_symlink(bin + "/cargo-real", bin + "/cargo");

    // A folder of theirs on the way to a file of the user's own.
    fs::create_directories(theirs + "/lib");
    ownScript(theirs + "/lib/uv");
    fs::create_symlink(theirs + "/lib/uv", bin + "/uv");

    // A script of the user's own whose interpreter is theirs, found on the same PATH.
    fs::create_directories(base / "other/bin");
    fs::create_symlink(theirScript("node"), base / "other/bin/node");
    korvane::testing::writeFile(bin + "/corepack", "#!/usr/bin/env node\n");
    fs::permissions(bin + "/corepack", fs::perms::owner_all);
    korvane::testing::writeFile(bin + "/go", "#!" + theirs + "/node\n");
    fs::permissions(bin + "/go", fs::perms::owner_all);

    const std::string path = bin + ":" + (base / "other/bin") + ":/usr/bin:/bin";
    const struct {
        std::string name;
        std::string problem;
    } cases[] = {
        {"npm", theirs + " belongs to another user."},
        {"pnpm", bin + "/pnpm belongs to another user."},
        {"yarn", "Other users can write to " + yarn + "."},
        {"bun", "Other users can write to " + bun + "."},
        {"cargo", theirs + " belongs to another user."},
        {"uv", theirs + " belongs to another user."},
        {"corepack", bin + "/corepack starts node. " + theirs + " belongs to another user."},
        {"go", bin + "/go starts " + theirs + "/node. " + theirs + " belongs to another user."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = findTool(c.name, path);
        EXPECT_EQ(found.path, std::nullopt);
        EXPECT_EQ(found.problem, c.problem);
        EXPECT_EQ(found.refusal(c.name), "Korvane won't run " + c.name + ": " + c.problem);
        // Named by its path, it is refused the same way.
        EXPECT_EQ(findTool(bin + "/" + c.name, path).path, std::nullopt);
    }
}

TEST_F(ToolFiles, TheUsersAndTheSystemsOwnRun)
{
    const auto npm = ownScript(bin + "/npm");
    // Group write by the user's private group (root's group here) is the user's own.
    const auto yarn = ownScript(bin + "/yarn");
    fs::permissions(yarn, fs::perms::group_write, fs::perm_options::add);
    fs::create_directories(base / "home/.local/lib");
    ownScript(base / "home/.local/lib/pnpm.cjs");
    fs::create_symlink("../.local/lib/pnpm.cjs", bin + "/pnpm");
    korvane::testing::writeFile(bin + "/corepack", "#!/usr/bin/env -S sh -e\nexit 0\n");
    fs::permissions(bin + "/corepack", fs::perms::owner_all);

    const std::string path = "relative:" + bin + ":/usr/bin:/bin";
    EXPECT_EQ(findTool("npm", path).path, npm);
    EXPECT_EQ(findTool("yarn", path).path, yarn);
    EXPECT_EQ(findTool("pnpm", path).path, bin + "/pnpm");
    EXPECT_EQ(findTool("corepack", path).path, bin + "/corepack");
    EXPECT_EQ(findTool("sh", path).path, "/usr/bin/sh");
    EXPECT_EQ(findTool("/bin/sh", path).path, "/bin/sh");
    // Nothing of that name: no path and no problem.
    const auto missing = findTool("korvane-no-such-tool", path);
    EXPECT_EQ(missing.path, std::nullopt);
    EXPECT_EQ(missing.problem, "");
    EXPECT_EQ(findTool("bin/npm", path).problem, "bin/npm is not an absolute path.");
}

// The first one found is what a terminal would run: a refused one is not swapped for the next.
TEST_F(ToolFiles, ARefusedToolIsNotPassedOverForAnother)
{
    fs::create_symlink(theirScript("npm"), bin + "/npm");
    fs::create_directories(base / "system/bin");
    ownScript(base / "system/bin/npm");
    const auto found = findTool("npm", bin + ":" + (base / "system/bin"));
    EXPECT_EQ(found.path, std::nullopt);
    EXPECT_NE(found.problem, "");
}

// An interpreter chain that never ends is refused, not followed for ever.
TEST_F(ToolFiles, ALoopOfInterpretersIsRefused)
{
    korvane::testing::writeFile(bin + "/npm", "#!/usr/bin/env npm\n");
    fs::permissions(bin + "/npm", fs::perms::owner_all);
    const auto found = findTool("npm", bin);
    EXPECT_EQ(found.path, std::nullopt);
    EXPECT_NE(found.problem.find("starts too many interpreters"), std::string::npos) << found.problem;
}

} // namespace
