/*
 * Holds the walker with several threads to the answers of the walker with one. Most tests build a
 * tree, walk it once on a single thread for reference, walk it again with other options and
 * compare paths, depths and positions. Visitors and handlers run on several threads at once, so
 * what they share is behind a mutex or atomic, and results are read after the walk has returned.
 * Others cover folder contexts, stopping, thread growth, descriptor limits, memory use and mounts.
 */
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/testing/AllocationCount.hpp"
#include "korvane/testing/HostileTrees.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using korvane::platform::DirectoryWalker;
using korvane::testing::TemporaryFolder;
using Action = DirectoryWalker::Action;

// Blocks this process has read from a disk so far, its ended threads' included.
long blocksReadByThisProcess()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_inblock;
}

// What must not depend on the number of threads for an entry. The worker number is left out
// because it does change from run to run.
struct Seen {
    int depth = 0;
    std::vector<std::uint32_t> position;
    bool operator==(const Seen&) const = default;
};

struct Walked {
    std::map<std::string, Seen> entries;
    std::vector<std::pair<std::string, int>> errors;
    int result = 0;
};

// Collects a whole walk into one comparable value. The map orders entries by path, which hides the
// order in which threads happened to visit them.
Walked walkAll(const std::string& root, int threads, const std::set<std::string>& skipped = {})
{
    Walked out;
    std::mutex mutex;
    DirectoryWalker::Options options;
    options.threads = threads;
    out.result = DirectoryWalker::walk(
        root, options,
        [&](DirectoryWalker::Entry& entry) {
            std::string relative(entry.path().substr(root.size() + 1));
            // Both values are copied out of the entry before the lock is taken, so the threads
            // wait for each other only during the insertion.
            Seen seen{entry.depth(), entry.position()};
            std::lock_guard lock(mutex);
            out.entries.emplace(relative, std::move(seen));
            return skipped.count(relative) ? Action::skipDescendants : Action::proceed;
        },
        [&](std::string_view path, int error) {
            std::lock_guard lock(mutex);
            out.errors.emplace_back(std::string(path), error);
        });
    // Threads report errors in no fixed order; sorting lets callers compare the list with a
    // literal one.
    std::sort(out.errors.begin(), out.errors.end());
    return out;
}

// A tree wide and deep enough that every thread gets folders.
void makeTree(const fs::path& root)
{
    // This gives 12 a folders, 96 b folders and 288 c folders, with 288 f files and 96 g files:
    // 780 entries, and the link makes 781.
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 8; ++b) {
            auto folder = root / ("a" + std::to_string(a)) / ("b" + std::to_string(b));
            for (int c = 0; c < 3; ++c) korvane::testing::writeFile(folder / ("c" + std::to_string(c)) / "f", "x");
            korvane::testing::writeFile(folder / "g", "yy");
        }
    fs::create_directory_symlink(root / "a0", root / "a1/link");
}

// The order of a one-thread walk that descends into each folder as it lists it.
void preorder(const fs::path& folder, const fs::path& root, std::vector<std::string>& out)
{
    // The expected order rests on the order in which the folder lists its names, not on the
    // alphabet. It holds only while the tree stays unchanged between this listing and the walk.
    const auto names = korvane::platform::directoryEntryNames(folder.string()).value();
    for (const auto& name : names) {
        out.push_back((folder / name).lexically_relative(root).string());
        // symlink_status does not follow the link a1/link, so this recursion leaves it closed just
        // as the walker does.
        if (fs::is_directory(fs::symlink_status(folder / name))) preorder(folder / name, root, out);
    }
}

