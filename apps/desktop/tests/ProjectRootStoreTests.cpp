/*
 * Runs ProjectRootStore and FolderRecord against real folders in a temporary home and checks both
 * what they return and what they leave in the settings. A folder is remembered twice, as a path
 * and as a bookmark holding path, device and inode, and the tests change the disk between saving
 * and resolving to see which of the two still counts. Settings come either from the home's file,
 * read back as JSON or as raw text, or from an in-memory store seeded with chosen keys. Most tests
 * save or seed first, change the disk second and resolve last, and that order is what they are
 * about.
 */
#include "Services/ProjectRootStore.hpp"

#include "Support/TemporaryHome.hpp"
#include "korvane/platform/FileIdentity.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using records::FileURL;
using korvane::testing::readFile;
using desktop::testing::TemporaryHome;
using korvane::testing::writeFile;

// The keys are spelled out as literals, so renaming one in the store alone makes these tests fail
// instead of silently losing a remembered folder.
constexpr const char* bookmarkKey = "Korvane.selectedProjectRootBookmark.fallback";
constexpr const char* pathKey = "Korvane.selectedProjectRootPath";
constexpr const char* legacyKey = "Korvane.selectedProjectRootBookmark";
constexpr const char* additionalBookmarksKey = "Korvane.additionalProjectRootBookmarks";
constexpr const char* additionalPathsKey = "Korvane.additionalProjectRootPaths";


// Builds the expected bookmark from stat, independently of FolderRecord. stat follows links, so
// for a link the device and inode would be those of its target. The check is an EXPECT because
// gtest's ASSERT macros need a function that returns void; if stat fails, the record carries the
// zeroed values of info.
Json folderRecordOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return Json{{"path", path}, {"device", platform::encodedDevice(info.st_dev)}, {"inode", info.st_ino}};
}

TEST(ProjectRootStore, WritesItsKeysInTheirTypes)
{
    TemporaryHome home;
    const auto root = home.folder("Projects");
    const auto more = home.folder("Work");
    ProjectRootStore store(home.settings());

    ASSERT_EQ(store.rememberRoot(FileURL::directory(root)), ProjectRootStore::Remembered::saved);
    // The second folder was never created. Saving must still succeed and keep its path, with null
    // standing in its place in the bookmark list.
    ASSERT_TRUE(store.saveAdditional({FileURL::directory(more), FileURL::directory(home.root / "home/gone")}));

    const auto file = home.settingsOnDisk();
    EXPECT_TRUE(file[pathKey].is_string());
    EXPECT_EQ(file[pathKey], root);
    const auto& bookmark = file[bookmarkKey];
    ASSERT_TRUE(bookmark.is_object());
    EXPECT_TRUE(bookmark["path"].is_string());
    EXPECT_TRUE(bookmark["device"].is_number_integer());
    EXPECT_TRUE(bookmark["inode"].is_number_integer());
    EXPECT_EQ(bookmark, folderRecordOf(root));
    EXPECT_EQ(file[additionalPathsKey], Json::array({more, home.root / "home/gone"}));
    EXPECT_EQ(file[additionalBookmarksKey], Json::array({folderRecordOf(more), nullptr}))
        << "the lists stay aligned, null where no bookmark could be made";
    EXPECT_FALSE(file.contains(legacyKey)) << "there is no earlier release whose key to carry on";
    // Two keys for the root and two for the additional folders make four, so any further key
    // written fails here.
    EXPECT_EQ(file.size(), 4u);

    ProjectRootStore reread(home.settings());
    EXPECT_EQ(reread.resolve(), FileURL::directory(root));
    // Two folders were saved and one comes back: a missing folder is kept in the settings but left
    // out of the answer.
    EXPECT_EQ(reread.resolveAdditional(), std::vector{FileURL::directory(more)});
}

TEST(ProjectRootStore, NothingStoredFindsNothingAndWritesNothing)
{
    TemporaryHome home;
    ProjectRootStore store(home.settings());
    EXPECT_FALSE(store.resolve());
    EXPECT_TRUE(store.resolveAdditional().empty());
    // Looking up must not create the settings file as a side effect.
    EXPECT_FALSE(fs::exists(home.settingsFile()));
}

