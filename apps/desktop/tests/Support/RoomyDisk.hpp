#pragma once

// A model built without a disk reader reads the machine's own disk, whose free space then decides
// what a test sees (a low disk shows Free Space Now and starts Autopilot). Tests that are not about
// the disk give it this one, with room to spare.

#include "Controllers/DiskWatcher.hpp"

namespace korvane::desktop::testing {

inline DiskWatcher::Reader roomyDisk()
{
    return [] { return std::optional<VolumeSpace>(VolumeSpace{1'000'000'000'000, 500'000'000'000}); };
}

} // namespace korvane::desktop::testing
