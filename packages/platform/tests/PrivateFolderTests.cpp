/*
 * Checks which folders the platform code accepts for its tools: makePrivateFolder makes or
 * tightens one, toolWorkingFolder picks between the runtime folder and the cache, and
 * checkToolFolder says whether an existing one is usable. The tests build real folders, links and
 * owners below a base folder, then compare the returned path or the exact error text. Modes are
 * set with chmod after creation, because the umask cuts down the mode a new folder gets. Cases
 * that need a folder owned by a second user run only as root.
 */
#include "korvane/platform/PrivateFolder.hpp"

#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

using korvane::platform::makePrivateFolder;
using korvane::platform::PrivateFolder;
using korvane::testing::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

using ScopedEnv = korvane::testing::ScopedEnvironment;

// Serves as both user and group number. chown takes plain numbers, so no account of that name has
// to exist.
constexpr uid_t nobody = 65534;

// Reads the permission bits with lstat, so a link reports its own mode and not its target's. The
// mask 07777 drops the file type but keeps setuid, setgid and sticky, so a leftover 02000 or 01000
// would show up in a comparison with 0700. A path that cannot be read gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder with nothing writable by others above it, or a skip saying what stands in the way.
class Private : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(base.path());
    }

    // Built before SetUp runs, which needs its path. A base directly under /tmp, usually mode
    // 01777, would be refused just like the "sticky" case below.
    TemporaryFolder base{korvane::testing::testProgramFolder()};
};

} // namespace

TEST_F(Private, MissingFoldersAreMadeWithModeSevenHundred)
{
    auto folder = makePrivateFolder(base / "cache/Korvane/tools");
    ASSERT_TRUE(folder.path) << folder.error;
    EXPECT_EQ(*folder.path, base / "cache/Korvane/tools");
    EXPECT_TRUE(folder.error.empty());
    // Each level that had to be made gets 0700, not just the last one.
    for (const char* relative : {"cache", "cache/Korvane", "cache/Korvane/tools"}) EXPECT_EQ(modeOf(base / relative), 0700u) << relative;

    // A second time the same folder is simply checked.
    EXPECT_EQ(makePrivateFolder(base / "cache/Korvane/tools/").path, folder.path);
}

TEST_F(Private, AnOwnFolderWithALooserModeIsTightened)
{
    // The list covers extra bits (setgid, sticky) as well as a mode that is too tight: 0500 lacks
    // owner write and still has to end as 0700.
    for (mode_t mode : {0755, 0777, 02770, 01777, 0500}) {
        // to_string writes the mode in decimal, so 0755 gives the folder name "loose-493". The
        // names only need to differ.
        const auto path = base / ("loose-" + std::to_string(mode));
        fs::create_directory(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        auto folder = makePrivateFolder(path);
        EXPECT_EQ(folder.path, path) << std::oct << mode << ": " << folder.error;
        EXPECT_EQ(modeOf(path), 0700u) << std::oct << mode;
    }
}

TEST_F(Private, LinksFilesAndUnsafeFoldersAboveAreRefused)
{
    // A link to a folder that would itself pass.
    fs::create_directory(base / "real");
    ::chmod((base / "real").c_str(), 0700);
    fs::create_directory_symlink(base / "real", base / "link");
    korvane::testing::writeFile(base / "file", "x");
    // Sticky or not, a folder others can write to lets them leave a .yarnrc or .npmrc above the tools.
    fs::create_directory(base / "shared");
    ::chmod((base / "shared").c_str(), 0777);
    fs::create_directory(base / "sticky");
    ::chmod((base / "sticky").c_str(), 01777);
    // In this table base / "text" joins the base path and the text with a slash, so base / "file
    // is not a folder." is already the whole message for the path base / "file". Since / binds
    // tighter than +, longer messages are put together from such pieces.
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {base / "link", base / "link is a link, not a private folder."},
        {base / "file", base / "file is not a folder."},
        {base / "shared/tools", "Other users can write to " + (base / "shared") + ", and it holds " + (base / "shared/tools") + "."},
        {base / "sticky/a/tools", "Other users can write to " + (base / "sticky") + ", and it holds " + (base / "sticky/a/tools") + "."},
        {"relative/tools", "relative/tools is not an absolute path."},
        {"/", "/ does not name a folder."},
        {base / "a/..", base / "a/.. does not name a folder."},
    };
    for (const auto& c : cases) {
        auto folder = makePrivateFolder(c.path);
        EXPECT_FALSE(folder.path) << c.path;
        EXPECT_EQ(folder.error, c.error) << c.path;
    }
    // A refusal has to come before anything is created: not even the first missing level,
    // sticky/a, may be left behind.
    EXPECT_FALSE(fs::exists(base / "shared/tools"));
    EXPECT_FALSE(fs::exists(base / "sticky/a"));
    // Refusing the link must not touch the mode of the folder it points to.
    EXPECT_EQ(modeOf(base / "real"), 0700u);

    // A link above the folder is resolved, and the folder lands in its target.
    auto below = makePrivateFolder(base / "link/tools");
    // Only a link as the last part of the path is refused. Here the link is a parent, so the
    // answer names the real folder and not the path that was asked for.
    ASSERT_TRUE(below.path) << below.error;
    EXPECT_EQ(*below.path, base / "real/tools");
}