TEST(ProjectRootStore, APathAloneIsTakenOnlyWhileAFolderIsThere)
{
    TemporaryHome home;
    const auto folder = home.folder("Code");
    writeFile(home.root / "home/notes", "a file");
    // The path is Json and not a string so that one case can hold the number 42.
    struct Case {
        std::string name;
        Json path;
        bool found;
    };
    const std::vector<Case> cases{
        {"a folder", folder, true},
        {"a file", home.root / "home/notes", false},
        {"nothing there", home.root / "home/gone", false},
        {"a relative path", "Code", false},
        {"not a text", 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings with the path key alone. A bookmark added for the folder
        // case would otherwise still be there for the cases that expect none.
        auto settings = std::make_shared<InMemorySettingsStore>(Json{{pathKey, c.path}});
        ProjectRootStore store(settings);
        if (c.found) {
            EXPECT_EQ(store.resolve(), FileURL::directory(folder));
            EXPECT_EQ(settings->value(bookmarkKey), folderRecordOf(folder)) << "the missing bookmark is added";
        } else {
            EXPECT_FALSE(store.resolve());
            EXPECT_FALSE(settings->contains(bookmarkKey));
        }
    }
}

TEST(ProjectRootStore, TheLegacyKeyIsNotRead)
{
    TemporaryHome home;
    const auto folder = home.folder("Projects");
    auto settings = std::make_shared<InMemorySettingsStore>(Json{{legacyKey, folderRecordOf(folder)}});
    // The record under the legacy key is well formed and its folder exists, so the key is the only
    // reason for finding nothing.
    EXPECT_FALSE(ProjectRootStore(settings).resolve());
    // The old entry is neither moved to the current keys nor removed.
    EXPECT_EQ(settings->snapshot(), (Json{{legacyKey, folderRecordOf(folder)}}));
}

TEST(FolderRecord, ResolvesOnlyWhileThePathNamesTheSameFolder)
{
    struct Case {
        std::string name;
        // Changes the place after the bookmark was made.
        std::function<void(const TemporaryHome&)> change;
        bool resolves;
    };
    const std::vector<Case> cases{
        {"unchanged", [](const TemporaryHome&) {}, true},
        {"a file added inside", [](const TemporaryHome& h) { writeFile(h.root / "home/chosen/new.txt", "x"); }, true},
        {"deleted", [](const TemporaryHome& h) { fs::remove_all(h.root / "home/real"); }, false},
        {"replaced by a folder of the same name",
         [](const TemporaryHome& h) {
             // Renaming keeps the old folder alive and its inode number in use. After a plain
             // delete the file system could give the same number to the new folder, and the two
             // would look identical.
             fs::rename(h.root / "home/real", h.root / "home/moved");
             fs::create_directory(h.root / "home/real");
         },
         false},
        {"replaced by a file",
         [](const TemporaryHome& h) {
             // Here the number is freed and may be reused by the file, so the expected result has
             // to hold even if device and inode happen to match.
             fs::remove_all(h.root / "home/real");
             writeFile(h.root / "home/real", "x");
         },
         false},
        {"the link turned to another folder",
         [](const TemporaryHome& h) {
             // The path of the link stays as it was while the folder it leads to changes, which
             // only the inode behind the link gives away.
             fs::create_directory(h.root / "home/other");
             fs::remove(h.root / "home/chosen");
             fs::create_directory_symlink(h.root / "home/other", h.root / "home/chosen");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, since the changes delete and rename folders.
        TemporaryHome home;
        home.folder("real");
        // Chosen through a link: kept as chosen, the folder behind it is what counts.
        fs::create_directory_symlink(home.root / "home/real", home.root / "home/chosen");
        const auto chosen = FileURL::directory(home.root / "home/chosen");
        auto bookmark = FolderRecord::make(chosen);
        ASSERT_TRUE(bookmark);
        EXPECT_EQ(bookmark->path, chosen.path());
        EXPECT_EQ(bookmark->inode, platform::fileIdentity(home.root / "home/real")->inode);

        c.change(home);

        // Going through JSON shows that the stored form carries what resolve needs, not just the
        // object made a moment ago.
        auto stored = FolderRecord::fromJson(bookmark->toJson());
        ASSERT_TRUE(stored);
        // A successful resolve gives back the link that was chosen, not the real folder's path.
        EXPECT_EQ(stored->resolve(), c.resolves ? std::optional(chosen) : std::nullopt);
    }
}

TEST(FolderRecord, StoredFormsOtherThanItsOwnAreNotFolderRecords)
{
    TemporaryHome home;
    const auto good = folderRecordOf(home.folder("a"));
    EXPECT_TRUE(FolderRecord::fromJson(good));
    // The last three start from the good record and spoil one field each: a relative path, a
    // device given as text, a negative inode. The others lack whole fields or are not objects.
    for (const auto& bad : {Json(nullptr), Json("text"), Json::array(), Json{{"path", good["path"]}},
                            Json{{"path", "a"}, {"device", good["device"]}, {"inode", good["inode"]}},
                            Json{{"path", good["path"]}, {"device", "1"}, {"inode", good["inode"]}},
                            Json{{"path", good["path"]}, {"device", good["device"]}, {"inode", -1}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_FALSE(FolderRecord::fromJson(bad));
    }
    // A folder that doesn't exist has no identity to record, so make gives nothing.
    EXPECT_FALSE(FolderRecord::make(FileURL::directory(home.root / "home/missing")));
}

TEST(ProjectRootStore, AStaleRootFallsBackToAFolderStillAtItsPath)
{
    TemporaryHome home;
    const auto root = home.folder("Projects");
    auto settings = home.settings();
    ProjectRootStore store(settings);
    ASSERT_EQ(store.rememberRoot(FileURL::directory(root)), ProjectRootStore::Remembered::saved);

    // Replaced by another folder of the same name: the bookmark no longer resolves, the path does.
    fs::rename(root, home.root / "home/Projects-old");
    // The first folder lives on as Projects-old, so this one is sure to have another inode.
    fs::create_directory(root);
    // Confirms the bookmark is really stale; otherwise the next check could pass without the path
    // being used.
    EXPECT_FALSE(FolderRecord::fromJson(*settings->value(bookmarkKey))->resolve());
    EXPECT_EQ(ProjectRootStore(home.settings()).resolve(), FileURL::directory(root));
    EXPECT_EQ(home.settingsOnDisk()[bookmarkKey], folderRecordOf(root)) << "rewritten for the folder there now";

    // Deleted: nothing is found and nothing is rewritten.
    fs::remove_all(root);
    // Compared as text, so that even a rewrite with other formatting would show.
    const auto before = readFile(home.settingsFile());
    EXPECT_FALSE(ProjectRootStore(home.settings()).resolve());
    EXPECT_EQ(readFile(home.settingsFile()), before);
}

TEST(ProjectRootStore, AFailedFolderRecordLeavesTheRememberedRootWhole)
{
    TemporaryHome home;
    const auto root = home.folder("Projects");
    ProjectRootStore store(home.settings());
    ASSERT_EQ(store.rememberRoot(FileURL::directory(root)), ProjectRootStore::Remembered::saved);
    const auto before = readFile(home.settingsFile());

    // One choice is missing and the other is a file, the two ways a chosen path can fail to be a
    // folder.
    for (const auto& chosen : {home.root / "home/vanished", home.root / "home/.bashrc"}) {
        SCOPED_TRACE(chosen);
        if (chosen.ends_with(".bashrc")) writeFile(chosen, "# a file");
        EXPECT_EQ(store.rememberRoot(FileURL::directory(chosen)), ProjectRootStore::Remembered::folderRecordFailed);
        EXPECT_EQ(readFile(home.settingsFile()), before) << "neither the path nor the bookmark is written";
    }
    EXPECT_EQ(ProjectRootStore(home.settings()).resolve(), FileURL::directory(root))
        << "the next launch finds the root that was confirmed";

    auto unwritable = std::make_shared<InMemorySettingsStore>();
    unwritable->failSaves(true);
    ProjectRootStore unsaved(unwritable);
    // The folder exists, so the bookmark can be made and only the save fails. That is why the
    // result is notWritten and not folderRecordFailed.
    EXPECT_EQ(unsaved.rememberRoot(FileURL::directory(root)), ProjectRootStore::Remembered::notWritten);
    EXPECT_EQ(unsaved.resolve(), FileURL::directory(root)) << "it still holds for the run";
}

TEST(ProjectRootStore, AdditionalFoldersComeFromTheirFolderRecordOrTheirPath)
{
    TemporaryHome home;
    const auto a = home.folder("A");
    const auto b = home.folder("B");
    const auto c = home.folder("C");
    auto settings = home.settings();
    // Entries pair up by index: A has a path and a bookmark, B a path and null, C both, and the
    // fourth bookmark has no path beside it.
    ASSERT_TRUE(settings->apply({
        {additionalPathsKey, Json::array({a, b, c})},
        {additionalBookmarksKey, Json::array({folderRecordOf(a), nullptr, folderRecordOf(c), folderRecordOf(a)})},
    }));
    // C's record still has the right inode but the wrong place, and its path is empty, so neither
    // way finds it.
    fs::rename(c, home.root / "home/C-moved");
    const auto before = readFile(home.settingsFile());

    ProjectRootStore store(home.settings());
    EXPECT_EQ(store.resolveAdditional(), (std::vector{FileURL::directory(a), FileURL::directory(b)}))
        << "B by its path, C moved away and left out, the extra bookmark ignored";
    // B was found by its path and still gets no bookmark written, unlike the single root, whose
    // missing bookmark is added on resolve.
    EXPECT_EQ(readFile(home.settingsFile()), before) << "nothing is rewritten";

    // A bookmark list holding anything but bookmarks and nulls is not read; the paths still are.
    auto mixed = std::make_shared<InMemorySettingsStore>(Json{
        {additionalPathsKey, Json::array({a, b})},
        {additionalBookmarksKey, Json::array({folderRecordOf(a), "not a bookmark"})},
    });
    EXPECT_EQ(ProjectRootStore(mixed).resolveAdditional(), (std::vector{FileURL::directory(a), FileURL::directory(b)}));
    auto notTexts = std::make_shared<InMemorySettingsStore>(Json{{additionalPathsKey, Json::array({a, 7})}});
    // One number among the paths discards the whole list, even though A's own entry is valid. Bad
    // bookmarks cost only the bookmarks; bad paths cost everything.
    EXPECT_TRUE(ProjectRootStore(notTexts).resolveAdditional().empty());
}

} // namespace
} // namespace korvane::desktop
