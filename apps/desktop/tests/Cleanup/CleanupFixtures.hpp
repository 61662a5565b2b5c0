/*
 * Builds records by hand for tests, so that each test states only the values it checks. The values
 * fit together: a plan takes its project id from a project record, and the four result helpers
 * make the entries that go into a receipt. Nothing here touches the disk, so the paths need not
 * exist.
 */
#pragma once

#include "Presentation/CleanupReview.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/CleanupPlan.hpp"

#include <string>
#include <vector>

// Small hand-made records for the cleanup presentation tests.
namespace korvane::desktop::testing {

inline records::ProjectRecord project(const std::string& id, const std::string& repository, const std::string& branch,
                                     const std::string& path,
                                     records::PackageManager manager = records::PackageManager::npm)
{
    records::ProjectRecord record;
    record.id = id;
    record.repositoryName = repository;
    record.branchName = branch;
    record.path = records::FileURL::directory(path);
    record.packageManager = manager;
    return record;
}

// Each candidate gets the same bytesEach, so a plan with three paths and the default size holds 3
// candidates of 1000 bytes. Only project.id is read from the record; candidate paths are not
// checked against the project's folder.
inline safety::CleanupPlan plan(const records::ProjectRecord& project, const std::vector<std::string>& candidatePaths,
                                records::Date createdAt = records::Date{700'000'000}, std::uint64_t bytesEach = 1000,
                                std::vector<safety::ProtectedPathReason> kept = {})
{
    std::vector<safety::CleanupCandidate> candidates;
    for (const auto& path : candidatePaths)
        candidates.emplace_back(records::FileURL::directory(path), "Rebuildable", bytesEach);
    return safety::CleanupPlan(project.id, records::CleanupMode::trash, std::move(candidates), std::move(kept),
                               std::string(64, 'a'), createdAt);
}

inline records::CandidateResult trashed(const std::string& path)
{
    // The Trash location keeps only the last path component: "/p/a/x" becomes "/trash/files/x".
    // Two paths with the same last component therefore share one Trash location.
    return {path, records::CandidateResult::Trashed{"/trash/files/" + path.substr(path.rfind('/') + 1), 1, 2}};
}
inline records::CandidateResult removed(const std::string& path) { return {path, records::CandidateResult::Removed{}}; }
inline records::CandidateResult skipped(const std::string& path, const std::string& reason)
{
    return {path, records::CandidateResult::Skipped{reason}};
}
inline records::CandidateResult failed(const std::string& path, const std::string& message)
{
    return {path, records::CandidateResult::Failed{message}};
}

inline records::CleanupReceipt receipt(const std::string& id, records::CleanupStatus status,
                                      std::vector<records::CandidateResult> results = {},
                                      std::uint64_t bytes = 0, records::Date createdAt = records::Date{700'000'000})
{
    records::CleanupReceipt value;
    value.id = id;
    // The project id is derived from the receipt id, so receipt "r" belongs to "project-r". A test
    // that looks up project folders must use that id as its key or overwrite projectID.
    value.projectID = "project-" + id;
    value.status = status;
    value.results = std::move(results);
    value.estimatedBytes = bytes;
    value.createdAt = createdAt;
    return value;
}

} // namespace korvane::desktop::testing
