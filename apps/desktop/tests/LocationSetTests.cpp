/*
 * Checks LocationSet, an ordered list of folders in which none lies inside another. Folders are
 * brought to one normal form before they are compared, so links, dots and trailing slashes make no
 * difference. Adding a folder then either appends it, reports the location that already covers it,
 * or puts it in place of the locations it covers. The tests use real folders on disk, because
 * links can only be resolved there.
 */
#include "Models/LocationSet.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using korvane::testing::TemporaryFolder;

// A tree reached through a link, so that both spellings of each folder exist on disk.
struct Tree {
    TemporaryFolder root;
    Tree()
    {
        // create_directories also makes the missing parents, so "work" exists before the link to
        // it is made. Several names differ only by a suffix or by case, to catch comparisons that
        // look at characters instead of components.
        for (const char* folder : {"work/a", "work/b", "work/c", "work/d", "work/src", "work/src-old", "work/Src",
                                   "work/projects", "work/projects-archive", "work/b/inner"})
            fs::create_directories(root.path() / folder);
        fs::create_directory_symlink(root.path() / "work", root.path() / "linked");
    }
    // Expected values are built with dir(), since the set returns directory URLs. file() mostly
    // supplies the input, as a plain path that does not say it is a folder.
    FileURL dir(const std::string& relative) const { return FileURL::directory(root / relative); }
    FileURL file(const std::string& relative) const { return FileURL::path(root / relative); }
};

TEST(LocationSet, NormalisesEveryFormOfTheSameFolder)
{
    Tree tree;
    const auto expected = tree.dir("work/a");
    // In "linked/b/../a" the link leads to "work", so going up from b lands in "work" and the
    // result is "work/a".
    for (const auto& form : {tree.file("work/a"), tree.file("work/a/"), tree.file("work/b/../a"),
                             tree.file("work/./a"), tree.file("linked/a"), tree.dir("linked/b/../a")}) {
        SCOPED_TRACE(form.path());
        EXPECT_EQ(LocationSet::normalized(form), expected);
        EXPECT_TRUE(LocationSet::normalized(form).isDirectory());
    }
}

// A folder contains itself, but never its parent. Both sides are normalised first:
// "work/b/inner/.." is "work/b" and therefore contains "work/b/inner".
TEST(LocationSet, ContainmentComparesWholeComponents)
{
    Tree tree;
    struct Case {
        std::string outer, inner;
        bool contains;
    };
    const std::vector<Case> cases{
        {"work", "work/a", true},
        {"work/a", "work/a", true},
        {"work/a", "work", false},
        {"work/src", "work/src-old", false},
        {"work/src", "work/Src", false},
        {"work/projects", "work/projects-archive", false},
        {"linked", "work/b/inner", true},
        {"work/b", "linked/b/inner/", true},
        {"work/b/inner/..", "work/b/inner", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outer + " ⊇ " + c.inner);
        EXPECT_EQ(LocationSet::path(tree.file(c.outer), tree.file(c.inner)), c.contains);
    }
    // The root is a case of its own because its path already ends in the separator that other
    // folders need before a child's name.
    EXPECT_TRUE(LocationSet::path(FileURL::directory("/"), tree.dir("work")));
}

TEST(LocationSet, AddingReportsWhatChanged)
{
    Tree tree;
    LocationSet set({tree.dir("work/a"), tree.dir("work/b")});

    // AlreadyIncluded holds the normalised folder first and then the location that covers it. For
    // a folder that is itself a location the two are equal.
    EXPECT_EQ(set.add(tree.file("work/a/")), LocationSet::Outcome(LocationSet::AlreadyIncluded{tree.dir("work/a"), tree.dir("work/a")}))
        << "the same folder again";
    EXPECT_EQ(set.add(tree.file("linked/b/inner")),
              LocationSet::Outcome(LocationSet::AlreadyIncluded{tree.dir("work/b/inner"), tree.dir("work/b")}))
        << "a folder inside a location, named through a link";
    EXPECT_EQ(set.add(tree.file("linked/b/inner/../../a")),
              LocationSet::Outcome(LocationSet::AlreadyIncluded{tree.dir("work/a"), tree.dir("work/a")}));
    // The three refused folders left both the content and the order alone.
    EXPECT_EQ(set.locations(), (std::vector{tree.dir("work/a"), tree.dir("work/b")}));

    EXPECT_EQ(set.add(tree.file("work/src")), LocationSet::Outcome(LocationSet::Added{tree.dir("work/src")}));
    EXPECT_EQ(set.add(tree.file("work/src-old")), LocationSet::Outcome(LocationSet::Added{tree.dir("work/src-old")}))
        << "a name that only extends a location's name is not inside it";
    EXPECT_EQ(set.locations(),
              (std::vector{tree.dir("work/a"), tree.dir("work/b"), tree.dir("work/src"), tree.dir("work/src-old")}));
}

