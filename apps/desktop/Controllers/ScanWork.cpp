/*
 * Runs a scan over one or more locations and turns what it finds into recommendations. The default
 * work scans a location, gathers merged branch names while that scan runs, builds a recommendation
 * context from both and hands it to the engine. For several locations, scanAll runs the given work
 * on one after another, shifts its progress reports by what earlier locations contributed, and
 * joins the outputs. Both scanAll and recommendationContext signal cancellation by throwing, so a
 * cancelled call returns no partial output.
 */
#include "Controllers/ScanWork.hpp"

#include "korvane/advisor/AgentDetector.hpp"
#include "korvane/advisor/MergedBranches.hpp"
#include "korvane/git/CanonicalPath.hpp"
#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace korvane::desktop {

ScanWork::Work ScanWork::defaultWork()
{
    return [](const records::FileURL& location, const CancellationQuery& isCancelled,
              const ProgressSink& progress) -> Output {
        // A scanner of its own per location: nothing is shared between pool threads.
        scanner::ProjectScanner projectScanner(git::GitRepositoryDiscoverer(git::GitCommandRunner()),
                                               storage::StorageMeasurer(),
                                               std::make_shared<scanner::GitCLITrackingProvider>(git::GitCommandRunner(), isCancelled));
        // Each repository's merged branches are asked on the scan's pool, beside its other Git work.
        std::mutex mutex;
        // Captured by reference in readMerged together with the mutex, so the reader must not be
        // called once this function has returned.
        MergedBranchNames merged;
        const git::GitRepositoryDiscoverer discoverer{git::GitCommandRunner()};
        auto readMerged = [&](const records::RepositoryRecord& repository, const scanner::ProjectScanner::CancellationTest&) {
            // Git is asked before the lock is taken, so a slow repository doesn't hold up the
            // others. If this throws, nothing is stored, and the lookup in recommendationContext
            // then finds no entry and skips the repository.
            auto names = discoverer.mergedBranchNames(repository.root, "main");
            std::lock_guard lock(mutex);
            merged.emplace(repository.root.path(), std::move(names));
        };
        auto result = projectScanner.scan(location, isCancelled, progress, readMerged);
        auto context = recommendationContext(result, isCancelled, &merged);
        auto recommendations = advisor::RecommendationEngine().recommend(result.projects, context, records::Date::now());
        // The result is moved only here, after the context and the recommendations have read its
        // projects.
        return {std::move(result), std::move(recommendations)};
    };
}

ScanWork::UsageReader ScanWork::defaultUsageReader()
{
    // A detector is made for each call, so the returned reader carries no state from one call to
    // the next.
    return [](const std::vector<records::FileURL>& folders) { return safety::ProcessUsageDetector().usage(folders); };
}

// Works in two passes: a marker check on each project's folder, then the merged-branch finder with
// a reader that answers from known or from Git. The keys looked up in known must be formed as
// defaultWork stores them, from the path of the repository's root.
advisor::RecommendationContext ScanWork::recommendationContext(const scanner::ScanResult& result,
                                                               const CancellationQuery& isCancelled,
                                                               const MergedBranchNames* known)
{
    advisor::RecommendationContext context;
    const advisor::AgentDetector detector;
    for (const auto& project : result.projects) {
        if (isCancelled()) throw records::CancellationError();
        if (!detector.detect(project.path).empty()) context.agentWorkspaceProjectIDs.insert(project.id);
    }
    // Merged branches are matched within the repository that lists the project's folder, so two
    // repositories with the same folder name keep theirs apart. The finder skips a repository
    // whose reader throws, so a cancellation is noted here and raised after it.
    bool cancelled = false;
    const git::GitRepositoryDiscoverer discoverer{git::GitCommandRunner()};
    context.mergedBranchProjectIDs = advisor::MergedBranchProjects::find(
        result.repositories, result.projects, [&](const records::RepositoryRecord& repository) {
            // Once cancelled is set, it stays set, so the reader refuses each later repository at
            // once without asking Git or the query again.
            if (cancelled || isCancelled()) {
                cancelled = true;
                throw records::CancellationError();
            }
            if (known) {
                // A repository whose answer failed is skipped, as a reader that throws is.
                auto found = known->find(repository.root.path());
                if (found == known->end()) throw std::runtime_error("no merged branches for " + repository.root.path());
                return found->second;
            }
            return discoverer.mergedBranchNames(repository.root, "main");
        });
    if (cancelled) throw records::CancellationError();
    return context;
}

