#pragma once

#include "korvane/storage/EntryByteMap.hpp"

#include <cstdint>
#include <set>
#include <string>

namespace korvane::storage {

// What one walk of a folder found. Names are lowercased top-level entry names of the root.
struct StorageMeasurement {
    // Every counted file's size, once per link met.
    std::uint64_t logicalBytes = 0;
    // Allocated bytes, each file identity once.
    std::uint64_t uniqueAllocatedBytes = 0;
    // Links passed over because their file had already been counted.
    std::int64_t hardLinkCount = 0;
    bool allocatedSizeWasUnavailable = false;
    // Private (unshared) bytes per top-level entry, files directly below the root included.
    EntryByteMap generatedAllocatedBytes;
    // Allocated bytes that copy-on-write clones share.
    std::uint64_t generatedCloneSharedBytes = 0;
    // Top-level entries with a ".git" two or more levels below the root.
    std::set<std::string> nestedRepositoryNames;
    // Top-level entries below which something could not be read.
    std::set<std::string> unreadableEntryNames;

    bool operator==(const StorageMeasurement&) const = default;
};

} // namespace korvane::storage
