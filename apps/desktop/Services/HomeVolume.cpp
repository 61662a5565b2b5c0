#include "Services/HomeVolume.hpp"

#include <korvane/platform/Paths.hpp>

#include <sys/statvfs.h>

#include <cstdint>

namespace korvane::desktop {

namespace {

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

} // namespace

std::optional<VolumeSpace> readVolumeSpace(const std::string& folder)
{
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    if (unit == 0) return std::nullopt;
    return VolumeSpace{saturatingProduct(info.f_blocks, unit), saturatingProduct(info.f_bavail, unit)};
}

std::optional<VolumeSpace> readHomeVolumeSpace()
{
    return readVolumeSpace(platform::homeDirectory());
}

} // namespace korvane::desktop
