/*
 * Checks how developer caches are found, measured and offered for cleaning, using real files in a
 * temporary home folder. A test writes files of known size and age, runs a scan or a direct
 * measure over them, and compares the bytes with what lstat and the private-size lookup report for
 * the same files. Docker and the simulator tools are replaced by probes, a fake command and local
 * sockets, so what the machine itself holds stays out of the figures. The Docker socket lookup and
 * the level rules of a measurement are also tested on their own, without a scan. The last tests
 * compare one thread with many and put a mount inside a cache.
 */
#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/testing/HostileTrees.hpp"

#include "DevDataScannerTestSupport.hpp"
#include "DockerInventoryFakeTool.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace korvane::devdata;
using korvane::devdata::testing::allocatedOf;
using korvane::devdata::testing::FakeTool;
using korvane::devdata::testing::fixturePath;
using korvane::devdata::testing::Seen;
using korvane::devdata::testing::seen;
using korvane::devdata::testing::shareOf;
using korvane::testing::TemporaryFolder;
using korvane::devdata::testing::UnixSocket;
using korvane::records::Date;
using korvane::records::FileURL;

namespace {

// Seconds in a day, the unit behind the ages given to file() and the expected dates.
constexpr double day = 86400;
// Read once and shared: file() counts ages back from it and the direct measure calls get it as
// their present, so an entry's age doesn't shift while the tests run.
const Date now = Date::now();

// Returns a reference into the catalog, so a test that changes the paths must copy the target
// first, as the OrbStack ones do with auto. An unknown id throws, which fails the test with the id
// in its message.
const DevDataTarget& catalogTarget(const std::string& id)
{
    const auto* target = DevDataCatalog::target(id);
    if (!target) throw std::runtime_error("no target " + id);
    return *target;
}

// A home folder of its own, and a tool PATH where no Docker engine is found unless a test says so.
class Home : public ::testing::Test {
protected:
    // Declared first because homePath and bin are made inside it, and members are initialized in
    // the order of their declaration.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    std::string homePath = temp.makeFolder("home");
    FileURL home = FileURL::directory(homePath);
    std::string bin = temp.makeFolder("bin");

    // Writes size bytes under the home folder, dates the file ageDays before now and returns its
    // full path. Age limits and the choice of the newest entry depend on that date, so a test that
    // cares passes its own ageDays.
    std::string file(const std::string& relative, std::size_t size, double ageDays = 1) const
    {
        auto path = temp.writeFile("home/" + relative, std::string(size, 'k'));
        // With ageDays 90 this is 90 * 86400 = 7,776,000 seconds before now.
        const auto when = now.addingTimeInterval(-ageDays * day).unixTime();
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        // Only whole seconds are kept, so a file can be dated up to a second before the exact age.
        // Comparisons of dates need that much tolerance.
        times[0].tv_nsec = times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return path;
    }

    // Builds the absolute path that item ids and locations are compared with; it doesn't create
    // anything.
    std::string inHome(const std::string& relative) const { return homePath + "/" + relative; }

    // Builds a scanner over this home alone. Without the two replacements below, a result could
    // depend on the Docker engine of the machine that runs the tests.
    DevDataScanner scanner(std::vector<DevDataTarget> catalog, Environment environment = {}, int concurrency = 3) const
    {
        DevDataScanner out(home, std::move(environment), std::move(catalog), concurrency);
        // The test's bin folder comes first, so a fake tool put there is found before an installed
        // one. The path is captured by value, which lets the function outlive this call.
        out.toolPath = [path = bin + ":/usr/bin:/bin"] { return path; };
        out.dockerSocket = [] { return std::optional<DockerEngineSocket>(); };
        return out;
    }

    // Results are sorted by size rather than by request, so tests look them up by id. The
    // reference points into the vector passed in, which must outlive it.
    const DevDataMeasurement& byID(const std::vector<DevDataMeasurement>& all, const std::string& id) const
    {
        for (const auto& m : all)
            if (m.target.id == id) return m;
        throw std::runtime_error("not measured: " + id);
    }
};

} // namespace

