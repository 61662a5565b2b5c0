#pragma once

#include "korvane/advisor/DiskLevel.hpp"
#include "korvane/records/Date.hpp"

#include <optional>

namespace korvane::advisor {

// Decides whether a disk warning may be shown now; owned by one holder for the whole run.
struct AlertThrottle {
    double repeatInterval = 0;
    DiskLevel lastLevel = DiskLevel::ok;
    std::optional<records::Date> lastAlert;
    std::optional<records::Date> snoozedUntil;

    explicit AlertThrottle(double repeatInterval) : repeatInterval(repeatInterval) {}

    // A worse level warns at once, the same level again only after the repeat
    // interval; levels are recorded even while snoozed.
    bool shouldAlert(DiskLevel level, records::Date now);
    void snooze(records::Date until) { snoozedUntil = until; }
};

} // namespace korvane::advisor
