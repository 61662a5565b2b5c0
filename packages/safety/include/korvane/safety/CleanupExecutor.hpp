#pragma once

#include "korvane/models/CleanupReceipt.hpp"
#include "korvane/models/Date.hpp"
#include "korvane/models/ProjectRecord.hpp"
#include "korvane/safety/CleanupExecutionHooks.hpp"
#include "korvane/safety/CleanupPlan.hpp"
#include "korvane/safety/SafetyPolicy.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::safety {

// A receipt's final figures from the results recorded so far.
struct CleanupTotals {
    CleanupTotals(const std::vector<models::CandidateResult>& results, const CleanupPlan& plan);

    static bool succeeded(const models::CandidateResult& result);

    models::CleanupStatus status = models::CleanupStatus::canceled;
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
    models::CleanupReceipt execute(const CleanupPlan& plan, const models::ProjectRecord& project,
                                   const SafetyPolicy& policy, bool confirmation, const std::string& receiptID,
                                   models::Date createdAt, const CleanupExecutionHooks& hooks) const;

    static models::CleanupReceipt plannedReceipt(const CleanupPlan& plan, const models::ProjectRecord& project,
                                                 const std::string& id, models::Date createdAt);
};

} // namespace korvane::safety
