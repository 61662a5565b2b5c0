#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/safety/CleanupPlan.hpp"
#include "korvane/safety/SafetyPolicy.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::safety {

// A receipt's final figures from the results recorded so far.
struct CleanupTotals {
    CleanupTotals(const std::vector<records::CandidateResult>& results, const CleanupPlan& plan);

    static bool succeeded(const records::CandidateResult& result);

    records::CleanupStatus status = records::CleanupStatus::canceled;
    // The cleaned candidates' path texts, in plan order.
    std::vector<std::string> paths;
    // The plan's estimate for the cleaned candidates.
    std::uint64_t estimatedBytes = 0;

    bool operator==(const CleanupTotals&) const = default;
};

// Carries out one reviewed plan: refuses it unless confirmed, non-empty, at most
// 600 s old, still matching the disk and not in use; then, after the planned
// receipt is written, checks, moves and records each folder in plan order and
// stops at the first result it cannot record. Holds no state.
class CleanupExecutor {
public:
    // Blocks the calling thread. Throws only SafetyEngineError.
    records::CleanupReceipt execute(const CleanupPlan& plan, const records::ProjectRecord& project,
                                   const SafetyPolicy& policy, bool confirmation, const std::string& receiptID,
                                   records::Date createdAt, const CleanupExecutionHooks& hooks) const;

    static records::CleanupReceipt plannedReceipt(const CleanupPlan& plan, const records::ProjectRecord& project,
                                                 const std::string& id, records::Date createdAt);
};

} // namespace korvane::safety
