#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/CleanupPlan.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// One project of a review with the plan built for it.
struct CleanupReviewItem {
    records::ProjectRecord project;
    safety::CleanupPlan plan;

    // The plan's id: the project id, ":" and the fingerprint.
    const std::string& id() const { return plan.id; }

    bool operator==(const CleanupReviewItem&) const = default;
};

// A review waiting for confirmation, items in the order they were built.
struct CleanupReview {
    std::vector<CleanupReviewItem> items;

    // Every item's plan id joined with "," (no spaces): the review sheet's identity.
    std::string id() const;
    std::size_t candidateCount() const;

    bool operator==(const CleanupReview&) const = default;
};

// A project left out of a review because a process works in it or that could not be checked.
struct BlockedProject {
    records::ProjectRecord project;
    safety::ProjectUsage usage;

    std::string message() const;

    bool operator==(const BlockedProject&) const = default;
};

struct CleanupPlanBuildResult {
    std::vector<CleanupReviewItem> reviewItems;
    std::vector<BlockedProject> blockedProjects;
    std::vector<std::string> failures;

    // Reads the process table once for every project, then plans each idle one. Stops early,
    // with what it gathered, once `isCancelled` answers true. Runs off the main thread.
    static CleanupPlanBuildResult make(const std::vector<records::ProjectRecord>& projects, records::CleanupMode mode,
                                       const safety::ProcessUsageDetector& detector,
                                       const std::function<bool()>& isCancelled = {});

    bool operator==(const CleanupPlanBuildResult&) const = default;
};

// One distinct record per project id (a later record replaces an earlier one), ordered by
// repository name as a person reads it, ignoring case; equal names keep a fixed order by path.
std::vector<records::ProjectRecord> reviewOrder(const std::vector<records::ProjectRecord>& projects);

// What executing one review item produced.
struct CleanupReviewOutcomeItem {
    CleanupReviewItem item;
    // Absent when the run stopped before a receipt was written.
    std::optional<records::CleanupReceipt> receipt;
    // Why the project did not run to its normal end.
    std::optional<std::string> interruption;
    // The plan had passed its age limit before this project's turn.
    bool expired = false;
    // A receipt write of this project's run failed because the disk had no room.
    bool noRoom = false;

    bool operator==(const CleanupReviewOutcomeItem&) const = default;
};

struct CleanupReviewOutcome {
    std::vector<CleanupReviewOutcomeItem> items;

    // The receipts of the items that have one, in item order.
    std::vector<records::CleanupReceipt> receipts() const;

    bool operator==(const CleanupReviewOutcome&) const = default;
};

} // namespace korvane::desktop
