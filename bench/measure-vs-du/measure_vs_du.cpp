// Times StorageMeasurer::measure against `du -s` on one synthetic tree, each run in its own
// child process so that both peak memories are read the same way (wait4's rusage); and the
// measurer and the disk map against the floor walker (floor_walker.c), run by run in turn.

#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/storage/StorageMeasurer.hpp"
#include "korvane/testing/HostileTrees.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds;
    long peakKilobytes;
};

std::string numbered(const char* prefix, int n, const char* suffix = "")
{
    std::string out(prefix);
    out += std::to_string(n);
    out += suffix;
    return out;
}

void writeFile(const fs::path& path, std::size_t size)
{
    static const std::string filler(16384, 'k');
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    if (write(fd, filler.data(), size) != static_cast<ssize_t>(size)) std::exit(1);
    close(fd);
}

// node_modules-like packages, each with nested dependencies; every tenth package links its
// sources from a shared store the way pnpm does.
std::size_t buildTree(const fs::path& root, int packages)
{
    std::size_t files = 0;
    unsigned seed = 12345;
    auto nextSize = [&] {
        seed = seed * 1103515245u + 12345u;
        return 64 + (seed >> 8) % 8000;
    };
    const fs::path store = root / "node_modules/.pnpm-store";
    fs::create_directories(store);
    for (int f = 0; f < 30; ++f, ++files) writeFile(store / numbered("shared", f, ".js"), nextSize());
    for (int p = 0; p < packages; ++p) {
        const fs::path pkg = root / "node_modules" / numbered("pkg", p);
        fs::create_directories(pkg / "lib");
        fs::create_directories(pkg / "dist/esm");
        for (auto name : {"package.json", "README.md", "index.js"}) {
            writeFile(pkg / name, nextSize());
            ++files;
        }
        for (int f = 0; f < 30; ++f, ++files) {
            const fs::path file = pkg / "lib" / numbered("f", f, ".js");
            if (p % 10 == 0) fs::create_hard_link(store / numbered("shared", f, ".js"), file);
            else writeFile(file, nextSize());
        }
        for (int f = 0; f < 20; ++f, ++files) writeFile(pkg / "dist/esm" / numbered("f", f, ".mjs"), nextSize());
        for (int d = 0; d < 2; ++d) {
            const fs::path dep = pkg / "node_modules" / numbered("dep", d);
            fs::create_directories(dep / "lib");
            writeFile(dep / "package.json", nextSize());
            ++files;
            for (int f = 0; f < 12; ++f, ++files) writeFile(dep / "lib" / numbered("x", f, ".js"), nextSize());
        }
    }
    return files;
}

