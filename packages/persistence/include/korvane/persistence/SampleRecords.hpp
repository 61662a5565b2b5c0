#pragma once

#include "korvane/models/Date.hpp"

#include <cstdint>
#include <string>

namespace korvane::persistence {

struct DevDataSizeRecord {
    std::string targetID;
    models::Date measuredAt;
    std::uint64_t bytes = 0;
    bool operator==(const DevDataSizeRecord&) const = default;
};

struct DailySampleRecord {
    std::string series;
    std::string key;
    models::Date day;
    std::int64_t value = 0;
    bool operator==(const DailySampleRecord&) const = default;
};

} // namespace korvane::persistence
