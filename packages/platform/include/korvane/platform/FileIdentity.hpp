#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::platform {

// Linux's 64-bit dev_t carried bit for bit in a signed 64-bit number, so that
// large major numbers survive fingerprints, receipts and the history database.
// Every place that writes or compares a device uses this one encoding.
std::int64_t encodedDevice(dev_t device);

struct FileIdentity {
    std::int64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The entry itself, a final symbolic link not followed; absent when lstat fails.
std::optional<FileIdentity> fileIdentity(const std::string& path);

} // namespace korvane::platform