TEST(ParallelWalk, OneAndManyThreadsMeetTheSameEntriesAtTheSamePositions)
{
    TemporaryFolder root;
    makeTree(root.path());
    const auto one = walkAll(root.path().string(), 1, {"a3"});
    ASSERT_EQ(one.result, 0);
    EXPECT_FALSE(one.entries.count("a3/b0")) << "skipped folders stay closed";
    EXPECT_FALSE(one.entries.count("a1/link/b0")) << "links are never followed";
    // Eight threads are tried three times because scheduling differs between runs, and one
    // matching run says little.
    for (int threads : {2, 8, 8, 8}) {
        const auto many = walkAll(root.path().string(), threads, {"a3"});
        EXPECT_EQ(many.result, 0);
        EXPECT_EQ(many.entries, one.entries) << threads << " threads";
        EXPECT_TRUE(many.errors.empty());
    }

    // Positions order entries as a depth-first walk meets them.
    const auto all = walkAll(root.path().string(), 8);
    // Vectors compare element by element and a prefix comes before anything longer, so {2} sorts
    // before {2, 0} and that before {3}. Sorting by position thus puts a folder ahead of its
    // contents and its contents ahead of its next sibling.
    std::vector<std::pair<std::vector<std::uint32_t>, std::string>> byPosition;
    for (const auto& [path, seen] : all.entries) byPosition.emplace_back(seen.position, path);
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<std::string> walked;
    for (const auto& [position, path] : byPosition) walked.push_back(path);
    std::vector<std::string> expected;
    preorder(root.path(), root.path(), expected);
    EXPECT_EQ(walked, expected);
}

// Drops the page cache, dentries and inodes, so that the next walk reads from the disk; false
// where this process may not (not root).
bool dropCaches()
{
    ::sync();
    // The sync above comes first because dirty pages cannot be dropped until they are written out.
    int control = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (control < 0) return false;
    bool dropped = ::write(control, "3\n", 2) == 2;
    ::close(control);
    return dropped;
}

