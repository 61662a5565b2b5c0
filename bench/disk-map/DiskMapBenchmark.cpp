// The disk map of a synthetic tree against `du -s` and `gdu -n -s` in the same run, each
// timed warm (or cold, with "cold" as argument, as root), median of several interleaved rounds.

#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/HostileTrees.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace korvane;

namespace {

// With these counts a project gets 1 src folder, package.json, 20 sources and 80 packages of 41
// entries each (lib, 10 files, 30 parts), so 3,302; 62 projects give the 204,724 entries that main
// prints. Changing either constant changes the load on every tool alike.
constexpr int projects = 62;
constexpr int packagesPerProject = 80;
constexpr int rounds = 7;

// Running count kept by writeFile, makeFolder and the hard link branch of buildTree; main reads it
// once the tree is built.
std::uint64_t entries = 0;

void writeFile(const std::string& path, std::size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A file that can't be created ends the program, so no times are taken on a partly built tree.
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string content(size, 'x');
    if (::write(fd, content.data(), content.size()) < 0) std::perror(path.c_str());
    ::close(fd);
    ++entries;
}

void makeFolder(const std::string& path)
{
    fs::create_directories(path);
    // Counts one per call, for the last folder of the path; parents that create_directories makes
    // on the way are not added.
    ++entries;
}

// Projects with sources and installed dependencies, some files hard-linked between them
// as pnpm's store does.
void buildTree(const std::string& root)
{
    // Project 0 has to come first, since the later projects link to its files.
    for (int p = 0; p < projects; ++p) {
        const std::string project = root + "/work/project-" + std::to_string(p);
        makeFolder(project + "/src");
        writeFile(project + "/package.json", 200);
        for (int s = 0; s < 20; ++s) writeFile(project + "/src/module-" + std::to_string(s) + ".ts", 1500);
        for (int k = 0; k < packagesPerProject; ++k) {
            const std::string package = project + "/node_modules/package-" + std::to_string(k);
            makeFolder(package + "/lib");
            for (int f = 0; f < 10; ++f) writeFile(package + "/file-" + std::to_string(f) + ".js", 300 + 40 * f);
            for (int f = 0; f < 30; ++f) {
                const std::string file = package + "/lib/part-" + std::to_string(f) + ".js";
                // Links the first 5 of 30 parts in each package to project 0's copy: 61 projects x
                // 80 packages x 5 make 24,400 names that share an inode with another. For p = 2, k
                // = 7, f = 3 the target is project-0/node_modules/package-7/lib/part-3.js. From f
                // = 5 on, and throughout project 0, each part is a file of its own.
                if (p > 0 && f < 5) {
                    fs::create_hard_link(root + "/work/project-0/node_modules/package-" + std::to_string(k) + "/lib/part-" +
                                             std::to_string(f) + ".js",
                                         file);
                    ++entries;
                } else {
                    writeFile(file, 100 + 10 * f);
                }
            }
        }
    }
}

// Wall time on the steady clock, which a change of the system time does not disturb. What the
// callable returns is dropped, so callers carry results out through captured variables.
double seconds(const std::function<void()>& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// True only if the tool ended by itself, without a signal and with status 0. The call blocks until
// the tool is done, which lets seconds() time it.
bool runTool(const std::string& executable, const std::vector<std::string>& arguments)
{
    platform::ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}, {"HOME", "/tmp"}};
    auto result = platform::ProcessLauncher::run(request);
    return result.outcome == platform::ProcessOutcome::exited && !result.signaled && result.status == 0;
}

} // namespace

