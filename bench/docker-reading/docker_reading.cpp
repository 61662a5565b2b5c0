// Times the Docker page's first reading (the login shell's PATH, then DockerInventory::read)
// against `docker system df -v` alone, against the same commands one after another, and beside a
// developer-data scan asking the login shell at the same moment, on the engine DOCKER_HOST names.
// Argument: rounds (5). Prints the median of each.

#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using korvane::devdata::DockerInventory;
using korvane::devdata::ShellEnvironment;
using korvane::devdata::ToolCommand;
using korvane::devdata::ToolCommandRunner;

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ToolCommand docker(std::vector<std::string> arguments) { return {"docker", std::move(arguments)}; }

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!std::getenv("DOCKER_HOST")) {
        std::fprintf(stderr, "DOCKER_HOST names no engine\n");
        return 1;
    }
    const ToolCommandRunner runner(90, 64 * 1024 * 1024);
    const auto path = ShellEnvironment::path();
    auto run = [&](const ToolCommand& command) { return ToolCommandRunner::runBlocking(command, path, 90, 64 << 20); };

    std::size_t images = 0;
    std::vector<double> alone, oneAfterAnother, reading, besideScan;
    for (int round = 0; round < rounds; ++round) {
        alone.push_back(seconds([&] { run(docker({"system", "df", "-v", "--format", "{{json .}}"})); }));
        oneAfterAnother.push_back(seconds([&] {
            const auto shellPath = ShellEnvironment::path();
            for (auto arguments : std::vector<std::vector<std::string>>{
                     {"system", "df", "-v", "--format", "{{json .}}"},
                     {"image", "ls", "--no-trunc", "--format", "{{.ID}}\t{{.Repository}}:{{.Tag}}"},
                     {"info", "--format", "{{.OperatingSystem}}|{{.Name}}"}})
                ToolCommandRunner::runBlocking(docker(std::move(arguments)), shellPath, 90, 64 << 20);
        }));
        reading.push_back(seconds([&] {
            auto inventory = DockerInventory::read(runner);
            if (!inventory) {
                std::fprintf(stderr, "no inventory: %s\n", inventory.message().c_str());
                std::exit(1);
            }
            images = inventory->images.size();
        }));
        // At launch the developer-data scan asks the login shell too, at the same moment: they
        // share one shell.
        besideScan.push_back(seconds([&] {
            auto scan = std::async(std::launch::async, [] { return ShellEnvironment::path(); });
            auto inventory = DockerInventory::read(runner);
            scan.get();
            if (!inventory) std::exit(1);
        }));
    }
    std::printf("%zu image records, median of %d rounds\n", images, rounds);
    std::printf("docker system df -v alone          %.3f s\n", median(alone));
    std::printf("login shell + 3 commands in turn   %.3f s (%.2fx)\n", median(oneAfterAnother),
                median(oneAfterAnother) / median(alone));
    std::printf("first reading (DockerInventory)    %.3f s (%.2fx)\n", median(reading), median(reading) / median(alone));
    std::printf("the same beside a scan's PATH      %.3f s (%.2fx)\n", median(besideScan),
                median(besideScan) / median(alone));
    return 0;
}
