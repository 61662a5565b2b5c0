// Times StorageMeasurer::measure against `du -s` on one synthetic tree, each run in its own
// child process so that both peak memories are read the same way (wait4's rusage).

#include "korvane/models/FileURL.hpp"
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
        auto m = korvane::storage::StorageMeasurer(threads).measure(korvane::models::FileURL::directory(root));
        std::uint64_t answer = m.uniqueAllocatedBytes;
        if (write(pipeEnds[1], &answer, sizeof answer) != sizeof answer) _exit(1);
    });
    if (read(pipeEnds[0], allocated, sizeof *allocated) != sizeof *allocated) std::exit(1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run mid = runs[runs.size() / 2];
    for (const auto& r : runs) mid.peakKilobytes = std::max(mid.peakKilobytes, r.peakKilobytes);
    return mid;
}

} // namespace

int main(int argc, char** argv)
{
    int packages = argc > 1 ? std::atoi(argv[1]) : 2600;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    // "cold": drop the page cache before every run; "sweep": also time 1 to 16 threads; "deep":
    // a chain `packages` folders deep instead of packages.
    const std::string mode = argc > 3 ? argv[3] : "";
    coldCache = mode == "cold";
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string root = pattern;

    // "deep": one chain of `packages` folders with a file in each, far past PATH_MAX.
    std::size_t files = 0;
    if (mode == "deep") {
        korvane::testing::makeChain(root, packages, "d", [&](int folder, int) {
            int descriptor = openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (descriptor >= 0) close(descriptor);
            ++files;
        });
    } else {
        files = buildTree(root, packages);
    }
    const int threads = korvane::storage::StorageMeasurer().threadCount();
    std::printf("tree: %zu files in %d packages at %s; %u cores, %d measuring threads%s\n", files, packages, root.c_str(),
                std::thread::hardware_concurrency(), threads, coldCache ? "; cold cache before every run" : "");

    std::uint64_t allocated = 0;
    runDu(root);
    runMeasure(root, &allocated, 1);
    const bool gdu = hasTool("gdu");

    std::vector<Run> du, single, parallel, gduRuns;
    for (int i = 0; i < rounds; ++i) {
        dropCaches();
        du.push_back(runDu(root));
        dropCaches();
        single.push_back(runMeasure(root, &allocated, 1));
        dropCaches();
        parallel.push_back(runMeasure(root, &allocated, 0));
        if (gdu) {
            dropCaches();
            gduRuns.push_back(runTool(root, "gdu"));
        }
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
    if (mode == "deep") korvane::testing::removeChain(root);
    fs::remove_all(root);

    auto range = [](std::vector<Run> runs) {
        auto [low, high] = std::minmax_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
        char text[64];
        std::snprintf(text, sizeof text, "%.3f-%.3f s", low->seconds, high->seconds);
        return std::string(text);
    };
    if (mode == "deep") {
        std::printf("measure, 1 thread:   %.3f s, peak memory %ld KiB; %d threads: %.3f s, peak memory %ld KiB\n", singleRun.seconds,
                    singleRun.peakKilobytes, threads, parallelRun.seconds, parallelRun.peakKilobytes);
        std::printf("du -s:               %.3f s, peak memory %ld KiB\n", duRun.seconds, duRun.peakKilobytes);
        return 0;
    }
    std::printf("measure, 1 thread:   %.3f s (median of %d, %s), peak memory %ld KiB, %llu allocated bytes\n", singleRun.seconds,
                rounds, range(single).c_str(), singleRun.peakKilobytes, static_cast<unsigned long long>(allocated));
    std::printf("measure, %d threads: %.3f s (median of %d, %s), peak memory %ld KiB\n", threads, parallelRun.seconds, rounds,
                range(parallel).c_str(), parallelRun.peakKilobytes);
    std::printf("du -s:               %.3f s (median of %d, %s), peak memory %ld KiB\n", duRun.seconds, rounds, range(du).c_str(),
                duRun.peakKilobytes);
    if (gdu) {
        Run gduRun = median(gduRuns);
        std::printf("gdu -n -s:           %.3f s (median of %d, %s), peak memory %ld KiB\n", gduRun.seconds, rounds,
                    range(gduRuns).c_str(), gduRun.peakKilobytes);
    }
    std::printf("measure/du time ratio: %.2f\n", singleRun.seconds / duRun.seconds);
    std::printf("parallel measure/du time ratio: %.2f\n", parallelRun.seconds / duRun.seconds);
    return 0;
}