TEST(LocationSet, AParentTakesThePlaceOfTheFirstFolderItCovers)
{
    TemporaryFolder root;
    for (const char* folder : {"A", "P/B", "C", "P/D"}) fs::create_directories(root.path() / folder);
    auto dir = [&](const char* relative) { return FileURL::directory(root / relative); };
    LocationSet set({dir("A"), dir("P/B"), dir("C"), dir("P/D")});

    // P covers the second and fourth locations. It takes the place of P/B, P/D goes away, and C
    // keeps its position after it. The outcome lists the replaced folders in their old order.
    auto outcome = set.add(FileURL::path(root / "P"));

    EXPECT_EQ(outcome, LocationSet::Outcome(LocationSet::Replaced{{dir("P/B"), dir("P/D")}, dir("P")}));
    EXPECT_EQ(set.locations(), (std::vector{dir("A"), dir("P"), dir("C")}));

    // A parent of every location becomes the only one.
    LocationSet all({dir("A"), dir("C")});
    EXPECT_EQ(all.add(FileURL::path(root.path().string())),
              LocationSet::Outcome(LocationSet::Replaced{{dir("A"), dir("C")}, FileURL::directory(root.path().string())}));
    EXPECT_EQ(all.locations(), (std::vector{FileURL::directory(root.path().string())}));
}

TEST(LocationSet, BuildingMergesAFolderWithItsLaterParent)
{
    Tree tree;
    // Taken one by one: inner, then a; "linked/b" is "work/b" and takes over the first place from
    // inner; the last entry is the same folder again and changes nothing.
    LocationSet set({tree.dir("work/b/inner"), tree.dir("work/a"), tree.dir("linked/b"), tree.dir("work/b")});
    EXPECT_EQ(set.locations(), (std::vector{tree.dir("work/b"), tree.dir("work/a")}));
}

// remove() returns whether the list changed. It needs an exact location after normalising and at
// least one other location that stays behind.
TEST(LocationSet, RemovingNeverTakesTheLastLocation)
{
    Tree tree;
    LocationSet one({tree.dir("work/a")});
    EXPECT_FALSE(one.remove(tree.dir("work/a")));
    EXPECT_EQ(one.locations(), (std::vector{tree.dir("work/a")}));

    LocationSet two({tree.dir("work/a"), tree.dir("work/b")});
    EXPECT_FALSE(two.remove(tree.dir("work/c"))) << "not a location";
    EXPECT_FALSE(two.remove(tree.dir("work/b/inner"))) << "inside a location is not the location";
    EXPECT_TRUE(two.remove(tree.file("linked/c/../a/"))) << "another spelling of the same folder";
    EXPECT_EQ(two.locations(), (std::vector{tree.dir("work/b")}));
    // A true location, but by now the only one left, so it stays.
    EXPECT_FALSE(two.remove(tree.dir("work/b")));
}

// Only the missing part is kept as written. "linked/a" exists and resolves to "work/a", and
// "gone/deeper" is appended to that, so the folder is still found to lie inside the location.
TEST(LocationSet, AFolderThatDoesNotExistIsComparedAsWritten)
{
    Tree tree;
    LocationSet set({tree.dir("linked/a")});
    EXPECT_EQ(set.add(tree.file("linked/a/gone/deeper")),
              LocationSet::Outcome(LocationSet::AlreadyIncluded{tree.dir("work/a/gone/deeper"), tree.dir("work/a")}));
    // The link is resolved here too, and "work/missing" lies beside "work/a", not in it, so it is
    // added without existing on disk.
    EXPECT_EQ(set.add(tree.file("linked/missing")), LocationSet::Outcome(LocationSet::Added{tree.dir("work/missing")}));
}

} // namespace
} // namespace korvane::desktop
