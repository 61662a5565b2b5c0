/*
 * Builds small folder trees on the real disk, measures them, and checks the totals, the bytes by
 * top-level entry and the failure behaviour. Most checks pair measure(), which fills a
 * StorageMeasurement holding an EntryByteMap, with freeableBytes(), which walks the same tree but
 * answers with one number. Expected sizes on disk come from allocatedSize(), because they depend
 * on the file system. The later tests compare one thread with several, and bound memory through
 * counters that the replaced operator new keeps for the whole process. Those counters also see the
 * test's own allocations, so readings must be taken right around the measuring call and
 * subtracted.
 */
#include "korvane/storage/StorageMeasurer.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryTree.hpp"
#include "korvane/testing/AllocationCount.hpp"
#include "korvane/testing/HostileTrees.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <system_error>

namespace {

using korvane::records::CancellationError;
using korvane::storage::EntryByteMap;
using korvane::storage::StorageMeasurement;
using korvane::storage::StorageMeasurer;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryTree;

// Reads what the file system really gave a file: st_blocks counts units of 512 bytes whatever the
// block size, so 8 blocks are 4096 bytes. It uses lstat, so a symbolic link would answer for
// itself and not for its target. A failed lstat fails the test but does not stop it.
std::uint64_t allocatedSize(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

TEST(StorageMeasurer, EmptyFolderMeasuresAsZeros)
{
    TemporaryTree tree;
    // A default StorageMeasurement is the expected value, so every field that its comparison
    // covers must stay at its initial value for an empty root.
    EXPECT_EQ(StorageMeasurer().measure(tree.url()), StorageMeasurement{});
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url()), 0u);
}

TEST(StorageMeasurer, CountsEachTopLevelEntryAndLowercasesItsName)
{
    TemporaryTree tree;
    tree.file("Node_Modules/react/index.js", 5000, 'r');
    tree.file("Node_Modules/react/lib/deep.js", 7000, 'd');
    tree.file("README.md", 300, 'm');
    tree.file("src/main.ts", 1200, 's');
    tree.folder("empty");

    auto m = StorageMeasurer().measure(tree.url());
    // Both files lie at different depths below the same top-level folder, so their blocks must
    // meet under one key.
    const auto modules = allocatedSize(tree.path("Node_Modules/react/index.js")) + allocatedSize(tree.path("Node_Modules/react/lib/deep.js"));
    const auto readme = allocatedSize(tree.path("README.md"));
    const auto source = allocatedSize(tree.path("src/main.ts"));
    // 5000 + 7000 + 300 + 1200 = 13500: logical bytes are file lengths, free of block rounding,
    // and can be written as a constant.
    EXPECT_EQ(m.logicalBytes, 13500u);
    EXPECT_EQ(m.uniqueAllocatedBytes, modules + readme + source);
    EXPECT_EQ(m.generatedAllocatedBytes.totalsByKey(),
              (EntryByteMap::Map{{"node_modules", modules}, {"readme.md", readme}, {"src", source}}))
        << "a folder without files has no key";
    EXPECT_EQ(m.generatedCloneSharedBytes, 0u) << "this file system shares no extents";
    EXPECT_EQ(m.hardLinkCount, 0);
    EXPECT_FALSE(m.allocatedSizeWasUnavailable);
    EXPECT_TRUE(m.nestedRepositoryNames.empty());
    EXPECT_TRUE(m.unreadableEntryNames.empty());
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url()), modules + readme + source);
}

// The tree holds three names for two files. Logical bytes go by name, allocated bytes by file, and
// the map credits a file to just one of the entries that name it.
TEST(StorageMeasurer, HardLinksCountOnceAndOnlyTheFirstReachesTheMap)
{
    TemporaryTree tree;
    tree.file("a/original", 4096, 'h');
    tree.hardLink("a/original", "b/second");
    tree.file("c/outside-target", 4096, 'o');
    // A file with two links, only one of them inside the measured folder.
    TemporaryTree elsewhere;
    elsewhere.file("x", 0, 'x');
    link(tree.path("c/outside-target").c_str(), elsewhere.path("other-link").c_str());

    auto m = StorageMeasurer().measure(tree.url());
    const auto one = allocatedSize(tree.path("a/original"));
    // Each of the three names adds its 4096 bytes here, 12288 in all, though a/original and
    // b/second are the same file.
    EXPECT_EQ(m.logicalBytes, 3 * 4096u);
    EXPECT_EQ(m.uniqueAllocatedBytes, 2 * one);
    // Only b/second, or a/original if it is met later, is a repeat. c/outside-target also has two
    // links, but the walk meets it once, so a link count above one is not enough to be counted
    // here.
    EXPECT_EQ(m.hardLinkCount, 1);
    EXPECT_EQ(m.generatedAllocatedBytes.total("a") + m.generatedAllocatedBytes.total("b"), one);
    // Folder listing order is not fixed, so either a or b may get the bytes. The two answers must
    // differ: one has the key and the other has none, not even a key of zero.
    EXPECT_NE(m.generatedAllocatedBytes.contains("a"), m.generatedAllocatedBytes.contains("b"));
    EXPECT_EQ(m.generatedAllocatedBytes.total("c"), one);
    // The file that also has a name outside the tree is included in full, as in
    // uniqueAllocatedBytes.
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url()), 2 * one);
}

