#pragma once

#include "korvane/records/JSONCoding.hpp"

namespace korvane::advisor {

// Ordered by value: a worse level has a greater value.
enum class DiskLevel { ok = 0, low = 1, critical = 2, emergency = 3 };

records::json::Json toJSON(DiskLevel level);
DiskLevel diskLevelFromJSON(const records::json::Json& value);

} // namespace korvane::advisor
