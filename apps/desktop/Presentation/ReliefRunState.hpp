#pragma once

#include "Presentation/ReliefStep.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// What the Free Space Now sheet shows of a run: its rows and totals, when it ran, and what it
// leaves for the user (the review it opens last, its receipt).
struct ReliefRunState {
    std::vector<ReliefRow> rows;
    std::uint64_t freedBytes = 0;
    std::uint64_t movedBytes = 0;
    std::optional<std::uint64_t> availableBefore;
    std::optional<records::Date> startedAt;
    std::optional<records::Date> finishedAt;
    std::optional<std::string> opensLast;
    std::optional<std::string> receiptID;
    std::optional<double> duration;
};

} // namespace korvane::desktop
