#pragma once

#include "korvane/platform/Errors.hpp"
#include "korvane/platform/FileIdentity.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept
    {
        return std::hash<std::uint64_t>{}(identity.inode * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(identity.device));
    }
};

// What statx reports of one path, the last component never followed.
struct FileInfo {
    enum class Type { directory, symbolicLink, regular, other };

    Type type = Type::other;
    std::uint64_t logicalSize = 0;
    // st_blocks × 512; absent when the file system does not report blocks.
    std::optional<std::uint64_t> allocatedSize;
    FileIdentity identity;
    std::uint64_t linkCount = 1;
    std::chrono::system_clock::time_point modificationTime;

    bool isDirectory() const { return type == Type::directory; }
    bool isSymbolicLink() const { return type == Type::symbolicLink; }
    bool isRegularFile() const { return type == Type::regular; }
};

// Reads `name` inside the open folder `directoryDescriptor` (AT_FDCWD for paths). Answers 0 or the errno.
int readFileInfo(int directoryDescriptor, const char* name, FileInfo& info);

// lstat of an absolute path, or the errno.
Result<FileInfo> fileInfo(const std::string& path);

// The path with every symbolic link of its existing leading part resolved and "." and ".."
// removed; the part that does not exist is appended as written.
std::string resolvingSymbolicLinks(std::string_view absolutePath);

// The named components of a path, empty ones (from "//" or a trailing "/") left out; views into `path`.
std::vector<std::string_view> splitComponents(std::string_view path);

} // namespace korvane::platform
