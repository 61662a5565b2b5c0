#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/StorageEstimate.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::safety {

// The folder the review saw, and the folder holding it: a folder put in its place later
// (renamed in from elsewhere in the project, say) is not this one, whatever its name.
struct CandidatePin {
    platform::ItemIdentity parent;
    platform::ItemIdentity item;

    bool operator==(const CandidatePin&) const = default;

    // Read with no link followed on the way; absent when either can't be read.
    static std::optional<CandidatePin> read(const records::FileURL& path);
    // Whether `now`, read from the disk, is still the same pair.
    bool holds(const CandidatePin& now) const;

    records::json::Json toJSON() const;
    static CandidatePin fromJSON(const records::json::Json& value);
};

// A folder a cleanup may move, with why it is safe.
struct CleanupCandidate {
    // Standardizes `path`; `id` is its path text.
    CleanupCandidate(const records::FileURL& path, std::string reason, std::uint64_t estimatedBytes);

    std::string id;
    records::FileURL path;
    std::string reason;
    std::uint64_t estimatedBytes = 0;
    // Taken when the plan is made; absent in a plan stored before pins were kept, whose
    // candidates are then never moved.
    std::optional<CandidatePin> pin;

    bool operator==(const CleanupCandidate&) const = default;

    records::json::Json toJSON() const;
    static CleanupCandidate fromJSON(const records::json::Json& value);
};

// A path that stays, with why.
struct ProtectedPathReason {
    ProtectedPathReason(const records::FileURL& path, std::string reason);

    std::string id;
    records::FileURL path;
    std::string reason;

    bool operator==(const ProtectedPathReason&) const = default;

    records::json::Json toJSON() const;
    static ProtectedPathReason fromJSON(const records::json::Json& value);
};

// What one cleanup of one project will move, fingerprinted against the disk.
struct CleanupPlan {
    // A review stays valid this many seconds, and no longer.
    static constexpr double maximumAge = 600.0;

    // `id` becomes projectID + ":" + fingerprint.
    CleanupPlan(std::string projectID, records::CleanupMode mode, std::vector<CleanupCandidate> candidates,
                std::vector<ProtectedPathReason> protectedReasons, std::string fingerprint, records::Date createdAt);

    std::string id;
    std::string projectID;
    records::CleanupMode mode;
    std::vector<CleanupCandidate> candidates;
    std::vector<ProtectedPathReason> protectedReasons;
    // SHA-256, 64 lower-case hexadecimal digits.
    std::string fingerprint;
    records::Date createdAt;

    std::uint64_t estimatedBytes() const;

    bool operator==(const CleanupPlan&) const = default;

    records::json::Json toJSON() const;
    // The stored id is kept as it is; a plan without `createdAt` is as old as can be.
    static CleanupPlan fromJSON(const records::json::Json& value);
};

} // namespace korvane::safety
