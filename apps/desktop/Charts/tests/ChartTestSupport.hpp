/*
 * Lets tests print rectangles and points in failure messages and compare rectangles within a
 * tolerance.
 */
#pragma once

#include "korvane/charts/Geometry.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace korvane::charts {

// Declared in the namespace of Rect so that GoogleTest finds it by argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

// Equal within floating-point error of arithmetic on values near 1 to 1000.
inline ::testing::AssertionResult nearlyEqual(const Rect& actual, const Rect& expected, double tolerance = 1e-9)
{
    // The tolerance applies to each field separately and includes its limit. A NaN on either side
    // compares false and so fails.
    const auto close = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.x, expected.x) && close(actual.y, expected.y) && close(actual.width, expected.width) &&
        close(actual.height, expected.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

} // namespace korvane::charts
