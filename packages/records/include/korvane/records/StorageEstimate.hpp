/*
 * Carries the byte counts of a storage estimate together with the doubts about them and the way of
 * cleaning up. ProjectRecord::storageEstimate builds one from a record, and recoveryDescription
 * words it for the user. The two enumerations have tables that give their raw texts.
 */
#pragma once

#include "korvane/records/RawValue.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::records {

// These texts are written into stored project records, so renaming one in the table makes older
// records fail to decode.
enum class StorageUncertainty { sharedPackageStore, apfsSharing, allocatedSizeUnavailable };

template <>
struct RawValues<StorageUncertainty> {
    static constexpr std::array<std::pair<StorageUncertainty, std::string_view>, 3> table{{
        {StorageUncertainty::sharedPackageStore, "sharedPackageStore"},
        {StorageUncertainty::apfsSharing, "apfsSharing"},
        {StorageUncertainty::allocatedSizeUnavailable, "allocatedSizeUnavailable"},
    }};
};

enum class CleanupMode { trash, hibernate, toolCommand };

template <>
struct RawValues<CleanupMode> {
    static constexpr std::array<std::pair<CleanupMode, std::string_view>, 3> table{{
        {CleanupMode::trash, "trash"},
        {CleanupMode::hibernate, "hibernate"},
        {CleanupMode::toolCommand, "toolCommand"},
    }};
};

// ProjectRecord::storageEstimate fills this by position. The four counts share one type, so
// swapping two of them here would still compile and silently mix up the numbers.
struct StorageEstimate {
    std::uint64_t logicalBytes = 0;
    std::uint64_t allocatedBytes = 0;
    std::uint64_t reclaimableBytes = 0;
    std::uint64_t sharedBytes = 0;
    std::vector<StorageUncertainty> uncertainty;
    CleanupMode mode = CleanupMode::trash;

    // The review sentence: what a cleanup does with the reclaimable bytes, and at most one caveat.
    std::string recoveryDescription() const;

    bool operator==(const StorageEstimate&) const = default;
};

} // namespace korvane::records
