/*
 * Moves real folders to the Trash, alters the disk in some way, then asks TrashRestorer to put the
 * item back and checks both the reported outcome and what the disk holds afterwards. The values
 * handed to restore are those recorded when the item was trashed: its trash path, former path,
 * device, inode and, in some tests, birth time. The later tests also record the identity of the
 * folder the item came from, which lets restore tell that folder from another one now standing
 * under its name. Refusal texts are compared word for word, so rewording a message in the restorer
 * means changing it here too.
 */
#include "korvane/safety/TrashRestorer.hpp"

#include "korvane/platform/Trash.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/testing/AnotherUser.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace cleanup_test;
using korvane::records::CandidateResult;
using korvane::safety::TrashRestorer;
using Outcome = korvane::safety::TrashRestorer::Outcome;

namespace {

// The answer when a receipt lacks the device, or both device and inode. Two tests compare against
// it, so the text must match the restorer's exactly.
const std::string cannotConfirm =
    "Korvane can't confirm this is the same folder — use Show in Trash and your file manager's Restore.";

// What restore needs from a cleanup: where the item used to be, and where it and its Trash record
// are now.
struct Trashed {
    std::string formerPath;
    korvane::platform::TrashedEntry entry;
};

// Builds a folder with a nested file, a hidden directory and a symlink, so that a tree comparison
// covers all three. The file's text contains the relative path, so folders trashed from different
// places also differ in content. Missing parent folders are made along the way.
Trashed trashFolder(const TemporaryFolder& work, const std::string& relative)
{
    writeFile(work / (relative + "/lib/index.js"), "module.exports = '" + relative + "';\n");
    writeFile(work / (relative + "/.bin/tool"), "#!/bin/sh\n");
    // The target is relative to the link's own folder, so the link still resolves after the whole
    // folder has been moved.
    fs::create_symlink("lib/index.js", work / (relative + "/main.js"));
    return {work / relative, succeeded(korvane::platform::moveToTrash(work / relative))};
}

} // namespace

// The two refused attempts come first on purpose: each has one recorded value missing or wrong,
// and neither may disturb the item, or the correct attempt after them would fail.
TEST(TrashRestorer, PutsBackExactlyAndOnlyTheVerifiedItem)
{
    IsolatedHome home;
    TemporaryFolder work;
    fs::create_directory(work / "p");
    // The text names p/node_modules although the file lies in reference, because trashFolder
    // writes the path it was given. With any other text the two trees could not be equal.
    writeFile(work / "reference/lib/index.js", "module.exports = 'p/node_modules';\n");
    writeFile(work / "reference/.bin/tool", "#!/bin/sh\n");
    fs::create_symlink("lib/index.js", work / "reference/main.js");

    auto moved = trashFolder(work, "p/node_modules");
    // Must stop the test here, since the next line reads through the optional.
    ASSERT_TRUE(moved.entry.identity);
    auto [device, inode] = *moved.entry.identity;

    // The inode is correct here, but an inode number is unique only within one file system, so
    // without the device it does not identify the item.
    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, std::nullopt, inode),
              Outcome::unavailable(cannotConfirm))
        << "without a recorded device nothing is trusted, even though the item is there";
    // A different inode stands for another item now lying at the same trash path. The answer is
    // the same as when nothing is there, because the recorded item is indeed gone.
    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode + 1),
              Outcome::unavailable("No longer in the Trash."));

    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode), Outcome::restored());
    EXPECT_EQ(tree(moved.formerPath), tree(work / "reference")) << "restored byte for byte, links as links";
    EXPECT_FALSE(fs::exists(moved.entry.infoPath)) << "no ghost entry in the Trash";

    // From here on the trash path is empty and the former place holds the recorded folder. The
    // same arguments must therefore give alreadyInPlace, and not "No longer in the Trash." or the
    // conflict that a strange folder at that place would give.
    auto before = tree(work / "p");
    EXPECT_EQ(TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, device, inode), Outcome::alreadyInPlace())
        << "a second Put Back finds it home, changes nothing and doesn't count it as put back";
    EXPECT_EQ(tree(work / "p"), before);
}

