/*
 * Chooses at most one cleanup suggestion for each project and words its explanation. Each project
 * passes through exclusion checks, then through a fixed order of reasons in which the first match
 * wins. The context supplies the locked, agent and merged ids, while the record supplies state,
 * size and last activity. Nothing is kept between calls, and the current time is passed in, so
 * equal input gives equal advice.
 */
#include "korvane/advisor/RecommendationEngine.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace korvane::advisor {

using records::ProjectRecord;
using records::ProjectState;
using records::json::Json;

namespace {

// Decimal units with one fraction digit; fmt formats with a point whatever the locale.
std::string formatBytes(std::uint64_t bytes)
{
    auto value = static_cast<double>(bytes);
    // The unit is chosen from the exact integer, with 1,000 as the first KB value: 999 gives "999
    // bytes" and 1,500,000 gives "1.5 MB".
    if (bytes < 1'000) return fmt::format("{} bytes", bytes);
    if (bytes < 1'000'000) return fmt::format("{:.1f} KB", value / 1e3);
    if (bytes < 1'000'000'000) return fmt::format("{:.1f} MB", value / 1e6);
    return fmt::format("{:.1f} GB", value / 1e9);
}

// Whole days since the last source change, at least 1.
std::int64_t daysSince(records::Date last, records::Date now)
{
    double days = std::trunc(now.timeIntervalSince(last) / 86'400);
    // Covers less than two days, a last change later than now, and NaN, so the text never says
    // zero or negative days. 47 hours truncate to 1 day, and 49 hours to 2.
    if (!(days >= 2)) return 1;
    // Saturates before the cast, which would be undefined for a value beyond the integer's range.
    if (days >= 9.2e18) return INT64_MAX;
    return static_cast<std::int64_t>(days);
}

std::string dayCount(std::int64_t days) { return days == 1 ? "1 day" : fmt::format("{} days", days); }

std::optional<Recommendation> recommendation(const ProjectRecord& project, const RecommendationContext& context,
                                             records::Date now)
{
    // Comes first so that a lock overrides every reason below.
    if (context.lockedProjectIDs.count(project.id)) return std::nullopt;
    bool dormant = project.state == ProjectState::dormant;
    // A project that is not dormant needs something to reclaim; a dormant one passes even with 0
    // bytes.
    if (!dormant && project.reclaimableBytes == 0) return std::nullopt;

    const std::string days = dayCount(daysSince(project.lastSourceActivity, now));
    const std::string size = formatBytes(project.reclaimableBytes);
    auto make = [&](RecommendationKind kind, std::string explanation) {
        return Recommendation(project.id, kind, project.reclaimableBytes, std::move(explanation));
    };

    // The agent reason precedes the merged one, so a project in both sets is reported only as an
    // agent workspace. Neither test looks at dormancy, which lets active projects through.
    if (context.agentWorkspaceProjectIDs.count(project.id))
        return make(RecommendationKind::agentWorkspace,
                    fmt::format("A known coding-agent workspace marker is present in {}, which has had no source changes "
                                "for {} and contains {} of rebuildable data.",
                                project.branchName, days, size));
    if (context.mergedBranchProjectIDs.contains(project.id))
        return make(RecommendationKind::mergedBranch,
                    fmt::format("The {} branch is merged and has had no source changes for {}; {} of rebuildable data can "
                                "be reviewed.",
                                project.branchName, days, size));
    // The two remaining reasons rest on inactivity alone, so other states stop here.
    if (!dormant) return std::nullopt;
    if (project.isGitWorktree)
        return make(RecommendationKind::dormantWorktree,
                    fmt::format("Your {} worktree has had no source changes for {} and contains {} of rebuildable "
                                "dependencies.",
                                project.branchName, days, size));
    return make(RecommendationKind::unusedEnvironment,
                fmt::format("This project has had no source changes for {} and contains {} of rebuildable data.", days,
                            size));
}

} // namespace

std::vector<Recommendation> RecommendationEngine::recommend(const std::vector<ProjectRecord>& projects,
                                                            const RecommendationContext& context, records::Date now) const
{
    std::vector<Recommendation> out;
    // Projects without a suggestion are skipped, leaving no gap in the result.
    for (const auto& project : projects)
        if (auto r = recommendation(project, context, now)) out.push_back(std::move(*r));
    return out;
}

std::vector<Recommendation> RecommendationEngine::recommend(const std::vector<ProjectRecord>& projects, records::Date now) const
{
    // With an empty context nothing is locked, marked or merged, so only dormant projects can get
    // a suggestion.
    return recommend(projects, RecommendationContext{}, now);
}

} // namespace korvane::advisor
