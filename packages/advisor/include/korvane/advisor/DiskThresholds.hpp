#pragma once

#include <cstdint>

namespace korvane::advisor {

// Free-space thresholds of one volume, in bytes.
struct DiskThresholds {
    static constexpr std::uint64_t gigabyte = 1'000'000'000;

    std::uint64_t low = 0;
    std::uint64_t critical = 0;
    std::uint64_t emergency = 0;

    DiskThresholds() = default;
    // The settings in GB, capped at 10 % (low) and 4 % (critical) of the disk
    // when its capacity is known (`totalBytes` not 0).
    DiskThresholds(double lowGB, double criticalGB, std::uint64_t totalBytes);

    static DiskThresholds ofBytes(std::uint64_t low, std::uint64_t critical, std::uint64_t emergency);

    bool operator==(const DiskThresholds&) const = default;
};

} // namespace korvane::advisor
