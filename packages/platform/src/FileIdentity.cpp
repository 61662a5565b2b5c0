#include "korvane/platform/FileIdentity.hpp"

#include <sys/stat.h>

#include <bit>

namespace korvane::platform {

static_assert(sizeof(dev_t) == sizeof(std::int64_t));

std::int64_t encodedDevice(dev_t device) { return std::bit_cast<std::int64_t>(static_cast<std::uint64_t>(device)); }

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{encodedDevice(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace korvane::platform