TEST(ParallelWalk, AWalkThatGrowsWhileItReadsTheDiskMeetsTheSameEntries)
{
    TemporaryFolder root;
    makeTree(root.path());
    // The reference walk must come before the caches are dropped, or it would load the tree again
    // and leave nothing to read from the disk.
    const auto one = walkAll(root.path().string(), 1, {"a3"});
    if (!dropCaches()) GTEST_SKIP() << "the page cache can be dropped only as root";
    std::mutex mutex;
    std::map<std::string, Seen> entries;
    std::set<int> workers;
    DirectoryWalker::Statistics statistics;
    DirectoryWalker::Options options;
    options.threads = 2;
    options.maximumThreads = 16;
    options.statistics = &statistics;
    // The slots follow the maximum, not the two threads at the start, so per-worker storage sized
    // by them is large enough for a walk that grows.
    EXPECT_EQ(DirectoryWalker::threadSlots(options), 16);
    const int result = DirectoryWalker::walk(root.path().string(), options, [&](DirectoryWalker::Entry& entry) {
        std::string relative(entry.path().substr(root.path().string().size() + 1));
        std::lock_guard lock(mutex);
        workers.insert(entry.worker());
        entries.emplace(relative, Seen{entry.depth(), entry.position()});
        return relative == "a3" ? Action::skipDescendants : Action::proceed;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entries, one.entries);
    EXPECT_GE(statistics.threads, 2);
    EXPECT_LE(statistics.threads, 16);
    // Worker numbers start at zero, so the largest one seen, at the end of the ordered set, must
    // be below the number of threads reported.
    EXPECT_LT(*workers.rbegin(), statistics.threads);
}

// One folder of many entries, far past one listing batch, with subfolders among its files.
void makeLongListing(const fs::path& folder, int files)
{
    fs::create_directories(folder);
    const std::string padding(40, 'p');
    for (int f = 0; f < files; ++f) {
        const fs::path path = folder / ("entry-" + std::to_string(f) + padding);
        // One entry in 500 is a folder holding inner/f. For 20,000 entries that is 40 folders,
        // numbers 0 to 19,500, and for 6,000 it is 12.
        if (f % 500 == 0) {
            korvane::testing::writeFile(path / "inner" / "f", "x");
            continue;
        }
        // A failed open is passed over here; the caller that needs an exact number checks the
        // entry count itself.
        int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
    }
}

TEST(ParallelWalk, ALongListingIsSharedAmongThreadsAndKeepsItsPositions)
{
    TemporaryFolder root;
    makeLongListing(root.path() / "long", 20000);
    korvane::testing::writeFile(root.path() / "other/f", "x");
    const auto one = walkAll(root.path().string(), 1);
    ASSERT_EQ(one.result, 0);
    // Beside the 20,000 direct entries there are 40 inner folders and 40 files in them, then
    // "long", "other" and "other/f": 20,083 in all.
    ASSERT_EQ(one.entries.size(), 20000u + 2 * 40 + 3);

    // Read by more than its own thread, each entry where a one-thread walk meets it; tried until
    // another thread takes a batch, as one is free to.
    bool shared = false;
    // Which thread takes a batch is up to the scheduler, so sharing is asked for once in at most
    // 50 walks. The other checks must hold in every one of them.
    for (int attempt = 0; attempt < 50 && !shared; ++attempt) {
        std::mutex mutex;
        std::map<std::string, Seen> entries;
        std::set<int> readers;
        std::map<std::string, std::pair<int, int>> folders;
        DirectoryWalker::Options options;
        options.threads = 4;
        // Each folder's context counts its entries; it must be finished after the last of them.
        std::vector<std::unique_ptr<std::pair<int, int>>> counts;
        // The root is never visited as an entry, so its context has to be given through the
        // options. Without it folderContext would have nothing to return for the top-level
        // entries.
        auto rootCount = std::make_unique<std::pair<int, int>>(0, 0);
        options.rootContext = rootCount.get();
        std::atomic<int> finishedEarly = 0;
        std::atomic<int> finished = 0;
        // Runs on whichever thread completes a folder, so it takes the same mutex as the visitor.
        // A second call for one context counts as early too, which makes this a check against
        // finishing twice.
        options.folderFinished = [&](void* context, int error) {
            EXPECT_EQ(error, 0);
            auto* count = static_cast<std::pair<int, int>*>(context);
            std::lock_guard lock(mutex);
            // first: entries visited, second: set to 1 once finished.
            if (count->second != 0) ++finishedEarly;
            count->second = 1;
            ++finished;
        };
        const int result = DirectoryWalker::walk(root.path().string(), options, [&](DirectoryWalker::Entry& entry) {
            std::string relative(entry.path().substr(root.path().string().size() + 1));
            std::lock_guard lock(mutex);
            auto* parent = static_cast<std::pair<int, int>*>(entry.folderContext());
            // An entry visited after its parent was reported finished is the failure looked for: a
            // caller that sums up a folder on finishing would miss it.
            if (parent->second != 0) ++finishedEarly;
            ++parent->first;
            // Only the direct entries of "long" count. A thread that merely walked one of its
            // subfolders does not show that the listing was shared.
            if (entry.depth() == 2 && relative.starts_with("long/")) readers.insert(entry.worker());
            entries.emplace(relative, Seen{entry.depth(), entry.position()});
            if (entry.isDirectory()) {
                // The pairs are allocated one by one so that their addresses stay valid when the
                // vector grows, since the walker holds on to the raw pointers.
                counts.push_back(std::make_unique<std::pair<int, int>>(0, 0));
                entry.setContext(counts.back().get());
            }
            return Action::proceed;
        });
        ASSERT_EQ(result, 0);
        EXPECT_EQ(entries, one.entries);
        EXPECT_EQ(finishedEarly.load(), 0) << "a folder was finished before all of its entries were visited";
        // The tree has 40 numbered folders, 40 inner ones, "long" and "other", which makes 82
        // contexts; the root is the one added, for 83 calls.
        EXPECT_EQ(finished.load(), static_cast<int>(counts.size()) + 1);
        shared = readers.size() > 1;
    }
    EXPECT_TRUE(shared) << "every batch of a folder of 20,000 entries was read by the thread that listed it";
}

TEST(ParallelWalk, ASharedListingStopsAndKeepsToFewDescriptors)
{
    TemporaryFolder root;
    // Long listings at several levels, each holding subfolders that wait to be opened.
    makeLongListing(root.path() / "a", 6000);
    // The name equals that of entry 0 in the first listing, which is a folder because 0 is a
    // multiple of 500. The second long listing therefore lies two levels below the first, beside
    // that folder's "inner".
    makeLongListing(root.path() / "a" / ("entry-0" + std::string(40, 'p')) / "b", 6000);
    const auto one = walkAll(root.path().string(), 1);
    ASSERT_EQ(one.result, 0);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. It applies to
    // the whole process, which is why it is put back straight after the walk and before the
    // results are checked.
    low.rlim_cur = 48;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto few = walkAll(root.path().string(), 6);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(few.result, 0);
    EXPECT_EQ(few.entries, one.entries);
    EXPECT_TRUE(few.errors.empty());

    // Stopped in the middle, every folder given a context is handed back, batches in the queue too.
    for (int stopAfter : {100, 3000, 6000}) {
        // The tree holds 12,050 entries, so all three thresholds are reached well before the walk
        // could end by itself.
        std::atomic<int> visits = 0;
        std::atomic<int> given = 0;
        std::atomic<int> handedBack = 0;
        // Only the address matters: it tells folders that were given a context from the root,
        // which has none here.
        static int marker = 0;
        DirectoryWalker::Options options;
        options.threads = 6;
        options.folderFinished = [&](void* context, int) {
            if (context == &marker) ++handedBack;
        };
        // The visitor never asks to stop; the poll does, and that is reported as ECANCELED,
        // whereas Action::stop ends a walk with 0.
        options.poll = [&] { return visits.load() >= stopAfter; };
        EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                        [&](DirectoryWalker::Entry& entry) {
                                            ++visits;
                                            if (entry.isDirectory()) {
                                                ++given;
                                                entry.setContext(&marker);
                                            }
                                            return Action::proceed;
                                        }),
                  ECANCELED);
        // A caller may free a context when it is handed back, so a folder dropped from the queue
        // without the call would leak it.
        EXPECT_EQ(handedBack.load(), given.load()) << "stopped after " << stopAfter;
    }
}

