/*
 * Gets a regular file's private bytes through FIEMAP, and gives no value when a step fails or the
 * file system type is not one listed as sharing extents. The answer about the type is kept per
 * device: a probe has its own map, while the free privateSize uses one for the whole process. Both
 * then open the file again and compare it with the identity taken earlier before measuring.
 */
#include "korvane/platform/PrivateSize.hpp"

#include "korvane/platform/Fiemap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <mutex>

namespace korvane::platform {

namespace {

constexpr std::int64_t btrfsMagic = 0x9123683E;
constexpr std::int64_t xfsMagic = 0x58465342;
constexpr std::int64_t bcachefsMagic = 0xCA451A4E;
// O_NONBLOCK keeps openat from hanging if the name has meanwhile become a FIFO; O_NOFOLLOW makes
// it fail on a link.
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::optional<bool> typeSharesExtents(int descriptor)
{
    struct statfs fs {};
    // No value means unknown, which is not the same as false: callers do not store it, so the next
    // file on that device asks again.
    if (fstatfs(descriptor, &fs) != 0) return std::nullopt;
    return fileSystemTypeSharesExtents(static_cast<std::int64_t>(fs.f_type));
}

// Opens the file for FIEMAP only if it is still the regular file that was measured.
std::optional<std::uint64_t> privateBytesOfSameFile(int directoryDescriptor, const char* name, const FileInfo& info)
{
    int descriptor = openat(directoryDescriptor, name, fileFlags);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::uint64_t> answer;
    struct stat opened {};
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == info.identity.inode &&
        encodedDevice(opened.st_dev) == info.identity.device)
        answer = fiemapPrivateBytes(descriptor);
    close(descriptor);
    return answer;
}

std::mutex processDevicesLock;
std::unordered_map<std::int64_t, bool> processDevices;

} // namespace

bool fileSystemTypeSharesExtents(std::int64_t statfsType)
{
    // Where f_type is a signed 32-bit field, 0x9123683E arrives widened to 0xFFFFFFFF9123683E.
    // Comparing the low 32 bits makes both forms match.
    auto type = static_cast<std::uint32_t>(statfsType);
    return type == static_cast<std::uint32_t>(btrfsMagic) || type == static_cast<std::uint32_t>(xfsMagic) ||
           type == static_cast<std::uint32_t>(bcachefsMagic);
}

bool PrivateSizeProbe::sharesExtents(int directoryDescriptor, const char* name, std::int64_t device)
{
    // A run of files on one device skips the map lookup. No lock is taken here, so calls on one
    // probe must not overlap.
    if (hasLast_ && lastDevice_ == device) return lastShares_;
    bool shares = false;
    if (auto known = devices_.find(device); known != devices_.end()) {
        shares = known->second;
    } else {
        int descriptor = openat(directoryDescriptor, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) return false;
        auto answer = typeSharesExtents(descriptor);
        close(descriptor);
        if (!answer) return false;
        shares = *answer;
        devices_.emplace(device, shares);
    }
    hasLast_ = true;
    lastDevice_ = device;
    lastShares_ = shares;
    return shares;
}

std::optional<std::uint64_t> PrivateSizeProbe::privateSize(int directoryDescriptor, const char* name, const FileInfo& info)
{
    if (!info.isRegularFile()) return std::nullopt;
    if (!sharesExtents(directoryDescriptor, name, info.identity.device)) return std::nullopt;
    return privateBytesOfSameFile(directoryDescriptor, name, info);
}

std::optional<std::uint64_t> privateSize(const std::string& path)
{
    if (path.empty()) return std::nullopt;
    auto info = fileInfo(path);
    if (!info || !info->isRegularFile()) return std::nullopt;
    std::optional<bool> shares;
    {
        std::lock_guard lock(processDevicesLock);
        if (auto known = processDevices.find(info->identity.device); known != processDevices.end()) shares = known->second;
    }
    if (!shares) {
        int descriptor = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) return std::nullopt;
        shares = typeSharesExtents(descriptor);
        close(descriptor);
        if (!shares) return std::nullopt;
        // The file system was asked without the lock, so two threads may both get here for one
        // device; emplace then keeps the first entry.
        std::lock_guard lock(processDevicesLock);
        processDevices.emplace(info->identity.device, *shares);
    }
    if (!*shares) return std::nullopt;
    return privateBytesOfSameFile(AT_FDCWD, path.c_str(), *info);
}

} // namespace korvane::platform
