#pragma once

#include "korvane/advisor/Recommendation.hpp"
#include "korvane/advisor/RecommendationEngine.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/safety/ProjectUsage.hpp"
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane::desktop {

// What a scan runs on the pool, apart from the controller that shows it: the work for one
// location, the merge of several, and the readers behind the recommendations and folder use.
// Safe to call from any thread.
struct ScanWork {
    // What the work returns for one location, and what a whole scan returns.
    struct Output {
        scanner::ScanResult result;
        std::vector<advisor::Recommendation> recommendations;
    };

    using CancellationQuery = std::function<bool()>;
    using ProgressSink = std::function<void(const scanner::ScanProgress&)>;
    // Scans one location; throws records::CancellationError when it stopped because it was asked
    // to, any other exception when it failed.
    using Work = std::function<Output(const records::FileURL& location, const CancellationQuery& isCancelled,
                                      const ProgressSink& progress)>;
    // Which running processes use each folder, keyed by the URLs given.
    using UsageReader =
        std::function<std::map<records::FileURL, safety::ProjectUsage>(const std::vector<records::FileURL>&)>;

    // The production work: the project scanner over real Git, then the recommendations.
    static Work defaultWork();
    // The production usage reader over the process table.
    static UsageReader defaultUsageReader();
    // Branches merged into "main" by repository root, read while the scan ran; a repository
    // whose answer failed is absent.
    using MergedBranchNames = std::map<std::string, std::vector<std::string>>;

    // Which projects hold an agent's workspace marker and which sit on a branch merged into
    // "main" of their own repository: from `known` where given, else asked of Git now. Throws
    // records::CancellationError between steps.
    static advisor::RecommendationContext recommendationContext(const scanner::ScanResult& result,
                                                                const CancellationQuery& isCancelled,
                                                                const MergedBranchNames* known = nullptr);
    // Every location in turn, merged; first ids win.
    static Output scanAll(const std::vector<records::FileURL>& locations, const Work& work,
                          const CancellationQuery& isCancelled, const ProgressSink& progress,
                          const std::function<records::Date()>& now);
    // Both standardized with their links resolved name the same path.
    static bool samePath(const records::FileURL& a, const records::FileURL& b);
};

} // namespace korvane::desktop