TEST(StorageMeasurer, SymbolicLinksAddNothing)
{
    TemporaryTree big;
    big.file("huge/blob", 1 << 20, 'b');
    TemporaryTree tree;
    tree.file("app/index.js", 100, 'i');
    tree.symlink(big.path("huge"), "app/linked-folder");
    tree.symlink(big.path("huge/blob"), "blob-link");

    auto m = StorageMeasurer().measure(tree.url());
    // Neither the 1 MiB target nor the links' own lengths are added. lstat reports a link's size
    // as the length of the path it holds, so counting the links themselves would also give more
    // than 100.
    EXPECT_EQ(m.logicalBytes, 100u);
    EXPECT_EQ(m.uniqueAllocatedBytes, allocatedSize(tree.path("app/index.js")));
    EXPECT_FALSE(m.generatedAllocatedBytes.contains("blob-link"));
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url()), allocatedSize(tree.path("app/index.js")));
}

// A repository found at any depth is reported by the lowercased name of the top-level entry above
// it: app/vendor/lib gives "app" and Tools gives "tools". The .git directly in the root is the
// measured project's own and is not reported.
TEST(StorageMeasurer, NestedRepositoriesNameTheirTopLevelEntry)
{
    TemporaryTree tree;
    tree.file(".git/HEAD", "ref: refs/heads/main\n");
    tree.file("Tools/.git/HEAD", "x");
    // Here .git is a plain file pointing elsewhere, as git writes for submodules, and it must mark
    // a repository just as a .git folder does.
    tree.file("app/vendor/lib/.git", "gitdir: ../../../.git/modules/lib\n");
    tree.file("docs/readme", "x");

    auto m = StorageMeasurer().measure(tree.url());
    EXPECT_EQ(m.nestedRepositoryNames, (std::set<std::string>{"app", "tools"}));
    EXPECT_TRUE(m.generatedAllocatedBytes.contains(".git")) << "the project's own .git is still counted";
}

TEST(StorageMeasurer, SkipListedFoldersAreNotEntered)
{
    TemporaryTree tree;
    tree.file("home/Library/Caches/big", 9000, 'c');
    tree.file("home/data/Trash/files/old", 9000, 't');
    tree.file("home/project/main.c", 10, 'p');
    // Both variables point into the tree, so that home/Library and home/data/Trash become the
    // folders to skip, instead of those of the user running the tests.
    ScopedEnvironment home("HOME", tree.path("home"));
    ScopedEnvironment data("XDG_DATA_HOME", tree.path("home/data"));

    auto m = StorageMeasurer().measure(tree.url("home"));
    // Only main.c is left: the two files of 9000 bytes lie in skipped folders.
    EXPECT_EQ(m.logicalBytes, 10u);
    EXPECT_FALSE(m.generatedAllocatedBytes.contains("library"));

    auto inside = StorageMeasurer().measure(tree.url("home/Library"));
    EXPECT_EQ(inside.logicalBytes, 9000u) << "a walk that starts inside a skipped folder measures it";
}