TEST(ParallelWalk, ACachedWalkLeftToGrowUsesMoreThreadsWhileWorkWaits)
{
    // hardware_concurrency may answer 0 when the number is unknown; the test is then skipped as
    // well.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores < 3) GTEST_SKIP() << "needs three cores";
    TemporaryFolder root;
    // Many small folders, so that folders wait in the queue.
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 40; ++b) korvane::testing::writeFile(root.path() / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / "f", "x");
    // Besides giving the reference, this walk brings the tree into the cache for the attempts that
    // follow.
    const auto one = walkAll(root.path().string(), 1);
    ASSERT_EQ(one.result, 0);
    int most = 0;
    // Ends as soon as one walk has used more than its two starting threads. Growth depends on how
    // the threads are scheduled, so a single walk without it is not yet a failure.
    for (int attempt = 0; attempt < 50 && most <= 2; ++attempt) {
        std::mutex mutex;
        std::map<std::string, Seen> entries;
        DirectoryWalker::Statistics statistics;
        DirectoryWalker::Options options;
        options.threads = 2;
        options.maximumThreads = 64;
        options.statistics = &statistics;
        // Taken just before the walk. An unchanged count afterwards shows that no block came from
        // the disk, and only then is the limit by cores checked.
        const auto readBefore = blocksReadByThisProcess();
        ASSERT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                        [&](DirectoryWalker::Entry& entry) {
                                            std::string relative(entry.path().substr(root.path().string().size() + 1));
                                            std::lock_guard lock(mutex);
                                            entries.emplace(relative, Seen{entry.depth(), entry.position()});
                                            return Action::proceed;
                                        }),
                  0);
        EXPECT_EQ(entries, one.entries);
        // Cached: no more than the cores, however many a disk that blocks could use. A machine short
        // of memory may have dropped the tree from its cache: then the walk did wait on the disk.
        if (blocksReadByThisProcess() == readBefore) {
            EXPECT_LE(statistics.threads, cores);
        }
        most = std::max(most, statistics.threads);
    }
    EXPECT_GT(most, 2) << "a cached walk kept to the threads it started with while folders waited";
}

