#pragma once

#include <linux/fiemap.h>

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::platform {

// Adds up one file's extent list as FS_IOC_FIEMAP returns it, batch by batch.
class FiemapTally {
public:
    // One batch of mapped extents, in file order.
    void add(std::span<const fiemap_extent> extents);

    // Bytes of the extents not flagged shared with another file.
    std::uint64_t privateBytes() const { return privateBytes_; }
    // True once the last extent was seen, or a batch came back empty.
    bool finished() const { return finished_; }
    // Where the next batch starts.
    std::uint64_t nextOffset() const { return nextOffset_; }

private:
    std::uint64_t privateBytes_ = 0;
    std::uint64_t nextOffset_ = 0;
    bool finished_ = false;
};

// The unshared bytes of an open regular file through FS_IOC_FIEMAP; absent when the ioctl fails.
std::optional<std::uint64_t> fiemapPrivateBytes(int fileDescriptor);

} // namespace korvane::platform
