#pragma once

#include "korvane/advisor/DiskLevel.hpp"
#include "korvane/advisor/DiskThresholds.hpp"

#include <cstdint>

namespace korvane::advisor {

namespace DiskPressure {

// A level is left for a better one only with this margin above its threshold,
// so that the level does not flicker around a threshold.
inline constexpr double hysteresis = 1.25;

DiskLevel level(std::uint64_t available, const DiskThresholds& thresholds, DiskLevel previous);

} // namespace DiskPressure

} // namespace korvane::advisor