TEST(ParallelWalk, TheNextLevelIsListedWhileTheFilesBesideItAreRead)
{
    TemporaryFolder root;
    // Folders beside a file, as every level of a chain read cold holds: the file's read waits for the disk.
    korvane::testing::writeFile(root.path() / "f", "x");
    // Each of the six branches goes a0/b/f, so the level below the root is at depth 2 and the
    // deepest file at depth 3.
    for (int a = 0; a < 6; ++a) korvane::testing::writeFile(root.path() / ("a" + std::to_string(a)) / "b" / "f", "x");
    std::mutex mutex;
    std::condition_variable changed;
    int deepest = 0;
    bool overlapped = false;
    DirectoryWalker::Options options;
    options.threads = 4;
    // The root's file waits until the level below has been listed (or a bound passes), which
    // only a walk that queues the folder before it reads the files beside it can meet.
    EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                    [&](DirectoryWalker::Entry& entry) {
                                        // The wait below releases this lock while it sleeps.
                                        // Holding it in any other way would keep the other
                                        // visitors from raising deepest, and the wait could only
                                        // time out.
                                        std::unique_lock lock(mutex);
                                        deepest = std::max(deepest, entry.depth());
                                        changed.notify_all();
                                        // The depth test keeps the files called "f" at depth 3
                                        // from waiting too. If depth 2 was already reached,
                                        // wait_for returns true at once; if the 20 seconds pass,
                                        // it returns the condition's last value and the test fails
                                        // instead of hanging.
                                        if (entry.depth() == 1 && entry.name() == "f")
                                            overlapped = changed.wait_for(lock, std::chrono::seconds(20), [&] { return deepest >= 2; });
                                        return Action::proceed;
                                    }),
              0);
    EXPECT_TRUE(overlapped) << "the folders beside a file were listed only after the file was read";
    EXPECT_EQ(deepest, 3);
}

TEST(ParallelWalk, FoldersFinishOnceAndAfterEverythingBelowThem)
{
    TemporaryFolder root;
    makeTree(root.path());
    // Each folder's context is its path, owned here.
    std::mutex mutex;
    // Held through pointers so that each string stays in place while the vector grows and the
    // walker keeps its address.
    std::vector<std::unique_ptr<std::string>> contexts;
    std::vector<std::string> finished;
    std::string rootName = "<root>";
    DirectoryWalker::Options options;
    options.threads = 8;
    options.rootContext = &rootName;
    // The order of the calls is the result, so each is appended under the lock. The error is 0 for
    // a folder that was walked normally.
    options.folderFinished = [&](void* context, int error) {
        EXPECT_EQ(error, 0);
        std::lock_guard lock(mutex);
        finished.push_back(*static_cast<std::string*>(context));
    };
    int result = DirectoryWalker::walk(root.path().string(), options, [&](DirectoryWalker::Entry& entry) {
        if (entry.isDirectory()) {
            std::lock_guard lock(mutex);
            contexts.push_back(std::make_unique<std::string>(entry.path()));
            entry.setContext(contexts.back().get());
        }
        return Action::proceed;
    });
    ASSERT_EQ(result, 0);
    // One call for each folder that was given a context, and one for the root.
    ASSERT_EQ(finished.size(), contexts.size() + 1);
    EXPECT_EQ(finished.back(), "<root>");
    std::map<std::string, std::size_t> at;
    // emplace reports false for a path that is already there, so a folder finished twice fails
    // here.
    for (std::size_t i = 0; i < finished.size(); ++i) EXPECT_TRUE(at.emplace(finished[i], i).second) << finished[i];
    // For each folder whose parent is in the map too, the child must have the smaller index.
    // Top-level folders find no parent, because the root was recorded as "<root>" and not by its
    // path; the check that "<root>" is last covers them.
    for (const auto& [path, index] : at) {
        auto parent = fs::path(path).parent_path().string();
        if (auto found = at.find(parent); found != at.end()) {
            EXPECT_LT(index, found->second) << path;
        }
    }
}

TEST(ParallelWalk, StopAndThrownErrorsEndEveryThread)
{
    TemporaryFolder root;
    makeTree(root.path());
    DirectoryWalker::Options options;
    options.threads = 8;
    std::atomic<int> visits = 0;
    // The exception is thrown inside the visitor, possibly on another thread, and must come out of
    // the call to walk itself. The tree has hundreds of files named "f", so several threads may
    // throw at about the same time.
    EXPECT_THROW(DirectoryWalker::walk(root.path().string(), options,
                                       [&](DirectoryWalker::Entry& entry) {
                                           ++visits;
                                           if (entry.name() == "f") throw std::runtime_error("stop here");
                                           return Action::proceed;
                                       }),
                 std::runtime_error);
    visits = 0;
    // Stopping is a choice of the visitor and not an error, so the result is 0. The same options
    // are used again, which also shows that a walk ended by an exception leaves nothing behind in
    // them.
    EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                    [&](DirectoryWalker::Entry& entry) {
                                        ++visits;
                                        return entry.depth() == 3 ? Action::stop : Action::proceed;
                                    }),
              0);
    EXPECT_LT(visits.load(), 1000);

    // Every folder given a context is handed back, walked or not.
    std::atomic<int> given = 0;
    std::atomic<int> handedBack = 0;
    options.folderFinished = [&](void* context, int) {
        // No root context is set, so the root arrives as null and is left out of the count.
        if (context) ++handedBack;
    };
    int polls = 0;
    // A plain int is enough because poll is called on the calling thread only. The sixth call is
    // the first to answer true, as 6 > 5, and there must be no seventh.
    options.poll = [&] { return ++polls > 5; };
    static int marker = 0;
    EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                    [&](DirectoryWalker::Entry& entry) {
                                        if (entry.isDirectory()) {
                                            ++given;
                                            entry.setContext(&marker);
                                        }
                                        return Action::proceed;
                                    }),
              ECANCELED);
    EXPECT_EQ(polls, 6) << "asked on the calling thread only, until it answered true";
    EXPECT_EQ(handedBack.load(), given.load());
}

