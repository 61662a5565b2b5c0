#pragma once

#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>

namespace korvane::desktop {

// Size and free space of the volume that holds a folder, read in one call.
struct VolumeStorage {
    std::uint64_t totalBytes = 0;
    // What an unprivileged user may still write, the blocks reserved for root left out.
    std::uint64_t availableBytes = 0;

    // statvfs of `url`: f_blocks and f_bavail, each times f_frsize. Nothing when it cannot be read.
    static std::optional<VolumeStorage> read(const records::FileURL& url);

    bool operator==(const VolumeStorage&) const = default;
};

} // namespace korvane::desktop
