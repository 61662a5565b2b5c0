#pragma once

#include "Presentation/ComputerPaths.hpp"
#include "Presentation/DiskBreakdown.hpp"

#include <korvane/charts/TrendLayout.hpp>
#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/CleanupReceipt.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/records/FileURL.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the My Computer screen draws beside the breakdown: the biggest contributors of each kind and the
// markers of past cleanups on the free-space trend.
namespace korvane::desktop::ComputerMap {

struct Contributor {
    std::string name;
    std::uint64_t bytes = 0;
    std::optional<records::FileURL> url{};

    // The URL's path, or the name without one.
    std::string id() const { return url ? url->path() : name; }
    bool operator==(const Contributor&) const = default;
};

// Contributors of one kind from the same folders the breakdown counts, largest first, none of 0 bytes,
// at most `limit`.
std::vector<Contributor> contributors(DiskBreakdown::Kind kind, const devdata::DiskMap& map,
                                      const std::vector<devdata::DevDataMeasurement>& measurements,
                                      const std::optional<devdata::AppInventory>& inventory, const ComputerPaths& paths, int limit);
std::vector<Contributor> contributors(DiskBreakdown::Kind kind, const devdata::DiskMap& map,
                                      const std::vector<devdata::DevDataMeasurement>& measurements,
                                      const std::optional<devdata::AppInventory>& inventory, const records::FileURL& home,
                                      int limit);

// The calendar the markers' days follow.
struct MarkerCalendar {
    std::function<records::Date(records::Date)> startOfDay;
    // The day as its abbreviated month name and day of the month.
    std::function<std::string(records::Date)> dayText;

    // Local midnight and the user's locale.
    static MarkerCalendar local();
};

// One marker per day that has a free-space point and finished cleanups, oldest first.
std::vector<charts::TrendMarker> cleanupMarkers(const std::vector<records::CleanupReceipt>& receipts,
                                                const std::vector<charts::TrendPoint>& free, const MarkerCalendar& calendar);

} // namespace korvane::desktop::ComputerMap
