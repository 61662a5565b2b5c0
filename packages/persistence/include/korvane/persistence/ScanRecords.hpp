#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::persistence {

// The last finished scan of one folder. The payload is opaque here: the caller
// encodes and decodes its scan result and chooses the format version.
struct ScanCacheRecord {
    records::FileURL root;
    std::int64_t version = 0;
    records::Date savedAt;
    std::string payload; // bytes, stored unchanged
    bool operator==(const ScanCacheRecord&) const = default;
};

struct ScanSnapshot {
    std::string id;
    records::FileURL root;
    records::Date scannedAt;
    std::int64_t projectCount = 0;
    std::int64_t repositoryCount = 0;
    std::optional<std::string> payload; // bytes
    bool operator==(const ScanSnapshot&) const = default;
};

struct CleanupManifest {
    std::string id;
    std::string receiptID;
    std::string projectID;
    records::Date createdAt;
    std::vector<std::string> paths;
    bool operator==(const CleanupManifest&) const = default;
};

} // namespace korvane::persistence
