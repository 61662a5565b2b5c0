/*
 * Links the worktree views to the presenter, the controllers and the settings. Snapshot, scan
 * status and badge are read straight from the presenter and its signals are passed on, so no
 * second copy has to be kept in step. Selection, grouping and filter live here, and of these only
 * the grouping is stored. Lists of projects take their order from the snapshot's rows and their
 * records from its map, joined by id. Both cleanup requests end in the controller's plan building,
 * in trash mode.
 */
#include "App/WorkspaceFeature.hpp"

#include "App/AppSettings.hpp"
#include "App/FeedbackFeature.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/WorkspaceActions.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "Presentation/WorktreeListPresentation.hpp"
#include "Services/SettingsStore.hpp"

#include "Controllers/ScanController.hpp"

namespace korvane::desktop {

namespace {

// A missing key or any text other than "repository" gives no grouping, so an unknown stored value
// does no harm.
WorktreeGrouping groupingFrom(const SettingsStore& store)
{
    return store.stringValue(WorkspaceFeature::groupingKey) == std::optional<std::string>("repository")
               ? WorktreeGrouping::repository
               : WorktreeGrouping::none;
}

} // namespace

WorkspaceFeature::WorkspaceFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      presenter_(dependencies.presenter),
      scanController_(dependencies.scanController),
      cleanup_(dependencies.cleanup),
      actions_(dependencies.actions),
      settings_(dependencies.settings),
      defaults_(dependencies.defaults),
      feedback_(dependencies.feedback),
      hooks_(std::move(dependencies.hooks)),
      worktreeGrouping_(groupingFrom(dependencies.defaults))
{
    connect(&presenter_, &WorkspacePresenter::snapshotChanged, this, &WorkspaceFeature::snapshotChanged);
    connect(&presenter_, &WorkspacePresenter::scanStatusChanged, this, &WorkspaceFeature::scanStatusChanged);
    connect(&presenter_, &WorkspacePresenter::sidebarBadgeChanged, this, &WorkspaceFeature::sidebarBadgeChanged);
    // Two flags share one signal, so a listener has to read both getters to learn which one moved.
    connect(&cleanup_, &CleanupController::isBuildingCleanupReviewChanged, this, &WorkspaceFeature::cleanupBusyChanged);
    connect(&cleanup_, &CleanupController::isExecutingChanged, this, &WorkspaceFeature::cleanupBusyChanged);
}

const WorkspaceSnapshot& WorkspaceFeature::snapshot() const { return presenter_.snapshot(); }
const OptionalLiveScanStatus& WorkspaceFeature::scanStatus() const { return presenter_.scanStatus(); }
qint64 WorkspaceFeature::sidebarBadge() const { return presenter_.sidebarBadge(); }
bool WorkspaceFeature::isBuildingCleanupReview() const { return cleanup_.isBuildingCleanupReview(); }
bool WorkspaceFeature::isExecutingCleanup() const { return cleanup_.isExecuting(); }

WorkspaceFeature::~WorkspaceFeature() = default;

void WorkspaceFeature::setWorktreeSelection(ProjectIDSet value)
{
    // Stopping on an equal set also ends the loop that would arise if a view wrote the selection
    // back on each notification.
    if (worktreeSelection_ == value) return;
    worktreeSelection_ = std::move(value);
    emit worktreeSelectionChanged();
}

void WorkspaceFeature::setWorktreeGrouping(WorktreeGrouping value)
{
    // Compared before the assignment, since afterwards the old value is gone. Choosing "none" when
    // nothing is stored yet writes the key but sends no signal.
    const bool changed = worktreeGrouping_ != value;
    worktreeGrouping_ = value;
    defaults_.setString(groupingKey, value == WorktreeGrouping::repository ? "repository" : "none");
    if (changed) emit worktreeGroupingChanged();
}

void WorkspaceFeature::setWorktreeFilter(WorktreeFilter value)
{
    // The filter isn't written to the settings; a new object starts with all worktrees shown.
    if (worktreeFilter_ == value) return;
    worktreeFilter_ = value;
    emit worktreeFilterChanged();
}

std::vector<records::ProjectRecord> WorkspaceFeature::selectedWorktrees() const
{
    std::vector<records::ProjectRecord> out;
    const auto& snapshot = presenter_.snapshot();
    // Walks the rows and not the selection, because the set is sorted by id: with rows b, a and
    // both selected, the result is b, a. Selected ids without a row are passed over.
    for (const auto& row : snapshot.rows) {
        if (!worktreeSelection_.count(row.id)) continue;
        // A row whose id is missing from the map is skipped, so the result can be shorter than the
        // selection.
        if (auto it = snapshot.projectsByID.find(row.id); it != snapshot.projectsByID.end()) out.push_back(it->second);
    }
    return out;
}

ProjectIDSet WorkspaceFeature::prunedSelection(const ProjectIDSet& selection,
                                               const std::vector<records::ProjectRecord>& projects)
{
    if (selection.empty()) return selection;
    std::set<std::string> ids;
    for (const auto& project : projects) ids.insert(project.id);
    ProjectIDSet kept;
    for (const auto& id : selection)
        if (ids.count(id)) kept.insert(id);
    // The kept ids are a subset of the selection, so equal sizes mean equal sets. From {a, b, c}
    // with projects a and c, two of three remain and {a, c} is returned.
    return kept.size() == selection.size() ? selection : kept;
}

void WorkspaceFeature::pruneSelection(const std::vector<records::ProjectRecord>& projects)
{
    auto pruned = prunedSelection(worktreeSelection_, projects);
    // Goes through the setter so that listeners hear of dropped ids.
    if (pruned != worktreeSelection_) setWorktreeSelection(std::move(pruned));
}

std::vector<records::ProjectRecord> WorkspaceFeature::cleanUpCandidates(bool includingRecent) const
{
    std::vector<records::ProjectRecord> out;
    const auto& snapshot = presenter_.snapshot();
    for (const auto& row : snapshot.rows) {
        if (row.reclaimableBytes == 0) continue;
        // A dormant row qualifies either way, a recent one only when asked for, and a row in
        // another state never does.
        const bool idle = row.state == records::ProjectState::dormant ||
                          (includingRecent && row.state == records::ProjectState::recent);
        if (!idle) continue;
        if (const auto it = snapshot.projectsByID.find(row.id); it != snapshot.projectsByID.end())
            out.push_back(it->second);
    }
    return out;
}

void WorkspaceFeature::cleanUp(bool includingRecent)
{
    // The candidates are picked from the current snapshot, so a running scan blocks this request.
    // reviewCleanup() has no such check, as its caller supplies the projects.
    if (scanController_.isScanning() || cleanup_.isExecuting() || cleanup_.isBuildingCleanupReview()) return;
    auto candidates = cleanUpCandidates(includingRecent);
    // With nothing to reclaim the request ends here, without a review or a message.
    if (candidates.empty()) return;
    cleanup_.buildPlans(candidates, records::CleanupMode::trash);
}

void WorkspaceFeature::reviewCleanup(const std::vector<records::ProjectRecord>& projects)
{
    if (cleanup_.isBuildingCleanupReview() || cleanup_.isExecuting() || projects.empty()) return;
    cleanup_.buildPlans(projects, records::CleanupMode::trash);
}

void WorkspaceFeature::openTerminal(const records::ProjectRecord& project)
{
    // Resolved anew on each call, so a changed setting takes effect the next time a terminal is
    // opened.
    const auto terminal = settings_.terminal().resolvedTerminal();
    if (!terminal) {
        feedback_.setErrorMessage(std::string("Korvane couldn't find a terminal app installed on this computer."));
        return;
    }
    // A returned message means the launch failed; without one nothing is reported.
    if (auto message = actions_.openTerminal(project, {terminal->displayName, terminal->program}))
        feedback_.setErrorMessage(std::move(message));
}

void WorkspaceFeature::reveal(const std::vector<records::FileURL>& items) { actions_.reveal(items, this); }

void WorkspaceFeature::openFolders(const std::vector<records::FileURL>& folders) { actions_.openFolders(folders); }

void WorkspaceFeature::wake(const records::ProjectRecord& project)
{
    // The hook is optional, and calling an unset std::function would throw.
    if (hooks_.wake) hooks_.wake(project);
}

} // namespace korvane::desktop
