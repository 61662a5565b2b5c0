/*
 * Compares file information with what lstat reports for real files, hard links and symbolic links,
 * then checks how paths are resolved when part of them does not exist. Each test builds its tree
 * in a temporary folder that is removed when the test's scope ends.
 */
#include "korvane/platform/FileInfo.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using korvane::platform::fileInfo;
using korvane::platform::resolvingSymbolicLinks;

// Owns a temporary folder for one test. If mkdtemp fails, root stays empty.
struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "korvane-info-XXXXXX").string();
        if (mkdtemp(pattern.data())) root = fs::canonical(pattern);
    }
    ~Folder() { fs::remove_all(root); }
    fs::path root;
};

TEST(FileInfo, ReadsSizesIdentityAndLinksWithoutFollowingThem)
{
    Folder folder;
    korvane::testing::writeFile(folder.root / "data", std::string(10000, 'x'));
    fs::create_hard_link(folder.root / "data", folder.root / "second");
    fs::create_symlink(folder.root / "data", folder.root / "link");

    auto data = fileInfo((folder.root / "data").string());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isRegularFile());
    EXPECT_EQ(data->logicalSize, 10000u);
    struct stat expected {};
    ASSERT_EQ(lstat((folder.root / "data").c_str(), &expected), 0);
    ASSERT_TRUE(data->allocatedSize);
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so the
    // allocated size can differ from the 10,000 bytes of content.
    EXPECT_EQ(*data->allocatedSize, static_cast<std::uint64_t>(expected.st_blocks) * 512);
    EXPECT_EQ(data->linkCount, 2u);

    auto second = fileInfo((folder.root / "second").string());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->identity, data->identity);

    auto link = fileInfo((folder.root / "link").string());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink());
    EXPECT_NE(link->identity, data->identity);

    auto none = fileInfo((folder.root / "none").string());
    EXPECT_FALSE(none);
    EXPECT_EQ(none.error(), ENOENT);
}

TEST(FileInfo, ResolvesTheExistingPartOfAPath)
{
    Folder folder;
    fs::create_directories(folder.root / "real/inner");
    fs::create_directory_symlink(folder.root / "real", folder.root / "alias");
    const std::string root = folder.root.string();
    struct Case {
        std::string given;
        std::string expected;
    };
    // Links, dots and a trailing slash are resolved in the part that exists; what is missing is
    // appended as given. So "alias/not/there" becomes "real/not/there", although "not" exists in
    // neither place.
    const Case cases[]{
        {root + "/alias/inner", root + "/real/inner"},
        {root + "/alias/./inner/../inner/", root + "/real/inner"},
        {root + "/alias/not/there", root + "/real/not/there"},
        {root + "/missing", root + "/missing"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvingSymbolicLinks(c.given), c.expected) << c.given;
}

} // namespace
