#pragma once

#include "korvane/devdata/SystemMemorySnapshot.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/platform/SystemMemoryInfo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// Reads memory, swap and pressure from /proc (`procRoot`, which tests lay out elsewhere).
// Nothing fails: what cannot be read counts as 0, empty or unknown.
struct SystemMemory {
    SystemMemory() = delete;

    // Pressure stall thresholds, in percent of the last 10 s. A tenth of the time with some
    // task waiting for memory is a slowdown people notice; a fifth with every runnable task
    // waiting is thrashing, still well short of the 60 % at which systemd-oomd starts killing.
    static constexpr double warningSomeAverage = 10;
    static constexpr double criticalFullAverage = 20;

    static SystemMemorySnapshot snapshot(int topAppCount, const std::string& procRoot = "/proc");

    // Blocks × 512 of the path itself, links not followed; 0 when it cannot be read.
    static std::uint64_t allocatedSize(const records::FileURL& url);

    static SystemMemorySnapshot::Pressure pressure(const std::string& procRoot = "/proc");
    static SystemMemorySnapshot::Pressure pressureLevel(const std::optional<platform::PressureStall>& stall);

    // The executable's file name.
    static std::string appName(std::string_view executablePath);

    // Resident memory summed by desktop application scope, else by executable name.
    static std::vector<SystemMemorySnapshot::AppMemory> topApps(int limit, const std::string& procRoot = "/proc");
};

} // namespace korvane::devdata