struct Times {
    std::vector<double> runs;
    // Needs at least one run. Sorts a copy, so runs stays in the order measured. Seven runs give
    // index 3, the fourth smallest; an even count gives the upper of the two middle values.
    double median() const
    {
        auto sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // Also needs at least one run, as the iterators for the lowest and highest are dereferenced.
    std::string text() const
    {
        auto [low, high] = std::minmax_element(runs.begin(), runs.end());
        char out[96];
        std::snprintf(out, sizeof out, "%.3f s (median of %zu, %.3f-%.3f s)", median(), runs.size(), *low, *high);
        return out;
    }
};

// Before each run when asked, so that every tool starts from a cold cache (root only).
bool coldCache = false;

void dropCaches()
{
    if (!coldCache) return;
    ::sync();
    // The kernel drops only clean pages, hence the sync before this. 3 frees the page cache
    // together with cached directory entries and inodes, which a tree walk depends on most. The
    // temporary stream is flushed and closed at the end of the statement, before the next timing
    // starts.
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

// One folder of 300,000 files: the map reads it in batches, so its memory stays small.
int wideFolder(const std::string& root)
{
    const std::string folder = root + "/wide";
    makeFolder(folder);
    for (int f = 0; f < 300'000; ++f) {
        int fd = ::open((folder + "/entry-" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    // ru_maxrss is the peak of the process so far and never falls. Taken after the files are made,
    // it keeps their cost out of the difference, which shows only how far the scan raised the
    // peak.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    devdata::DiskMapScanner scanner({records::FileURL::directory(root)}, 3, 0, 40, 10'000'000, {}, {});
    devdata::DiskMap map;
    double took = seconds([&] { map = scanner.scan(); });
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("wide folder: %llu files in %.3f s; peak memory %ld KiB before the scan, %ld KiB after\n",
                static_cast<unsigned long long>(map.fileCount), took, before.ru_maxrss, after.ru_maxrss);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}

// One chain of `depth` folders with long names and a file in each, far past PATH_MAX.
int deepChain(const std::string& root, int depth)
{
    // Each level adds 201 bytes with its slash, so 21 levels already pass the 4,096 bytes of
    // PATH_MAX on Linux.
    const std::string name(200, 'd');
    korvane::testing::makeChain(root, depth, name, [](int folder, int) {
        // Opened relative to the folder's descriptor, because the full path would be too long for
        // open.
        int fd = ::openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    });
    devdata::DiskMapScanner scanner({records::FileURL::directory(root)}, 3, 0, 40, 10'000'000, {}, {});
    Times map, du;
    for (int round = 0; round < 3; ++round) {
        map.runs.push_back(seconds([&] { scanner.scan(); }));
        du.runs.push_back(seconds([&] { runTool("/usr/bin/du", {"-s", "--", root}); }));
    }
    std::printf("deep chain of %d folders: diskmap %s; du -s %s\n", depth, map.text().c_str(), du.text().c_str());
    std::printf("diskmap/du time ratio: %.2f\n", map.median() / du.median());
    korvane::testing::removeChain(root, name);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}

int main(int argc, char** argv)
{
    // "cold": drop the page cache before every run; "wide": one folder of 300,000 files instead;
    // "deep" [levels]: one chain of 15,000 folders with long names instead.
    const std::string mode = argc > 1 ? argv[1] : "";
    // Only the plain comparison calls dropCaches, so "wide" and "deep" leave the caches alone.
    coldCache = mode == "cold";
    std::string pattern = (fs::temp_directory_path() / "korvane-disk-map-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern must be writable and is
    // read again afterwards.
    if (!mkdtemp(pattern.data())) return 1;
    const std::string root = fs::canonical(pattern).string();
    // Both special modes remove root themselves and skip the comparison below.
    if (mode == "wide") return wideFolder(root);
    if (mode == "deep") return deepChain(root, argc > 2 ? std::atoi(argv[2]) : 15000);
    buildTree(root);

    devdata::DiskMapScanner scanner({records::FileURL::directory(root)}, 3, 50'000'000, 40, 10'000'000, {}, {});
    // Same settings as the first scanner except for the thread count, so the two times can be
    // compared directly.
    devdata::DiskMapScanner single = scanner;
    single.setThreadCount(1);
    std::printf("tree: %llu entries below %s; %u cores, %d walking threads%s\n", static_cast<unsigned long long>(entries), root.c_str(),
                std::thread::hardware_concurrency(), platform::DirectoryWalker::defaultThreadCount(),
                coldCache ? "; cold cache before every run" : "");
    const bool haveGdu = ::access("/usr/bin/gdu", X_OK) == 0;
    devdata::DiskMap map;
    bool toolsRan = true;
    Times diskMap, oneThread, du, gdu;
    // Interleaved, so that a load that comes and goes on the machine weighs on all alike.
    for (int round = 0; round < rounds; ++round) {
        dropCaches();
        diskMap.runs.push_back(seconds([&] { map = scanner.scan(); }));
        dropCaches();
        oneThread.runs.push_back(seconds([&] { single.scan(); }));
        dropCaches();
        // runTool stands left of && so that it runs in every round; the other way round, one
        // failure would skip the later runs and time nothing. A failure in any round keeps
        // toolsRan false.
        du.runs.push_back(seconds([&] { toolsRan = runTool("/usr/bin/du", {"-s", "--", root}) && toolsRan; }));
        if (haveGdu) {
            dropCaches();
            gdu.runs.push_back(seconds([&] { toolsRan = runTool("/usr/bin/gdu", {"-n", "-s", root}) && toolsRan; }));
        }
    }
    // The counts come from the last round's scan, as each round overwrites map.
    std::printf("diskmap: %s, %llu files, %llu bytes, %zu generated finds\n", diskMap.text().c_str(),
                static_cast<unsigned long long>(map.fileCount), static_cast<unsigned long long>(map.totalBytes()),
                map.generated.size());
    std::printf("diskmap, 1 thread: %s\n", oneThread.text().c_str());
    std::printf("du -s: %s\n", du.text().c_str());
    if (haveGdu) std::printf("gdu -n -s: %s\n", gdu.text().c_str());
    else std::printf("gdu -n -s: not installed\n");
    if (!toolsRan) std::printf("a tool failed\n");

    std::error_code ignored;
    // With an error code, remove_all reports failure without throwing, so the ratios below are
    // still printed.
    fs::remove_all(root, ignored);
    // Below 1 the disk map was faster: medians of 0.30 s and 0.60 s print 0.50.
    std::printf("diskmap/du time ratio: %.2f\n", diskMap.median() / du.median());
    // Without gdu its list of runs is empty, and median() must not be called on it.
    if (haveGdu) std::printf("diskmap/gdu time ratio: %.2f\n", diskMap.median() / gdu.median());
    return toolsRan ? 0 : 1;
}
