// The disk map of a synthetic tree against `du -s` and `gdu -n -s` in the same run, each
// timed warm, best of several interleaved rounds.

#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/platform/ProcessLauncher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace korvane;

namespace {

constexpr int projects = 62;
constexpr int packagesPerProject = 80;
constexpr int rounds = 7;

std::uint64_t entries = 0;

void writeFile(const std::string& path, std::size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    ++entries;
}

// Projects with sources and installed dependencies, some files hard-linked between them
// as pnpm's store does.
void buildTree(const std::string& root)
{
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

double seconds(const std::function<void()>& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

int main()
{
    std::string pattern = (fs::temp_directory_path() / "korvane-disk-map-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string root = fs::canonical(pattern).string();
    buildTree(root);
    std::printf("tree: %llu entries below %s\n", static_cast<unsigned long long>(entries), root.c_str());

    devdata::DiskMapScanner scanner({models::FileURL::directory(root)}, 3, 50'000'000, 40, 10'000'000, {}, {});
    const bool haveGdu = ::access("/usr/bin/gdu", X_OK) == 0;
    devdata::DiskMap map;
    bool toolsRan = true;
    double diskMap = 1e300, du = 1e300, gdu = 1e300;
    // Interleaved, so that a load that comes and goes on the machine weighs on all three alike.
    for (int round = 0; round < rounds; ++round) {
        diskMap = std::min(diskMap, seconds([&] { map = scanner.scan(); }));
        du = std::min(du, seconds([&] { toolsRan = runTool("/usr/bin/du", {"-s", "--", root}) && toolsRan; }));
        if (haveGdu) gdu = std::min(gdu, seconds([&] { toolsRan = runTool("/usr/bin/gdu", {"-n", "-s", root}) && toolsRan; }));
    }
    std::printf("diskmap: %.3f s, %llu files, %llu bytes, %zu generated finds\n", diskMap,
                static_cast<unsigned long long>(map.fileCount), static_cast<unsigned long long>(map.totalBytes()),
                map.generated.size());
    std::printf("du -s: %.3f s\n", du);
    if (haveGdu) std::printf("gdu -n -s: %.3f s\n", gdu);
    else std::printf("gdu -n -s: not installed\n");
    if (!toolsRan) std::printf("a tool failed\n");

    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::printf("diskmap/du time ratio: %.2f\n", diskMap / du);
    return toolsRan ? 0 : 1;
}
