/*
 * Builds real folder trees in temporary folders, scans them with DiskMapScanner and compares the
 * resulting DiskMap with sizes read from the file system itself. Expected sizes come from
 * allocated(), because the scanner sums the blocks files occupy and not their lengths, and these
 * differ between file systems. The tests cover the tree of nodes, the generated folders found on
 * the way and the counters. Later ones repeat scans with several thread counts, on very deep
 * chains and across mounts.
 */
#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/testing/AllocationCount.hpp"
#include "korvane/testing/HostileTrees.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>

using namespace korvane::devdata;
using korvane::records::FileURL;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// No folder reaches this size, so passing it as the generated floor turns the finds off.
constexpr auto noFloor = std::numeric_limits<std::uint64_t>::max();

// lstat measures a symbolic link itself and not its target, as the scanner does below a root.
// st_blocks counts units of 512 bytes whatever the block size of the file system: 12,345 bytes in
// 4 KB blocks take 16,384 bytes, which is 32 units. A path that cannot be read gives 0.
std::uint64_t allocated(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || status.st_blocks <= 0) return 0;
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

// A file of `size` bytes; answers its allocated size.
std::uint64_t file(const std::string& path, std::size_t size)
{
    writeFile(path, std::string(size, 'k'));
    return allocated(path);
}

// The generated floor comes second here but fifth in the DiskMapScanner constructor, so check
// positions when passing plain numbers. The default floor of 1 admits a generated folder of any
// size but an empty one, and a minimumNode of 0 keeps empty folders as nodes.
DiskMapScanner scanner(std::vector<std::string> roots, std::uint64_t minimumGenerated = 1, int depth = 3,
                       std::uint64_t minimumNode = 0, int maximumChildren = 40, std::vector<std::string> exclusions = {},
                       std::set<std::string> skipping = {})
{
    std::vector<FileURL> urls;
    for (const auto& root : roots) urls.push_back(FileURL::directory(root));
    return DiskMapScanner(urls, depth, minimumNode, maximumChildren, minimumGenerated, std::move(exclusions), skipping);
}

std::vector<std::string> findPaths(const DiskMap& map)
{
    std::vector<std::string> out;
    for (const auto& find : map.generated) out.push_back(find.path);
    return out;
}

} // namespace

