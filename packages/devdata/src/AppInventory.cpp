#include "korvane/devdata/AppInventory.hpp"

#include <cmath>

namespace korvane::devdata {

std::uint64_t InstalledApp::dataBytes() const
{
    std::uint64_t sum = 0;
    for (const auto& location : dataLocations) sum += location.bytes;
    return sum;
}

std::optional<std::int64_t> InstalledApp::idleDays(models::Date now) const
{
    if (!lastUsed) return std::nullopt;
    const double days = std::trunc(now.timeIntervalSince(*lastUsed) / 86'400);
    return days > 0 ? static_cast<std::int64_t>(days) : 0;
}

std::uint64_t AppInventory::appBytes() const
{
    std::uint64_t sum = 0;
    for (const auto& app : apps) sum += app.totalBytes();
    return sum;
}

std::uint64_t AppInventory::leftoverBytes() const
{
    std::uint64_t sum = 0;
    for (const auto& leftover : leftovers) sum += leftover.bytes;
    return sum;
}

std::uint64_t AppInventory::installerBytes() const
{
    std::uint64_t sum = 0;
    for (const auto& installer : installers) sum += installer.bytes;
    return sum;
}

} // namespace korvane::devdata