// pip and npm clean with their tools; Playwright keeps the newest revision of each browser.
TEST_F(Home, MeasuresSeveralTargetsAtBothLevels)
{
    std::vector<std::string> pip{file(".cache/pip/http-v2/a/b/1f9e", 20'000), file(".cache/pip/wheels/x/y.whl", 50'000)};
    std::vector<std::string> npm{file(".npm/_cacache/content-v2/sha512/ab/cd", 30'000),
                                 file(".npm/_cacache/index-v5/12/34", 1'000)};
    // Two revisions of chromium, where 1148 is the newer, and a single firefox. Chromium-1140 is
    // the only entry that keeping what's in use may remove.
    auto old1 = file(".cache/ms-playwright/chromium-1140/chrome-linux/chrome", 200'000, 100);
    auto old2 = file(".cache/ms-playwright/chromium-1140/chrome-linux/libEGL.so", 40'000, 90);
    auto current = file(".cache/ms-playwright/chromium-1148/chrome-linux/chrome", 210'000, 10);
    auto firefox = file(".cache/ms-playwright/firefox-1466/firefox/firefox", 90'000, 50);
    // A hidden folder next to the browsers: it adds to the bytes on disk but must not appear among
    // the items.
    auto hidden = file(".cache/ms-playwright/.cache/thumbnails/1.png", 10'000, 2);
    auto lock = file(".cache/ms-playwright/__dirlock", 100, 1);

    std::vector<std::string> progressed;
    std::mutex progressLock;
    auto all = scanner({catalogTarget("pip"), catalogTarget("npm"), catalogTarget("playwright")})
                   .scan([&](const DevDataMeasurement& m) {
                       // Up to three measures run at once and may report from different threads,
                       // so the shared vector needs the lock.
                       std::lock_guard guard(progressLock);
                       progressed.push_back(m.target.id);
                   });

    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(progressed.size(), 3u);
    // The results come largest first, whatever the order asked for: Playwright's files hold about
    // 540,000 freeable bytes, against 70,000 for pip and 31,000 for npm.
    EXPECT_EQ(all[0].target.id, "playwright");
    EXPECT_GE(all[1].freeableBytes, all[2].freeableBytes);

    const struct {
        std::string id;
        std::vector<std::string> files;
        std::string location;
    } walked[] = {{"pip", pip, ".cache/pip"}, {"npm", npm, ".npm/_cacache"}};
    for (const auto& w : walked) {
        const auto& m = byID(all, w.id);
        std::uint64_t allocated = 0, share = 0;
        // Bytes on disk are summed from allocated blocks, not file lengths, and the freeable ones
        // from the shares, which are smaller where blocks are shared with another file.
        for (const auto& f : w.files) allocated += allocatedOf(f), share += shareOf(f);
        EXPECT_EQ(m.locations, std::vector<FileURL>{FileURL::directory(inHome(w.location))}) << w.id;
        EXPECT_EQ(m.onDiskBytes, allocated) << w.id;
        EXPECT_EQ(m.freeableBytes, share) << w.id;
        // npm cache verify removes only what nothing refers to: its figure is known once it has run.
        // pip's only clean empties the cache, so keeping what's in use runs nothing and frees nothing.
        EXPECT_EQ(m.keepInUseIsUnknown(), w.id == "npm") << w.id;
        EXPECT_EQ(m.keepInUseBytes, 0u) << w.id;
        EXPECT_EQ(m.offersKeepInUse(), w.id == "npm") << w.id;
        // A target cleaned by its tool has no entries to choose from, so its item list is empty
        // and itemsFor gives nothing at either level, rather than an empty list.
        EXPECT_TRUE(m.items.empty()) << w.id;
        EXPECT_FALSE(m.itemsFor(DevDataCleanLevel::keepInUse)) << w.id;
        EXPECT_FALSE(m.itemsFor(DevDataCleanLevel::everything)) << w.id;
        EXPECT_FALSE(m.isPartial) << w.id;
        EXPECT_FALSE(m.note) << w.id;
    }

    const auto& playwright = byID(all, "playwright");
    const std::optional<std::string> newest = "The newest one is kept";
    // Items come largest first: 240,000, 210,000, 90,000 and 100 bytes. Firefox-1466 and __dirlock
    // have no newer sibling, so they are kept as the newest of their own.
    EXPECT_EQ(seen(playwright.items), (std::vector<Seen>{{"chromium-1140", std::nullopt},
                                                         {"chromium-1148", newest},
                                                         {"firefox-1466", newest},
                                                         {"__dirlock", newest}}));
    const auto& older = playwright.items[0];
    EXPECT_EQ(older.id, inHome(".cache/ms-playwright/chromium-1140"));
    EXPECT_EQ(older.url->path(), older.id);
    EXPECT_EQ(older.freeableBytes, shareOf(old1) + shareOf(old2));
    // An item is as recent as its newest file: chrome is 100 days old and libEGL.so 90, so the
    // folder counts as 90 days old. The tolerance covers the fraction of a second that file()
    // drops.
    EXPECT_NEAR(older.lastModified->secondsSinceReferenceDate, now.addingTimeInterval(-90 * day).secondsSinceReferenceDate, 1);
    // The hidden folder is counted on disk but is nobody's item.
    EXPECT_EQ(playwright.onDiskBytes, allocatedOf(old1) + allocatedOf(old2) + allocatedOf(current) +
                                          allocatedOf(firefox) + allocatedOf(hidden) + allocatedOf(lock));
    // The hidden thumbnails are left out here although they are part of the bytes on disk: what is
    // in no item can't be freed by moving items.
    EXPECT_EQ(playwright.freeableBytes,
              shareOf(old1) + shareOf(old2) + shareOf(current) + shareOf(firefox) + shareOf(lock));
    // At this level only the items without a keep reason count, which here is chromium-1140 alone.
    EXPECT_EQ(playwright.keepInUseBytes, shareOf(old1) + shareOf(old2));
    EXPECT_EQ(seen(playwright.itemsFor(DevDataCleanLevel::keepInUse)),
              (std::vector<Seen>{{"chromium-1140", std::nullopt}}));
    // Cleaning everything takes the kept items too, so a keep reason holds back an entry at the
    // gentler level only.
    EXPECT_EQ(playwright.itemsFor(DevDataCleanLevel::everything), playwright.items);
}

// One file with names in two folders of the same target takes its blocks once, so the walk has to
// remember the links it met from one location to the next.
TEST_F(Home, HardLinksCountOnceAcrossATargetsFolders)
{
    auto crate = file(".cargo/registry/cache/serde-1.0.crate", 8'000, 400);
    std::filesystem::create_directories(inHome(".cargo/git/db"));
    // The crate now has a name under registry and another under git. Counted per name, its 8,000
    // bytes would show up twice in the total.
    std::filesystem::create_hard_link(crate, inHome(".cargo/git/db/serde-1.0.crate"));
    auto checkout = file(".cargo/git/checkouts/tokio/lib.rs", 3'000, 400);

    // Calling measure with explicit locations skips detection, so the test decides which folders
    // are walked and in which order.
    auto m = scanner({}).measure(catalogTarget("cargo"),
                                 {FileURL::directory(inHome(".cargo/registry")), FileURL::directory(inHome(".cargo/git"))},
                                 {}, now);
    EXPECT_EQ(m.onDiskBytes, allocatedOf(crate) + allocatedOf(checkout));
    EXPECT_EQ(seen(m.items), (std::vector<Seen>{{"cache", std::nullopt}, {"checkouts", std::nullopt}}));
    // Cargo's rule never offers everything, so that level adds nothing to keepInUse.
    EXPECT_EQ(m.freeableBytes, m.keepInUseBytes);
    EXPECT_FALSE(m.itemsFor(DevDataCleanLevel::everything));
    EXPECT_EQ(m.itemsFor(DevDataCleanLevel::keepInUse), m.items);
}

// The three locations overlap: inner lies within data, and alias is a link to data. Walked one by
// one without a check, model.bin would be counted three times and readme.txt twice.
TEST_F(Home, FoldersThatAreOneFolderCountOnce)
{
    auto inner = file("data/inner/model.bin", 12'000);
    auto outer = file("data/readme.txt", 100);
    symlink(inHome("data").c_str(), inHome("alias").c_str());
    DevDataTarget target{.id = "nested", .name = "Nested", .paths = {"data", "data/inner"},
                         .cleaning = DevDataCleaning::informational()};
    auto m = DevDataScanner::measure(target,
                                     {FileURL::directory(inHome("data")), FileURL::directory(inHome("data/inner")),
                                      FileURL::directory(inHome("alias"))},
                                     {}, now);
    EXPECT_EQ(m.onDiskBytes, allocatedOf(inner) + allocatedOf(outer));
}

// The recordings folder lies inside the one that belongs to gemini but is a target of its own. Its
// bytes must go to one of the two, or the totals of a list would count them twice.
TEST_F(Home, NestedTargetsStayOutOfTheOuterWalk)
{
    auto settings = file(".gemini/settings.json", 1'000);
    auto shot = file(".gemini/antigravity-ide/browser_recordings/conv-1/shot-1.png", 50'000, 30);
    auto all = scanner({catalogTarget("antigravity-recordings"), catalogTarget("gemini")}).scan();
    ASSERT_EQ(all.size(), 2u);
    const auto& gemini = byID(all, "gemini");
    // Only settings.json remains: the 50,000 byte recording belongs to the inner target.
    EXPECT_EQ(gemini.onDiskBytes, allocatedOf(settings));
    EXPECT_EQ(gemini.freeableBytes, shareOf(settings));
    const auto& recordings = byID(all, "antigravity-recordings");
    EXPECT_EQ(recordings.onDiskBytes, allocatedOf(shot));
    EXPECT_EQ(seen(recordings.itemsFor(DevDataCleanLevel::keepInUse)), (std::vector<Seen>{{"conv-1", std::nullopt}}));

    // Detection keeps the order of the catalog it was given, which is why index 0 is gemini here
    // and index 1 the recordings.
    auto detected = scanner({catalogTarget("gemini"), catalogTarget("antigravity-recordings")}).detect();
    // The outer target gets the inner one's folder as a path to leave out of its walk. The inner
    // one has no other target below it, so its set is empty.
    EXPECT_EQ(DevDataScanner::skipping(catalogTarget("gemini"), detected[0].locations, detected),
              std::set<std::string>{inHome(".gemini/antigravity-ide/browser_recordings")});
    EXPECT_TRUE(DevDataScanner::skipping(catalogTarget("antigravity-recordings"), detected[1].locations, detected).empty());
}

// Neither a link to a file nor a link to a folder may be followed. The 100,000 bytes in elsewhere
// are reachable through both, yet lie outside the cache and would not be freed by cleaning it.
TEST_F(Home, LinksAndDeepTrashItems)
{
    auto big = file("elsewhere/huge.bin", 100'000);
    auto own = file(".cache/huggingface/hub/models--gpt2/blobs/abc", 7'000, 40);
    std::filesystem::create_directories(inHome(".cache/huggingface/hub/models--gpt2/snapshots"));
    symlink(big.c_str(), inHome(".cache/huggingface/hub/models--gpt2/snapshots/weights").c_str());
    // This link sits at the depth where items are made, so it also checks that a linked folder
    // doesn't become an item.
    symlink(inHome("elsewhere").c_str(), inHome(".cache/huggingface/hub/elsewhere").c_str());
    auto top = file(".cache/huggingface/token", 50);

    auto m = DevDataScanner::measure(catalogTarget("huggingface"), {FileURL::directory(inHome(".cache/huggingface"))},
                                     {}, now);
    EXPECT_EQ(m.onDiskBytes, allocatedOf(own) + allocatedOf(top));
    // Depth 2: the file directly in the location belongs to no item.
    EXPECT_EQ(seen(m.items), (std::vector<Seen>{{"hub/models--gpt2", std::nullopt}}));
    // The name is relative to the location while the id is the absolute path, so an id still
    // points at one folder when two locations hold entries of the same name.
    EXPECT_EQ(m.items[0].id, inHome(".cache/huggingface/hub/models--gpt2"));
}

// An environment variable can move a tool's cache, but a value of / would turn the whole disk into
// that cache. The value is dropped, the default folder is measured, and the note tells the user
// why.
TEST_F(Home, AnOverrideRefusedIsSaidWithTheMeasurement)
{
    auto cached = file(".cache/uv/wheels-v1/a.whl", 4'000);
    auto all = scanner({catalogTarget("uv")}, Environment{{"UV_CACHE_DIR", "/"}}).scan();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].locations, std::vector<FileURL>{FileURL::directory(inHome(".cache/uv"))});
    EXPECT_EQ(all[0].note, "UV_CACHE_DIR names the root folder, so Korvane ignored it and looked in the usual folders "
                           "instead.");
    EXPECT_EQ(all[0].onDiskBytes, allocatedOf(cached));
}

// With the whole catalog and an otherwise empty home, a folder from macOS alone must not bring up
// a target on Linux.
TEST_F(Home, NothingPresentAndTargetsWithoutALinuxPlace)
{
    temp.makeFolder("home/Library/Developer/CoreSimulator/Devices");
    // Counts simulator probes and progress reports together, so a single zero at the end shows
    // that neither happened. It is atomic because a scan may call back from several threads.
    std::atomic<int> calls = 0;
    auto s = scanner(DevDataCatalog::targets());
    s.simulatorProbe = [&] {
        ++calls;
        return std::optional<std::vector<DevDataItem>>();
    };
    EXPECT_TRUE(s.detect().empty());
    EXPECT_TRUE(s.scan([&](const DevDataMeasurement&) { ++calls; }).empty());
    EXPECT_EQ(calls, 0);
    // Measuring a target again looks for it first, so one that isn't present gives no measurement,
    // not one of zero bytes.
    EXPECT_FALSE(s.remeasure(catalogTarget("simulator-runtimes")));
    EXPECT_FALSE(s.remeasure(catalogTarget("pip")));
}

// A cancelled scan throws instead of returning what it has so far, so a caller can't mistake part
// of the list for the whole.
TEST_F(Home, ACancelledScanReportsNoList)
{
    file(".cache/pip/wheels/a.whl", 1'000);
    file(".npm/_cacache/index-v5/1", 1'000);
    std::atomic<bool> cancelled = false;
    std::vector<std::string> progressed;
    // One measure at a time makes the order certain: pip reports and sets the flag, and the scan
    // sees it before npm can report.
    auto s = scanner({catalogTarget("pip"), catalogTarget("npm")}, {}, 1);
    EXPECT_THROW(s.scan(
                     [&](const DevDataMeasurement& m) {
                         progressed.push_back(m.target.id);
                         cancelled = true;
                     },
                     [&] { return cancelled.load(); }),
                 korvane::records::CancellationError);
    EXPECT_EQ(progressed, std::vector<std::string>{"pip"});
}

// Shows that two measures really overlap by making each probe wait until the other has started.
TEST_F(Home, MeasuresRunTogetherUpToTheConcurrency)
{
    auto orb = catalogTarget("orbstack");
    // Copies of the catalog entries get paths that exist in this home, since detection wouldn't
    // find their usual places here.
    orb.paths = {"orb"};
    auto runtimes = catalogTarget("simulator-runtimes");
    runtimes.paths = {"runtimes"};
    temp.makeFolder("home/orb");
    temp.makeFolder("home/runtimes");

    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    int met = 0;
    // Each probe waits for the other; one at a time, the first would wait out the limit alone.
    auto meet = [&] {
        // The lock guards both counters and is released while waiting, which lets the second probe
        // come in and raise running.
        std::unique_lock guard(lock);
        ++running;
        changed.notify_all();
        // running is never lowered, so the probe that arrives second passes at once and wakes the
        // first: met ends at 2. If the probes ran one after the other, the first would time out
        // after 30 seconds and only the second would pass, leaving met at 1.
        if (changed.wait_for(guard, std::chrono::seconds(30), [&] { return running == 2; })) ++met;
    };
    auto s = scanner({orb, runtimes}, {}, 2);
    s.dockerProbe = [&] {
        meet();
        return std::optional<DockerUsage>();
    };
    s.simulatorProbe = [&] {
        meet();
        return std::optional<std::vector<DevDataItem>>(std::vector<DevDataItem>{});
    };
    EXPECT_EQ(s.scan().size(), 2u);
    EXPECT_EQ(met, 2);
    // A concurrency of 0 is raised to 1, since a scan with no measure allowed to run could not
    // finish its work.
    EXPECT_EQ(DevDataScanner(home, {}, {}, 0).concurrency, 1);
}

// Simulator runtimes aren't walked: their sizes come from the probe, so the locations passed to
// measure are empty.
TEST_F(Home, SimulatorRuntimesThroughTheirProbe)
{
    auto runtimes = catalogTarget("simulator-runtimes");
    const std::vector<DevDataItem> kept{{.id = "A", .name = "iOS 18.0", .freeableBytes = 800, .keepReason = "The newest one is kept"},
                                        {.id = "B", .name = "watchOS 10.2", .freeableBytes = 300, .keepReason = "A simulator uses it"}};
    auto s = scanner({});
    s.simulatorProbe = [&] { return std::optional(kept); };
    auto m = s.measure(runtimes, {}, {});
    // 800 + 300. Both runtimes have a keep reason, so all 1,100 bytes are freeable when everything
    // goes and none of them at keepInUse.
    EXPECT_EQ(m.onDiskBytes, 1'100u);
    EXPECT_EQ(m.freeableBytes, 1'100u);
    EXPECT_EQ(m.keepInUseBytes, 0u);
    EXPECT_EQ(m.note, "Stored in /Library/Developer/CoreSimulator and managed by Xcode.");
    EXPECT_FALSE(m.itemsFor(DevDataCleanLevel::keepInUse));
    EXPECT_EQ(m.itemsFor(DevDataCleanLevel::everything), kept);

    // No answer differs from an empty list: the measurement is marked partial and says why, so its
    // zero isn't read as nothing installed.
    s.simulatorProbe = [] { return std::optional<std::vector<DevDataItem>>(); };
    m = s.measure(runtimes, {}, {});
    EXPECT_TRUE(m.isPartial);
    EXPECT_EQ(m.onDiskBytes, 0u);
    EXPECT_EQ(m.note, "Xcode's simulator tools didn't answer, so runtimes couldn't be measured.");
}

// Builds measurements directly, without a disk, to pin down which items a target's way of cleaning
// hands out at each level.
TEST(DevDataMeasurement, LevelsByCleaning)
{
    const DevDataItem offered{.id = "/a", .name = "a", .freeableBytes = 5};
    const DevDataItem kept{.id = "/b", .name = "b", .freeableBytes = 7, .keepReason = "The newest one is kept"};
    // The same two items give different lists by target: Playwright offers the kept one at
    // everything, Cargo offers nothing there, and pip, Ollama and Docker Desktop hand out no list
    // even when they are given items.
    const struct {
        std::string id;
        std::vector<DevDataItem> items;
        std::vector<DevDataItem> keepInUse;
        std::vector<DevDataItem> everything;
    } cases[] = {
        {"playwright", {offered, kept}, {offered}, {offered, kept}},
        {"cargo", {offered, kept}, {offered}, {}},
        {"xcode-archives", {kept}, {}, {}},
        {"pip", {offered}, {}, {}},
        {"ollama", {offered}, {}, {}},
        {"docker-desktop", {offered}, {}, {}},
        {"simulator-runtimes", {kept}, {}, {kept}},
    };
    // The table writes "nothing offered" as an empty list, but itemsFor answers with no value in
    // that case, so the expectation is converted before the comparison.
    auto orNothing = [](const std::vector<DevDataItem>& items) {
        return items.empty() ? std::nullopt : std::optional(items);
    };
    for (const auto& c : cases) {
        // The sizes are 5 + 7 = 12 in all the cases, including those with one item, because only
        // the lists are compared here.
        DevDataMeasurement m(catalogTarget(c.id), {}, 12, 12, false, now, std::nullopt, c.items);
        EXPECT_EQ(m.itemsFor(DevDataCleanLevel::keepInUse), orNothing(c.keepInUse)) << c.id;
        EXPECT_EQ(m.itemsFor(DevDataCleanLevel::everything), orNothing(c.everything)) << c.id;
    }
    // A known prune counts the freeable bytes unless told otherwise; a level that runs nothing
    // counts nothing, whatever it is told.
    EXPECT_EQ(DevDataMeasurement(catalogTarget("xcode-simulators"), {}, 10, 4, false, now).keepInUseBytes, 4u);
    // The last argument is an explicit figure for keepInUse: 1 replaces the 4 freeable bytes that
    // would count otherwise.
    EXPECT_EQ(DevDataMeasurement(catalogTarget("xcode-simulators"), {}, 10, 4, false, now, std::nullopt, {}, 1).keepInUseBytes,
              1u);
    for (const char* id : {"pip", "yarn", "ollama"}) {
        EXPECT_EQ(DevDataMeasurement(catalogTarget(id), {}, 10, 4, false, now).keepInUseBytes, 0u) << id;
        // Even an explicit 4 comes out as 0, because these targets run nothing at this level.
        EXPECT_EQ(DevDataMeasurement(catalogTarget(id), {}, 10, 4, false, now, std::nullopt, {}, 4).keepInUseBytes, 0u) << id;
    }
}

// What the level keepInUse counts is what a clean at that level runs, for every folder the
// catalog walks: a cache whose tool has no command for it (Yarn's, Bun's and pip's only clean
// empties the cache) or a target only shown counts nothing there, whatever it holds, and does not
// offer that level; one with a command or entries to move counts them.
TEST_F(Home, EveryTargetCountsAtKeepInUseOnlyWhatThatLevelRuns)
{
    std::vector<DevDataTarget> walked;
    for (const auto& target : DevDataCatalog::targets()) {
        // Targets measured through a probe don't depend on files, and those without paths have no
        // folder to fill.
        if (target.probe || target.paths.empty()) continue;
        // Deep enough for every rule's entries, and old enough for every age limit.
        file(target.paths.front() + "/entry/inner/deep/data", 64 * 1024, 400);
        walked.push_back(target);
    }
    ASSERT_FALSE(walked.empty());
    std::set<std::string> emptiedOnly;
    for (const auto& m : scanner(walked).scan()) {
        SCOPED_TRACE(m.target.id);
        EXPECT_GT(m.onDiskBytes, 0u) << "the fixture put nothing where the target looks";
        constexpr auto level = DevDataCleanLevel::keepInUse;
        // A level does something when it has entries to move or a command to run. The checks below
        // compare the reported figures with this one fact.
        const bool runs = m.itemsFor(level).has_value() || m.target.cleaning.commands(level).has_value();
        if (!runs) {
            EXPECT_EQ(m.keepInUseBytes, 0u);
            EXPECT_FALSE(m.offersKeepInUse());
            if (m.target.cleaning.commands(DevDataCleanLevel::everything) && m.freeableBytes > 0)
                emptiedOnly.insert(m.target.id);
        } else if (!m.keepInUseIsUnknown()) {
            // A known figure must be above zero here, as the file written for the target is past
            // its age limit and nothing newer sits beside it.
            EXPECT_GT(m.keepInUseBytes, 0u);
            EXPECT_TRUE(m.offersKeepInUse());
        } else {
            // The command exists but tells what it removed only after it has run, so the level is
            // offered with a figure of zero. Zero alone therefore doesn't mean there is nothing to
            // clean.
            EXPECT_EQ(m.keepInUseBytes, 0u);
            EXPECT_TRUE(m.offersKeepInUse());
        }
    }
    // The caches only their tool's whole clean empties: each is cleaned on its own, never counted
    // with what keeps what's in use.
    EXPECT_EQ(emptiedOnly, (std::set<std::string>{"bun", "pip", "swiftpm", "yarn"}));
}

using korvane::testing::asAnotherUser;

// Folders that can't be read must mark the result as partial, while the bytes that could be read
// are still counted.
TEST_F(Home, UnreadableFoldersMakeThePartialFlag)
{
    auto readable = file("store/a/1", 1'000);
    file("store/b/secret", 1'000);
    temp.makeFolder("home/locked");
    // The other user has to pass through these folders to reach the files. If one of them stayed
    // closed, the walk would fail there and not at store/b.
    for (const auto& path : {temp.path().string(), homePath, inHome("store"), inHome("store/a"), inHome("locked")})
        chmod(path.c_str(), 0755);
    chmod(readable.c_str(), 0644);
    // Root's own folders shut the other user out; without root the owner shuts itself out.
    const mode_t closed = geteuid() == 0 ? 0700 : 0;
    chmod(inHome("store/b").c_str(), closed);
    chmod(inHome("locked").c_str(), closed);
    DevDataTarget target{.id = "store", .name = "Store", .cleaning = DevDataCleaning::informational()};

    // The block hands back one bool, so the three cases are joined: a closed folder inside the
    // location, a location closed itself, and one that doesn't exist. The last has nothing to read
    // and so isn't partial.
    EXPECT_TRUE(asAnotherUser([&] {
        auto inside = DevDataScanner::measure(target, {FileURL::directory(inHome("store"))}, {}, now);
        auto whole = DevDataScanner::measure(target, {FileURL::directory(inHome("locked"))}, {}, now);
        auto gone = DevDataScanner::measure(target, {FileURL::directory(inHome("never-there"))}, {}, now);
        return inside.isPartial && inside.onDiskBytes == allocatedOf(readable) && whole.isPartial &&
               whole.onDiskBytes == 0 && !gone.isPartial;
    }));
    // Opened again so that an owner without root can list the folders and delete what is in them.
    chmod(inHome("store/b").c_str(), 0755);
    chmod(inHome("locked").c_str(), 0755);
}

// Adds a fake docker command and a socket path to the home. The command answers from captured
// outputs and records its calls; the socket exists only once a test creates a UnixSocket at that
// path.
class DockerHome : public Home {
protected:
    FakeTool docker{temp, "docker"};
    std::string socketPath = temp.path("docker.sock");

    void answerWithCapturedOutputs()
    {
        // The summary call starts with both "system df --format" and "system df", while the call
        // with -v fits only the shorter one. The narrower pattern therefore comes first.
        docker.answer("system df --format", fixturePath("docker/system-df.json"))
            .answer("system df", fixturePath("docker/system-df-v.json"))
            .answer("image ls", fixturePath("docker/image-ls.txt"))
            .answer("image inspect", fixturePath("docker/image-inspect-layers.txt"))
            .answer("history", fixturePath("docker/history-postgres.txt"))
            .answer("info", fixturePath("docker/info-engine.txt"));
    }

    // The real socket lookup, told where the engine's socket is.
    DevDataScanner engineScanner(std::vector<DevDataTarget> catalog) const
    {
        // Naming the socket here keeps the lookup away from the usual system path, where an engine
        // of the machine itself might be listening.
        auto s = scanner(std::move(catalog), Environment{{"DOCKER_HOST", "unix://" + socketPath}});
        s.dockerSocket = {};
        return s;
    }
};

// Only Docker Desktop's own folder makes a target. Socket and command are varied around it to show
// that neither adds one or takes one away.
TEST_F(DockerHome, DetectionOnLinux)
{
    const auto& desktop = catalogTarget("docker-desktop");
    const struct {
        std::string name;
        bool socket;
        bool cli;
        bool folder;
        std::optional<std::vector<std::string>> locations;
    } cases[] = {
        // A plain engine is not Docker Desktop: the Docker page holds what it holds.
        {"a native engine with its CLI", true, true, false, std::nullopt},
        {"a socket without the CLI", true, false, false, std::nullopt},
        {"the CLI without a socket", false, true, false, std::nullopt},
        {"Docker Desktop's folder alone", false, false, true, std::vector<std::string>{".docker/desktop/vms"}},
        {"Docker Desktop's folder and an engine", true, true, true, std::vector<std::string>{".docker/desktop/vms"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder, so a socket or a command from the case before can't be
        // found.
        TemporaryFolder other{korvane::testing::testProgramFolder()};
        auto otherHome = other.makeFolder("home");
        if (c.folder) other.makeFolder("home/.docker/desktop/vms");
        if (c.cli) FakeTool(other, "docker");
        // Kept outside the if so that the socket stays open until the end of the case, past the
        // call to detect.
        std::optional<UnixSocket> engine;
        if (c.socket) engine.emplace(other.path("docker.sock"));

        DevDataScanner s(FileURL::directory(otherHome), Environment{{"DOCKER_HOST", "unix://" + other.path("docker.sock")}},
                         DevDataCatalog::targets(), 3);
        // Just the test's bin folder, without the system ones, because an installed docker would
        // spoil the cases that have no command.
        s.toolPath = [path = other.path("bin")] { return path; };
        auto detected = s.detect();
        std::vector<DevDataScanner::Detected> docker;
        for (const auto& d : detected)
            if (d.target.probe == DevDataProbe::docker) docker.push_back(d);
        if (!c.locations) {
            EXPECT_TRUE(docker.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(docker.size(), 1u) << c.name;
        EXPECT_EQ(docker[0].target.id, desktop.id) << c.name;
        std::vector<std::string> locations;
        // Cuts the home folder and the slash after it. For a home of /t/home,
        // /t/home/.docker/desktop/vms loses 8 characters and leaves .docker/desktop/vms.
        for (const auto& l : docker[0].locations) locations.push_back(l.path().substr(otherHome.size() + 1));
        EXPECT_EQ(locations, *c.locations) << c.name;
    }
}

// A plain engine answering on its socket is no developer-data target: its bytes are the Docker
// page's alone, whether or not it answered when the targets were found. Docker Desktop's engine,
// where its folder is, is measured through the tool.
TEST_F(DockerHome, APlainEngineIsNoTargetAndDockerDesktopIsMeasuredThroughTheFakeTool)
{
    answerWithCapturedOutputs();
    UnixSocket engine(socketPath);
    auto s = engineScanner(DevDataCatalog::targets());
    EXPECT_TRUE(s.scan().empty());
    EXPECT_FALSE(s.remeasure(catalogTarget("docker-desktop")));
    EXPECT_FALSE(s.remeasure(catalogTarget("orbstack")));
    // The command must not have run at all for the plain engine, which also means the calls
    // checked further down come from the next scan alone.
    EXPECT_TRUE(docker.calls().empty());

    // The same scanner finds the folder on its next scan, so what was detected earlier isn't
    // remembered.
    temp.makeFolder("home/.docker/desktop/vms");
    auto all = s.scan();
    ASSERT_EQ(all.size(), 1u);
    const auto& m = all[0];
    EXPECT_EQ(m.target.id, "docker-desktop");
    ASSERT_EQ(m.locations.size(), 1u);
    EXPECT_EQ(m.locations[0].path(), inHome(".docker/desktop/vms"));
    EXPECT_FALSE(m.isPartial);
    // What Docker holds, as its own summary sums it.
    EXPECT_EQ(m.onDiskBytes, 2'443'000'000u + 12'470'000 + 51'380'000 + 601'300'000);
    EXPECT_EQ(m.freeableBytes, 2'004'700'000u + 600'000'000u);
    EXPECT_EQ(m.keepInUseBytes, 600'000'000u + 734'000'000u);
    EXPECT_FALSE(m.itemsFor(DevDataCleanLevel::keepInUse));
    auto calls = docker.calls();
    // A multiset, because the commands may run in any order but a repeated one must still be
    // noticed: each is expected exactly once.
    EXPECT_EQ(std::multiset<std::string>(calls.begin(), calls.end()),
              (std::multiset<std::string>{
                  "system df -v --format {{json .}}", "system df --format {{json .}}",
                  "image ls --no-trunc --format {{.ID}}\t{{.Repository}}:{{.Tag}}",
                  "info --format {{.OperatingSystem}}|{{.Name}}",
                  "image inspect --format {{.Id}}{{range .RootFS.Layers}} {{.}}{{end}} -- "
                  "sha256:3b4f2d8e1c5a6f7089b1c2d3e4f5061728394a5b6c7d8e9f0a1b2c3d4e5f6071",
                  "history --no-trunc --human=false --format {{.Size}} -- "
                  "sha256:3b4f2d8e1c5a6f7089b1c2d3e4f5061728394a5b6c7d8e9f0a1b2c3d4e5f6071"}));
    auto again = s.remeasure(catalogTarget("docker-desktop"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->onDiskBytes, m.onDiskBytes);
    // OrbStack has no place on Linux.
    EXPECT_FALSE(s.remeasure(catalogTarget("orbstack")));
}

// Whatever keeps Docker from answering, the result is partial with zero bytes, and the note tells
// the user what to do about it.
TEST_F(DockerHome, NotesWhenDockerDoesNotAnswer)
{
    const auto& desktop = catalogTarget("docker-desktop");
    // A missing socket and one that nothing listens on get the same advice, to start Docker. A
    // socket that refuses the user needs another one, since starting Docker again wouldn't help.
    const struct {
        std::string name;
        std::optional<DockerEngineSocket> socket;
        std::string note;
    } cases[] = {
        {"no socket", std::nullopt, "Start Docker to see what it holds and what can be cleaned."},
        {"nothing listens", DockerEngineSocket{"/run/docker.sock", DockerEngineSocket::Access::notAnswering},
         "Start Docker to see what it holds and what can be cleaned."},
        {"the user is refused", DockerEngineSocket{"/run/docker.sock", DockerEngineSocket::Access::refusesUser},
         "Docker's socket /run/docker.sock doesn't let your user in, so Korvane can't see what Docker holds. Add your "
         "user to the docker group, then sign out and back in."},
    };
    // If a case did get as far as the command, it would meet a refusal here and not find figures
    // to report.
    docker.answer("system df", fixturePath("docker/permission-denied.txt"), 1);
    for (const auto& c : cases) {
        auto s = scanner({});
        // Captures the table row by reference, which holds because the scanner lives no longer
        // than this turn of the loop.
        s.dockerSocket = [&] { return c.socket; };
        auto m = s.measure(desktop, {}, {});
        EXPECT_TRUE(m.isPartial) << c.name;
        EXPECT_EQ(m.onDiskBytes, 0u) << c.name;
        EXPECT_EQ(m.freeableBytes, 0u) << c.name;
        EXPECT_EQ(m.keepInUseBytes, 0u) << c.name;
        EXPECT_EQ(m.note, c.note) << c.name;
    }

    // Docker Desktop's engine lives in a virtual disk that shrinks later.
    auto s = scanner({});
    s.dockerProbe = [] {
        DockerUsage usage;
        // Sizes in the note use decimal units, so 1,500,000,000 bytes read as 1.5 GB, and a zero
        // is written as Zero KB.
        usage.imagesReclaimable = 1'500'000'000;
        usage.buildCacheReclaimable = 0;
        return std::optional(usage);
    };
    auto m = s.measure(desktop, {FileURL::directory(inHome(".docker/desktop/vms"))}, {});
    EXPECT_EQ(m.note, "Inside Docker's virtual disk, Docker can remove 1.5 GB of unused images and Zero KB of build "
                      "cache. Your computer gets the space back as that disk shrinks, usually within a few minutes. "
                      "Containers and volumes are never touched.");
}

// Docker targets ask the same engine, so measuring two of them would list the same bytes twice.
// The first in catalog order is measured and the other left out.
TEST_F(DockerHome, OnlyTheFirstDockerTargetIsMeasured)
{
    auto orb = catalogTarget("orbstack");
    orb.paths = {"orb"};
    temp.makeFolder("home/orb");
    temp.makeFolder("home/.docker/desktop/vms");
    std::atomic<int> probes = 0;
    auto s = scanner({orb, catalogTarget("docker-desktop")});
    s.dockerProbe = [&] {
        ++probes;
        return std::optional<DockerUsage>(DockerUsage{});
    };
    auto all = s.scan();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].target.id, "orbstack");
    EXPECT_EQ(probes, 1);
    // Asking for one target by name isn't subject to that choice: Docker Desktop is measured
    // although the scan left it out.
    auto desktop = s.remeasure(catalogTarget("docker-desktop"));
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->target.id, "docker-desktop");
}

// Follows the lookup in steps: DOCKER_HOST if it names a unix socket, then the system path, then
// Docker Desktop's socket in the home. Sockets are created between the checks, so the order of the
// statements matters.
TEST(DockerEngineSocket, WhereTheCLILooks)
{
    TemporaryFolder temp;
    auto home = FileURL::directory(temp.makeFolder("home"));
    temp.makeFolder("home/.docker/desktop");
    const auto system = temp.path("system.sock");
    const auto desktop = temp.path("home/.docker/desktop/docker.sock");
    const auto chosen = temp.path("chosen.sock");
    temp.writeFile("plain-file", "not a socket");

    UnixSocket systemSocket(system);
    EXPECT_EQ(DockerEngineSocket::find({}, home, system),
              (DockerEngineSocket{system, DockerEngineSocket::Access::answering}));
    // A tcp address isn't a socket on this machine, so it is passed over and the system socket is
    // still found.
    EXPECT_EQ(DockerEngineSocket::find({{"DOCKER_HOST", "tcp://10.0.0.2:2376"}}, home, system)->path, system);
    // DOCKER_HOST names the one socket the CLI uses.
    EXPECT_FALSE(DockerEngineSocket::find({{"DOCKER_HOST", "unix://" + chosen}}, home, system));
    EXPECT_FALSE(DockerEngineSocket::find({{"DOCKER_HOST", "unix://" + temp.path("plain-file")}}, home, system));
    // A relative path is refused, as it would depend on the folder the program was started in.
    EXPECT_FALSE(DockerEngineSocket::find({{"DOCKER_HOST", "unix://relative.sock"}}, home, system));
    UnixSocket chosenSocket(chosen);
    // The same setting that found nothing before now succeeds, because the socket has been created
    // in between.
    EXPECT_EQ(DockerEngineSocket::find({{"DOCKER_HOST", "unix://" + chosen}}, home, system)->path, chosen);

    // This socket exists but doesn't answer. The lookup still returns it, marked notAnswering, so
    // a stopped engine can be told from a missing one.
    UnixSocket desktopSocket(desktop, false);
    EXPECT_EQ(DockerEngineSocket::find({}, home, temp.path("absent.sock")),
              (DockerEngineSocket{desktop, DockerEngineSocket::Access::notAnswering}));
    // A regular file at the system path isn't taken for a socket, so the search goes on to Docker
    // Desktop's.
    EXPECT_EQ(DockerEngineSocket::find({}, home, temp.path("plain-file"))->path, desktop);
}

// On Linux, connecting to a unix socket needs write permission on it, which is how users outside
// the docker group are shut out.
TEST(DockerEngineSocket, ASocketThatRefusesTheUser)
{
    TemporaryFolder temp;
    // Lets the other user reach the socket, so that a refusal comes from the socket's own mode and
    // not from the folder.
    chmod(temp.path().c_str(), 0755);
    const auto path = temp.path("docker.sock");
    UnixSocket engine(path);
    chmod(path.c_str(), 0660);
    // The owner gets an answer first, which shows that the engine is listening and that the
    // refusal below is about the user alone.
    EXPECT_EQ(DockerEngineSocket::probe(path), DockerEngineSocket::Access::answering);
    EXPECT_TRUE(asAnotherUser([&] {
        // Not root here: the owner loses write access too, as a user outside the docker group would.
        if (geteuid() != 65534) chmod(path.c_str(), 0);
        return DockerEngineSocket::probe(path) == DockerEngineSocket::Access::refusesUser;
    }));
}

TEST(DockerEngineSocket, TheCLIOnThePath)
{
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    FakeTool docker(temp, "docker");
    // A folder named docker and a file that isn't executable both carry the right name, but
    // neither can be run.
    temp.makeFolder("other/docker");
    temp.writeFile("plain/docker", "not executable");
    EXPECT_TRUE(DockerEngineSocket::cliIsOnPath(temp.path("bin")));
    // Empty entries and the folder named docker are passed over, and the search carries on to the
    // later bin.
    EXPECT_TRUE(DockerEngineSocket::cliIsOnPath("::" + temp.path("other") + ":" + temp.path("bin")));
    EXPECT_FALSE(DockerEngineSocket::cliIsOnPath(temp.path("other") + ":" + temp.path("plain")));
    EXPECT_FALSE(DockerEngineSocket::cliIsOnPath(""));
}

namespace {

// Threads finish in varying order, so the result has to be put into one fixed order and shared
// links given to one fixed item. The walk with one thread sets what is expected.
TEST_F(Home, OneAndManyThreadsMeasureTheSame)
{
    // Items of equal sizes keep the order a one-thread walk finds them in; links across items
    // and across the two folders count once, in the item of the first link met.
    for (int m = 0; m < 24; ++m)
        for (int f = 0; f < 4; ++f)
            file(".cache/huggingface/hub/models--m" + std::to_string(m) + "/blobs/b" + std::to_string(f), 4096 * (1 + m % 2), m % 7);
    std::filesystem::create_directories(inHome("other/hub"));
    // Each shared file gets three names: in its own item, in the item seven further on, and in the
    // second folder. For i = 11 that is models--m11 and models--m18, still within the 24 items
    // made above.
    for (int i = 0; i < 12; ++i) {
        auto original = file(".cache/huggingface/hub/models--m" + std::to_string(i) + "/blobs/shared" + std::to_string(i), 9000, 1);
        std::filesystem::create_hard_link(original, inHome(".cache/huggingface/hub/models--m" + std::to_string(i + 7) + "/again" + std::to_string(i)));
        std::filesystem::create_hard_link(original, inHome("other/hub/copy" + std::to_string(i)));
    }
    const std::vector<FileURL> locations{FileURL::directory(inHome(".cache/huggingface")), FileURL::directory(inHome("other"))};
    // The last argument is the number of threads, 1 here and 8 below.
    const auto one = DevDataScanner::measure(catalogTarget("huggingface"), locations, {}, now, {}, 1);
    EXPECT_EQ(one.items.size(), 24u);
    // Repeated because a result that depends on timing can come out right in a single run.
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(DevDataScanner::measure(catalogTarget("huggingface"), locations, {}, now, {}, 8), one) << "run " << run;
}

} // namespace

namespace {

// A mounted folder inside a cache holds data from elsewhere, so its bytes aren't the cache's, and
// removing the entry around it would reach into that data.
TEST_F(Home, AMountIsNotWalkedAndTheItemHoldingItIsNotOffered)
{
    auto kept = file(".cache/huggingface/hub/models--a/blobs/x", 5'000);
    file(".cache/huggingface/hub/models--b/blobs/y", 6'000);
    std::filesystem::create_directories(inHome(".cache/huggingface/hub/models--b/share"));
    auto precious = file("data/precious", 70'000);
    // The mount is made in a namespace of its own, so the rest of the system doesn't see it. The
    // block reports through a number, where 0 means that both walks were right.
    auto status = korvane::testing::inPrivateMountNamespace([&] {
        if (::mount(inHome("data").c_str(), inHome(".cache/huggingface/hub/models--b/share").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        // Both the walk with one thread and the one with eight have to stop at the mount.
        for (int threads : {1, 8}) {
            auto m = DevDataScanner::measure(catalogTarget("huggingface"), {FileURL::directory(inHome(".cache/huggingface"))}, {},
                                             now, {}, threads);
            // The two cache files have 11,000 bytes between them, far below the 70,000 of
            // precious, so a total that reaches its size means the walk went through the mount.
            if (m.onDiskBytes >= allocatedOf(precious)) return 10;
            // Only models--a may remain. Models--b has an ordinary file of its own, but it also
            // holds the mount, so the whole item is dropped.
            if (m.items.size() != 1 || m.items[0].id != inHome(".cache/huggingface/hub/models--a")) return 11;
        }
        return 0;
    });
    // No status means that the namespace couldn't be set up. That says nothing about the scanner,
    // so the test is skipped and not failed.
    if (!status) GTEST_SKIP() << "this machine does not allow a private mount namespace (needs root and unshare)";
    EXPECT_EQ(*status, 0) << "10: walked into the mount, 11: offered the item that holds it";
    (void)kept;
}

} // namespace
