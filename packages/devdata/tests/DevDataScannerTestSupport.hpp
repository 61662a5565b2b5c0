#pragma once

#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/platform/PrivateSize.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the measurements of the tests are compared with.
namespace korvane::devdata::testing {

inline std::uint64_t allocatedOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// What the file gives back: its private part where the file system shares blocks, else all of it.
inline std::uint64_t shareOf(const std::string& path)
{
    auto allocated = allocatedOf(path);
    auto own = platform::privateSize(path);
    return own && *own < allocated ? *own : allocated;
}

// An item as the user sees it in a list: its name and why it stays.
struct Seen {
    std::string name;
    std::optional<std::string> keepReason;
    bool operator==(const Seen&) const = default;
};

inline std::vector<Seen> seen(const std::optional<std::vector<DevDataItem>>& items)
{
    std::vector<Seen> out;
    if (items)
        for (const auto& item : *items) out.push_back({item.name, item.keepReason});
    return out;
}

} // namespace korvane::devdata::testing
