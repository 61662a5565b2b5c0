#pragma once

#include "Models/KVColor.hpp"

#include <QString>

namespace korvane::desktop {

// One part of a whole, for the ring and the proportion bar; `id` is unique within a chart.
struct ChartPart {
    QString id;
    QString label;
    double value = 0;
    KVDynamicColor color;

    bool operator==(const ChartPart&) const = default;
};

} // namespace korvane::desktop