// Each case trashes a folder, applies one change to the disk and expects a refusal with a given
// text. The cases share one home and one work folder, so what one leaves behind is still there for
// the next.
TEST(TrashRestorer, RefusesWhenThePlaceOrTheItemChanged)
{
    IsolatedHome home;
    TemporaryFolder work;
    struct Case {
        std::string name;
        // Runs between trashing and restoring. It gets the recorded values as const, so it can
        // change the disk but not the receipt.
        std::function<void(const Trashed&)> change;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"Trash emptied", [](const Trashed& t) { fs::remove_all(t.entry.trashPath); },
         Outcome::unavailable("No longer in the Trash.")},
        {"replaced by another with the same name",
         [](const Trashed& t) {
             // Made while the old one still exists, so it cannot reuse the old inode number.
             fs::create_directory(t.entry.trashPath + "-new");
             // The old folder has to go first, as a directory cannot be renamed onto one that is
             // not empty.
             fs::remove_all(t.entry.trashPath);
             fs::rename(t.entry.trashPath + "-new", t.entry.trashPath);
         },
         Outcome::unavailable("No longer in the Trash.")},
        {"project folder deleted",
         [](const Trashed& t) { fs::remove_all(fs::path(t.formerPath).parent_path()); },
         Outcome::unavailable("The original folder no longer exists.")},
        {"project folder now a link to a folder",
         [&](const Trashed& t) {
             auto parent = fs::path(t.formerPath).parent_path();
             fs::rename(parent, parent.string() + "-moved");
             // The link leads to the very folder the item came from, and still the answer is a
             // refusal: a link in the parent's place counts as the folder being gone, wherever it
             // points.
             fs::create_directory_symlink(parent.string() + "-moved", parent);
         },
         Outcome::unavailable("The original folder no longer exists.")},
        {"its Trash record gone", [](const Trashed& t) { fs::remove(t.entry.infoPath); },
         Outcome::unavailable("This folder in the Trash isn't the one Korvane moved.")},
        {"its Trash record naming another place",
         [&](const Trashed& t) {
             // The record stays well formed and only its Path is different, so this case tests the
             // comparison with the former place and not a missing record.
             writeFile(t.entry.infoPath, "[Trash Info]\nPath=" + (work / "elsewhere/node_modules") +
                                             "\nDeletionDate=2026-12-31T12:00:00\n");
         },
         Outcome::unavailable("This folder in the Trash isn't the one Korvane moved.")},
        {"something new at the former place",
         [](const Trashed& t) { writeFile(t.formerPath + "/new.txt", "made after the cleanup"); },
         Outcome::conflict("Something already exists at the original location.")},
        {"a file at the former place", [](const Trashed& t) { writeFile(t.formerPath, "a file"); },
         Outcome::conflict("Something already exists at the original location.")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a project of its own, p1 for the first and p8 for the last, because a
        // deleted, linked or occupied project folder would upset the next case.
        auto moved = trashFolder(work, "p" + std::to_string(++n) + "/node_modules");
        c.change(moved);
        // Taken after the change and not before it, so that a difference can only come from
        // restore.
        auto before = tree(work.path().string());
        auto outcome = TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, moved.entry.identity->device,
                                               moved.entry.identity->inode);
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(outcome.message(), c.expected.message());
        EXPECT_EQ(tree(work.path().string()), before) << "nothing moved, nothing was overwritten";
    }
}

// Of the six results only the three Trashed ones get an answer, refusals included, in input order
// and under their former paths. The Skipped, Removed and Failed rows produce nothing.
TEST(TrashRestorer, AnswersOncePerTrashedResultInOrder)
{
    IsolatedHome home;
    TemporaryFolder work;
    fs::create_directory(work / "p");
    auto a = trashFolder(work, "p/node_modules");
    auto b = trashFolder(work, "p/.next");
    // Makes the middle answer a refusal, which must not keep the row after it from being answered.
    fs::remove_all(b.entry.trashPath);
    // The last row has neither device nor inode, and nothing exists at its trash path either. It
    // must get cannotConfirm and not "No longer in the Trash.", so the missing identity is judged
    // before the item is looked for.
    std::vector<CandidateResult> results{
        {a.formerPath, CandidateResult::Trashed{a.entry.trashPath, a.entry.identity->device, a.entry.identity->inode}},
        {work / "p/dist", CandidateResult::Skipped{"No longer exists."}},
        {work / "p/build", CandidateResult::Removed{}},
        {work / "p/out", CandidateResult::Failed{"Permission denied"}},
        {b.formerPath, CandidateResult::Trashed{b.entry.trashPath, b.entry.identity->device, b.entry.identity->inode}},
        {work / "p/tmp", CandidateResult::Trashed{work / "t/tmp", std::nullopt, std::nullopt}},
    };

    auto restored = TrashRestorer().restore(results);

    EXPECT_EQ(restored, (std::vector<TrashRestorer::Result>{
                            {a.formerPath, Outcome::restored()},
                            {b.formerPath, Outcome::unavailable("No longer in the Trash.")},
                            {work / "p/tmp", Outcome::unavailable(cannotConfirm)},
                        }));
    // Restored is an outcome without text, whereas alreadyInPlace has one. Code that prints a
    // message therefore needs a fallback, as the value_or calls in the later tests show.
    EXPECT_FALSE(Outcome::restored().message());
    EXPECT_EQ(Outcome::failed("x").message(), "x");
}

