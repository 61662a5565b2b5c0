#pragma once

#include "korvane/records/RawValue.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::devdata {

// Memory that spilled to disk, and who holds the most of it in RAM.
struct SystemMemorySnapshot {
    enum class Pressure { normal, warning, critical, unknown };

    // One application's processes together.
    struct AppMemory {
        std::string name{};
        std::uint64_t residentBytes = 0;
        int processCount = 0;

        const std::string& id() const { return name; }

        bool operator==(const AppMemory&) const = default;
    };

    std::uint64_t swapUsedBytes = 0;
    std::uint64_t swapFileBytes = 0;
    int swapFileCount = 0;
    // No sleep image is kept on disk here: always 0.
    std::uint64_t sleepImageBytes = 0;
    std::uint64_t physicalMemoryBytes = 0;
    Pressure pressure = Pressure::unknown;
    // Largest first, ties by name.
    std::vector<AppMemory> topApps{};

    std::uint64_t onDiskBytes() const { return swapFileBytes + sleepImageBytes; }
    std::uint64_t reclaimableByRestartBytes() const { return swapFileBytes; }

    bool operator==(const SystemMemorySnapshot&) const = default;
};

} // namespace korvane::devdata

template <>
struct korvane::records::RawValues<korvane::devdata::SystemMemorySnapshot::Pressure> {
    using P = korvane::devdata::SystemMemorySnapshot::Pressure;
    static constexpr std::array<std::pair<P, std::string_view>, 4> table{{
        {P::normal, "normal"},
        {P::warning, "warning"},
        {P::critical, "critical"},
        {P::unknown, "unknown"},
    }};
};
