/*
 * Reads the state of the machine's memory from the proc folder given as procRoot: swap, physical
 * memory, pressure and the programs that hold the most. snapshot() gathers these one after
 * another, and a part that can't be read doesn't stop the others. topApps() adds up the processes
 * that share a name before it ranks them.
 */
#include "korvane/devdata/SystemMemory.hpp"

#include "korvane/platform/ProcessMemory.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace korvane::devdata {

using Pressure = SystemMemorySnapshot::Pressure;

SystemMemorySnapshot SystemMemory::snapshot(int topAppCount, const std::string& procRoot)
{
    SystemMemorySnapshot snapshot;
    if (auto areas = platform::readSwapAreas(procRoot))
        for (const auto& area : *areas) {
            // Only swap files are counted and sized here; swapUsedBytes below comes from the
            // memory totals instead.
            if (area.type != "file") continue;
            ++snapshot.swapFileCount;
            snapshot.swapFileBytes += allocatedSize(records::FileURL::path(area.path));
        }
    auto memory = platform::readMemoryInfo(procRoot);
    // The values are unsigned, so a free amount above the total would wrap to a huge number.
    if (memory.swapTotalBytes && memory.swapFreeBytes && *memory.swapTotalBytes >= *memory.swapFreeBytes)
        snapshot.swapUsedBytes = *memory.swapTotalBytes - *memory.swapFreeBytes;
    snapshot.physicalMemoryBytes = memory.totalBytes.value_or(0);
    snapshot.pressure = pressure(procRoot);
    snapshot.topApps = topApps(topAppCount, procRoot);
    return snapshot;
}

std::uint64_t SystemMemory::allocatedSize(const records::FileURL& url)
{
    // lstat measures a symbolic link itself, not its target. st_blocks counts units of 512 bytes
    // on Linux, whatever the file system's block size, so 8 blocks give 4096 bytes and holes in a
    // sparse file don't count.
    struct stat status {};
    if (::lstat(url.path().c_str(), &status) != 0 || status.st_blocks <= 0) return 0;
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

Pressure SystemMemory::pressure(const std::string& procRoot) { return pressureLevel(platform::readMemoryPressure(procRoot)); }

Pressure SystemMemory::pressureLevel(const std::optional<platform::PressureStall>& stall)
{
    if (!stall) return Pressure::unknown;
    // Tested before the warning, so that critical wins when both limits are reached. Without a
    // full line the level can still be warning or normal.
    if (stall->full && stall->full->avg10 >= criticalFullAverage) return Pressure::critical;
    if (stall->some.avg10 >= warningSomeAverage) return Pressure::warning;
    return Pressure::normal;
}

std::string SystemMemory::appName(std::string_view executablePath)
{
    auto trimmed = executablePath;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    if (trimmed.empty()) return std::string(executablePath);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return std::string(trimmed.substr(trimmed.rfind('/') + 1));
}

std::vector<SystemMemorySnapshot::AppMemory> SystemMemory::topApps(int limit, const std::string& procRoot)
{
    if (limit < 1) return {};
    auto processes = platform::readProcessMemory(procRoot);
    if (!processes) return {};
    std::map<std::string, SystemMemorySnapshot::AppMemory> byName;
    for (const auto& process : *processes) {
        // The application scope comes first, so that helpers with other executables add up under
        // their application.
        auto name = platform::applicationScopeID(process.cgroup).value_or(appName(process.executablePath));
        auto& app = byName[name];
        app.name = name;
        app.residentBytes += process.residentBytes;
        ++app.processCount;
    }
    std::vector<SystemMemorySnapshot::AppMemory> apps;
    // The map yields its entries by name, the order the stable sort below keeps for equal sizes.
    for (auto& [name, app] : byName) apps.push_back(std::move(app));
    // Ties by name, so that a refresh that changed nothing publishes the same list.
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.residentBytes > b.residentBytes; });
    if (apps.size() > static_cast<std::size_t>(limit)) apps.resize(static_cast<std::size_t>(limit));
    return apps;
}

} // namespace korvane::devdata
