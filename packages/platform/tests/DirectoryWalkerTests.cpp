/*
 * Runs the directory walker and the plain name listing against small real trees built in a
 * temporary folder, and checks what the visitor, the return value and the error handler each
 * receive. The fixture makes a fresh root per test, and its walking helper turns visits into a map
 * from relative path to depth that can be compared whole. A failure at the root comes back as the
 * return value, while one further down goes to the handler and the walk goes on.
 */
#include "korvane/platform/DirectoryWalker.hpp"

#include "korvane/testing/AnotherUser.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using korvane::platform::DirectoryWalker;
using korvane::platform::directoryEntryNames;

// Each test gets its own root folder. Tests that take permissions away must add the path to
// locked, or the cleanup cannot enter it.
class WalkTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so pattern must be a mutable string.
        // The canonical form is kept because the tests compare paths as text, and a temporary
        // folder reached through a link would otherwise differ.
        std::string pattern = (fs::temp_directory_path() / "korvane-walk-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
    }
    void TearDown() override
    {
        // Permissions come back before the removal, since remove_all has to list a folder to empty
        // it.
        for (const auto& p : locked) chmod(p.c_str(), 0755);
        fs::remove_all(root);
    }
    void file(const std::string& relative, const std::string& content = "x")
    {
        korvane::testing::writeFile(root / relative, content);
    }
    // Walks root and returns relative path to depth, answering skipDescendants for the paths in
    // skipped. Entry names and a zero result are checked on the way, so each caller tests those
    // too.
    std::map<std::string, int> walkDepths(const std::set<std::string>& skipped = {})
    {
        std::map<std::string, int> seen;
        int error = DirectoryWalker::walk(root.string(), [&](DirectoryWalker::Entry& entry) {
            // The extra 1 drops the slash after the root, leaving "a/b/c.txt".
            std::string relative(entry.path().substr(root.string().size() + 1));
            seen[relative] = entry.depth();
            EXPECT_EQ(entry.name(), fs::path(relative).filename().string());
            // For "a/b/c.txt" this is "a"; for "top.txt" find returns npos and substr keeps the
            // whole name.
            EXPECT_EQ(entry.topLevelName(), relative.substr(0, relative.find('/')));
            return skipped.count(relative) ? DirectoryWalker::Action::skipDescendants : DirectoryWalker::Action::proceed;
        });
        EXPECT_EQ(error, 0);
        return seen;
    }

    fs::path root;
    std::vector<fs::path> locked;
};

TEST_F(WalkTree, VisitsEveryEntryOnceWithoutFollowingLinks)
{
    file("a/b/c.txt");
    file("a/.hidden");
    file("top.txt");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "elsewhere/deep");
    file("elsewhere/deep/big.bin");
    fs::create_directory_symlink(root / "elsewhere", root / "a/link");

    auto seen = walkDepths({"elsewhere"});
    std::map<std::string, int> expected{
        {"a", 1}, {"a/b", 2}, {"a/b/c.txt", 3}, {"a/.hidden", 2}, {"a/link", 2},
        {"top.txt", 1}, {"empty", 1}, {"elsewhere", 1},
    };
    EXPECT_EQ(seen, expected) << "the link is an entry, its target is not walked, and skipped folders stay closed";
}

TEST_F(WalkTree, ReportsTypesFromTheListingAndInfoOnDemand)
{
    file("f.txt", "hello");
    fs::create_directories(root / "d");
    fs::create_symlink("f.txt", root / "l");
    std::map<std::string, std::string> kinds;
    DirectoryWalker::walk(root.string(), [&](DirectoryWalker::Entry& entry) {
        const auto* info = entry.info();
        EXPECT_NE(info, nullptr);
        std::string kind = entry.isDirectory() ? "dir" : entry.isSymbolicLink() ? "link" : "file";
        // Only regular files get a size, so the five bytes of "hello" give "file:5" while the link
        // stays "link".
        if (info && info->isRegularFile()) kind += ":" + std::to_string(info->logicalSize);
        kinds[std::string(entry.name())] = kind;
        return DirectoryWalker::Action::proceed;
    });
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"f.txt", "file:5"}, {"d", "dir"}, {"l", "link"}}));
}

TEST_F(WalkTree, StopEndsTheWalkAtOnce)
{
    for (int i = 0; i < 20; ++i) file("f" + std::to_string(i));
    int visits = 0;
    DirectoryWalker::walk(root.string(), [&](DirectoryWalker::Entry&) {
        ++visits;
        return DirectoryWalker::Action::stop;
    });
    EXPECT_EQ(visits, 1);
}

TEST_F(WalkTree, ManyEntriesSpanSeveralListingReads)
{
    // More names than one 32 KiB listing buffer holds.
    const std::string longName(120, 'n');
    // 600 names of at least 120 bytes make 72,000 bytes, over twice the 32,768 of one buffer. The
    // folder "many" itself is the 601st entry.
    for (int i = 0; i < 600; ++i) file("many/" + longName + std::to_string(i));
    auto seen = walkDepths();
    EXPECT_EQ(seen.size(), 601u);
}

TEST_F(WalkTree, RootFailureIsAnsweredNotHandled)
{
    bool handled = false;
    auto handler = [&](std::string_view, int) { handled = true; };
    EXPECT_EQ(DirectoryWalker::walk((root / "missing").string(), [](auto&) { return DirectoryWalker::Action::proceed; }, handler), ENOENT);
    file("plain");
    EXPECT_EQ(DirectoryWalker::walk((root / "plain").string(), [](auto&) { return DirectoryWalker::Action::proceed; }, handler), ENOTDIR);
    EXPECT_FALSE(handled);
}

TEST_F(WalkTree, UnreadableInnerFolderGoesToTheHandler)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    file("locked/inner/secret");
    // Mode 0 leaves the folder visible in its parent's listing but stops it from being opened, so
    // exactly one EACCES is expected, with the full path.
    chmod((root / "locked").c_str(), 0);
    locked.push_back(root / "locked");
    std::vector<std::pair<std::string, int>> errors;
    DirectoryWalker::walk(
        root.string(), [](auto&) { return DirectoryWalker::Action::proceed; },
        [&](std::string_view path, int error) { errors.emplace_back(std::string(path), error); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, (root / "locked").string());
    EXPECT_EQ(errors[0].second, EACCES);
}

TEST_F(WalkTree, ListsNamesWithHiddenOnesAndFailsOnNonFolders)
{
    file(".env");
    file("b");
    fs::create_directories(root / "c");
    auto names = directoryEntryNames(root.string());
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{".env", "b", "c"}));
    auto file = directoryEntryNames((root / "b").string());
    EXPECT_FALSE(file);
    EXPECT_EQ(file.error(), ENOTDIR);
}

} // namespace