TEST(StorageMeasurer, CaseTwinsShareAKeyButKeepTheirOwnBytes)
{
    TemporaryTree tree;
    // The twins have different sizes, so an answer that swapped their bytes would be noticed. The
    // test needs a file system that tells case apart.
    tree.file("Build/a", 3 * 4096, 'A');
    tree.file("build/b", 4096, 'b');
    tree.folder("BUILD");

    auto m = StorageMeasurer().measure(tree.url());
    const auto upper = allocatedSize(tree.path("Build/a"));
    const auto lower = allocatedSize(tree.path("build/b"));
    // total() goes by the lowercased key and adds the twins up, while bytesOfEntry() keeps to the
    // exact spelling. size() counts keys, so the two spellings with bytes make one.
    EXPECT_EQ(m.generatedAllocatedBytes.total("build"), upper + lower);
    EXPECT_EQ(m.generatedAllocatedBytes.bytesOfEntry("Build"), upper);
    EXPECT_EQ(m.generatedAllocatedBytes.bytesOfEntry("build"), lower);
    EXPECT_EQ(m.generatedAllocatedBytes.bytesOfEntry("BUILD"), 0u) << "an empty twin is not given its siblings' bytes";
    EXPECT_EQ(m.generatedAllocatedBytes.size(), 1u);

    EntryByteMap keysOnly{{"build", 42}};
    EXPECT_EQ(keysOnly.bytesOfEntry("Build"), 42u) << "a map without spellings answers by key";
}

TEST(StorageMeasurer, BytesByEntryAnswerAlikeWhateverOrderTheirKeysCameIn)
{
    // As many threads hand them over: in no order, case twins apart.
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    // entry-0 is added with zero bytes and still gets a key: 5000 of these plus the shared "build"
    // make the 5001 expected below.
    for (int n = 0; n < 5000; ++n) entries.emplace_back("entry-" + std::to_string(n), static_cast<std::uint64_t>(n));
    entries.emplace_back("Build", 7);
    entries.emplace_back("build", 5);
    EntryByteMap forward;
    for (const auto& [name, bytes] : entries) forward.add(name, bytes);
    EntryByteMap backward;
    // Going backwards also brings "build" in before "Build", so neither the key nor the bytes of a
    // spelling may depend on which twin came first.
    for (auto at = entries.rbegin(); at != entries.rend(); ++at) backward.add(at->first, at->second);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), 5001u);
    EXPECT_EQ(backward.total("entry-4321"), 4321u);
    EXPECT_EQ(backward.bytesOfEntry("Build"), 7u);
    EXPECT_EQ(backward.bytesOfEntry("build"), 5u);
    EXPECT_EQ(backward.total("build"), 12u);
    EXPECT_FALSE(backward.contains("entry-5000"));
    EXPECT_EQ(backward.totalsByKey().begin()->first, "build") << "read sorted on request";
    // This raises an existing key from 1 to 2 and adds no new one, so the maps differ in a value
    // alone and comparing sizes would not tell them apart.
    backward.add("entry-1", 1);
    EXPECT_NE(forward, backward);
}

TEST(StorageMeasurer, EntriesThatVanishMidWalkArePassedOver)
{
    TemporaryTree tree;
    for (int i = 0; i < 30; ++i) tree.file("v/file" + std::to_string(i), 100, 'v');
    tree.file("v/sub/inner", 100, 'i');
    // The cancellation callback serves as a hook into the middle of the walk. It counts its calls,
    // deletes the files at the second one, and returns false each time so that the walk goes on.
    int calls = 0;
    // The root holds only "v": the second entry is the first one listed inside it, and
    // by then every name of v has been read, so each is gone before it is examined.
    auto removeEverythingInV = [&] {
        if (++calls == 2) {
            for (int i = 0; i < 30; ++i) std::remove(tree.path("v/file" + std::to_string(i)).c_str());
            std::filesystem::remove_all(tree.path("v/sub"));
        }
        return false;
    };
    auto m = StorageMeasurer().measure(tree.url(), removeEverythingInV);
    EXPECT_EQ(m.logicalBytes, 0u);
    // A name that is gone when examined differs from one that cannot be read: it adds no bytes and
    // leaves no mark.
    EXPECT_TRUE(m.unreadableEntryNames.empty());
    EXPECT_GE(calls, 2);
}