TEST_F(Private, FoldersOfOtherUsersAreRefused)
{
    if (!korvane::testing::runningAsRoot()) GTEST_SKIP() << "handing a folder to another user needs root";
    // Two kinds of foreign ownership are set up: "taken" is itself the folder asked for, while
    // "theirs" is the parent of the one asked for. The error names the folder at fault in both
    // cases.
    fs::create_directory(base / "theirs");
    ASSERT_EQ(::chown((base / "theirs").c_str(), nobody, nobody), 0);
    ::chmod((base / "theirs").c_str(), 0755);
    fs::create_directory(base / "theirs/tools");
    ASSERT_EQ(::chown((base / "theirs/tools").c_str(), nobody, nobody), 0);
    fs::create_directory(base / "taken");
    ASSERT_EQ(::chown((base / "taken").c_str(), nobody, nobody), 0);
    ::chmod((base / "taken").c_str(), 0750);
    // Writable by a group that is not the user's own.
    fs::create_directory(base / "team");
    ASSERT_EQ(::chown((base / "team").c_str(), 0, nobody), 0);
    ::chmod((base / "team").c_str(), 0775);
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {base / "taken", base / "taken belongs to another user."},
        {base / "theirs/tools", base / "theirs belongs to another user, and it holds " + (base / "theirs/tools") + "."},
        {base / "team/tools", "Other users can write to " + (base / "team") + ", and it holds " + (base / "team/tools") + "."},
    };
    for (const auto& c : cases) {
        auto folder = makePrivateFolder(c.path);
        EXPECT_FALSE(folder.path) << c.path;
        EXPECT_EQ(folder.error, c.error) << c.path;
    }
    // Another user's folder keeps its mode.
    EXPECT_EQ(modeOf(base / "taken"), 0750u);
    // As with the shared folders, the refused path is not created.
    EXPECT_FALSE(fs::exists(base / "team/tools"));

    // The user's own private group (root's, here) may write: user-private-group systems set a umask of 002.
    fs::create_directory(base / "own-group");
    // Same mode 0775 as "team" above; only the group differs, so the group's identity decides the
    // result and not the write bit alone.
    ASSERT_EQ(::chown((base / "own-group").c_str(), 0, 0), 0);
    ::chmod((base / "own-group").c_str(), 0775);
    auto grouped = makePrivateFolder(base / "own-group/tools");
    EXPECT_EQ(grouped.path, base / "own-group/tools") << grouped.error;
}

