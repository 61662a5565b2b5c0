#pragma once

#include "korvane/records/Date.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::advisor {

// One free-space reading.
struct DiskSample {
    records::Date date;
    std::uint64_t availableBytes = 0;

    bool operator==(const DiskSample&) const = default;
};

// How fast free space shrinks, from a least-squares line through recent samples.
struct BurnRate {
    static constexpr double minimumBytesPerHour = 1e9;
    static constexpr double horizon = 21'600;

    // Positive while free space shrinks.
    double bytesPerHour = 0;
    // Free bytes of the newest sample used.
    std::uint64_t availableBytes = 0;

    // Nothing when fewer than 3 samples of the last `window` seconds span at least 300 s.
    static std::optional<BurnRate> make(const std::vector<DiskSample>& samples, records::Date now, double window);

    // Seconds until free space runs out; only for a fast fill within the horizon.
    std::optional<double> timeUntilFull() const;

    bool operator==(const BurnRate&) const = default;
};

} // namespace korvane::advisor
