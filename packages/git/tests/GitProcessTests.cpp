/*
 * Checks how Git is found and what environment it is given, with scripts, links and folders made
 * on the spot. The resolver tests hand an ordered candidate list to GitExecutable::resolve and
 * expect the first acceptable path, or no value. The environment tests compare the whole map from
 * GitEnvironment::make, so an extra variable fails them just as a missing one does. Folder modes
 * and owners decide the outcome, so two tests skip themselves where others can write to the build
 * folder.
 */
#include "GitTestSupport.hpp"

#include "korvane/git/GitEnvironment.hpp"
#include "korvane/git/GitExecutable.hpp"

#include <gtest/gtest.h>

namespace korvane::git {
namespace {

namespace fs = std::filesystem;

using gittest::TemporaryFolder;

TEST(GitExecutableTest, TakesTheFirstExecutableFileAndSkipsFoldersAndPlainFiles)
{
    // A git below /tmp would be one that others could swap, so the candidates live in the build tree.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    if (korvane::testing::othersCanWriteAtOrAbove(temp.path())) GTEST_SKIP() << "the build folder is not private here";
    auto folderNamedGit = temp / "a/git";
    fs::create_directories(folderNamedGit);
    auto plain = temp / "b/git";
    gittest::writeFile(plain, "not executable");
    auto real = gittest::writeScript(temp.path() / "c/git", "exit 0");
    auto link = temp / "d/git";
    fs::create_directories(temp / "d");
    fs::create_symlink(real, link);
    auto dangling = temp / "e/git";
    fs::create_directories(temp / "e");
    fs::create_symlink(temp / "absent", dangling);

    // The answer is the candidate as it was given, not the file a link leads to: link stands
    // before real and must come back unchanged, after the folder, the non-executable file and the
    // dangling link were passed over.
    EXPECT_EQ(GitExecutable::resolve({folderNamedGit, plain, dangling, link, real}), link);
    EXPECT_EQ(GitExecutable::resolve({folderNamedGit, plain, real}), real);
    EXPECT_EQ(GitExecutable::resolve({folderNamedGit, plain, dangling}), std::nullopt);
}

// Homebrew's Linux folder may belong to another user: their git must not run as ours.
TEST(GitExecutableTest, AGitInAFolderOthersCouldChangeIsPassedOver)
{
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    if (korvane::testing::othersCanWriteAtOrAbove(temp.path())) GTEST_SKIP() << "the build folder is not private here";
    auto open = gittest::writeScript(temp.path() / "open/bin/git", "exit 0");
    // The open folder is two levels above the script, so looking only at the file and its own
    // folder would miss it.
    fs::permissions(temp.path() / "open", fs::perms::all);
    auto sticky = gittest::writeScript(temp.path() / "sticky/bin/git", "exit 0");
    // A sticky bit stops others from replacing entries they don't own, but they can still add new
    // ones, so this folder must be refused too.
    fs::permissions(temp.path() / "sticky", fs::perms::all | fs::perms::sticky_bit);
    auto own = gittest::writeScript(temp.path() / "own/bin/git", "exit 0");
    std::vector<std::string> candidates{open, sticky};
    // Only root can give a folder to another user, so other users check just the two candidates
    // above.
    if (korvane::testing::runningAsRoot()) {
        auto theirs = gittest::writeScript(temp.path() / "linuxbrew/.linuxbrew/bin/git", "exit 0");
        ASSERT_EQ(::chown((temp.path() / "linuxbrew").c_str(), 65534, 65534), 0);
        candidates.push_back(theirs);
        // A git of the user's own, reached through a link that lies in another user's folder.
        const auto own2 = gittest::writeScript(temp.path() / "own2/bin/git", "exit 0");
        fs::create_directories(temp.path() / "theirs");
        fs::create_symlink(own2, temp.path() / "theirs/git");
        ASSERT_EQ(::chown((temp.path() / "theirs").c_str(), 65534, 65534), 0);
        fs::create_directories(temp.path() / "mine/bin");
        // The chain runs mine/bin/git, theirs/git, own2/bin/git. Both ends are in folders of the
        // user's own, so only a check of each hop notices the one in the middle.
        fs::create_symlink(temp.path() / "theirs/git", temp.path() / "mine/bin/git");
        candidates.push_back(temp / "mine/bin/git");
    }
    // The acceptable git goes last: any earlier candidate let through by mistake would be returned
    // in its place.
    candidates.push_back(own);
    EXPECT_EQ(GitExecutable::resolve(candidates), own);
}

TEST(GitExecutableTest, LooksInLocalThenSystemThenHomebrewFoldersAndKeepsTheAnswer)
{
    EXPECT_EQ(GitExecutable::candidatePaths(),
              (std::vector<std::string>{"/usr/local/bin/git", "/usr/bin/git", "/opt/homebrew/bin/git",
                                        "/home/linuxbrew/.linuxbrew/bin/git"}));
    // This machine's real Git; the answer is the same object on every call.
    ASSERT_TRUE(GitExecutable::resolved().has_value());
    // Compares addresses, not values: a fresh but equal answer for each call would fail here.
    EXPECT_EQ(&GitExecutable::resolved(), &GitExecutable::resolved());
}

TEST(GitEnvironmentTest, KeepsOnlyTheUserVariablesAndSetsTheFixedOnes)
{
    const GitEnvironment::Environment fixed{{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
                                            {"LC_ALL", "C"},
                                            {"GIT_OPTIONAL_LOCKS", "0"},
                                            {"GIT_TERMINAL_PROMPT", "0"},
                                            {"GIT_NO_LAZY_FETCH", "1"}};
    EXPECT_EQ(GitEnvironment::make({}), fixed);

    GitEnvironment::Environment parent{{"HOME", "/home/u"},
                                       {"USER", "u"},
                                       {"LOGNAME", "u"},
                                       {"TMPDIR", "/tmp/u"},
                                       {"XDG_CONFIG_HOME", "/home/u/.config"},
                                       {"PATH", "/evil/bin"},
                                       {"LC_ALL", "de_DE.UTF-8"},
                                       {"GIT_DIR", "/elsewhere/.git"},
                                       {"GIT_WORK_TREE", "/elsewhere"},
                                       {"GIT_CONFIG_COUNT", "1"},
                                       {"GIT_CONFIG_KEY_0", "core.fsmonitor"},
                                       {"GIT_CONFIG_VALUE_0", "touch /tmp/marker"},
                                       {"GIT_CONFIG_PARAMETERS", "'core.hooksPath'='/evil'"},
                                       {"GIT_CONFIG_GLOBAL", "/evil/config"},
                                       {"GIT_EXEC_PATH", "/evil"},
                                       {"LD_PRELOAD", "/evil.so"}};
    // PATH and LC_ALL are in the parent too, yet the fixed values must win; of the rest only the
    // five names below may pass.
    auto expected = fixed;
    for (const char* name : {"HOME", "USER", "LOGNAME", "TMPDIR", "XDG_CONFIG_HOME"}) expected[name] = parent[name];
    EXPECT_EQ(GitEnvironment::make(parent), expected);
}

TEST(GitEnvironmentTest, ReadsThisProcessEnvironment)
{
    // The value has an equals sign of its own, so an entry must be split at its first one only.
    gittest::ScopedEnvironment variable("KORVANE_TEST_VARIABLE", "a=b c");
    EXPECT_EQ(GitEnvironment::current().at("KORVANE_TEST_VARIABLE"), "a=b c");
}

} // namespace
} // namespace korvane::git
