/*
 * Pins down which paths of a project may count as generated folders, which are protected and why,
 * and how nested projects are found. Containment and protected names are checked on plain paths,
 * while the location, marker and search rules use a TemporaryTree because they depend on real
 * folders, marker files and links. They share one idea: a folder below the root is a project when
 * it holds a marker file, unless it lies in a folder such as node_modules.
 */
#include "korvane/safety/EntryType.hpp"
#include "korvane/safety/ProjectBoundary.hpp"
#include "korvane/safety/ProjectMarkers.hpp"
#include "korvane/safety/SubprojectFinder.hpp"

#include "korvane/testing/TemporaryTree.hpp"

#include <gtest/gtest.h>

namespace {

using korvane::records::FileURL;
using korvane::safety::EntryType;
using korvane::safety::entryType;
using korvane::safety::ProjectBoundary;
using korvane::safety::ProjectMarkers;
using korvane::safety::SubprojectFinder;
using korvane::testing::TemporaryTree;

TEST(ProjectBoundary, ContainsOnlyWhatLiesStrictlyBelowTheRoot)
{
    ProjectBoundary boundary(FileURL::directory("/work/Project"));
    EXPECT_FALSE(boundary.contains(FileURL::directory("/work/Project")));
    // Names are compared whole and with case: project isn't Project, and Projects merely starts
    // with the same letters as the root.
    EXPECT_FALSE(boundary.contains(FileURL::directory("/work/project/node_modules")));
    EXPECT_FALSE(boundary.contains(FileURL::directory("/work/Projects/node_modules")));
    EXPECT_TRUE(boundary.contains(FileURL::directory("/work/Project/node_modules")));
    EXPECT_TRUE(boundary.contains(FileURL::directory("/work/Project/a/b/c/d/e/f")));
}

TEST(ProjectBoundary, GeneratedEntriesSitInRealProjectFoldersAtMostFourLevelsDown)
{
    TemporaryTree tree;
    tree.file("p/packages/web/package.json", "{}");
    tree.folder("p/packages/web/node_modules");
    // docs has no marker file, so its node_modules is refused while the one in web is accepted.
    tree.folder("p/packages/docs/node_modules");
    tree.file("p/node_modules/foo/package.json", "{}");
    tree.file("p/a/b/c/package.json", "{}");
    tree.folder("p/a/b/c/d");
    tree.file("elsewhere/web/package.json", "{}");
    tree.symlink(tree.path("elsewhere"), "p/linked");
    auto boundary = ProjectBoundary::forProject(tree.url("p"));

    struct Case {
        std::string relative;
        bool location;
    };
    // What counts is the parent of the entry, not the entry: anything-at-all doesn't exist and
    // still passes, since the root is accepted without a marker file. a/b/c/dist is four levels
    // down and a/b/c/d/dist five. foo holds a package.json but lies inside node_modules, and
    // elsewhere/web has one too but is reached through a link.
    const Case cases[]{
        {"node_modules", true},
        {"anything-at-all", true},
        {"packages/web/node_modules", true},
        {"packages/docs/node_modules", false},
        {"linked/web/node_modules", false},
        {"node_modules/foo/dist", false},
        {"a/b/c/dist", true},
        {"a/b/c/d/dist", false},
        {"missing/dist", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundary.isGeneratedEntryLocation(tree.folderURL("p/" + c.relative)), c.location) << c.relative;
    EXPECT_FALSE(boundary.isGeneratedEntryLocation(tree.folderURL("p")));
}

TEST(ProjectBoundary, BoundaryOfALinkedRootIsItsTarget)
{
    TemporaryTree tree;
    tree.folder("real");
    tree.symlink(tree.path("real"), "alias");
    EXPECT_EQ(ProjectBoundary::forProject(tree.url("alias/./")).root.path(), tree.path("real"));
}

TEST(ProjectBoundary, ProtectedNamesAndTheirReasons)
{
    const std::string git = "Git history and worktree metadata are never modified.";
    const std::string env = "Environment files are never modified.";
    const std::string lock = "Lockfiles are required to restore dependencies.";
    const std::string source = "Source code and project configuration are never modified.";
    // reason is filled in even when isProtected is false, because protectionReason falls back to
    // the source text. .envrc is such a case: the environment rule takes .env and .env.local, but
    // not every name that starts with .env.
    struct Case {
        std::string path;
        bool isProtected;
        std::string reason;
    };
    // Git is decided before lockfiles: /p/sub/.git/config.lock gets the Git reason although its
    // name ends in .lock.
    const Case cases[]{
        {"/p/.git", true, git},
        {"/p/.GIT/objects", true, git},
        {"/p/sub/.git/config.lock", true, git},
        {"/p/.env", true, env},
        {"/p/.env.local", true, env},
        {"/p/.envrc", false, source},
        {"/p/Cargo.lock", true, lock},
        {"/p/Gemfile.lock", true, lock},
        {"/p/poetry.lock", true, lock},
        {"/p/bun.lockb", true, lock},
        {"/p/package-lock.json", true, lock},
        {"/p/pnpm-lock.yaml", true, lock},
        {"/p/yarn.lock", true, lock},
        {"/p/App.xcodeproj/project.pbxproj", true, source},
        {"/p/project.yml", true, source},
        {"/p/korvane.json", true, source},
        {"/p/node_modules", false, source},
    };
    ProjectBoundary boundary(FileURL::directory("/p"));
    for (const auto& c : cases) {
        EXPECT_EQ(boundary.isProtected(FileURL::path(c.path)), c.isProtected) << c.path;
        EXPECT_EQ(boundary.protectionReason(FileURL::path(c.path)), c.reason) << c.path;
    }
}

TEST(ProjectBoundary, NeverDescendNamesAreTheRulesAndToolFolders)
{
    const auto& names = ProjectBoundary::neverDescendNames();
    // A fixed count makes an added or dropped name show up here. The names are in lower case:
    // deriveddata stands for the DerivedData folder that the finder skips.
    EXPECT_EQ(names.size(), 34u);
    for (const char* name : {"node_modules", ".terraform", ".git", ".svn", ".hg", "deriveddata", ".idea", ".vscode"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(ProjectMarkers, AFolderWithAMarkerFileInAnyCaseIsAProject)
{
    TemporaryTree tree;
    tree.file("rust/Cargo.toml", "");
    tree.file("ios/Podfile", "");
    tree.file("plain/README.md", "");
    EXPECT_EQ(ProjectMarkers::files().size(), 17u);
    EXPECT_TRUE(ProjectMarkers::isProjectFolder(tree.folderURL("rust")));
    EXPECT_TRUE(ProjectMarkers::isProjectFolder(tree.folderURL("ios")));
    EXPECT_FALSE(ProjectMarkers::isProjectFolder(tree.folderURL("plain")));
    EXPECT_FALSE(ProjectMarkers::isProjectFolder(tree.folderURL("missing")));
}

TEST(EntryType, ReadsThePathWithoutFollowingALastLink)
{
    TemporaryTree tree;
    tree.folder("d");
    tree.file("f", "x");
    // The link's target exists and is a folder, so following it would report directory.
    tree.symlink(tree.path("d"), "l");
    EXPECT_EQ(entryType(tree.url("d")), EntryType::directory);
    EXPECT_EQ(entryType(tree.url("f")), EntryType::file);
    EXPECT_EQ(entryType(tree.url("l")), EntryType::symbolicLink);
    EXPECT_EQ(entryType(tree.url("none")), EntryType::missing);
}

class SubprojectTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("p/package.json", "{}");
        tree.file("p/apps/web/package.json", "{}");
        tree.file("p/apps/api/pyproject.toml", "");
        tree.file("p/apps/api/cli/Cargo.toml", "");
        // deep is the fourth level below p, one more than the finder reports.
        tree.file("p/apps/api/cli/deep/package.json", "{}");
        // A .git folder makes vendored a repository of its own, so neither it nor inner is
        // reported despite their package.json.
        tree.file("p/vendored/.git/HEAD", "x");
        tree.file("p/vendored/package.json", "{}");
        tree.file("p/vendored/inner/package.json", "{}");
        tree.file("p/node_modules/lib/package.json", "{}");
        tree.file("p/DerivedData/x/package.json", "{}");
        tree.file("p/.idea/package.json", "{}");
        tree.file("p/.vscode/sub/package.json", "{}");
        tree.file("outside/package.json", "{}");
        tree.symlink(tree.path("outside"), "p/apps/linked");
    }
    std::vector<std::string> relative(const std::vector<FileURL>& urls)
    {
        std::vector<std::string> out;
        // Drops the path of p and the slash after it, so p/apps/api becomes apps/api. Each url has
        // to lie below p: for p itself the start would be past the end and substr would throw.
        for (const auto& url : urls) out.push_back(url.path().substr(tree.path("p").size() + 1));
        return out;
    }
    TemporaryTree tree;
};

TEST_F(SubprojectTree, FindsProjectFoldersOneToThreeLevelsDownInPathOrder)
{
    auto found = SubprojectFinder().find(tree.url("p"));
    EXPECT_EQ(relative(found), (std::vector<std::string>{"apps/api", "apps/api/cli", "apps/web"}))
        << "no root, no links, no nested repositories, no never-descend folders, nothing past depth 3";
}

TEST_F(SubprojectTree, CancellingReturnsWhatWasFoundSoFar)
{
    int calls = 0;
    // The root, then apps: by the third folder apps' children have been looked at.
    auto found = SubprojectFinder().find(tree.url("p"), [&] { return ++calls > 2; });
    // apps/api/cli is absent because it is found by listing apps/api, and the callback returned
    // true before that.
    EXPECT_EQ(relative(found), (std::vector<std::string>{"apps/api", "apps/web"}));
    EXPECT_TRUE(SubprojectFinder().find(tree.url("p"), [] { return true; }).empty());
}

TEST(SubprojectFinder, StopsAfterItsFolderBudget)
{
    TemporaryTree tree;
    // Four-digit names sort as text in the order of their numbers, so f1000 comes first and f1599
    // last.
    for (int i = 0; i < 600; ++i) tree.folder("p/f" + std::to_string(1000 + i));
    tree.file("p/f1000/x/package.json", "{}");
    tree.file("p/f1599/x/package.json", "{}");
    // The root and the first 499 of its 600 children are listed; the rest are not.
    auto found = SubprojectFinder().find(tree.url("p"));
    // The listings come to 1 + 499 = 500, covering f1000 to f1498. x in f1000 is therefore reached
    // and x in f1599 isn't.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path(), tree.path("p/f1000/x"));
}

} // namespace
