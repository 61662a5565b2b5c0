/*
 * Runs moveToTrash and putBackFromTrash on real files in temporary folders and checks what lands
 * on disk: the item under files/, its .trashinfo record under info/ and the path that record
 * names. Each test starts by building an IsolatedHome, and expected places are spelled from
 * home.trash() or, for an item on another disk, from the top of a scratch mount. Refusal tests
 * look at the disk as well as at the error, since an error alone wouldn't show that the item
 * stayed put. Tests that need a mount or the gio tool skip when the machine can't provide it.
 */
#include "korvane/platform/Trash.hpp"

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Processes.hpp"
#include "korvane/testing/Results.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace korvane::testing;
using korvane::platform::fileIdentity;
using korvane::platform::moveToTrash;
using korvane::platform::putBackFromTrash;

namespace {

// Gives the Path= value still percent-encoded, so callers compare the encoding itself. The search
// includes the newline before the key, so it matches only at the start of a line; "[Trash
// Info]\nPath=/a\nDeletionDate=..." gives "/a", and a record without such a line gives an empty
// string.
std::string infoPathLine(const std::string& infoFile)
{
    auto text = readFile(infoFile);
    auto start = text.find("\nPath=");
    if (start == std::string::npos) return {};
    // Six characters: the newline and "Path=".
    start += 6;
    // With no newline after the value, find answers npos, and npos - start is still at least what
    // is left, so substr stops at the end of the text.
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

TEST(Trash, MovesEachKindOfEntryWithItsRecord)
{
    IsolatedHome home;
    TemporaryFolder work;
    struct Case {
        // The raw bytes of the name on disk, which the entry under files/ must keep unchanged.
        std::string name;
        // The same name as the record must spell it: a space becomes %20, "&" becomes %26, "%"
        // becomes %25, and each byte of "é" is encoded on its own.
        std::string encodedName;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases{
        {"node_modules", "node_modules",
         [](const std::string& p) { writeFile(p + "/left-pad/index.js", "module.exports = 1;\n"); }},
        {"notes.txt", "notes.txt", [](const std::string& p) { writeFile(p, "plain file"); }},
        {"with space & 100%", "with%20space%20%26%20100%25", [](const std::string& p) { fs::create_directory(p); }},
        {"caf\xC3\xA9", "caf%C3%A9", [](const std::string& p) { fs::create_directory(p); }},
        {"link", "link", [&](const std::string& p) { fs::create_directory_symlink(work / "target", p); }},
    };
    // Made before any maker runs, so the link case points at a real folder. A move that followed
    // the link would take this folder away, and the check after the loop would fail.
    fs::create_directory(work / "target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = work / c.name;
        c.make(original);
        // Has to be read before the move, as the path is gone afterwards. Finding the same
        // identity in the Trash shows that the entry was renamed and not copied and deleted.
        auto before = fileIdentity(original);
        ASSERT_TRUE(before);

        auto moved = succeeded(moveToTrash(original));

        EXPECT_EQ(moved.trashPath, home.trash() + "/files/" + c.name);
        EXPECT_EQ(moved.infoPath, home.trash() + "/info/" + c.name + ".trashinfo");
        // symlink_status looks at the entry itself; a check that follows links would answer for
        // the target instead.
        EXPECT_FALSE(fs::exists(fs::symlink_status(original)));
        EXPECT_EQ(moved.identity, before) << "a rename keeps device and inode";
        EXPECT_EQ(fileIdentity(moved.trashPath), before);
        EXPECT_EQ(infoPathLine(moved.infoPath), work.path().string() + "/" + c.encodedName);
        auto info = readFile(moved.infoPath);
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u);
        // Only the century is compared, because the rest depends on when the test runs.
        EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(work / "target")) << "a link is moved, never followed";
    struct stat trashInfo {};
    ASSERT_EQ(::stat(home.trash().c_str(), &trashInfo), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for anyone else.
    EXPECT_EQ(trashInfo.st_mode & 0777, 0700u);
}

// Three folders called build go to a Trash where build.2 is already taken, so both kinds of
// collision are met: with an entry moved earlier and with one that has no record.
TEST(Trash, PicksAFreeNameWhenTheNameIsTaken)
{
    IsolatedHome home;
    TemporaryFolder work;
    // An entry left in files/ without a record must not be replaced either.
    writeFile(home.trash() + "/files/build.2/keep", "someone else's");

    std::vector<std::string> trashPaths;
    for (const auto* project : {"a", "b", "c"}) {
        writeFile(work / (std::string(project) + "/build/out.o"), project);
        trashPaths.push_back(succeeded(moveToTrash(work / (std::string(project) + "/build"))).trashPath);
    }

    // "a" finds build free. "b" finds build taken, then build.2 occupied by the planted entry, and
    // gets build.3. "c" passes all three and gets build.4.
    EXPECT_EQ(trashPaths, (std::vector<std::string>{home.trash() + "/files/build", home.trash() + "/files/build.3",
                                                    home.trash() + "/files/build.4"}));
    EXPECT_EQ(readFile(home.trash() + "/files/build.2/keep"), "someone else's");
    // A record left under this name would pair the planted entry with a place it never came from.
    EXPECT_FALSE(fs::exists(home.trash() + "/info/build.2.trashinfo")) << "a refused name leaves no record behind";
    // Each project wrote its own letter into out.o, so the content tells whose folder got which
    // name.
    EXPECT_EQ(readFile(home.trash() + "/files/build.3/out.o"), "b");
    EXPECT_EQ(infoPathLine(home.trash() + "/info/build.4.trashinfo"), work / "c/build");
}

TEST(Trash, ShortensANameTooLongForItsRecordButRecordsThePlaceInFull)
{
    IsolatedHome home;
    TemporaryFolder work;
    // 248 bytes; with ".trashinfo" it would pass the 255-byte limit, and the cut
    // must not split the "é" that straddles it.
    std::string name = std::string(244, 'n') + "\xC3\xA9\xC3\xA9";
    writeFile(work / (name + "/x"), "1");

    auto moved = succeeded(moveToTrash(work / name));

    auto trashName = fs::path(moved.trashPath).filename().string();
    // ".trashinfo" takes 10 of the 255 bytes and leaves 245 for the name. Byte 245 is the first
    // half of "é", so the cut falls back to 244.
    EXPECT_EQ(trashName, std::string(244, 'n'));
    // Item and record are paired by name, so both must carry the shortened one.
    EXPECT_EQ(fs::path(moved.infoPath).filename().string(), trashName + ".trashinfo");
    // The record is the only place in the Trash where the four cut bytes survive.
    EXPECT_EQ(infoPathLine(moved.infoPath), work.path().string() + "/" + std::string(244, 'n') + "%C3%A9%C3%A9");
    EXPECT_EQ(putBackFromTrash(moved.trashPath, work / name), 0);
    EXPECT_EQ(readFile(work / (name + "/x")), "1");
}

// Pairs each path with the errno it must give: EINVAL for the root, a relative path, one ending in
// ".." and an item already in the Trash; EPERM for the home folder, its parent, .local and the
// Trash itself; ENOENT where the item or its parent doesn't exist.
TEST(Trash, RefusesWhatMustNeverMove)
{
    IsolatedHome home;
    TemporaryFolder work;
    // Has to exist, so that the refusal of files/old comes from where it lies and not from its
    // absence.
    writeFile(home.trash() + "/files/old/file", "x");
    struct Case {
        std::string path;
        int code;
    };
    std::vector<Case> cases{
        {"/", EINVAL},
        {"relative/path", EINVAL},
        {home.root() / "home", EPERM},
        {home.root().string(), EPERM},
        {home.root() / "home/.local", EPERM},
        {home.trash(), EPERM},
        {home.trash() + "/files/old", EINVAL},
        {work / "missing", ENOENT},
        {work / "missing-parent/child", ENOENT},
        {work / "..", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto refused = moveToTrash(c.path);
        EXPECT_FALSE(refused) << "moved";
        // EXPECT_FALSE doesn't end the test, so error() and message() are read only when there is
        // a refusal.
        if (!refused) {
            EXPECT_EQ(refused.error(), c.code);
            EXPECT_EQ(refused.message().rfind("Couldn't move ", 0) == 0 || refused.message().rfind("Korvane only", 0) == 0,
                      true)
                << refused.message();
        }
    }
    EXPECT_TRUE(fs::exists(home.trash() + "/files/old/file"));
    EXPECT_TRUE(fs::exists(home.root() / "home"));
}

// Walks one item through three attempts with the same arguments: the place is taken (EEXIST), then
// free (0), then the item has already left the Trash (ENOENT).
TEST(Trash, PutBackRestoresAndClearsTheRecordButNeverOverwrites)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "p/node_modules/a/index.js", "exports.a = 1;\n");
    auto moved = succeeded(moveToTrash(work / "p/node_modules"));

    // The new folder shares no file with the trashed one, yet its presence alone must block the
    // put-back: the two are not merged.
    writeFile(work / "p/node_modules/new", "made meanwhile");
    EXPECT_EQ(putBackFromTrash(moved.trashPath, work / "p/node_modules"), EEXIST);
    EXPECT_EQ(readFile(work / "p/node_modules/new"), "made meanwhile");
    EXPECT_TRUE(fs::exists(moved.trashPath));
    EXPECT_TRUE(fs::exists(moved.infoPath));

    // Frees the place. The paths in moved still hold, because the refused attempt left both the
    // item and its record where they were.
    fs::remove_all(work / "p/node_modules");
    EXPECT_EQ(putBackFromTrash(moved.trashPath, work / "p/node_modules"), 0);
    EXPECT_EQ(readFile(work / "p/node_modules/a/index.js"), "exports.a = 1;\n");
    EXPECT_FALSE(fs::exists(moved.trashPath));
    EXPECT_FALSE(fs::exists(moved.infoPath)) << "no ghost entry stays in the Trash";

    EXPECT_EQ(putBackFromTrash(moved.trashPath, work / "p/node_modules"), ENOENT);
}

// Uses gio as an independent reader of the records: it has to list both items with their original
// paths and restore one of them from the record alone.
TEST(Trash, OtherToolsSeeAndRestoreWhatKorvaneMoved)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "p/dist/app.js", "1");
    writeFile(work / "p/.cache/x", "2");
    succeeded(moveToTrash(work / "p/dist"));
    auto cache = succeeded(moveToTrash(work / "p/.cache"));