TEST(StorageMeasurer, UnreadableFolderMarksItsTopLevelEntry)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    // The tree is made after the switch of user, so in the rerun its files belong to the other
    // user. As root, the macro returns or skips before reaching this line.
    TemporaryTree tree;
    tree.file("a/readable", 700, 'r');
    tree.file("a/b/secret", 500, 's');
    tree.file("c/fine", 10, 'f');
    // Mode 0 takes reading and searching away from the owner too, so a/b can be seen in its parent
    // but not listed.
    tree.mode("a/b", 0);

    auto m = StorageMeasurer().measure(tree.url());
    EXPECT_EQ(m.unreadableEntryNames, (std::set<std::string>{"a"}));
    // 700 + 10 = 710: the 500 bytes of a/b/secret are missing, and the mark on "a" is what tells a
    // caller that the sum is partial.
    EXPECT_EQ(m.logicalBytes, 710u) << "what could be read still counts";
    EXPECT_EQ(m.generatedAllocatedBytes.total("a"), allocatedSize(tree.path("a/readable")));
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url("a")), allocatedSize(tree.path("a/readable")));

    // c is closed only now because the first measurement counts its 10 bytes.
    tree.mode("c", 0);
    EXPECT_THROW(StorageMeasurer().measure(tree.url("c")), std::system_error) << "a root that cannot be read is no empty folder";
    // Unlike measure(), freeableBytes() answers 0 for a root it cannot read, so its zero does not
    // prove that the folder is empty.
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url("c")), 0u);
}

TEST(StorageMeasurer, RootThatIsMissingOrNoFolderThrows)
{
    TemporaryTree tree;
    tree.file("plain", "x");
    EXPECT_THROW(StorageMeasurer().measure(tree.url("missing")), std::system_error);
    EXPECT_THROW(StorageMeasurer().measure(tree.url("plain")), std::system_error);
    EXPECT_EQ(StorageMeasurer().freeableBytes(tree.url("missing")), 0u);
}

TEST(StorageMeasurer, CancellingStopsBothWalks)
{
    TemporaryTree tree;
    for (int i = 0; i < 10; ++i) tree.file("d/f" + std::to_string(i), "x");
    int calls = 0;
    // Answers false three times and true from the fourth call on, so the walk is already under way
    // when it is told to stop. The tree has eleven entries, d and its ten files.
    auto afterThree = [&] { return ++calls > 3; };
    EXPECT_THROW(StorageMeasurer().measure(tree.url(), afterThree), CancellationError);
    // Without this reset the second walk would be cancelled at its first call instead of midway.
    calls = 0;
    EXPECT_THROW(StorageMeasurer().freeableBytes(tree.url(), afterThree), CancellationError);
}

TEST(StorageMeasurer, PrivateSizeIsAbsentWhereExtentsCannotBeShared)
{
    TemporaryTree tree;
    tree.file("f", 8192, 'p');
    // This machine's temporary folder is not on btrfs or XFS; where it is, a fresh file is all private.
    auto size = StorageMeasurer::privateSize(tree.url("f"));
    // No answer is accepted too, since it depends on the file system. A missing path and a folder
    // must give none anywhere.
    if (size) {
        EXPECT_GE(*size, allocatedSize(tree.path("f")));
    }
    EXPECT_FALSE(StorageMeasurer::privateSize(tree.url("missing")));
    EXPECT_FALSE(StorageMeasurer::privateSize(tree.url()));
}

} // namespace

namespace {

TEST(StorageMeasurer, OneAndManyThreadsGiveTheSameMeasurement)
{
    TemporaryTree tree;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 4; ++c)
                tree.file("top" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c) + "/f",
                          static_cast<std::size_t>(1000 * (a + 1) + c), 'x');
    // Links of one file in several top-level entries: only the first a one-thread walk meets counts.
    for (int i = 0; i < 30; ++i) {
        // For i = 0 the three names are top0/b0/c0/linked0, top3/b5/other0 and Top0/again0. The
        // capital T makes case twins of top0 to top3, so the order in which links are credited and
        // the folding of keys are tried together.
        const std::string original = "top" + std::to_string(i % 10) + "/b0/c0/linked" + std::to_string(i);
        tree.file(original, static_cast<std::size_t>(9000 + i), 'l');
        tree.hardLink(original, "top" + std::to_string((i + 3) % 10) + "/b5/other" + std::to_string(i));
        tree.hardLink(original, "Top" + std::to_string(i % 4) + "/again" + std::to_string(i));
    }
    tree.file("top4/b1/.git/HEAD", "ref: refs/heads/main");
    // A bare repository has no .git entry; HEAD, objects and refs side by side are what give it
    // away.
    tree.folder("top6/b2/cache.git/objects");
    tree.folder("top6/b2/cache.git/refs");
    tree.file("top6/b2/cache.git/HEAD", "ref: refs/heads/main");

    const auto one = StorageMeasurer(1).measure(tree.url());
    // Each of the 30 originals has two further names, which makes 60 repeats.
    EXPECT_EQ(one.hardLinkCount, 60);
    EXPECT_EQ(one.nestedRepositoryNames, (std::set<std::string>{"top4", "top6"})) << "a bare repository is a repository";
    // Threads interleave differently from run to run, so one match would prove little. Comparing
    // whole measurements also covers which entry is credited with a linked file.
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(StorageMeasurer(8).measure(tree.url()), one) << "run " << run;
        EXPECT_EQ(StorageMeasurer(8).freeableBytes(tree.url()), StorageMeasurer(1).freeableBytes(tree.url()));
    }
    EXPECT_EQ(StorageMeasurer(1).threadCount(), 1);
    EXPECT_GE(StorageMeasurer().threadCount(), 1);
    EXPECT_LE(StorageMeasurer().threadCount(), 8);
}