TEST(TrashRestorer, NeverFollowsALinkPlacedAboveTheOriginalPlace)
{
    IsolatedHome home;
    TemporaryFolder work;
    auto moved = trashFolder(work, "shop/packages/web/node_modules");
    // Someone replaces a folder two levels up with a link into a tree of theirs.
    fs::rename(work / "shop", work / "shop-moved");
    // The same folders exist below the link's target, so the former parent path still resolves to
    // an ordinary directory. Looking only at the last folder, web, would not reveal the link at
    // shop.
    fs::create_directories(work / "theirs/packages/web");
    fs::create_directory_symlink(work / "theirs", work / "shop");

    auto outcome = TrashRestorer().restore(moved.entry.trashPath, moved.formerPath, moved.entry.identity->device,
                                           moved.entry.identity->inode, moved.entry.birthTime);

    EXPECT_EQ(outcome, Outcome::unavailable("The original folder no longer exists."));
    EXPECT_TRUE(fs::is_empty(work / "theirs/packages/web")) << "nothing went through the link";
    EXPECT_TRUE(fs::exists(moved.entry.trashPath + "/lib/index.js"));
    // Item and record have to stay together: an item whose record is gone is refused by restore,
    // even when its identity matches.
    EXPECT_TRUE(fs::exists(moved.entry.infoPath));
}

// After the Trash was emptied by hand, ext4 gives the next trashed folder the freed inode
// number: an old receipt must not take it.
TEST(TrashRestorer, AnOldReceiptNeverTakesAFolderTrashedAfterTheTrashWasEmptied)
{
    IsolatedHome home;
    TemporaryFolder work;
    struct Case {
        std::string name;
        std::string laterFolder;
        // True when only the birth time can tell the two folders apart. At the same former place
        // the trash path, the Path in the record, the device and the inode all agree; for another
        // project's folder the record's Path already differs.
        bool needsBirthTime;
    };
    const std::vector<Case> cases{
        {"another project's folder of the same name", "other/node_modules", false},
        {"a new folder at the same place", "shop/node_modules", true},
    };
    // Upper limit on the tries at getting the freed inode number back; after that the case is
    // skipped.
    const int attempts = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto* folder : {"shop", "other"}) fs::remove_all(work / folder);
        // Clears the folders the previous case kept aside, whose names kept-0, kept-1 and so on
        // are used again below. Removing a path that does not exist is not an error.
        for (int attempt = 0; attempt < attempts; ++attempt) fs::remove_all(work / ("kept-" + std::to_string(attempt)));
        auto old = trashFolder(work, "shop/node_modules");
        ASSERT_TRUE(old.entry.identity);
        if (c.needsBirthTime && !old.entry.birthTime) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system keeps no birth time\n";
            continue;
        }
        // Made before the Trash is emptied, so that the parent folder itself cannot take the inode
        // number that is about to be freed.
        fs::create_directories(fs::path(work / c.laterFolder).parent_path());
        // Emptying both folders frees the inode and also the name node_modules, so the later
        // folder can land on exactly the trash path the old receipt holds.
        fs::remove_all(home.trash() + "/files");
        fs::remove_all(home.trash() + "/info");

        // Made until the freed inode number comes back; ext4 hands it out at once, or after
        // the lower free numbers, which the folders kept aside take up.
        std::optional<Trashed> later;
        for (int attempt = 0; attempt < attempts && !later; ++attempt) {
            writeFile(work / (c.laterFolder + "/lib/index.js"), "someone else's\n");
            // Compares device and inode of the folder itself, not of the files in it. The right
            // side is known to hold a value, so a folder whose identity could not be read does not
            // count as a match.
            if (korvane::platform::fileIdentity(work / c.laterFolder) == old.entry.identity)
                later = Trashed{work / c.laterFolder, succeeded(korvane::platform::moveToTrash(work / c.laterFolder))};
            else
                fs::rename(work / c.laterFolder, work / ("kept-" + std::to_string(attempt)));
        }
        // Without a reused number the case would prove nothing, since a plain inode mismatch would
        // already refuse the old receipt.
        if (!later) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system did not reuse the inode number\n";
            continue;
        }
        // A precondition of the test: were the paths different, the old receipt would not point at
        // the later folder at all.
        ASSERT_EQ(later->entry.trashPath, old.entry.trashPath);
        auto before = tree(work.path().string());

        auto restored = TrashRestorer().restore(
            {{old.formerPath, CandidateResult::Trashed{old.entry.trashPath, old.entry.identity->device,
                                                       old.entry.identity->inode, old.entry.birthTime}}});

        ASSERT_EQ(restored.size(), 1u);
        // A different inode would have given "No longer in the Trash."; this text shows that the
        // number did match and that the item was turned down by a further check.
        EXPECT_EQ(restored[0].outcome, Outcome::unavailable("This folder in the Trash isn't the one Korvane moved."));
        EXPECT_EQ(tree(work.path().string()), before) << "nothing moved";
        EXPECT_EQ(readFile(later->entry.trashPath + "/lib/index.js"), "someone else's\n");
        EXPECT_TRUE(fs::exists(later->entry.infoPath)) << "its record stays";
        // A leftover item would keep its name, and the next case's old folder would get a
        // different one. After the emptying above, the later folder would take the plain name and
        // the path check would fail.
        fs::remove_all(home.trash() + "/files");
        fs::remove_all(home.trash() + "/info");
    }
}