    std::string why;
    auto listed = gioTrash({"--list"}, why);
    // Only this first call may skip. Once gio has answered, a failing restore below counts as a
    // test failure.
    if (!listed) GTEST_SKIP() << why;
    // The listing puts a tab between the trash URL and the original path.
    EXPECT_NE(listed->find("trash:///dist\t" + (work / "p/dist")), std::string::npos) << *listed;
    EXPECT_NE(listed->find("trash:///.cache\t" + (work / "p/.cache")), std::string::npos) << *listed;

    ASSERT_TRUE(gioTrash({"--restore", "trash:///dist"}, why)) << why;
    EXPECT_EQ(readFile(work / "p/dist/app.js"), "1");
    // Restoring dist must leave the other entry alone.
    EXPECT_TRUE(fs::exists(cache.trashPath));
}

TEST(Trash, ItemsOnAnotherDiskGoToThatDisksTrash)
{
    IsolatedHome home;
    TemporaryFolder work;
    // Declared after work, so it is destroyed before the folder it is mounted on.
    ScratchMount disk(work / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a scratch tmpfs is not allowed here: " << std::strerror(errno);
    auto uid = std::to_string(::getuid());

    // No shared .Trash: the per-user one is made, private.
    writeFile(work / "disk/p/node_modules/x", "1");
    auto first = succeeded(moveToTrash(work / "disk/p/node_modules"));
    EXPECT_EQ(first.trashPath, work / ("disk/.Trash-" + uid + "/files/node_modules"));
    // The item was at disk/p/node_modules and the record drops everything up to the mount point,
    // so it doesn't depend on where the disk is mounted.
    EXPECT_EQ(infoPathLine(first.infoPath), "p/node_modules") << "recorded relative to the disk's top";
    struct stat info {};
    ASSERT_EQ(::stat((work / ("disk/.Trash-" + uid)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A sticky shared .Trash holds a folder per user.
    fs::create_directory(work / "disk/.Trash");
    ::chmod((work / "disk/.Trash").c_str(), 01777);
    writeFile(work / "disk/p/dist/y", "2");
    auto second = succeeded(moveToTrash(work / "disk/p/dist"));
    // The per-user folder from the first move still exists, so this also shows that a sticky
    // shared .Trash is preferred over it.
    EXPECT_EQ(second.trashPath, work / ("disk/.Trash/" + uid + "/files/dist"));

    // Without the sticky bit the shared one is not trusted.
    ::chmod((work / "disk/.Trash").c_str(), 0777);
    writeFile(work / "disk/p/build/z", "3");
    // Falls back to the per-user folder, although .Trash still holds the subfolder used a moment
    // ago.
    EXPECT_EQ(succeeded(moveToTrash(work / "disk/p/build")).trashPath, work / ("disk/.Trash-" + uid + "/files/build"));

    // The record says only p/node_modules, so it has to be read against the disk's top to match
    // the absolute place given here.
    EXPECT_EQ(putBackFromTrash(first.trashPath, work / "disk/p/node_modules"), 0);
    EXPECT_EQ(readFile(work / "disk/p/node_modules/x"), "1");
    EXPECT_FALSE(fs::exists(first.infoPath));
    EXPECT_FALSE(fs::exists(home.trash() + "/files")) << "nothing went to the home disk's Trash";
}

TEST(Trash, NeverCopiesAcrossDisksOrTrustsAPlantedTrash)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "p/package.json", "{}");
    // The mount covers p/node_modules itself, so the item lies on a different disk from its parent
    // folder and a plain rename can't carry it to the home Trash.
    ScratchMount mountedCandidate(work / "p/node_modules");
    if (!mountedCandidate.mounted()) GTEST_SKIP() << "mounting a scratch tmpfs is not allowed here";
    writeFile(work / "p/node_modules/a", "on its own disk");

    EXPECT_FALSE(moveToTrash(work / "p/node_modules"));
    EXPECT_EQ(readFile(work / "p/node_modules/a"), "on its own disk");

    // A per-user trash that is a link to elsewhere is refused, the item stays.
    auto uid = std::to_string(::getuid());
    fs::create_directory(work / "elsewhere");
    // Placed at the top of the mounted disk, which is where the per-user trash for the cache
    // folder below belongs.
    fs::create_directory_symlink(work / "elsewhere", work / ("p/node_modules/.Trash-" + uid));
    writeFile(work / "p/node_modules/cache/x", "keep");
    auto throughLink = moveToTrash(work / "p/node_modules/cache");
    EXPECT_FALSE(throughLink) << "moved through a planted link";
    if (!throughLink) {
        EXPECT_EQ(throughLink.message(), "Couldn't move cache to the Trash: its disk has no Trash folder Korvane may use.");
    }
    EXPECT_EQ(readFile(work / "p/node_modules/cache/x"), "keep");
    // Empty means that not even a files/ or info/ folder was created through the link.
    EXPECT_TRUE(fs::is_empty(work / "elsewhere"));
}

// Each case plants one unacceptable arrangement at the top of the disk, then expects the move to
// fail with the matching message, the item to stay and nothing to appear in elsewhere.
TEST(Trash, ADisksTrashIsUsedOnlyWhenItIsARealPrivateFolderOfOurs)
{
    IsolatedHome home;
    TemporaryFolder work;
    ScratchMount disk(work / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a scratch tmpfs is not allowed here: " << std::strerror(errno);
    auto uid = std::to_string(::getuid());
    auto own = work / ("disk/.Trash-" + uid);
    fs::create_directory(work / "elsewhere");
    const uid_t nobody = 65534;
    const std::string noTrash = "Couldn't move cache to the Trash: its disk has no Trash folder Korvane may use.";
    // Expected when the trash folder itself passes but the files folder inside it doesn't. It is
    // only the start of the message, which is why refusals are compared as prefixes.
    const std::string unopened = "Couldn't move cache to the Trash: the Trash folder couldn't be opened";
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"the per-user trash is a link", [&] { fs::create_directory_symlink(work / "elsewhere", own); }, noTrash},
        {"the per-user trash is open to everyone",
         [&] {
             // The mode is set by a separate chmod because the one given at creation is reduced by
             // the process's umask.
             fs::create_directory(own);
             ::chmod(own.c_str(), 0777);
         },
         noTrash},
        {"the per-user trash is writable by its group",
         [&] {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0770);
         },
         noTrash},
        {"the per-user trash belongs to someone else",
         [&] {
             fs::create_directory(own);
             ::chown(own.c_str(), nobody, nobody);
         },
         noTrash},
        {"the shared trash's folder of ours is open to everyone, and the per-user one a link",
         [&] {
             // Both candidates have to be bad here: with a good per-user folder the move would
             // fall back to it and succeed.
             fs::create_directories(work / ("disk/.Trash/" + uid));
             ::chmod((work / "disk/.Trash").c_str(), 01777);
             ::chmod((work / ("disk/.Trash/" + uid)).c_str(), 0777);
             fs::create_directory_symlink(work / "elsewhere", own);
         },
         noTrash},
        {"its files folder is a link",
         [&] {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0700);
             // The folder above is real and has mode 0700, so the refusal can only come from this
             // level.
             fs::create_directory_symlink(work / "elsewhere", own + "/files");
         },
         unopened},
        {"its files folder belongs to someone else and is open to everyone",
         [&] {
             fs::create_directories(own + "/files");
             ::chmod(own.c_str(), 0700);
             ::chown((own + "/files").c_str(), nobody, nobody);
             ::chmod((own + "/files").c_str(), 0777);
         },
         unopened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a folder to another user needs root; without it chown fails and the folder stays
        // ours. The cases are picked by the words "someone else" in their name, so keep those
        // words when renaming one.
        if (c.name.find("someone else") != std::string::npos && !korvane::testing::runningAsRoot()) continue;
        fs::remove_all(work / "disk/.Trash");
        // Neither remove nor remove_all follows a link as its last component, so clearing the
        // previous case leaves elsewhere in place.
        fs::remove(own + "/files");
        fs::remove_all(own);
        c.plant();
        writeFile(work / "disk/p/cache/x", "keep");
        auto refused = moveToTrash(work / "disk/p/cache");
        EXPECT_FALSE(refused) << "moved into a Trash folder that isn't ours alone";
        if (!refused) {
            EXPECT_EQ(refused.message().rfind(c.refusal, 0), 0u) << refused.message();
        }
        EXPECT_EQ(readFile(work / "disk/p/cache/x"), "keep");
        EXPECT_TRUE(fs::is_empty(work / "elsewhere"));
    }
}