TEST_F(Private, ToolsRunBelowTheRuntimeFolderElseTheCache)
{
    fs::create_directory(base / "runtime");
    ::chmod((base / "runtime").c_str(), 0700);
    // Stays set for the whole test, so the fallback is known whenever the runtime folder is turned
    // down.
    ScopedEnv cache("XDG_CACHE_HOME", base / "cache");
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", base / "runtime");
        // The two places use different names below them: korvane-tools in the runtime folder,
        // Korvane/tools in the cache.
        EXPECT_EQ(korvane::platform::toolWorkingFolder().path, base / "runtime/korvane-tools");
    }
    // Unset, relative, or open to others: the cache serves instead.
    fs::create_directory(base / "shared-runtime");
    ::chmod((base / "shared-runtime").c_str(), 0777);
    for (const std::optional<std::string>& runtime :
         {std::optional<std::string>(), std::optional<std::string>("relative"), std::optional<std::string>(base / "shared-runtime")}) {
        ScopedEnv variable("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(korvane::platform::toolWorkingFolder().path, base / "cache/Korvane/tools") << runtime.value_or("unset");
    }
    // Falling back must not leave a folder behind in the place that was turned down.
    EXPECT_FALSE(fs::exists(base / "shared-runtime/korvane-tools"));
}

// A folder on the tools' PATH is used only when nobody else can put a program in it or swap it.
TEST_F(Private, ToolFoldersOthersCouldChangeAreUnusable)
{
    // Makes a folder and sets mode and owner on the last level only. Parents that matter therefore
    // need their own call first, as with "open" before "open/bin"; a parent made along the way,
    // such as "own", gets whatever the umask leaves.
    auto folder = [&](const std::string& relative, mode_t mode, uid_t owner = ::geteuid()) {
        fs::create_directories(base / relative);
        ::chmod((base / relative).c_str(), mode);
        // Changing the owner needs root, so for the default owner chown is skipped and the helper
        // works for an ordinary user too.
        if (owner != ::geteuid()) {
            EXPECT_EQ(::chown((base / relative).c_str(), owner, owner), 0);
        }
        return base / relative;
    };
    folder("own/bin", 0755);
    // Here the folder itself is fine and its parent is not: whoever can write to "open" could
    // rename "bin" and put another in its place.
    folder("open", 0777);
    folder("open/bin", 0755);
    folder("sticky", 01777);
    folder("sticky/bin", 0755);
    folder("group", 0775);
    ::chown((base / "group").c_str(), ::geteuid(), nobody);
    folder("group/bin", 0755);
    folder("bin-open", 0777);
    fs::create_directory_symlink(base / "own/bin", base / "link-to-own");
    fs::create_directory_symlink(base / "open/bin", base / "link-to-open");
    // The link sits in a good folder; the folder it leads through is not.
    fs::create_directory_symlink("../open/bin", base / "own/relative-link");

    struct Case {
        std::string folder;
        bool usable;
        std::string problem;
    };
    // An unusable folder can have an empty problem: a missing one is passed over without a
    // message. For links the problem names the real folder at fault, not the link, so
    // "link-to-open" and "own/relative-link" both report "open".
    std::vector<Case> cases{
        {base / "own/bin", true, ""},
        {base / "link-to-own", true, ""},
        {base / "own/../own/bin", true, ""},
        {base / "open/bin", false, "Other users can write to " + (base / "open") + "."},
        {base / "sticky/bin", false, "Other users can write to " + (base / "sticky") + "."},
        {base / "group/bin", false, "Other users can write to " + (base / "group") + "."},
        {base / "bin-open", false, "Other users can write to " + (base / "bin-open") + "."},
        {base / "link-to-open", false, "Other users can write to " + (base / "open") + "."},
        {base / "own/relative-link", false, "Other users can write to " + (base / "open") + "."},
        {base / "missing/bin", false, ""},
        {"relative/bin", false, "relative/bin is not an absolute path."},
    };
    if (korvane::testing::runningAsRoot()) {
        folder("theirs/bin", 0755, nobody);
        folder("under-theirs", 0755, nobody);
        // Owned by root again but inside a folder of another user, who could replace it; the
        // message therefore names the parent.
        folder("under-theirs/bin", 0755);
        cases.push_back({base / "theirs/bin", false, (base / "theirs/bin") + " belongs to another user."});
        cases.push_back({base / "under-theirs/bin", false, (base / "under-theirs") + " belongs to another user."});
    }
    for (const auto& c : cases) {
        const auto check = korvane::platform::checkToolFolder(c.folder);
        EXPECT_EQ(check.usable, c.usable) << c.folder;
        EXPECT_EQ(check.problem, c.problem) << c.folder;
    }
}
