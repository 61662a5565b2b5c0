/*
 * Reads a folder's volume figures through VolumeStorage; the home reader passes through the same
 * empty-path check, which answers none.
 */
#include "Services/HomeVolume.hpp"

#include <korvane/platform/Paths.hpp>

namespace korvane::desktop {

std::optional<VolumeStorage> readVolumeSpace(const std::string& folder)
{
    if (folder.empty()) return std::nullopt;
    return VolumeStorage::read(records::FileURL::directory(folder));
}

std::optional<VolumeStorage> readHomeVolumeSpace()
{
    return readVolumeSpace(platform::homeDirectory());
}

} // namespace korvane::desktop