// The project folder that held a trashed folder is replaced, with no link involved, by a
// folder that is no longer the user's: nothing goes back into it. A folder of the user's own
// recreated at the place (a fresh clone) takes it back.
TEST(TrashRestorer, PutsNothingBackIntoAFolderThatIsNoLongerTheUsers)
{
    IsolatedHome home;
    const uid_t other = 65534;
    // The project lies inside the isolated home because the folders between the home and the
    // project are judged too. The refusal names the unfit folder, which may be code and not shop.
    const std::string code = home.root() / "home/code";
    struct Case {
        std::string name;
        // What becomes of <home>/code/shop and the folders above it after the cleanup.
        std::function<void(const std::string& project)> change;
        // Returns the refusal's text, or an empty string when the item is expected to go back.
        std::function<std::string(const std::string& project)> expected;
    };
    auto replaceProject = [](const std::string& project, uid_t owner, fs::perms mode) {
        fs::remove_all(project);
        fs::create_directory(project);
        ASSERT_EQ(::chown(project.c_str(), owner, owner), 0) << std::strerror(errno);
        // Set explicitly because the umask narrows the mode of a new directory: under 022,
        // create_directory would leave 0755 where the case wants 0777.
        fs::permissions(project, mode);
    };
    // The sticky bit makes no difference to the outcome: it limits who may delete or rename
    // entries, but every user can still create new ones in such a folder.
    const std::vector<Case> cases{
        {"another user's folder open to everyone",
         [&](const std::string& p) { replaceProject(p, other, fs::perms::all); },
         [](const std::string& p) { return p + " now belongs to another user, so Korvane won't put anything back into it."; }},
        {"another user's folder",
         [&](const std::string& p) { replaceProject(p, other, fs::perms(0755)); },
         [](const std::string& p) { return p + " now belongs to another user, so Korvane won't put anything back into it."; }},
        {"the user's folder, writable by every user",
         [&](const std::string& p) { replaceProject(p, ::getuid(), fs::perms::all); },
         [](const std::string& p) { return p + " can now be changed by every user, so Korvane won't put anything back into it."; }},
        {"the user's folder, sticky and writable by every user",
         [&](const std::string& p) { replaceProject(p, ::getuid(), fs::perms::all | fs::perms::sticky_bit); },
         [](const std::string& p) { return p + " can now be changed by every user, so Korvane won't put anything back into it."; }},
        {"a folder above it inside the home, writable by every user",
         [&](const std::string&) { fs::permissions(code, fs::perms::all); },
         [&](const std::string&) { return code + " can now be changed by every user, so Korvane won't put anything back into it."; }},
        {"a folder above it inside the home, another user's",
         [&](const std::string&) { ASSERT_EQ(::chown(code.c_str(), other, other), 0); },
         [&](const std::string&) { return code + " now belongs to another user, so Korvane won't put anything back into it."; }},
        {"a fresh clone of the user's own", [&](const std::string& p) { replaceProject(p, ::getuid(), fs::perms(0755)); },
         [](const std::string&) { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(code);
        fs::create_directories(code);
        fs::permissions(code, fs::perms(0755));
        const std::string project = code + "/shop";
        fs::create_directory(project);
        writeFile(project + "/node_modules/lib/index.js", "module.exports = 1;\n");
        auto moved = succeeded(korvane::platform::moveToTrash(project + "/node_modules"));
        ASSERT_TRUE(moved.identity);
        c.change(project);

        // No identity of the parent folder is passed here, so a remade shop is judged by its owner
        // and mode alone, and the fresh clone takes the item back at once. With a recorded folder,
        // a remade one is reported as folderReplaced instead.
        auto outcome = TrashRestorer().restore(moved.trashPath, project + "/node_modules", moved.identity->device,
                                               moved.identity->inode, moved.birthTime);

        const auto why = c.expected(project);
        if (why.empty()) {
            EXPECT_EQ(outcome, Outcome::restored()) << outcome.message().value_or("");
            EXPECT_EQ(readFile(project + "/node_modules/lib/index.js"), "module.exports = 1;\n");
        } else {
            EXPECT_EQ(outcome, Outcome::unavailable(why)) << outcome.message().value_or("restored");
            EXPECT_FALSE(fs::exists(project + "/node_modules")) << "nothing went into that folder";
            EXPECT_TRUE(fs::exists(moved.trashPath + "/lib/index.js")) << "it stays in the Trash";
            EXPECT_TRUE(fs::exists(moved.infoPath));
        }
        ::chown(code.c_str(), ::getuid(), ::getgid());
        fs::permissions(code, fs::perms(0755));
        fs::remove_all(home.trash() + "/files");
        fs::remove_all(home.trash() + "/info");
    }
}

// A receipt row whose former place already holds the recorded folder (written by hand, or a
// Put Back repeated) moves nothing, so it is not reported as put back.
TEST(TrashRestorer, AFolderAlreadyAtItsPlaceIsNotCountedAsPutBack)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "p/node_modules/index.js", "1");
    // The receipt is made up from the standing folder's own device and inode, and nothing was ever
    // trashed. Only the match at the former place can explain the outcome.
    auto identity = korvane::platform::fileIdentity(work / "p/node_modules");
    ASSERT_TRUE(identity);
    auto before = tree(work.path().string());

    auto restored = TrashRestorer().restore(
        {{work / "p/node_modules", CandidateResult::Trashed{home.trash() + "/files/node_modules", identity->device,
                                                            identity->inode}}});

    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(restored[0].outcome, Outcome::restored());
    EXPECT_EQ(restored[0].outcome.message(), "Already at its original location.");
    EXPECT_EQ(tree(work.path().string()), before);
}

