#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>

namespace korvane::safety {

// One item moved to the Trash.
struct TrashedItem {
    // Where it lies in the Trash. Always known for our own Trash; a move whose
    // place went unreported is still a move, recorded with what is known.
    std::optional<records::FileURL> url;
    // platform::encodedDevice of st_dev and st_ino of the moved item; both
    // absent when it could not be examined after the move.
    std::optional<std::int64_t> device;
    std::optional<std::uint64_t> inode;
    // Its birth time (statx stx_btime, nanoseconds since 1970) where the file system keeps
    // one: Put Back tells a reused inode number by it.
    std::optional<std::int64_t> birthTime = std::nullopt;
    // The folder it was moved from, read from the descriptor the move went through.
    std::optional<records::FolderIdentity> folder = std::nullopt;

    bool operator==(const TrashedItem&) const = default;
};

} // namespace korvane::safety