TEST(ParallelWalk, FoldersThatVanishOrTurnIntoFilesArePassedOver)
{
    TemporaryFolder root;
    korvane::testing::writeFile(root.path() / "gone/inside/f", "x");
    korvane::testing::writeFile(root.path() / "swapped/inside/f", "x");
    korvane::testing::writeFile(root.path() / "kept/f", "x");
    // Both rounds change the tree, so it is rebuilt at the end of the loop.
    for (int threads : {1, 4}) {
        std::vector<int> errors;
        std::set<std::string> names;
        std::mutex mutex;
        DirectoryWalker::Options options;
        options.threads = threads;
        int result = DirectoryWalker::walk(
            root.path().string(), options,
            [&](DirectoryWalker::Entry& entry) {
                std::lock_guard lock(mutex);
                names.insert(std::string(entry.name()));
                // Changed between the listing and the walk into them.
                if (entry.name() == "gone") fs::remove_all(root.path() / "gone");
                // The listing said folder, but by the time the walker opens it there is a file of
                // that name. This has to be passed over like a folder that vanished, not reported
                // as ENOTDIR.
                if (entry.name() == "swapped") {
                    fs::remove_all(root.path() / "swapped");
                    korvane::testing::writeFile(root.path() / "swapped", "now a file");
                }
                return Action::proceed;
            },
            [&](std::string_view, int error) {
                std::lock_guard lock(mutex);
                errors.push_back(error);
            });
        EXPECT_EQ(result, 0);
        // The message is evaluated only if the check fails, so front is not called on an empty
        // vector.
        EXPECT_TRUE(errors.empty()) << errors.front();
        // "kept/f" shows that the walk went on after the changes, while "inside" would mean that
        // one of the two changed folders was still entered.
        EXPECT_TRUE(names.count("f"));
        EXPECT_FALSE(names.count("inside"));
        korvane::testing::writeFile(root.path() / "gone/inside/f", "x");
        // The file must go before the next line can create a folder with the same name.
        fs::remove(root.path() / "swapped");
        korvane::testing::writeFile(root.path() / "swapped/inside/f", "x");
    }
}

TEST(ParallelWalk, DepthAndPathLengthDoNotLimitTheWalk)
{
    TemporaryFolder root;
    // Paths of 30 KB, seven times PATH_MAX; a file at every level.
    constexpr int depth = 15000;
    // The callback gets a descriptor of each new folder and creates the file relative to it, as no
    // system call would accept a full path of this length.
    korvane::testing::makeChain(root.path().string(), depth, "d", [](int folder, int) {
        int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
    });
    for (int threads : {1, 4}) {
        std::atomic<int> files = 0;
        std::atomic<int> deepest = 0;
        std::atomic<int> errors = 0;
        DirectoryWalker::Options options;
        options.threads = threads;
        int result = DirectoryWalker::walk(
            root.path().string(), options,
            [&](DirectoryWalker::Entry& entry) {
                if (entry.name() == "f") ++files;
                int now = deepest.load();
                // Keeps the maximum without a lock. When the exchange fails, it loads the current
                // value into now, so the loop tries again only while this entry is still deeper
                // than what another thread stored.
                while (entry.depth() > now && !deepest.compare_exchange_weak(now, entry.depth())) {
                }
                return Action::proceed;
            },
            [&](std::string_view, int) { ++errors; });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(files.load(), depth);
        // The last folder is at depth 15,000 and the file in it one below, at 15,001. The root has
        // no file of its own, so the number of files equals the number of folders.
        EXPECT_EQ(deepest.load(), depth + 1);
        EXPECT_EQ(errors.load(), 0);
    }
    korvane::testing::removeChain(root.path().string());
}

