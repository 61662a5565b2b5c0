#pragma once

#include "korvane/records/FileURL.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace korvane::desktop {

// Size and free space of the volume that holds a folder, read in one call.
struct VolumeStorage {
    std::uint64_t totalBytes = 0;
    // What an unprivileged user may still write, the blocks reserved for root left out.
    std::uint64_t availableBytes = 0;
    // The blocks files hold, as df counts them. Blocks reserved for root are neither used nor
    // available, so total minus available can be far more than this.
    std::optional<std::uint64_t> usedBytes = std::nullopt;

    // statvfs of `url`: f_blocks, f_bavail and f_blocks - f_bfree, each times f_frsize. Nothing
    // when it cannot be read.
    static std::optional<VolumeStorage> read(const records::FileURL& url);

    // What files hold; without a reading of it, all that isn't available.
    std::uint64_t used() const { return usedBytes.value_or(totalBytes - std::min(availableBytes, totalBytes)); }

    bool operator==(const VolumeStorage&) const = default;
};

} // namespace korvane::desktop
