#pragma once

#include "korvane/platform/FileInfo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvane::platform {

// Whether a file system of this statfs type can share extents between files (btrfs, XFS, bcachefs).
bool fileSystemTypeSharesExtents(std::int64_t statfsType);

// The bytes of a regular file that no other file shares; absent for anything that is not a
// regular file, on file systems that cannot share extents, and when FIEMAP fails. The type
// of each device is asked once per process.
std::optional<std::uint64_t> privateSize(const std::string& path);

// The same for the files of one walk: each device's type is asked once, and files on a file
// system that cannot share extents cost no system call at all. Not for use across threads.
class PrivateSizeProbe {
public:
    // `info` is the entry's statx, `name` its name inside the open folder `directoryDescriptor`.
    std::optional<std::uint64_t> privateSize(int directoryDescriptor, const char* name, const FileInfo& info);

private:
    bool sharesExtents(int directoryDescriptor, const char* name, std::int64_t device);

    std::unordered_map<std::int64_t, bool> devices_;
    std::int64_t lastDevice_ = 0;
    bool lastShares_ = false;
    bool hasLast_ = false;
};

} // namespace korvane::platform
