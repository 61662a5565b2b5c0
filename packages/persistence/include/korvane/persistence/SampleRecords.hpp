/*
 * Plain value records for byte measurements and daily sample values, each compared field by field.
 */
#pragma once

#include "korvane/records/Date.hpp"

#include <cstdint>
#include <string>

namespace korvane::persistence {

struct DevDataSizeRecord {
    std::string targetID;
    records::Date measuredAt;
    std::uint64_t bytes = 0;
    bool operator==(const DevDataSizeRecord&) const = default;
};

// The daily_samples table keys on series, key and day together.
struct DailySampleRecord {
    std::string series;
    std::string key;
    records::Date day;
    std::int64_t value = 0;
    bool operator==(const DailySampleRecord&) const = default;
};

} // namespace korvane::persistence