// What measuring a chain `depth` folders deep, names of 150 bytes and a file at every level,
// asks operator new for: the measurer's work, counted where a clock would count the machine's load too.
std::uint64_t bytesToMeasureChain(int depth, int threads)
{
    TemporaryTree tree;
    const std::string name(150, 'n');
    // Files are created relative to the open folder because the full path soon passes the system's
    // limit: 1000 levels of 151 characters make about 151,000, against a PATH_MAX of 4096 on
    // Linux.
    korvane::testing::makeChain(tree.path(), depth, name, [](int folder, int) {
        int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0) return;
        [[maybe_unused]] auto written = ::write(file, "x", 1);
        ::close(file);
    });
    // Read after the chain is built, so that building it is not charged to the measurer. The count
    // only grows and covers all threads, so the difference includes memory already given back.
    const std::uint64_t before = korvane::testing::allocatedBytes();
    const auto measured = StorageMeasurer(threads).measure(tree.url());
    const std::uint64_t used = korvane::testing::allocatedBytes() - before;
    // With one byte in each folder the sum equals the depth, which also shows that no level was
    // missed or left without its file.
    EXPECT_EQ(measured.logicalBytes, static_cast<std::uint64_t>(depth));
    EXPECT_EQ(measured.generatedAllocatedBytes.size(), 1u);
    korvane::testing::removeChain(tree.path(), name);
    return used;
}

TEST(StorageMeasurer, ADeepChainCostsInProportionToItsDepth)
{
    // A copy of every folder's path, up to 150 KB long, would cost the square of the depth.
    for (int threads : {1, 0}) {
        const std::uint64_t shallow = bytesToMeasureChain(500, threads);
        const std::uint64_t deep = bytesToMeasureChain(1000, threads);
        // Twice the depth doubles a cost that grows in proportion and quadruples one that grows
        // with the square, so a factor of 3 separates them.
        EXPECT_LT(deep, 3 * shallow) << threads << " threads: " << shallow << " bytes for 500 levels, " << deep << " for 1,000";
        // The ratio alone would pass a large but steady cost, so this caps it at 4096 bytes a
        // level, about 4 MB. Copying each folder's path once would take about 75 MB.
        EXPECT_LT(deep, 1000u * 4096) << threads << " threads";
    }
}

TEST(StorageMeasurer, AWideRootCostsLittleMoreThanItsNamesInTheMap)
{
    // Each file directly below the root is a key of its own; what measuring asks operator new
    // for past the map's own entries must not grow with them.
    TemporaryTree tree;
    constexpr int files = 5000;
    // File 1 is named entry-1000 and file 1000 Entry-1000, so 5000 files give 4999 keys and no
    // entry-1 exists.
    for (int f = 0; f < files; ++f) {
        // A few spelled in capitals, one with a lowercase twin.
        const std::string name = (f % 1000 == 0 ? "Entry-" : "entry-") + std::to_string(f == 1 ? 1000 : f);
        int file = ::open(tree.path(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0) continue;
        [[maybe_unused]] auto written = ::write(file, "x", 1);
        ::close(file);
    }
    // All files hold a single byte, so the blocks of one stand for those of any other in the
    // checks below.
    const auto one = allocatedSize(tree.path("entry-1000"));
    for (int threads : {1, 4}) {
        const std::uint64_t before = korvane::testing::allocatedBytes();
        const auto measured = StorageMeasurer(threads).measure(tree.url());
        const std::uint64_t perFile = (korvane::testing::allocatedBytes() - before) / files;
        const auto& bytes = measured.generatedAllocatedBytes;
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(files - 1));
        EXPECT_EQ(bytes.total("entry-1000"), 2 * one);
        EXPECT_EQ(bytes.bytesOfEntry("Entry-1000"), one);
        EXPECT_EQ(bytes.bytesOfEntry("entry-1000"), one);
        EXPECT_EQ(bytes.bytesOfEntry("ENTRY-1000"), 0u);
        EXPECT_EQ(bytes.bytesOfEntry("entry-4999"), one);
        // The sum must count the bytes of the twins once each, although they can be read both by
        // key and by spelling.
        EXPECT_EQ(bytes.sum(), static_cast<std::uint64_t>(files) * one);
        EXPECT_LT(perFile, 200u) << threads << " threads";
    }
}

