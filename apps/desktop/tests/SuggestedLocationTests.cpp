/*
 * Checks SuggestedLocation against throwaway folders on disk: which places compute offers for a
 * home folder, in what order and with what texts, and how a path is shown relative to HOME. The
 * first test compares titles alone over a table of layouts, while the second compares whole values
 * for one layout. Both build their folders before calling compute, because the expected answer
 * follows from what exists at that moment.
 */
#include "Models/SuggestedLocation.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;

std::vector<std::string> titles(const std::vector<SuggestedLocation>& suggestions)
{
    std::vector<std::string> out;
    for (const auto& s : suggestions) out.push_back(s.title);
    return out;
}

TEST(SuggestedLocation, OffersTheFoldersThatExistThenTheDocumentsOnes)
{
    struct Case {
        std::string name;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    // Expected titles stand in the order of the answer, not of creation: src is made before Code,
    // yet Code must come first. "Documents/GitHub" yields two titles because creating it also
    // makes Documents. The last row needs a file system that tells case apart, or "developer"
    // would be found as Developer.
    const std::vector<Case> cases{
        {"none of them, Documents neither", {}, {}, {}},
        {"a file named Projects", {}, {"Projects"}, {}},
        {"a file named Documents", {}, {"Documents"}, {}},
        {"Documents without GitHub in it", {"Documents"}, {}, {"Documents"}},
        {"Documents with GitHub in it", {"Documents/GitHub"}, {}, {"GitHub (Documents)", "Documents"}},
        {"Code and src, made in the other order", {"src", "Code"}, {}, {"Code", "src"}},
        {"all seven and Documents",
         {"GitHub", "repos", "src", "Workspace", "Code", "Projects", "Developer", "Documents/GitHub"},
         {},
         {"Developer", "Projects", "Code", "Workspace", "src", "repos", "GitHub", "GitHub (Documents)", "Documents"}},
        {"names differing in case are other folders", {"developer", "code", "documents"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each row keeps one row's folders out of the next row's answer.
        TemporaryFolder home;
        for (const auto& folder : c.folders) fs::create_directories(home.path() / folder);
        for (const auto& file : c.files) korvane::testing::writeFile(home.path() / file, "x");
        EXPECT_EQ(titles(SuggestedLocation::compute(FileURL::directory(home.path().string()))), c.expected);
    }
}

TEST(SuggestedLocation, CarriesItsTextsAndFolder)
{
    TemporaryFolder home;
    fs::create_directory(home.path() / "Developer");
    // The link must keep its own path in the answer, neither resolved to Developer nor dropped as
    // its duplicate.
    fs::create_directory_symlink(home.path() / "Developer", home.path() / "GitHub");
    fs::create_directories(home.path() / "Documents/GitHub");
    auto suggestions = SuggestedLocation::compute(FileURL::directory(home.path().string()));
    // Stops the test here on a wrong count, since the lines below index up to 3.
    ASSERT_EQ(suggestions.size(), 4u);
    EXPECT_EQ(suggestions[0], (SuggestedLocation{FileURL::directory(home / "Developer"), "Developer",
                                                 "Common place for local development.", "hammer.fill", false}));
    EXPECT_EQ(suggestions[1].url, FileURL::directory(home / "GitHub")) << "a link to a folder counts as the folder";
    EXPECT_EQ(suggestions[2], (SuggestedLocation{FileURL::directory(home / "Documents/GitHub"), "GitHub (Documents)",
                                                 "Your Git repositories live here.", "arrow.triangle.branch", true}));
    EXPECT_EQ(suggestions[3], (SuggestedLocation{FileURL::directory(home / "Documents"), "Documents",
                                                 "Useful if projects live here.", "doc.text.fill", true}));
    EXPECT_EQ(suggestions[2].id(), home / "Documents/GitHub");
}

TEST(SuggestedLocation, ShowsPathsInTheHomeFolderWithATilde)
{
    TemporaryFolder root;
    fs::create_directories(root.path() / "me/GitHub");
    ScopedEnvironment home("HOME", root / "me");
    SuggestedLocation inside{FileURL::directory(root / "me/GitHub"), "GitHub", "", "", false};
    // "meg" begins with "me", so a bare prefix match on HOME would wrongly give "~g/GitHub"; the
    // full path must come back.
    SuggestedLocation beside{FileURL::directory(root / "meg/GitHub"), "GitHub", "", "", false};
    EXPECT_EQ(inside.displayPath(), "~/GitHub");
    EXPECT_EQ(beside.displayPath(), root / "meg/GitHub");
}

} // namespace
} // namespace korvane::desktop
