/*
 * Plain value types for positions, extents and axis-aligned rectangles; a rectangle stores its
 * origin and size, and its far edges and centre are computed from them. Nothing is validated, so a
 * negative width or height is carried along as it is.
 */
#pragma once

#include <algorithm>

// Plane geometry in points; y grows downward in the views.
namespace korvane::charts {

struct Point {
    double x = 0;
    double y = 0;

    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }
    constexpr Point origin() const { return {x, y}; }
    constexpr Size size() const { return {width, height}; }

    // The size shrinks by twice the inset and can turn negative: a width of 10 inset by 6 becomes
    // -2.
    constexpr Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    constexpr bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }

    constexpr bool operator==(const Rect&) const = default;
};

} // namespace korvane::charts
