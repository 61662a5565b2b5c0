#pragma once

#include <vector>

namespace korvane::charts {

// A linear map from a value domain onto a range of positions; an empty domain maps
// every value to the middle of the range.
struct LinearScale {
    double domainMin = 0;
    double domainMax = 1;
    double rangeMin = 0;
    double rangeMax = 1;

    double position(double value) const;
    double value(double position) const;
};

// Automatic axis values: a step of 1, 2 or 5 × 10^k giving about `desiredCount`
// intervals, and the domain widened outward to whole steps.
struct AxisTicks {
    double lower = 0;
    double upper = 1;
    std::vector<double> values;

    bool operator==(const AxisTicks&) const = default;
};

// `lower` and `upper` must be finite; an empty span becomes 0 to 1 when both are 0,
// otherwise a span around the value.
AxisTicks niceTicks(double lower, double upper, int desiredCount);

// How many intervals suit an axis of `length` points.
int desiredTickCount(double length);

} // namespace korvane::charts
