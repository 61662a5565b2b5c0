#pragma once

#include "Presentation/CleanupReview.hpp"

#include "korvane/models/CleanupReceipt.hpp"
#include "korvane/models/ProjectRecord.hpp"
#include "korvane/safety/CleanupPlan.hpp"

#include <string>
#include <vector>

// Small hand-made records for the cleanup presentation tests.
namespace korvane::desktop::testing {

inline models::ProjectRecord project(const std::string& id, const std::string& repository, const std::string& branch,
                                     const std::string& path,
                                     models::PackageManager manager = models::PackageManager::npm)
{
    models::ProjectRecord record;
    record.id = id;
    record.repositoryName = repository;
    record.branchName = branch;
    record.path = models::FileURL::directory(path);
    record.packageManager = manager;
    return record;
}

inline safety::CleanupPlan plan(const models::ProjectRecord& project, const std::vector<std::string>& candidatePaths,
                                models::Date createdAt = models::Date{700'000'000}, std::uint64_t bytesEach = 1000,
                                std::vector<safety::ProtectedPathReason> kept = {})
{
    std::vector<safety::CleanupCandidate> candidates;
    for (const auto& path : candidatePaths)
        candidates.emplace_back(models::FileURL::directory(path), "Rebuildable", bytesEach);
    return safety::CleanupPlan(project.id, models::CleanupMode::trash, std::move(candidates), std::move(kept),
                               std::string(64, 'a'), createdAt);
}

inline models::CandidateResult trashed(const std::string& path)
{
    return {path, models::CandidateResult::Trashed{"/trash/files/" + path.substr(path.rfind('/') + 1), 1, 2}};
}
inline models::CandidateResult removed(const std::string& path) { return {path, models::CandidateResult::Removed{}}; }
inline models::CandidateResult skipped(const std::string& path, const std::string& reason)
{
    return {path, models::CandidateResult::Skipped{reason}};
}
inline models::CandidateResult failed(const std::string& path, const std::string& message)
{
    return {path, models::CandidateResult::Failed{message}};
}

inline models::CleanupReceipt receipt(const std::string& id, models::CleanupStatus status,
                                      std::vector<models::CandidateResult> results = {},
                                      std::uint64_t bytes = 0, models::Date createdAt = models::Date{700'000'000})
{
    models::CleanupReceipt value;
    value.id = id;
    value.projectID = "project-" + id;
    value.status = status;
    value.results = std::move(results);
    value.estimatedBytes = bytes;
    value.createdAt = createdAt;
    return value;
}

} // namespace korvane::desktop::testing
