/*
 * Works out byte totals and idle time from the stored fields on each call, keeping no cached sum.
 */
#include "korvane/devdata/AppInventory.hpp"

#include "ByteSums.hpp"

#include <cmath>
#include <functional>
#include <numeric>

namespace korvane::devdata {

std::uint64_t InstalledApp::dataBytes() const { return sumOfBytes(dataLocations); }

std::optional<std::int64_t> InstalledApp::idleDays(records::Date now) const
{
    if (!lastUsed) return std::nullopt;
    // Part days are dropped: 129,600 seconds are 1.5 days and give 1. A last use later than `now`
    // comes out negative and gives 0.
    const double days = std::trunc(now.timeIntervalSince(*lastUsed) / 86'400);
    return days > 0 ? static_cast<std::int64_t>(days) : 0;
}

std::uint64_t AppInventory::appBytes() const
{
    return std::transform_reduce(apps.begin(), apps.end(), std::uint64_t{0}, std::plus<>(),
                                 [](const InstalledApp& app) { return app.totalBytes(); });
}

std::uint64_t AppInventory::leftoverBytes() const { return sumOfBytes(leftovers); }
std::uint64_t AppInventory::installerBytes() const { return sumOfBytes(installers); }

} // namespace korvane::devdata