// Moves an item for real, spoils one thing, and expects the put-back to refuse: ESTALE when the
// record can't vouch for the place, ELOOP when the way to the place goes through a link.
TEST(Trash, PutBackNeedsTheRecordOfThatPlaceAndNoLinkOnTheWay)
{
    IsolatedHome home;
    TemporaryFolder work;
    fs::create_directory(work / "elsewhere");
    struct Case {
        std::string name;
        std::function<void(const korvane::platform::TrashedEntry&)> change;
        int code;
    };
    const std::vector<Case> cases{
        {"its record is gone", [](const auto& moved) { fs::remove(moved.infoPath); }, ESTALE},
        {"its record names another place",
         [&](const auto& moved) {
             // Well formed apart from naming another place, so the mismatch alone must cause the
             // refusal.
             writeFile(moved.infoPath, "[Trash Info]\nPath=" + (work / "elsewhere/cache") + "\nDeletionDate=2026-01-01T00:00:00\n");
         },
         ESTALE},
        {"its record is a link to a record of that place",
         [&](const auto& moved) {
             // The text read through the link is still the right record, so it is the link itself
             // that must be refused.
             fs::rename(moved.infoPath, work / "record");
             fs::create_symlink(work / "record", moved.infoPath);
         },
         ESTALE},
        {"a folder above the place is now a link",
         [&](const auto&) {
             // After this p/deep/cache leads to elsewhere/deep/cache, whose parent exists, so a
             // put-back that followed links would succeed in the wrong folder.
             fs::rename(work / "p", work / "p-moved");
             fs::create_directories(work / "elsewhere/deep");
             fs::create_directory_symlink(work / "elsewhere", work / "p");
         },
         ELOOP},
    };
    // Runs the four cases with and without openat2, eight rounds in all, as both ways must refuse
    // alike.
    for (const auto& c : cases) for (bool withoutOpenat2 : {false, true}) {
        SCOPED_TRACE(c.name + (withoutOpenat2 ? ", on a kernel without openat2" : ""));
        korvane::platform::simulateMissingOpenat2(withoutOpenat2);
        // After the link case p is a link; remove_all then deletes the link and not what it points
        // to.
        fs::remove_all(work / "p");
        fs::remove_all(work / "p-moved");
        fs::remove_all(work / "elsewhere/deep");
        writeFile(work / "p/deep/cache/x", "1");
        auto moved = succeeded(moveToTrash(work / "p/deep/cache"));
        c.change(moved);

        EXPECT_EQ(putBackFromTrash(moved.trashPath, work / "p/deep/cache"), c.code);

        EXPECT_EQ(readFile(moved.trashPath + "/x"), "1") << "the item stays in the Trash";
        EXPECT_FALSE(fs::exists(work / "elsewhere/deep/cache")) << "nothing went through the link";
        // Clears the refused item so the next round can use the name cache again. The record may
        // already be gone, which fs::remove accepts without throwing.
        fs::remove_all(moved.trashPath);
        fs::remove(moved.infoPath);
    }
    // Switched back so that the setting doesn't carry over into tests that run later in the same
    // process.
    korvane::platform::simulateMissingOpenat2(false);
}

