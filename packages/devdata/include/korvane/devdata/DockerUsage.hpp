#pragma once

#include <cstdint>

namespace korvane::devdata {

struct DockerInventory;

// What Docker holds and what it could give back, as the scanner's Docker probe reports it.
struct DockerUsage {
    // Unique bytes of the images no container uses.
    std::uint64_t imagesReclaimable = 0;
    // Build cache that is neither in use nor shared.
    std::uint64_t buildCacheReclaimable = 0;
    std::uint64_t containersReclaimable = 0;
    // Volumes no container uses.
    std::uint64_t volumesReclaimable = 0;
    // Unused images without a repository name; already among imagesReclaimable.
    std::uint64_t danglingImagesReclaimable = 0;
    std::uint64_t totalBytes = 0;

    DockerUsage() = default;
    explicit DockerUsage(const DockerInventory& inventory);

    // Volumes are never cleaned, and dangling images are not counted twice.
    std::uint64_t cleanableBytes() const;

    bool operator==(const DockerUsage&) const = default;
};

} // namespace korvane::devdata