// A setgid group share (2775, umask 002) where another member rearranges folders after a
// cleanup: every owner and mode check still passes, so only the identity of the folder the item
// came from tells its place from another folder that now has its name.
TEST(TrashRestorer, PutsBackOnlyIntoTheFolderTheItemCameFrom)
{
    const gid_t members = korvane::testing::anotherUserID;
    // Keeps the group's write bit on the folders made below, 0775 instead of the 0755 that 022
    // would give. The member needs it to create an entry inside web and to move web to another
    // parent.
    const mode_t oldMask = ::umask(002);
    struct Case {
        std::string name;
        // What the other member does to <share>/web after the cleanup.
        std::function<void(const std::string& share)> change;
        // The refusal's text, from the share's path; empty when it goes back.
        std::function<std::string(const std::string& share)> refusal;
        // Where its lib/index.js must be afterwards, below the share; empty when it stays in the Trash.
        std::string placeAfter;
    };
    const std::vector<Case> cases{
        {"api moved into web's place, web aside",
         [](const std::string& share) {
             fs::rename(share + "/web", share + "/web-old");
             // api belongs to the user and is open in the same way as web, so under its new name
             // it passes the owner and mode checks. Only its identity differs from the recorded
             // folder's.
             fs::rename(share + "/api", share + "/web");
         },
         [&](const std::string& share) {
             // The user is asked whether to take the folder now there: the sentence gives the facts.
             return "Another folder now stands where web was (web itself is now at " + share + "/web-old).";
         },
         ""},
        {"web made again by the other member",
         [](const std::string& share) {
             // Moves web out of the share into the folder above it. The new web is created by the
             // member and so belongs to them, which decides the case before the identity question
             // comes up.
             fs::rename(share + "/web", share + "/../gone");
             fs::create_directory(share + "/web");
         },
         // Theirs, so nothing goes in and nothing is asked.
         [](const std::string& share) {
             return share + "/web now belongs to another user, so Korvane won't put anything back into it.";
         },
         ""},
        {"web turned into a link to api",
         [](const std::string& share) {
             fs::rename(share + "/web", share + "/web-old");
             fs::create_directory_symlink("api", share + "/web");
         },
         [](const std::string&) { return std::string("The original folder no longer exists."); }, ""},
        {"web itself, renamed and back",
         [](const std::string& share) {
             // A rename keeps device, inode and birth time, so after the second one the recorded
             // folder stands at its place again and takes the item without a question.
             fs::rename(share + "/web", share + "/web-old");
             fs::rename(share + "/web-old", share + "/web");
         },
         [](const std::string&) { return std::string(); }, "web/node_modules"},
        {"the item's own name taken meanwhile",
         [](const std::string& share) { fs::create_directory(share + "/web/node_modules"); },
         [](const std::string&) { return std::string("Something already exists at the original location."); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Home and work folder are new for each case, as the changes rename or replace the share's
        // own folders.
        IsolatedHome home;
        TemporaryFolder work;
        const auto share = work / "share";
        fs::create_directory(share);
        ASSERT_EQ(::chown(share.c_str(), ::getuid(), members), 0);
        ASSERT_EQ(::chmod(share.c_str(), 02775), 0);
        // The share's folders take its group and stay open to it, as umask 002 leaves them.
        writeFile(share + "/web/node_modules/lib/index.js", "module.exports = 'web';\n");
        writeFile(share + "/api/src/index.js", "api\n");
        // The folder above the share has to be open to the group as well, because one case moves
        // web up into it.
        ASSERT_EQ(::chown(work.path().c_str(), ::getuid(), members), 0);
        ASSERT_EQ(::chmod(work.path().c_str(), 02775), 0);
        const std::string item = share + "/web/node_modules";
        // Besides the item's own device, inode and birth time, this result holds the identity of
        // the folder the item was taken from. All of them go into the receipt below.
        auto moved = korvane::safety::CleanupExecutionHooks::moveToTrash(FileURL::directory(item));
        ASSERT_TRUE(moved.folder) << "the receipt keeps the folder it came from";
        const CandidateResult result{item, CandidateResult::Trashed{moved.url->path(), moved.device, moved.inode,
                                                                     moved.birthTime, moved.folder}};

        // The change has to run as the other user, so that a folder it creates is owned by them
        // and not by the user who restores.
        ASSERT_TRUE(korvane::testing::asAnotherUser([&] { c.change(share); })) << "the member's change failed";
        auto outcome = TrashRestorer().restore({result});

        ASSERT_EQ(outcome.size(), 1u);
        const auto refusal = c.refusal(share);
        if (refusal.empty()) {
            EXPECT_EQ(outcome[0].outcome, Outcome::restored()) << outcome[0].outcome.message().value_or("");
        } else {
            // The refusals here are not all of one kind, so the kind is only checked for not being
            // a success and the text does the rest.
            EXPECT_NE(outcome[0].outcome.kind(), Outcome::Kind::restored);
            EXPECT_NE(outcome[0].outcome.kind(), Outcome::Kind::alreadyInPlace);
            EXPECT_EQ(outcome[0].outcome.message(), refusal);
        }
        if (c.placeAfter.empty()) {
            EXPECT_EQ(readFile(moved.url->path() + "/lib/index.js"), "module.exports = 'web';\n") << "it stays in the Trash";
            // Looks for lib and not for node_modules itself, because in one case the member has
            // put an empty node_modules there.
            EXPECT_FALSE(fs::exists(share + "/web/node_modules/lib")) << "nothing went into another folder";
        } else {
            EXPECT_EQ(readFile(share + "/" + c.placeAfter + "/lib/index.js"), "module.exports = 'web';\n");
        }
    }
    ::umask(oldMask);
}

TEST(TrashRestorer, PutsNothingIntoAFolderMountedOverTheOneItCameFrom)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "share/web/node_modules/lib/index.js", "module.exports = 'web';\n");
    writeFile(work / "elsewhere/README", "another disk's folder\n");
    const std::string item = work / "share/web/node_modules";
    auto moved = korvane::safety::CleanupExecutionHooks::moveToTrash(FileURL::directory(item));
    const CandidateResult result{item, CandidateResult::Trashed{moved.url->path(), moved.device, moved.inode,
                                                                 moved.birthTime, moved.folder}};
    // Mounted only after the item was trashed, so the receipt records the real web while the same
    // path now shows elsewhere. Locals are destroyed in reverse order, so this object goes before
    // the work folder it covers.
    BindMount over(work / "elsewhere", work / "share/web");
    if (!over.mounted()) GTEST_SKIP() << over.why();

    auto outcome = TrashRestorer().restore({result});

    ASSERT_EQ(outcome.size(), 1u);
    // The answer must be unavailable and not folderReplaced: unlike a remade folder, a mounted one
    // is not offered to the user for acceptance.
    EXPECT_EQ(outcome[0].outcome.kind(), Outcome::Kind::unavailable) << outcome[0].outcome.message().value_or("restored");
    // Checked at the mount's source, where anything written through the covered path would turn
    // up.
    EXPECT_FALSE(fs::exists(work / "elsewhere/node_modules"));
    EXPECT_EQ(readFile(moved.url->path() + "/lib/index.js"), "module.exports = 'web';\n");
}

