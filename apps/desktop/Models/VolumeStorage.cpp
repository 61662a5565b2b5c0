/*
 * Reads a volume's size figures with one successful statvfs call and turns its block counts into
 * bytes.
 */
#include "Models/VolumeStorage.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace korvane::desktop {

namespace {

// A product beyond 64 bits becomes the largest value instead of wrapping to a small one.
std::uint64_t bytes(std::uint64_t blocks, std::uint64_t blockSize)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(blocks, blockSize, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

} // namespace

std::optional<VolumeStorage> VolumeStorage::read(const records::FileURL& url)
{
    struct statvfs info {};
    int result;
    // A signal can interrupt statvfs; that error alone is retried, and any other ends the loop.
    do {
        result = ::statvfs(url.path().c_str(), &info);
    } while (result != 0 && errno == EINTR);
    // A file system that reports no fragment size gives no figures to trust.
    if (result != 0 || info.f_frsize == 0) return std::nullopt;
    // Keeps the unsigned subtraction below from wrapping: 120 free of 100 blocks gives 0 used.
    const auto freeBlocks = std::min<std::uint64_t>(info.f_bfree, info.f_blocks);
    return VolumeStorage{bytes(info.f_blocks, info.f_frsize), bytes(info.f_bavail, info.f_frsize),
                         bytes(info.f_blocks - freeBlocks, info.f_frsize)};
}

} // namespace korvane::desktop
