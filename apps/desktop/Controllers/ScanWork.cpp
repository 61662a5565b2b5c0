#include "Controllers/ScanController.hpp"

#include "korvane/advisor/AgentDetector.hpp"
#include "korvane/advisor/MergedBranches.hpp"
#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <memory>

namespace korvane::desktop {

ScanController::Work ScanController::defaultWork()
{
    return [](const records::FileURL& location, const CancellationQuery& isCancelled,
              const ProgressSink& progress) -> ScanOutput {
        // A scanner of its own per location: nothing is shared between pool threads.
        scanner::ProjectScanner projectScanner(git::GitRepositoryDiscoverer(git::GitCommandRunner()),
                                               storage::StorageMeasurer(),
                                               std::make_shared<scanner::GitCLITrackingProvider>(git::GitCommandRunner(), isCancelled));
        auto result = projectScanner.scan(location, isCancelled, progress);
        auto context = recommendationContext(result, isCancelled);
        auto recommendations = advisor::RecommendationEngine().recommend(result.projects, context, records::Date::now());
        return {std::move(result), std::move(recommendations)};
    };
}

ScanController::UsageReader ScanController::defaultUsageReader()
{
    return [](const std::vector<records::FileURL>& folders) { return safety::ProcessUsageDetector().usage(folders); };
}

advisor::RecommendationContext ScanController::recommendationContext(const scanner::ScanResult& result,
                                                                     const CancellationQuery& isCancelled)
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
            if (cancelled || isCancelled()) {
                cancelled = true;
                throw records::CancellationError();
            }
            return discoverer.mergedBranchNames(repository.root, "main");
        });
    if (cancelled) throw records::CancellationError();
    return context;
}

} // namespace korvane::desktop
