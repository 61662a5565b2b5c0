/*
 * Maps values linearly to positions and back, and picks round steps for an axis. niceTicks() puts
 * its limits in order and widens an empty span before niceStep() takes a logarithm, which needs a
 * positive span.
 */
#include "korvane/charts/ChartScale.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::charts {

double LinearScale::position(double v) const
{
    const double span = domainMax - domainMin;
    if (!(span != 0)) return (rangeMin + rangeMax) / 2;
    return rangeMin + (v - domainMin) / span * (rangeMax - rangeMin);
}

double LinearScale::value(double p) const
{
    const double range = rangeMax - rangeMin;
    if (!(range != 0)) return domainMin;
    return domainMin + (p - rangeMin) / range * (domainMax - domainMin);
}

namespace {

double niceStep(double span, int count)
{
    // Splits the raw step into a power of ten and a factor: a span of 95 in 4 intervals gives
    // 23.75, so 10 and 2.375, and the step becomes 20.
    const double raw = span / std::max(count, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normalized = raw / magnitude;
    if (normalized < 1.5) return magnitude;
    if (normalized < 3) return 2 * magnitude;
    if (normalized < 7) return 5 * magnitude;
    return 10 * magnitude;
}

} // namespace

AxisTicks niceTicks(double lower, double upper, int desiredCount)
{
    if (lower > upper) std::swap(lower, upper);
    if (lower == upper) {
        if (lower == 0) {
            upper = 1;
        } else {
            const double half = std::abs(lower) / 2;
            lower -= half;
            upper += half;
        }
    }
    const double step = niceStep(upper - lower, desiredCount);
    // Rounding outward makes 0 to 95 with step 20 run from 0 to 100.
    const double first = std::floor(lower / step);
    const double last = std::ceil(upper / step);
    AxisTicks ticks;
    ticks.lower = first * step;
    ticks.upper = last * step;
    // Multiplying rather than adding keeps every value free of accumulated error.
    for (double i = first; i <= last; ++i) ticks.values.push_back(i * step);
    return ticks;
}

int desiredTickCount(double length)
{
    // 200 points give 4 intervals; 30 points would give 1 and are raised to 2.
    return std::clamp(static_cast<int>(std::lround(length / 45)), 2, 6);
}

} // namespace korvane::charts