TEST(DiskMapScanner, GeneratedFoldersNeedTheirMarkersAndReachTheirFloor)
{
    struct Case {
        std::string label;
        std::string folder;
        std::vector<std::string> siblings;
        // Added to the folder's measured size to set the floor: with 0 the folder just reaches it
        // and is found, with 1 it falls one byte short.
        std::uint64_t floorAbove;
        std::optional<std::string> rule;
    };
    const std::vector<Case> cases{
        {"node_modules beside package.json at its floor", "node_modules", {"package.json"}, 0, "node_modules"},
        {"one byte under the floor", "node_modules", {"package.json"}, 1, std::nullopt},
        {"node_modules beside no project marker", "node_modules", {"notes.txt"}, 0, std::nullopt},
        {"marker names compare in lower case", "target", {"Cargo.toml"}, 0, "target"},
        {"folder names compare in lower case", "Node_Modules", {"package.json"}, 0, "node_modules"},
        {"a marker rule without its marker", "target", {"package.json"}, 0, std::nullopt},
        {"a virtual environment beside requirements.txt", ".venv", {"requirements.txt"}, 0, ".venv"},
        {"build output with nothing to confirm it", "dist", {"package.json"}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TemporaryFolder root;
        for (const auto& sibling : c.siblings) writeFile(root / ("project/" + sibling), "{}");
        const auto bytes = file(root / ("project/" + c.folder + "/lib/index.js"), 40'000);
        auto map = scanner({root.path().string()}, bytes + c.floorAbove).scan();
        if (!c.rule) {
            EXPECT_TRUE(map.generated.empty());
            continue;
        }
        ASSERT_EQ(map.generated.size(), 1u);
        const auto& find = map.generated.front();
        // The path keeps the spelling on disk, such as Node_Modules, while ruleName on the next
        // line gives the rule's own node_modules.
        EXPECT_EQ(find.path, root / ("project/" + c.folder));
        EXPECT_EQ(find.ruleName, *c.rule);
        EXPECT_EQ(find.bytes, bytes);
        EXPECT_EQ(find.projectPath(), root / "project");
        struct stat status {};
        ASSERT_EQ(::stat(find.path.c_str(), &status), 0);
        ASSERT_TRUE(find.lastModified);
        EXPECT_EQ(find.lastModified->unixTime(), static_cast<double>(status.st_mtim.tv_sec));
    }
}

TEST(DiskMapScanner, NothingIsFoundInsideFindsBundlesOrExcludedFoldersYetAllIsCounted)
{
    TemporaryFolder root;
    std::uint64_t total = 0;
    // Each project gets the same two files, hence the 10 files below. Three of them must yield no
    // find: dep lies inside the node_modules already found, Tool.app is a bundle and .npm is
    // excluded. Their bytes still go into the total, since a find only labels a folder and does
    // not take it out of the sum.
    for (const auto* project : {"work/app", "work/app/node_modules/dep", "work/Tool.app/Contents", "home/.npm/x", "work/kept"}) {
        writeFile(root / (std::string(project) + "/package.json"), "{}");
        total += allocated(root / (std::string(project) + "/package.json"));
        total += file(root / (std::string(project) + "/node_modules/m.js"), 9000);
    }
    // The exclusion has no trailing slash here, unlike those from defaultGeneratedExclusions();
    // both forms work.
    auto map = scanner({root.path().string()}, 1, 3, 0, 40, {root / "home/.npm"}).scan();
    EXPECT_EQ(findPaths(map), (std::vector<std::string>{root / "work/app/node_modules", root / "work/kept/node_modules"}));
    EXPECT_EQ(map.totalBytes(), total);
    EXPECT_EQ(map.fileCount, 10u);
}

TEST(DiskMapScanner, HardLinkedFilesCountOnceAcrossRootsAndDistinctFilesEachCount)
{
    TemporaryFolder root;
    const auto shared = file(root / "a/shared.bin", 50'000);
    fs::create_directories(root / "b");
    fs::create_directories(root / "a/inner");
    fs::create_hard_link(root / "a/shared.bin", root / "b/shared-again.bin");
    fs::create_hard_link(root / "a/shared.bin", root / "a/inner/shared-thrice.bin");
    // Two different files, each with a link outside the roots: both count.
    const auto first = file(root / "c/first.bin", 20'000);
    const auto second = file(root / "c/second.bin", 30'000);
    // These extra links give both files a link count of 2 with one name each inside the scanned
    // roots. A scanner that went by link count alone would lose one of them; it has to tell files
    // apart by identity.
    fs::create_directories(root / "elsewhere");
    fs::create_hard_link(root / "c/first.bin", root / "elsewhere/first.bin");
    fs::create_hard_link(root / "c/second.bin", root / "elsewhere/second.bin");

    auto map = scanner({root / "a", root / "b", root / "c"}).scan();
    EXPECT_EQ(map.fileCount, 3u);
    EXPECT_EQ(map.totalBytes(), shared + first + second);
    ASSERT_NE(map.node(root / "b"), nullptr);
    // Folder a is scanned first and takes the shared file, so b stays a node with 0 bytes. The
    // folder's own blocks are not added either.
    EXPECT_EQ(map.node(root / "b")->bytes, 0u);
    EXPECT_EQ(map.node(root / "c")->bytes, first + second);
}

TEST(DiskMapScanner, TreeKeepsLevelsUpToItsDepthAndTheLargestChildren)
{
    TemporaryFolder root;
    const auto deep = file(root / "l1/l2/l3/l4/deep.bin", 64'000);
    const auto big = file(root / "l1/big/f.bin", 48'000);
    const auto mid = file(root / "l1/mid/f.bin", 24'000);
    const auto small = file(root / "l1/small/f.bin", 4'000);

    // Finds are off, the tree is 3 levels deep, nodes need at least 1 byte and each keeps its 2
    // largest children. Under l1 that leaves l2 and big; mid and small lose their nodes, yet their
    // bytes remain in l1.
    auto map = scanner({root.path().string()}, noFloor, 3, 1, 2).scan();
    ASSERT_EQ(map.roots.size(), 1u);
    const auto* l1 = map.node(root / "l1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->bytes, deep + big + mid + small);
    ASSERT_EQ(l1->children.size(), 2u);
    EXPECT_EQ(l1->children[0].name, "l2");
    EXPECT_EQ(l1->children[1].name, "big");
    const auto* l3 = map.node(root / "l1/l2/l3");
    ASSERT_NE(l3, nullptr);
    // l4 lies past the last level and has no node, so its file shows up in the sum of l3.
    EXPECT_EQ(l3->bytes, deep);
    EXPECT_TRUE(l3->children.empty());
    EXPECT_EQ(map.node(root / "l1/l2/l3/l4"), nullptr);
    // Lookups must compare whole names: l1/l is only the beginning of l1/l2, and l3x only begins
    // with l3.
    EXPECT_EQ(map.node(root / "l1/l"), nullptr);
    EXPECT_EQ(map.node(root / "l1/l2/l3x"), nullptr);
    EXPECT_EQ(map.node("/elsewhere"), nullptr);
    EXPECT_EQ(map.roots[0].node(root.path().string()), &map.roots[0]);
    EXPECT_EQ(l1->url(), FileURL::directory(root / "l1"));

    // Below 1 counts as 1.
    auto shallow = scanner({root.path().string()}, noFloor, 0, 1, 0);
    EXPECT_EQ(shallow.depth(), 1);
    EXPECT_EQ(shallow.maximumChildren(), 1);
    auto flat = shallow.scan();
    ASSERT_EQ(flat.roots[0].children.size(), 1u);
    EXPECT_EQ(flat.roots[0].children[0].name, "l1");
    EXPECT_TRUE(flat.roots[0].children[0].children.empty());
}

TEST(DiskMapScanner, FileRootsMissingRootsAndUnreadableFolders)
{
    TemporaryFolder root;
    const auto single = file(root / "single.bin", 12'345);
    const auto readable = file(root / "tree/open/f.bin", 8'000);
    file(root / "tree/closed/f.bin", 8'000);
    fs::create_directories(root / "tree/closed/inner");
    fs::permissions(root / "tree/closed", fs::perms::none);

    std::vector<FileURL> roots{FileURL::path(root / "single.bin"), FileURL::directory(root / "missing"),
                               FileURL::directory(root / "tree")};
    auto map = DiskMapScanner(roots, 3, 0, 40, 1, {}, {}).scan();
    // The missing root gets no entry in roots, which moves tree to index 1, but it does count as
    // unreadable.
    ASSERT_EQ(map.roots.size(), 2u);
    EXPECT_EQ(map.roots[0].path, root / "single.bin");
    EXPECT_EQ(map.roots[0].bytes, single);
    EXPECT_TRUE(map.roots[0].children.empty());
    EXPECT_EQ(map.roots[1].path, root / "tree");
    // The root user passes permission checks, so only the missing path is unreadable then.
    // Otherwise closed is counted as well, while inner beneath it is not reached and adds nothing,
    // giving 2.
    if (!korvane::testing::runningAsRoot()) {
        EXPECT_EQ(map.roots[1].bytes, readable);
        EXPECT_EQ(map.unreadableCount, 2u);
    } else {
        EXPECT_EQ(map.unreadableCount, 1u);
    }
    EXPECT_EQ(DiskMapScanner::allocatedBytes(FileURL::path(root / "single.bin")), single);
    EXPECT_EQ(DiskMapScanner::allocatedBytes(FileURL::path(root / "missing")), 0u);
}

TEST(DiskMapScanner, SkippedFoldersAreNotEnteredAndComeBackSorted)
{
    TemporaryFolder root;
    file(root / "b/f.bin", 30'000);
    file(root / "a/f.bin", 30'000);
    const auto kept = file(root / "c/f.bin", 30'000);
    // The path through c/.. must be reduced to b before it can match. The scanned root itself is
    // in the set too and is scanned all the same, so skipping applies only below a root.
    auto map = scanner({root.path().string()}, 1, 3, 0, 40, {}, {root / "c/../b", root / "a", root.path().string()}).scan();
    EXPECT_EQ(map.skipped, (std::vector<std::string>{root / "a", root / "b"}));
    EXPECT_EQ(map.totalBytes(), kept);
    EXPECT_EQ(map.fileCount, 1u);
}

TEST(DiskMapScanner, SymbolicLinksCountAsThemselves)
{
    TemporaryFolder root;
    file(root / "outside/huge.bin", 200'000);
    fs::create_directories(root / "tree");
    fs::create_directory_symlink(root / "outside", root / "tree/link");
    auto map = scanner({root / "tree"}).scan();
    EXPECT_EQ(map.fileCount, 1u);
    // A short link target may be stored without any blocks of its own, so the expected size is
    // measured and may well be 0.
    EXPECT_EQ(map.totalBytes(), allocated(root / "tree/link"));
    EXPECT_LT(map.totalBytes(), 200'000u);
}

TEST(DiskMapScanner, ARootThatIsALinkIsFollowedAndLinksBelowItAreNot)
{
    TemporaryFolder root;
    const auto inside = file(root / "real/inside.bin", 50'000);
    file(root / "outside/huge.bin", 200'000);
    fs::create_directory_symlink(root / "outside", root / "real/link");
    const auto single = file(root / "single.bin", 12'345);
    fs::create_directory_symlink(root / "real", root / "to-folder");
    fs::create_symlink(root / "single.bin", root / "to-file");
    // A link to a link, so a root has to be followed to the end and not by one step only.
    fs::create_symlink(root / "to-folder", root / "to-link");

    const auto direct = scanner({root / "real"}).scan();
    for (const char* link : {"to-folder", "to-link"}) {
        const auto map = scanner({root / link}).scan();
        EXPECT_EQ(map.fileCount, 2u) << link;
        EXPECT_EQ(map.totalBytes(), inside + allocated(root / "real/link")) << link;
        EXPECT_EQ(map.totalBytes(), direct.totalBytes()) << link;
        ASSERT_EQ(map.roots.size(), 1u) << link;
        EXPECT_EQ(map.roots[0].path, root / link) << "named as given";
        EXPECT_EQ(map.unreadableCount, 0u) << link;
    }
    const auto map = DiskMapScanner({FileURL::path(root / "to-file")}, 3, 0, 40, 1, {}, {}).scan();
    EXPECT_EQ(map.fileCount, 1u);
    EXPECT_EQ(map.totalBytes(), single);
}

TEST(DiskMapScanner, ProgressReportsTheCountsAndCancellationStopsBetweenRoots)
{
    TemporaryFolder root;
    file(root / "one/a/f.bin", 10'000);
    file(root / "two/b/f.bin", 10'000);
    std::vector<DiskMapProgress> reports;
    auto map = scanner({root / "one", root / "two"}).scan([&](const DiskMapProgress& p) { reports.push_back(p); });
    // The first walk reports when it ends; later ones only when a quarter second has passed.
    ASSERT_FALSE(reports.empty());
    // The folder one is done before two begins, so the first report holds exactly its bytes.
    EXPECT_EQ(reports.front().bytes, map.node(root / "one")->bytes);
    EXPECT_EQ(reports.front().files, 1u);
    EXPECT_EQ(reports.front().currentFolder, "a");
    EXPECT_LE(reports.back().bytes, map.totalBytes());
    EXPECT_GE(map.duration, 0);

    int asked = 0;
    // The callback says no the first time and yes the second. The count of 2 shows that it is not
    // asked again after it has cancelled.
    EXPECT_THROW(scanner({root / "one", root / "two"}).scan({}, [&] { return ++asked > 1; }), korvane::records::CancellationError);
    EXPECT_EQ(asked, 2);
}

TEST(DiskMapScanner, PrivacyProtectedPathsOpenWhereTheUserChoseAFolder)
{
    const auto home = FileURL::directory("/home/u");
    const std::vector<std::string> table{"Downloads", "Documents", "Library/Mail"};
    struct Case {
        std::string label;
        std::vector<std::string> allowed;
        bool fullAccess;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases{
        {"full disk access", {}, true, {}},
        {"nothing chosen", {}, false, {"/home/u/Downloads", "/home/u/Documents", "/home/u/Library/Mail"}},
        {"a project inside Downloads", {"/home/u/Downloads/site"}, false, {"/home/u/Documents", "/home/u/Library/Mail"}},
        {"Downloads itself, written loosely", {"/home/u/./Downloads/"}, false, {"/home/u/Documents", "/home/u/Library/Mail"}},
        {"a sibling that only shares a prefix", {"/home/u/DownloadsOld"}, false,
         {"/home/u/Downloads", "/home/u/Documents", "/home/u/Library/Mail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<FileURL> allowed;
        for (const auto& path : c.allowed) allowed.push_back(FileURL::directory(path));
        // A chosen folder opens the protected folder that holds it, so Downloads/site frees all of
        // Downloads. Matching goes by whole path components after tidying the path: DownloadsOld
        // frees nothing, and /home/u/./Downloads/ equals Downloads.
        EXPECT_EQ(DiskMapScanner::privacyProtectedPaths(home, allowed, c.fullAccess, table), c.expected);
    }
    EXPECT_TRUE(DiskMapScanner::privacyProtectedPaths(home, {}, DiskMapScanner::hasFullDiskAccess(home)).empty());
    // Without a table argument the default one applies, and here it yields nothing to protect even
    // without full access.
    EXPECT_TRUE(DiskMapScanner::privacyProtectedPaths(home, {}, false).empty());
}

TEST(DiskMapScanner, DefaultsKeepToolCachesAndTheTrashOutOfTheFinds)
{
    TemporaryFolder root;
    const auto home = FileURL::directory(root / "home");
    for (const auto* project : {"home/work/site", "home/.local/share/Trash/files/site", "home/.cache/tool/site", "home/snap/x/site"}) {
        writeFile(root / (std::string(project) + "/package.json"), "{}");
        file(root / (std::string(project) + "/node_modules/m.js"), 5000);
    }
    auto exclusions = DiskMapScanner::defaultGeneratedExclusions(home, home.appending(".local/share", true));
    // The slash ends a folder name, so /proc/ is no prefix of /process/x.
    for (const auto& exclusion : exclusions) EXPECT_EQ(exclusion.back(), '/') << exclusion;
    EXPECT_NE(std::find(exclusions.begin(), exclusions.end(), "/proc/"), exclusions.end());
    auto map = DiskMapScanner({home}, 3, 0, 40, 1, exclusions, {}).scan();
    EXPECT_EQ(findPaths(map), (std::vector<std::string>{root / "home/work/site/node_modules"}));

    auto roots = DiskMapScanner::defaultRoots(home);
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front().path(), home.path());
    EXPECT_TRUE(DiskMapScanner::defaultRoots(FileURL::directory(root / "nobody")).size() < roots.size());
}

namespace {

// Two scans differ in their start time and duration even when they agree on all else. The map is
// taken by value, so clearing these fields leaves the caller's map alone.
DiskMap withoutTimes(DiskMap map)
{
    map.scannedAt = {};
    map.duration = 0;
    return map;
}

TEST(DiskMapScanner, OneAndManyThreadsDrawTheSameMap)
{
    TemporaryFolder root;
    // Many projects of equal sizes, so that ties must keep the order a one-thread walk finds them in.
    for (int p = 0; p < 16; ++p) {
        const std::string project = root / ("work/p" + std::to_string(p));
        writeFile(project + "/package.json", "{}");
        for (int m = 0; m < 5; ++m)
            for (int f = 0; f < 3; ++f) file(project + "/node_modules/m" + std::to_string(m) + "/f" + std::to_string(f), 4096 * (1 + p % 3));
        file(project + "/src/index.js", 4096);
    }
    // Links across folders and across the two roots: the folder of the first link met counts the file.
    for (int i = 0; i < 20; ++i) {
        const std::string original = root / ("work/p" + std::to_string(i % 16) + "/node_modules/m0/shared" + std::to_string(i));
        file(original, 8192);
        // The copy goes five projects on, wrapping round: for i = 12 the original is in p12 and
        // the copy in p1. The original is therefore not in the lower-numbered project each time.
        fs::create_hard_link(original, root / ("work/p" + std::to_string((i + 5) % 16) + "/src/copy" + std::to_string(i)));
        fs::create_directories(root / "other");
        fs::create_hard_link(original, root / ("other/again" + std::to_string(i)));
    }
    auto make = [&](int threads) {
        // Only 4 children per node are kept out of 16 projects in three basic sizes, so the order
        // among equal sizes can decide which nodes survive.
        auto s = scanner({root / "work", root / "other"}, 1, 3, 0, 4);
        s.setThreadCount(threads);
        return s;
    };
    const auto one = withoutTimes(make(1).scan());
    EXPECT_EQ(one.generated.size(), 16u);
    // Each project has package.json, 15 module files and index.js, which makes 17. The 20 shared
    // files count once each however many links they have: 272 + 20 = 292.
    EXPECT_EQ(one.fileCount, 16u * 17 + 20);
    for (int run = 0; run < 5; ++run) EXPECT_EQ(withoutTimes(make(8).scan()), one) << "run " << run;
}

TEST(DiskMapScanner, PathsPastPathMaxAreCountedWhole)
{
    TemporaryFolder root;
    // 8,000 levels: paths of 16 KB, four times PATH_MAX, with a file at every level.
    fs::create_directories(root / "deep");
    // The file is created relative to the open folder, because a full path this long would be
    // refused by the system.
    korvane::testing::makeChain(root / "deep", 8000, "d", [](int folder, int) {
        int descriptor = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            (void)!::write(descriptor, "x", 1);
            ::close(descriptor);
        }
    });
    auto map = scanner({root / "deep"}).scan();
    EXPECT_EQ(map.fileCount, 8000u);
    EXPECT_EQ(map.unreadableCount, 0u);
    korvane::testing::removeChain(root / "deep");
}

// What mapping a chain `depth` folders deep, names of 150 bytes and a file at every level, asks
// operator new for: the scan's work, counted where a clock would count the machine's load too.
std::uint64_t bytesToMapChain(int depth, int threads)
{
    TemporaryFolder root;
    // Long names make copied paths dominate the count. A full path for each of 1,000 levels would
    // add up to some 75 MB, against the 4 MB allowed in the test below.
    const std::string name(150, 'n');
    korvane::testing::makeChain(root.path().string(), depth, name, [](int folder, int) {
        int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file < 0) return;
        [[maybe_unused]] auto written = ::write(file, "x", 1);
        ::close(file);
    });
    DiskMapScanner scanner({FileURL::directory(root.path().string())}, 3, 0, 40, 0, {}, {});
    scanner.setThreadCount(threads);
    const std::uint64_t before = korvane::testing::allocatedBytes();
    const auto map = scanner.scan();
    const std::uint64_t used = korvane::testing::allocatedBytes() - before;
    // A walk that gave up early would look cheap, so the whole depth has to be confirmed.
    EXPECT_EQ(map.fileCount, static_cast<std::uint64_t>(depth));
    korvane::testing::removeChain(root.path().string(), name);
    return used;
}

TEST(DiskMapScanner, ADeepChainCostsInProportionToItsDepth)
{
    // A copy of every folder's path, up to 150 KB long, would cost the square of the depth.
    for (int threads : {1, 0}) {
        const std::uint64_t shallow = bytesToMapChain(500, threads);
        const std::uint64_t deep = bytesToMapChain(1000, threads);
        // Twice the depth should cost about twice as much, while a quadratic cost would be four
        // times; a limit of 3 lies between the two and leaves room for fixed costs.
        EXPECT_LT(deep, 3 * shallow) << threads << " threads: " << shallow << " bytes for 500 levels, " << deep << " for 1,000";
        EXPECT_LT(deep, 1000u * 4096) << threads << " threads";
    }
}

TEST(DiskMapScanner, MountsBelowARootAreNotEntered)
{
    TemporaryFolder root;
    const auto kept = file(root / "home/project/kept.bin", 20'000);
    fs::create_directories(root / "home/project/data");
    fs::create_directories(root / "home/scratch");
    file(root / "disk/big.bin", 300'000);
    auto status = korvane::testing::inPrivateMountNamespace([&] {
        // A bind mount of a folder on the same file system keeps its device number, so a
        // comparison of device numbers would miss it. The tmpfs has a number of its own and covers
        // the other kind.
        if (::mount((root / "disk").c_str(), (root / "home/project/data").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", (root / "home/scratch").c_str(), "tmpfs", 0, nullptr) != 0)
            return 77;
        // Written after the mount, so the file is in the tmpfs and not in the folder underneath.
        file(root / "home/scratch/inside.bin", 100'000);
        for (int threads : {1, 8}) {
            auto s = scanner({root / "home"});
            s.setThreadCount(threads);
            auto map = s.scan();
            if (map.totalBytes() != kept || map.fileCount != 1) return 10;
            if (map.unreadableCount != 0) return 11;
            if (!map.node(root / "home/project/data")) return 12;
        }
        return 0;
    });
    if (!status) GTEST_SKIP() << "this machine does not allow a private mount namespace (needs root and unshare)";
    EXPECT_EQ(*status, 0) << "10: counted what a mount holds, 11: a mount read as unreadable, 12: the mount point is no node";
}

} // namespace
