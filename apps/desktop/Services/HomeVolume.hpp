#pragma once

#include "Models/VolumeStorage.hpp"

#include <optional>
#include <string>

namespace korvane::desktop {

// Total and available bytes of the volume holding `folder` (statvfs: blocks and blocks available to
// unprivileged users, times the fragment size); none when it cannot be read.
std::optional<VolumeStorage> readVolumeSpace(const std::string& folder);

// The same for the current user's home folder: the disk watcher's default reader.
std::optional<VolumeStorage> readHomeVolumeSpace();

} // namespace korvane::desktop