// What a walk of a chain `depth` folders deep with names of `nameLength` bytes asks operator new
// for: its work, counted where a clock would count the machine's load too.
std::uint64_t bytesToWalkChain(int depth, std::size_t nameLength, int threads)
{
    TemporaryFolder root;
    const std::string name(nameLength, 'n');
    korvane::testing::makeChain(root.path().string(), depth, name, [](int folder, int) {
        int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
    });
    std::atomic<int> files = 0;
    DirectoryWalker::Options options;
    options.threads = threads;
    // Read after the chain is built and before the walk begins, so the setup is not counted; the
    // second reading comes before the removal for the same reason.
    const std::uint64_t before = korvane::testing::allocatedBytes();
    EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                    [&](DirectoryWalker::Entry& entry) {
                                        if (entry.name() == "f") ++files;
                                        return Action::proceed;
                                    }),
              0);
    const std::uint64_t used = korvane::testing::allocatedBytes() - before;
    EXPECT_EQ(files.load(), depth);
    korvane::testing::removeChain(root.path().string(), name);
    return used;
}

TEST(ParallelWalk, ADeepChainCostsTheWalkInProportionToItsDepth)
{
    // Paths of up to 150 KB: joined again for every folder, they would cost the square of the depth.
    for (int threads : {1, 4}) {
        const std::uint64_t shallow = bytesToWalkChain(500, 150, threads);
        const std::uint64_t deep = bytesToWalkChain(1000, 150, threads);
        // Twice the depth should cost about twice the bytes, while a square cost would be four
        // times as much. The factor 3 lies between the two and leaves room for fixed costs.
        EXPECT_LT(deep, 3 * shallow) << threads << " threads: " << shallow << " bytes for 500 levels, " << deep << " for 1,000";
        // Allows 4,096 bytes a level on average. Joining the path afresh for each folder would add
        // up to about 75 million bytes, 151 times the sum of 1 to 1,000, far beyond these
        // 4,096,000.
        EXPECT_LT(deep, 1000u * 4096) << threads << " threads";
    }
}

TEST(ParallelWalk, ADeepChainReadColdIsHeldByFewThreads)
{
    // Paths of 150 KB: each thread that takes a folder of the chain holds its whole path, so a
    // walk that grew a thread for every read would hold it many times over.
    TemporaryFolder root;
    const std::string name(150, 'n');
    constexpr int depth = 1000;
    korvane::testing::makeChain(root.path().string(), depth, name, [](int folder, int) {
        int file = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
    });
    if (!dropCaches()) {
        // GTEST_SKIP returns from the test, so the chain has to be removed first.
        korvane::testing::removeChain(root.path().string(), name);
        GTEST_SKIP() << "the page cache can be dropped only as root";
    }
    std::atomic<int> files = 0;
    DirectoryWalker::Options options;
    options.threads = 8;
    options.maximumThreads = 64;
    const std::uint64_t before = korvane::testing::allocatedBytes();
    EXPECT_EQ(DirectoryWalker::walk(root.path().string(), options,
                                    [&](DirectoryWalker::Entry& entry) {
                                        if (entry.name() == "f") ++files;
                                        // The answer is not used. The call makes the walk look up
                                        // each entry, which after the caches were dropped means
                                        // more waiting on the disk and so more reason to grow.
                                        entry.info();
                                        return Action::proceed;
                                    }),
              0);
    const std::uint64_t used = korvane::testing::allocatedBytes() - before;
    EXPECT_EQ(files.load(), depth);
    const std::uint64_t path = static_cast<std::uint64_t>(depth) * (name.size() + 1);
    // The full path is 1,000 times 151, or 151,000 bytes, so the bound is 1,510,000. Sixty-four
    // threads with a copy each would need 9,664,000.
    EXPECT_LT(used, 10 * path) << used << " bytes for a path of " << path;
    korvane::testing::removeChain(root.path().string(), name);
}