// Put Back takes its path from a stored receipt. Only the home Trash or a disk's own Trash of
// ours counts: a folder elsewhere laid out as files/ and info/, with a record naming the place,
// or the home Trash spelled through "..", is not a Trash, and nothing comes out of it.
TEST(Trash, PutBackTakesNothingFromAFolderThatOnlyLooksLikeATrash)
{
    IsolatedHome home;
    TemporaryFolder work;
    struct Case {
        std::string name;
        std::string decoy; // the folder that stands in for the Trash
        std::string spelled; // how the receipt names it
    };
    const std::string homeTrash = home.trash();
    std::string up;
    // Adds one "/.." for each component below the root, so the path climbs exactly to "/" before
    // the decoy's full path follows: /h/Trash/files has three components and gets "/../../..".
    for ([[maybe_unused]] const auto& part : fs::path(homeTrash + "/files").relative_path()) up += "/..";
    const std::string privateDecoy = work / (".Trash-" + std::to_string(::getuid()));
    const std::vector<Case> cases{
        {"a folder of the user's laid out like a Trash", work / "decoy", work / "decoy"},
        {"a folder named Trash elsewhere", work / "other/Trash", work / "other/Trash"},
        {"a folder reached by going up out of the home Trash", work / "decoy",
         homeTrash + "/files" + up + (work / "decoy")},
        {"a private folder named like a disk's Trash, not at the top of its disk", privateDecoy, privateDecoy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work / "p/cache/x", "1");
        // A genuine move supplies a valid item and record. Both are then carried into the decoy,
        // so its location is the only thing wrong.
        auto moved = succeeded(moveToTrash(work / "p/cache"));
        // The renames below keep device and inode, so the identity passed to the put-back still
        // matches and can't be the reason for the refusal.
        const auto identity = fileIdentity(moved.trashPath);
        ASSERT_TRUE(identity);
        fs::create_directories(fs::path(c.decoy) / "files");
        fs::create_directories(fs::path(c.decoy) / "info");
        fs::rename(moved.trashPath, fs::path(c.decoy) / "files/cache");
        fs::rename(moved.infoPath, fs::path(c.decoy) / "info/cache.trashinfo");

        auto result = korvane::platform::putBackFromTrash(c.spelled + "/files/cache", work / "p/cache",
                                                          korvane::platform::ItemIdentity{*identity, std::nullopt});

        EXPECT_EQ(result.status, korvane::platform::PutBackResult::Status::notInTrash);
        // The place was free, so the refusal isn't a collision either.
        EXPECT_FALSE(fs::exists(work / "p/cache"));
        EXPECT_EQ(readFile(fs::path(c.decoy) / "files/cache/x"), "1") << "the item stays where it was";
        fs::remove_all(c.decoy);
    }

    // The home Trash itself, named through a link to the data folder, still gives its item back.
    writeFile(work / "p/cache/x", "1");
    auto moved = succeeded(moveToTrash(work / "p/cache"));
    // A link on the way to the Trash is accepted when it ends at the real one, unlike a link on
    // the way to the place being restored.
    fs::create_directory_symlink(fs::path(homeTrash).parent_path(), work / "data-link");
    EXPECT_EQ(putBackFromTrash(work / "data-link/Trash/files/cache", work / "p/cache"), 0);
    EXPECT_EQ(readFile(work / "p/cache/x"), "1");
}