Run inChild(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed\n");
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

Run runTool(const std::string& root, const char* tool)
{
    return inChild([&] {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (std::string(tool) == "gdu") execlp("gdu", "gdu", "-n", "-s", root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

bool hasTool(const char* tool)
{
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

Run runDu(const std::string& root)
{
    return inChild([&] {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execlp("du", "du", "-s", root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

// Before each run when asked, so that every tool starts from a cold cache (root only).
bool coldCache = false;

void dropCaches()
{
    if (!coldCache) return;
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

Run runMeasure(const std::string& root, std::uint64_t* allocated, int threads)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    Run run = inChild([&] {
        auto m = korvane::storage::StorageMeasurer(threads).measure(korvane::records::FileURL::directory(root));
        std::uint64_t answer = m.uniqueAllocatedBytes;
        if (write(pipeEnds[1], &answer, sizeof answer) != sizeof answer) _exit(1);
    });
    if (read(pipeEnds[0], allocated, sizeof *allocated) != sizeof *allocated) std::exit(1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
}

// The disk map of `root` alone, as the application makes it; `bytes` is its total.
Run runDiskMap(const std::string& root, std::uint64_t* bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    Run run = inChild([&] {
        korvane::devdata::DiskMapScanner scanner({korvane::records::FileURL::directory(root)}, 3, 0, 40, 10'000'000, {}, {});
        std::uint64_t answer = scanner.scan().totalBytes();
        if (write(pipeEnds[1], &answer, sizeof answer) != sizeof answer) _exit(1);
    });
    if (read(pipeEnds[0], bytes, sizeof *bytes) != sizeof *bytes) std::exit(1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
}

// The floor walker with `threads` threads (splitting long listings when asked); `bytes` is what it counted.
Run runFloor(const std::string& root, int threads, bool split, std::uint64_t* bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    Run run = inChild([&] {
        dup2(pipeEnds[1], 1);
        const std::string count = std::to_string(threads);
        if (split) execl(KORVANE_FLOOR_WALKER, "floor_walker", "-s", "-t", count.c_str(), root.c_str(), static_cast<char*>(nullptr));
        else execl(KORVANE_FLOOR_WALKER, "floor_walker", "-t", count.c_str(), root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
    close(pipeEnds[1]);
    char text[128] = {};
    if (read(pipeEnds[0], text, sizeof text - 1) <= 0) std::exit(1);
    close(pipeEnds[0]);
    unsigned long long entries = 0, counted = 0;
    if (std::sscanf(text, "%llu entries, %llu bytes", &entries, &counted) != 2) std::exit(1);
    *bytes = counted;
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run mid = runs[runs.size() / 2];
    for (const auto& r : runs) mid.peakKilobytes = std::max(mid.peakKilobytes, r.peakKilobytes);
    return mid;
}

// A folder of `count` direct entries, made in `root`.
// Names "entry-<n>", or of `nameLength` characters when given: the number padded with zeros.
std::size_t buildWide(const fs::path& root, int count, std::size_t nameLength)
{
    const fs::path folder = root / "wide";
    fs::create_directories(folder);
    for (int f = 0; f < count; ++f) {
        std::string name = numbered("entry-", f);
        if (name.size() < nameLength) name.insert(6, nameLength - name.size(), '0');
        int fd = open((folder / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    return static_cast<std::size_t>(count);
}

std::string range(const std::vector<Run>& runs)
{
    auto [low, high] = std::minmax_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f s", low->seconds, high->seconds);
    return text;
}

// Cold, pair by pair against gdu, so that a load coming and going on the machine weighs on both.
void coldSweep(const std::string& root, int rounds, bool gdu)
{
    coldCache = true;
    std::uint64_t allocated = 0;
    std::vector<Run> gduRuns, adaptive;
    for (int i = 0; i < rounds; ++i) {
        if (gdu) {
            dropCaches();
            gduRuns.push_back(runTool(root, "gdu"));
        }
        dropCaches();
        adaptive.push_back(runMeasure(root, &allocated, 0));
    }
    std::printf("cold sweep, cache dropped before every run:\n");
    for (int count : {1, 8, 16, 24, 32, 48, 64}) {
        std::vector<Run> runs;
        for (int i = 0; i < rounds; ++i) {
            dropCaches();
            runs.push_back(runMeasure(root, &allocated, count));
        }
        std::printf("  %2d threads: %.3f s (median of %d, %s), peak memory %ld KiB\n", count, median(runs).seconds, rounds,
                    range(runs).c_str(), median(runs).peakKilobytes);
    }
    // How far the walk grows while it waits on the disk, and that it does not when cached.
    using korvane::platform::DirectoryWalker;
    DirectoryWalker::Options options;
    options.threads = 0;
    options.maximumThreads = DirectoryWalker::waitingThreadCount();
    auto threadsWalking = [&] {
        DirectoryWalker::Statistics statistics;
        options.statistics = &statistics;
        DirectoryWalker::walk(root, options, [](DirectoryWalker::Entry& entry) {
            entry.info();
            return DirectoryWalker::Action::proceed;
        });
        return statistics.threads;
    };
    dropCaches();
    const int cold = threadsWalking();
    const int warm = threadsWalking();
    std::printf("walk threads, at most %d: %d cold, %d warm\n", options.maximumThreads, cold, warm);
    Run adaptiveRun = median(adaptive);
    std::printf("cold parallel measure, default threads: %.3f s (median of %d, %s), peak memory %ld KiB\n", adaptiveRun.seconds, rounds,
                range(adaptive).c_str(), adaptiveRun.peakKilobytes);
    if (!gdu) return;
    Run gduRun = median(gduRuns);
    std::printf("cold gdu -n -s:      %.3f s (median of %d, %s), peak memory %ld KiB\n", gduRun.seconds, rounds, range(gduRuns).c_str(),
                gduRun.peakKilobytes);
    std::printf("cold parallel measure/gdu time ratio: %.2f\n", adaptiveRun.seconds / gduRun.seconds);
    coldCache = false;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The measurer and the disk map against the floor walker at its best thread count: each run
// paired with a floor run just before it, and the median of the pairs' ratios, so that a load
// coming and going on the machine weighs on both. Warm, or cold with the cache dropped before
// every run (root only). `split` lets the floor hand later batches of a long listing to free threads.
void floorComparison(const std::string& root, int rounds, bool cold, bool split, bool diskMap)
{
    coldCache = cold;
    const char* state = cold ? "cold" : "warm";
    std::uint64_t floorBytes = 0, measured = 0, mapped = 0;
    if (!cold) runFloor(root, 1, split, &floorBytes);
    // The floor's best thread count on this machine and tree.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    int best = cores;
    double bestSeconds = 0;
    std::printf("%s floor walker%s:", state, split ? ", long listings split" : "");
    for (int count : {8, cores, 24, 48}) {
        if (cold && count == 48) continue;
        std::vector<Run> runs;
        for (int i = 0; i < std::max(3, rounds / 2); ++i) {
            dropCaches();
            runs.push_back(runFloor(root, count, split, &floorBytes));
        }
        const double took = median(runs).seconds;
        std::printf(" %d threads %.3f s;", count, took);
        if (bestSeconds == 0 || took < bestSeconds) {
            bestSeconds = took;
            best = count;
        }
    }
    std::printf(" best %d\n", best);
    std::vector<double> measureRatios, mapRatios;
    std::vector<Run> floors, measures, maps;
    for (int i = 0; i < rounds; ++i) {
        dropCaches();
        floors.push_back(runFloor(root, best, split, &floorBytes));
        dropCaches();
        measures.push_back(runMeasure(root, &measured, 0));
        measureRatios.push_back(measures.back().seconds / floors.back().seconds);
        if (!diskMap) continue;
        dropCaches();
        Run floor = runFloor(root, best, split, &floorBytes);
        dropCaches();
        maps.push_back(runDiskMap(root, &mapped));
        mapRatios.push_back(maps.back().seconds / floor.seconds);
    }
    std::printf("%s floor, %d threads: %.3f s (median of %d, %s), peak memory %ld KiB, %llu bytes\n", state, best, median(floors).seconds,
                rounds, range(floors).c_str(), median(floors).peakKilobytes, static_cast<unsigned long long>(floorBytes));
    std::printf("%s measure: %.3f s (median of %d, %s), peak memory %ld KiB, %llu bytes%s\n", state, median(measures).seconds, rounds,
                range(measures).c_str(), median(measures).peakKilobytes, static_cast<unsigned long long>(measured),
                measured == floorBytes ? "" : " -- NOT THE FLOOR'S BYTES");
    std::printf("%s measure/floor time ratio: %.2f (median of %d pairs)\n", state, medianOf(measureRatios), rounds);
    if (diskMap) {
        std::printf("%s disk map: %.3f s (median of %d, %s), peak memory %ld KiB, %llu bytes%s\n", state, median(maps).seconds, rounds,
                    range(maps).c_str(), median(maps).peakKilobytes, static_cast<unsigned long long>(mapped),
                    mapped == floorBytes ? "" : " -- NOT THE FLOOR'S BYTES");
        std::printf("%s disk map/floor time ratio: %.2f (median of %d pairs)\n", state, medianOf(mapRatios), rounds);
    }
    coldCache = false;
}

} // namespace

int main(int argc, char** argv)
{
    // The first argument is a number of packages for a synthetic tree, or an existing folder to
    // measure as it is (such as installed dependencies).
    const std::string first = argc > 1 ? argv[1] : "2600";
    const bool existing = fs::is_directory(first);
    int packages = existing ? 0 : std::atoi(first.c_str());
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    // "cold": after the warm runs, a cold thread sweep (the page cache dropped before every run,
    // as root) paired with gdu; "sweep": also time 1 to 16 threads warm; "deep": a chain
    // `packages` folders deep with long names instead of packages; "wide": one folder of
    // `packages` direct entries, measured as the root, their names as long as the fourth argument
    // when given; "build": only make the tree and print where.
    const std::string mode = argc > 3 ? argv[3] : "";
    std::string made;
    if (!existing) {
        made = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (!mkdtemp(made.data())) return 1;
    }
    std::string root = existing ? first : made;

    std::size_t files = 0;
    if (existing) {
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) ++files;
    } else if (mode == "deep") {
        // Names of 200 bytes: the paths pass PATH_MAX within 20 levels.
        korvane::testing::makeChain(root, packages, std::string(200, 'd'), [&](int folder, int) {
            int descriptor = openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (descriptor >= 0) close(descriptor);
            ++files;
        });
    } else if (mode == "wide") {
        files = buildWide(root, packages, argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4])) : 0);
        root += "/wide";
    } else {
        files = buildTree(root, packages);
    }
    if (mode == "build") {
        // Only made, and kept, so that runs to compare (say, of two builds) measure one tree.
        std::printf("%s\n", root.c_str());
        return 0;
    }
    const int threads = korvane::storage::StorageMeasurer().threadCount();
    std::printf("tree: %zu entries%s at %s; %u cores, %d measuring threads to start with\n", files,
                existing ? "" : (" in " + std::to_string(packages) + " packages").c_str(), root.c_str(), std::thread::hardware_concurrency(),
                threads);

    std::uint64_t allocated = 0;
    runDu(root);
    runMeasure(root, &allocated, 1);
    const bool gdu = hasTool("gdu");

    std::vector<Run> du, single, parallel, gduRuns;
    for (int i = 0; i < rounds; ++i) {
        du.push_back(runDu(root));
        single.push_back(runMeasure(root, &allocated, 1));
        parallel.push_back(runMeasure(root, &allocated, 0));
        if (gdu) gduRuns.push_back(runTool(root, "gdu"));
    }
    if (mode == "sweep") {
        for (int count : {1, 2, 4, 6, 8, 12, 16}) {
            std::vector<Run> runs;
            for (int i = 0; i < rounds; ++i) runs.push_back(runMeasure(root, &allocated, count));
            std::printf("  %2d threads: %.3f s\n", count, median(runs).seconds);
        }
    }
    Run duRun = median(du);
    Run singleRun = median(single);
    Run parallelRun = median(parallel);
    auto cleanUp = [&] {
        if (existing) return;
        if (mode == "deep") korvane::testing::removeChain(made, std::string(200, 'd'));
        fs::remove_all(made);
    };

    // Cold runs drop the page cache, which only root may.
    const bool canDrop = geteuid() == 0;
    if (mode == "deep" || mode == "wide") {
        std::printf("measure, 1 thread:   %.3f s, peak memory %ld KiB; parallel: %.3f s, peak memory %ld KiB\n", singleRun.seconds,
                    singleRun.peakKilobytes, parallelRun.seconds, parallelRun.peakKilobytes);
        std::printf("du -s:               %.3f s, peak memory %ld KiB\n", duRun.seconds, duRun.peakKilobytes);
        std::printf("measure/du time ratio: %.2f; parallel measure/du time ratio: %.2f\n", singleRun.seconds / duRun.seconds,
                    parallelRun.seconds / duRun.seconds);
        const bool split = mode == "wide";
        if (mode == "wide") floorComparison(root, rounds, false, split, false);
        if (canDrop) floorComparison(root, rounds, true, split, false);
        if (mode == "deep" && canDrop && gdu) {
            // Cold, pair by pair against gdu, which overlaps the reads of a chain's levels.
            coldCache = true;
            std::vector<double> ratios;
            std::vector<Run> measures, gdus;
            for (int i = 0; i < rounds; ++i) {
                dropCaches();
                gdus.push_back(runTool(root, "gdu"));
                dropCaches();
                measures.push_back(runMeasure(root, &allocated, 0));
                ratios.push_back(measures.back().seconds / gdus.back().seconds);
            }
            coldCache = false;
            std::printf("cold measure %.3f s, gdu -n -s %.3f s (medians of %d); cold measure/gdu time ratio: %.2f (median of pairs)\n",
                        median(measures).seconds, median(gdus).seconds, rounds, medianOf(ratios));
        }
        cleanUp();
        return 0;
    }
    std::printf("measure, 1 thread:   %.3f s (median of %d, %s), peak memory %ld KiB, %llu allocated bytes\n", singleRun.seconds,
                rounds, range(single).c_str(), singleRun.peakKilobytes, static_cast<unsigned long long>(allocated));
    std::printf("measure, parallel:   %.3f s (median of %d, %s), peak memory %ld KiB\n", parallelRun.seconds, rounds,
                range(parallel).c_str(), parallelRun.peakKilobytes);
    std::printf("du -s:               %.3f s (median of %d, %s), peak memory %ld KiB\n", duRun.seconds, rounds, range(du).c_str(),
                duRun.peakKilobytes);
    if (gdu) {
        Run gduRun = median(gduRuns);
        std::printf("gdu -n -s:           %.3f s (median of %d, %s), peak memory %ld KiB\n", gduRun.seconds, rounds,
                    range(gduRuns).c_str(), gduRun.peakKilobytes);
        std::printf("parallel measure/gdu time ratio: %.2f\n", parallelRun.seconds / gduRun.seconds);
    }
    std::printf("measure/du time ratio: %.2f\n", singleRun.seconds / duRun.seconds);
    std::printf("parallel measure/du time ratio: %.2f\n", parallelRun.seconds / duRun.seconds);
    floorComparison(root, rounds, false, false, true);
    if (mode == "cold" && canDrop) floorComparison(root, rounds, true, false, true);
    if (mode == "cold") coldSweep(root, rounds, gdu);
    cleanUp();
    return 0;
}
