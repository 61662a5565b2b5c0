#pragma once

#include "korvane/advisor/MergedBranches.hpp"
#include "korvane/advisor/Recommendation.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::advisor {

// What the scan learned beside the records; every set holds project ids.
struct RecommendationContext {
    // These get no recommendation at all.
    std::unordered_set<std::string> lockedProjectIDs;
    std::unordered_set<std::string> agentWorkspaceProjectIDs;
    MergedBranchProjects mergedBranchProjectIDs;
};

struct RecommendationEngine {
    // At most one per project, in the order of the projects given. Only a
    // dormant project is called dormant or unused; an active or recent one is
    // suggested only as an agent workspace or a merged branch.
    std::vector<Recommendation> recommend(const std::vector<records::ProjectRecord>& projects,
                                          const RecommendationContext& context, records::Date now) const;
    std::vector<Recommendation> recommend(const std::vector<records::ProjectRecord>& projects, records::Date now) const;
};

} // namespace korvane::advisor