TEST(StorageMeasurer, AWideRootIsHeldInLittleMoreThanItsNames)
{
    // A root of a million files must be measured on a small machine: at any moment the measurer
    // holds its names and a few words for each, past an allowance for the walk itself.
    struct Case {
        const char* prefix;
        std::size_t length;
        // Held for each entry past its name: those spelled with capitals keep their key besides.
        std::size_t perEntry;
    };
    constexpr int files = 30000;
    // Names of 16 characters are just too long for the 15 that libstdc++ keeps inside a
    // std::string, so a string for each would need its own heap block. Names with a capital may
    // take 32 + 35 = 67 bytes more, room for a lowercased key of the same length.
    for (const Case& kind : {Case{"entry-", 16, 32}, Case{"entry-", 35, 32}, Case{"Entry-", 35, 32 + 35}}) {
        TemporaryTree tree;
        for (int f = 0; f < files; ++f) {
            std::string name = kind.prefix + std::to_string(f);
            // Zeros go in after the six-character prefix, so number 7 at length 16 becomes
            // entry-0000000007. The names stay distinct, and the longest before padding has 11
            // characters, so the count of zeros cannot go below zero.
            name.insert(6, kind.length - name.size(), '0');
            int file = ::open(tree.path(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0) << name;
            ::close(file);
        }
        for (int threads : {1, 4}) {
            // The peak restarts from what is held now, or an earlier, larger run would hide this
            // one. The result is still alive when the peak is read, so the bound covers the map as
            // well as the walk.
            korvane::testing::startHeldPeak();
            const std::int64_t before = korvane::testing::heldBytes();
            const auto measured = StorageMeasurer(threads).measure(tree.url());
            const std::int64_t held = korvane::testing::heldPeak() - before;
            ASSERT_EQ(measured.generatedAllocatedBytes.size(), static_cast<std::size_t>(files));
            // The walk's own buffers, and each thread's few entries not yet handed over.
            const std::int64_t allowance = (threads + 1) * (128 << 10);
            // For 16-character names and one thread: 30000 * (16 + 32) + 2 * 131072 = 1,702,144
            // bytes.
            const std::int64_t bound = files * static_cast<std::int64_t>(kind.length + kind.perEntry) + allowance;
            EXPECT_LE(held, bound) << kind.prefix << " names of " << kind.length << " characters, " << threads << " threads: "
                                   << held / files << " bytes an entry at most";
        }
    }
}

TEST(StorageMeasurer, AMountBelowTheRootIsNotMeasuredAndMarksItsEntry)
{
    TemporaryTree tree;
    tree.file("node_modules/.cache/kept", 100, 'k');
    tree.folder("node_modules/.cache/share");
    tree.folder("src");
    tree.file("elsewhere/precious", 50'000, 'p');
    // The callback reports by number, and the numbers are spelled out in the message of the last
    // check. The private namespace keeps the bind mount out of the rest of the system's view.
    auto status = korvane::testing::inPrivateMountNamespace([&] {
        if (::mount(tree.path("elsewhere").c_str(), tree.path("node_modules/.cache/share").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        for (int threads : {1, 8}) {
            auto m = StorageMeasurer(threads).measure(tree.url());
            // 50,000 bytes are counted at elsewhere, where they belong, and 100 in the cache.
            // Entering the mount would count the same file again and give 100,100.
            if (m.logicalBytes != 50'100) return 10;
            if (m.unreadableEntryNames != std::set<std::string>{"node_modules"}) return 11;
            // Starting nearer to the mount must change nothing: it still lies below the root of
            // the walk, so only the 100 bytes beside it count.
            if (StorageMeasurer(threads).measure(tree.url("node_modules")).logicalBytes != 100) return 12;
        }
        return 0;
    });
    if (!status) GTEST_SKIP() << "this machine does not allow a private mount namespace (needs root and unshare)";
    EXPECT_EQ(*status, 0) << "10: walked into the mount, 11: the entry holding it is not marked, 12: measured below it";
}

} // namespace
