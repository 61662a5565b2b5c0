#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Memory and swap as /proc reports them. `procRoot` is a folder laid out like /proc.
namespace korvane::platform {

struct MemoryInfo {
    std::optional<std::uint64_t> totalBytes{};
    std::optional<std::uint64_t> swapTotalBytes{};
    std::optional<std::uint64_t> swapFreeBytes{};

    bool operator==(const MemoryInfo&) const = default;
};

// MemTotal, SwapTotal and SwapFree of meminfo; a value that cannot be read stays absent.
MemoryInfo readMemoryInfo(const std::string& procRoot = "/proc");

// One line of /proc/swaps.
struct SwapArea {
    // With the kernel's octal escapes (\040 for a space) decoded.
    std::string path{};
    // "file" or "partition".
    std::string type{};
    std::uint64_t sizeBytes = 0;
    std::uint64_t usedBytes = 0;

    bool operator==(const SwapArea&) const = default;
};

// Absent when /proc/swaps cannot be read.
std::optional<std::vector<SwapArea>> readSwapAreas(const std::string& procRoot = "/proc");

// The averages of pressure/memory, as percentages of wall time over 10, 60 and 300 s.
struct PressureStall {
    struct Averages {
        double avg10 = 0;
        double avg60 = 0;
        double avg300 = 0;

        bool operator==(const Averages&) const = default;
    };
    // Time in which at least one task waited for memory.
    Averages some{};
    // Time in which every task that could run waited for memory; absent on kernels without it.
    std::optional<Averages> full{};

    bool operator==(const PressureStall&) const = default;
};

// Absent when the kernel has no pressure stall information or the file cannot be read.
std::optional<PressureStall> readMemoryPressure(const std::string& procRoot = "/proc");

} // namespace korvane::platform