bool ScanWork::samePath(const records::FileURL& a, const records::FileURL& b)
{
    return git::CanonicalPath::of(a).path() == git::CanonicalPath::of(b).path();
}

ScanWork::Output ScanWork::scanAll(const std::vector<records::FileURL>& locations, const Work& work,
                                   const CancellationQuery& isCancelled, const ProgressSink& progress,
                                   const std::function<records::Date()>& now)
{
    // With no locations there is nothing to return, so an empty list ends the same way as a
    // cancelled scan.
    if (locations.empty()) throw records::CancellationError();
    // A single location needs no merging: its output, its progress reports and their completed
    // phase pass through unchanged.
    if (locations.size() == 1) return work(locations.front(), isCancelled, progress);

    std::vector<records::RepositoryRecord> repositories;
    std::vector<records::ProjectRecord> projects;
    std::vector<records::ScanIssue> issues;
    std::vector<advisor::Recommendation> recommendations;
    std::unordered_set<std::string> repositoryIDs;
    std::unordered_set<std::string> projectIDs;

    for (std::size_t i = 0; i < locations.size(); ++i) {
        // Checked before each location; throwing here drops what earlier locations have already
        // contributed.
        if (isCancelled()) throw records::CancellationError();
        const bool isLast = i + 1 == locations.size();
        // The earlier list and counts are fixed before this location starts, so each report is
        // shifted by the same amount. With 3 repositories already merged, a report of 2 discovered
        // reaches the sink as 5.
        const auto mergedRepositories = repositories;
        const auto earlierRepositories = static_cast<std::int64_t>(repositories.size());
        const auto earlierProjects = static_cast<std::int64_t>(projects.size());
        const auto earlierIssues = static_cast<std::int64_t>(issues.size());
        // Refers to locals of this loop pass, so the work must not keep or call it after
        // returning.
        ProgressSink wrapped = [&](const scanner::ScanProgress& report) {
            scanner::ScanProgress merged = report;
            merged.discoveredRepositories += earlierRepositories;
            merged.totalRepositories += earlierRepositories;
            merged.measuredProjects += earlierProjects;
            merged.totalProjects += earlierProjects;
            merged.issueCount += earlierIssues;
            // A report without a repository list stays without one; otherwise the earlier
            // repositories are put in front of its own.
            if (!report.repositories.empty()) {
                merged.repositories = mergedRepositories;
                merged.repositories.insert(merged.repositories.end(), report.repositories.begin(),
                                           report.repositories.end());
            }
            using Phase = scanner::ScanProgress::Phase;
            // A listener must see completed once at most from the whole scan's last location, so
            // an earlier location's completion is shown as measuring.
            if (!isLast && merged.phase == Phase::completed) merged.phase = Phase::measuring;
            progress(merged);
        };
        auto output = work(locations[i], isCancelled, wrapped);
        // The insert succeeds only for an id not seen before, so when two locations overlap, the
        // record from the earlier one stays and the later one is dropped.
        for (auto& repository : output.result.repositories)
            if (repositoryIDs.insert(repository.id).second) repositories.push_back(std::move(repository));
        for (auto& project : output.result.projects)
            if (projectIDs.insert(project.id).second) projects.push_back(std::move(project));
        issues.insert(issues.end(), output.result.issues.begin(), output.result.issues.end());
        recommendations.insert(recommendations.end(), output.recommendations.begin(), output.recommendations.end());
    }
    // The merged result carries the first location, and its time is read here, after the last
    // location has finished.
    scanner::ScanResult result{locations.front().standardized(), now(), std::move(repositories), std::move(projects),
                               std::move(issues)};
    return {std::move(result), std::move(recommendations)};
}

} // namespace korvane::desktop