TEST(ParallelWalk, FewDescriptorsAreEnoughForADeepBranchingTree)
{
    TemporaryFolder root;
    // Each level holds the way down and a side folder with a file, so every level waits
    // with a subfolder still to open while the walk goes deeper.
    constexpr int depth = 600;
    // The chain is 600 levels deep and the limit set below is 64, so a walk that kept one
    // descriptor open per waiting level would run out long before the bottom.
    korvane::testing::makeChain(root.path().string(), depth, "d", [](int folder, int) {
        ::mkdirat(folder, "side", 0755);
        int file = ::openat(folder, "side/f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
    });
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Results are only collected while the limit is low and are checked after it is restored, so
    // that a failed check cannot leave the process short of descriptors.
    std::vector<int> counts;
    std::vector<int> errorCounts;
    for (int threads : {1, 4}) {
        std::atomic<int> files = 0;
        std::atomic<int> errors = 0;
        DirectoryWalker::Options options;
        options.threads = threads;
        DirectoryWalker::walk(
            root.path().string(), options,
            [&](DirectoryWalker::Entry& entry) {
                if (entry.name() == "f") ++files;
                return Action::proceed;
            },
            [&](std::string_view, int) { ++errors; });
        counts.push_back(files.load());
        errorCounts.push_back(errors.load());
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    // One file in each side folder gives 600 for both walks. A smaller number, or an error, would
    // mean a folder that could not be opened for want of a descriptor.
    EXPECT_EQ(counts, (std::vector<int>{depth, depth}));
    EXPECT_EQ(errorCounts, (std::vector<int>{0, 0}));
    korvane::testing::removeChain(root.path().string());
}

TEST(ParallelWalk, MountsBelowTheRootAreReportedAndNotEntered)
{
    TemporaryFolder root;
    const fs::path base = root.path();
    // "data" lies outside "project", the folder that is walked, so "precious" can be met only
    // through the bind mount.
    korvane::testing::writeFile(base / "project/node_modules/.cache/kept", "x");
    fs::create_directories(base / "project/node_modules/.cache/share");
    fs::create_directories(base / "project/tmp");
    korvane::testing::writeFile(base / "data/precious", "do not walk me");
    // The function answers with a number for each kind of failure, and the message of the last
    // check explains them.
    auto status = korvane::testing::inPrivateMountNamespace([&] {
        // A bind mount of the same disk, and a tmpfs.
        if (::mount((base / "data").c_str(), (base / "project/node_modules/.cache/share").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        if (::mount("tmpfs", (base / "project/tmp").c_str(), "tmpfs", 0, nullptr) != 0) return 77;
        korvane::testing::writeFile(base / "project/tmp/inside", "x");
        for (int threads : {1, 4}) {
            auto walked = walkAll((base / "project").string(), threads);
            // What lies inside a mount must not appear, but the mount point itself is still an
            // ordinary entry of its parent, as the next check requires.
            if (walked.entries.count("node_modules/.cache/share/precious") || walked.entries.count("tmp/inside")) return 10;
            if (!walked.entries.count("node_modules/.cache/kept") || !walked.entries.count("node_modules/.cache/share")) return 11;
            // walkAll sorts its errors, so "node_modules" has to come before "tmp" here. Each
            // mount is reported once, with EXDEV and its full path.
            std::vector<std::pair<std::string, int>> expected{
                {(base / "project/node_modules/.cache/share").string(), EXDEV}, {(base / "project/tmp").string(), EXDEV}};
            if (walked.errors != expected) return 12;
        }
        if (!korvane::platform::isMountPoint((base / "project/tmp").string())) return 13;
        // A bind mount of the same disk has the same device number as its parent folder, so
        // comparing devices alone would not find it.
        if (!korvane::platform::isMountPoint((base / "project/node_modules/.cache/share").string())) return 14;
        if (korvane::platform::isMountPoint((base / "project/node_modules").string())) return 15;
        return 0;
    });
    if (!status) GTEST_SKIP() << "this machine does not allow a private mount namespace (needs root and unshare)";
    EXPECT_EQ(*status, 0) << "10: walked into a mount, 11: missed an entry, 12: mounts not reported, 13-15: isMountPoint wrong";
}

} // namespace
