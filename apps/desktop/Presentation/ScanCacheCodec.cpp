#include "Presentation/ScanCacheCodec.hpp"

#include <exception>

namespace korvane::desktop {

std::optional<CachedScan> ScanCacheCodec::decode(const persistence::ScanCacheRecord& record)
{
    if (record.version != version) return std::nullopt;
    try {
        auto json = records::json::Json::parse(record.payload);
        return CachedScan{scanner::ScanResult::fromJSON(json), record.savedAt};
    } catch (const std::exception&) {
        // An unreadable cache only means there is nothing to show before the first scan.
        return std::nullopt;
    }
}

} // namespace korvane::desktop
