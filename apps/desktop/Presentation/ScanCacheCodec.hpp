#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/persistence/ScanRecords.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <cstdint>
#include <optional>

namespace korvane::desktop {

// A scan result read back from the scan cache, with when the cache was written.
struct CachedScan {
    scanner::ScanResult result;
    records::Date savedAt;

    bool operator==(const CachedScan&) const = default;
};

struct ScanCacheCodec {
    ScanCacheCodec() = delete;

    // The only payload version written: the JSON form of a scan result.
    static constexpr std::int64_t version = 1;

    // Nothing for another version or a payload that is not a scan result's JSON form; never throws.
    // Callable from any thread.
    static std::optional<CachedScan> decode(const persistence::ScanCacheRecord& record);
};

} // namespace korvane::desktop
