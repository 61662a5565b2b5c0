#include "korvane/platform/Fiemap.hpp"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace korvane::platform {

void FiemapTally::add(std::span<const fiemap_extent> extents)
{
    if (extents.empty()) {
        finished_ = true;
        return;
    }
    for (const auto& extent : extents) {
        if (!(extent.fe_flags & FIEMAP_EXTENT_SHARED)) privateBytes_ += extent.fe_length;
        if (extent.fe_flags & FIEMAP_EXTENT_LAST) finished_ = true;
    }
    const auto& last = extents.back();
    std::uint64_t end = last.fe_logical + last.fe_length;
    // A batch that does not move forward would loop for ever.
    if (end <= nextOffset_) finished_ = true;
    nextOffset_ = end;
}

std::optional<std::uint64_t> fiemapPrivateBytes(int fileDescriptor)
{
    constexpr std::uint32_t batch = 64;
    std::vector<unsigned char> storage(sizeof(fiemap) + batch * sizeof(fiemap_extent));
    FiemapTally tally;
    while (!tally.finished()) {
        std::memset(storage.data(), 0, storage.size());
        auto* request = reinterpret_cast<fiemap*>(storage.data());
        request->fm_start = tally.nextOffset();
        request->fm_length = FIEMAP_MAX_OFFSET - tally.nextOffset();
        request->fm_flags = 0;
        request->fm_extent_count = batch;
        int result;
        do {
            result = ioctl(fileDescriptor, FS_IOC_FIEMAP, request);
        } while (result != 0 && errno == EINTR);
        if (result != 0) return std::nullopt;
        std::uint32_t mapped = request->fm_mapped_extents > batch ? batch : request->fm_mapped_extents;
        tally.add(std::span<const fiemap_extent>(request->fm_extents, mapped));
    }
    return tally.privateBytes();
}

} // namespace korvane::platform
