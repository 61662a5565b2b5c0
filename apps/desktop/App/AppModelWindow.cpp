// Actions of the window, the menus and the menu-bar item: the worktree commands and what shows.
#include "App/AppModel.hpp"

namespace korvane::desktop {

void AppModel::chooseAdditionalLocations() { scanner_->chooseAdditionalLocations(); }

std::vector<models::ProjectRecord> AppModel::cleanUpCandidates(bool includingRecent) const
{
    std::vector<models::ProjectRecord> out;
    const auto& snapshot = presenter_->snapshot();
    for (const auto& row : snapshot.rows) {
        if (row.reclaimableBytes == 0) continue;
        const bool idle = row.state == models::ProjectState::dormant ||
                          (includingRecent && row.state == models::ProjectState::recent);
        if (!idle) continue;
        if (const auto it = snapshot.projectsByID.find(row.id); it != snapshot.projectsByID.end())
            out.push_back(it->second);
    }
    return out;
}

void AppModel::cleanUp(bool includingRecent)
{
    if (scanner_->isScanning() || cleanup_->isExecuting() || cleanup_->isBuildingCleanupReview()) return;
    auto candidates = cleanUpCandidates(includingRecent);
    if (candidates.empty()) return;
    cleanup_->buildPlans(candidates, models::CleanupMode::trash);
}

} // namespace korvane::desktop
