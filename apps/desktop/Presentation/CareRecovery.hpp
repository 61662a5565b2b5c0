#pragma once

#include "Presentation/CareCalendar.hpp"
#include "Presentation/DiskAlert.hpp"

#include <korvane/charts/TrendLayout.hpp>
#include <korvane/records/CleanupReceipt.hpp>
#include <korvane/records/Date.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The space cleanups gave back, per week and per calendar month.
class CareRecovery {
public:
    CareRecovery() = delete;

    struct Week {
        records::Date start;
        std::uint64_t manualBytes = 0;
        std::uint64_t autopilotBytes = 0;
        bool operator==(const Week&) const = default;
    };
    struct Month {
        std::uint64_t bytes = 0;
        int count = 0;
        bool operator==(const Month&) const = default;
    };

    static constexpr std::string_view autopilotPrefix = "devdata:auto:";
    static constexpr std::string_view freeSpaceRunPrefix = "cleanup:";

    // Only what really came back: completed, partial and emptied cleanups, and never the umbrella
    // receipt of a free-space-now run, whose steps keep receipts of their own.
    static bool countsAsRecovered(const records::CleanupReceipt& receipt);
    static std::uint64_t recoveredBytes(const std::vector<records::CleanupReceipt>& receipts);
    static bool isAutopilotPrune(const records::CleanupReceipt& receipt);

    // Oldest first, ending with the week that holds `now`.
    static std::vector<Week> weeks(const std::vector<records::CleanupReceipt>& receipts, int count, records::Date now,
                                   const CareCalendar& calendar);
    static Month month(const std::vector<records::CleanupReceipt>& receipts, records::Date now,
                       const CareCalendar& calendar);
};

// A weekly moment of the Gregorian calendar (weekday 1 is Sunday).
struct WeeklySlot {
    int weekday = 1;
    int hour = 0;
    int minute = 0;
};

// The weekly moment the automatic safe clean becomes due: Sundays at 03:00.
struct WeeklySafeClean {
    static constexpr WeeklySlot slot{1, 3, 0};

    // The first slot strictly after `after`: a slot a clock change skips falls on the first
    // time after it, a repeated one on its first occurrence.
    static std::optional<records::Date> nextSlot(records::Date after, const CareCalendar& calendar);
};

class MonthlyReport {
public:
    MonthlyReport() = delete;

    // "2026-03"
    static std::string monthKey(records::Date date, const CareCalendar& calendar);
    // From the first Monday 09:00 of a month not yet reported.
    static bool isDue(const std::optional<std::string>& lastMonth, records::Date now, const CareCalendar& calendar);
    // The report of the month before the one holding `now`; none when there is nothing to say.
    static std::optional<DiskAlert> make(const std::vector<records::CleanupReceipt>& receipts,
                                         const std::vector<charts::TrendPoint>& free, records::Date now,
                                         const CareCalendar& calendar);
};

} // namespace korvane::desktop