// A folder the user made again (a fresh clone of the same repository) takes the item only once
// the user accepted that very folder; one put in its place after they were asked does not.
TEST(TrashRestorer, AFolderMadeAgainTakesTheItemOnlyOnceAccepted)
{
    IsolatedHome home;
    TemporaryFolder work;
    writeFile(work / "code/web/node_modules/lib/index.js", "module.exports = 'web';\n");
    const std::string item = work / "code/web/node_modules";
    auto moved = korvane::safety::CleanupExecutionHooks::moveToTrash(FileURL::directory(item));
    const CandidateResult result{item, CandidateResult::Trashed{moved.url->path(), moved.device, moved.inode,
                                                                 moved.birthTime, moved.folder}};
    fs::remove_all(work / "code/web");
    writeFile(work / "code/web/package.json", "{}");
    // The remade folder may be given the inode number its predecessor freed, so the birth time is
    // part of the identity that is compared.
    const auto remade = korvane::platform::entryStatusWithoutLinks(work / "code/web")->identity;
    const korvane::records::FolderIdentity shown{remade.file.device, remade.file.inode, remade.birthTime};

    // Called without any acceptance: the item stays where it is, and the outcome hands back the
    // identity of the folder now standing there, which is what a later acceptance must name.
    auto asked = TrashRestorer().restore({result});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].outcome.kind(), Outcome::Kind::folderReplaced);
    EXPECT_EQ(asked[0].outcome.standingFolder(), shown) << "the folder the user is asked about";

    // Someone trades it for another folder while the question is open.
    fs::rename(work / "code/web", work / "code/web-remade");
    // The folder the user was shown is only renamed, not deleted. It keeps its inode number, which
    // the new web therefore cannot get, and it can be put back unchanged later.
    writeFile(work / "code/web/other.txt", "someone else's\n");
    // The second argument pairs a former path with the folder accepted for it. Another folder
    // stands there now, so the old consent does not count and the question is asked again.
    auto traded = TrashRestorer().restore({result}, {{item, shown}});
    ASSERT_EQ(traded.size(), 1u);
    EXPECT_EQ(traded[0].outcome.kind(), Outcome::Kind::folderReplaced);
    EXPECT_FALSE(fs::exists(work / "code/web/node_modules"));

    fs::remove_all(work / "code/web");
    // Brings back the accepted folder with its identity intact, so the same acceptance that was
    // just turned down now lets the item in.
    fs::rename(work / "code/web-remade", work / "code/web");
    auto accepted = TrashRestorer().restore({result}, {{item, shown}});
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].outcome, Outcome::restored()) << accepted[0].outcome.message().value_or("");
    EXPECT_EQ(readFile(item + "/lib/index.js"), "module.exports = 'web';\n");
}
