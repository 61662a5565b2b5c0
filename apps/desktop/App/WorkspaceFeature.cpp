#include "App/WorkspaceFeature.hpp"

#include <QPointer>

namespace korvane::desktop {

namespace {

WorktreeGrouping groupingFrom(const SettingsStore& store)
{
    return store.stringValue(WorkspaceFeature::groupingKey) == std::optional<std::string>("repository")
               ? WorktreeGrouping::repository
               : WorktreeGrouping::none;
}

} // namespace

WorkspaceFeature::WorkspaceFeature(WorkspacePresenter& presenter, ScanController& scanner, CleanupController& cleanup,
                                   WorkspaceActions& actions, AppSettings& settings, SettingsStore& defaults,
                                   FeedbackFeature& feedback, WakeOptions wakeOptions, Hooks hooks, QObject* parent)
    : QObject(parent),
      presenter_(presenter),
      scanner_(scanner),
      cleanup_(cleanup),
      actions_(actions),
      settings_(settings),
      defaults_(defaults),
      feedback_(feedback),
      wakeOptions_(std::move(wakeOptions)),
      hooks_(std::move(hooks)),
      worktreeGrouping_(groupingFrom(defaults))
{
    connect(&presenter_, &WorkspacePresenter::snapshotChanged, this, &WorkspaceFeature::snapshotChanged);
    connect(&presenter_, &WorkspacePresenter::scanStatusChanged, this, &WorkspaceFeature::scanStatusChanged);
    connect(&presenter_, &WorkspacePresenter::sidebarBadgeChanged, this, &WorkspaceFeature::sidebarBadgeChanged);
    connect(&cleanup_, &CleanupController::isBuildingCleanupReviewChanged, this, &WorkspaceFeature::cleanupBusyChanged);
    connect(&cleanup_, &CleanupController::isExecutingChanged, this, &WorkspaceFeature::cleanupBusyChanged);
}

WorkspaceFeature::~WorkspaceFeature() = default;

void WorkspaceFeature::setWorktreeSelection(ProjectIDSet value)
{
    if (worktreeSelection_ == value) return;
    worktreeSelection_ = std::move(value);
    emit worktreeSelectionChanged();
}

void WorkspaceFeature::setWorktreeGrouping(WorktreeGrouping value)
{
    const bool changed = worktreeGrouping_ != value;
    worktreeGrouping_ = value;
    defaults_.setString(groupingKey, value == WorktreeGrouping::repository ? "repository" : "none");
    if (changed) emit worktreeGroupingChanged();
}

void WorkspaceFeature::setWorktreeFilter(WorktreeFilter value)
{
    if (worktreeFilter_ == value) return;
    worktreeFilter_ = value;
    emit worktreeFilterChanged();
}

std::vector<records::ProjectRecord> WorkspaceFeature::selectedWorktrees() const
{
    std::vector<records::ProjectRecord> out;
    const auto& snapshot = presenter_.snapshot();
    for (const auto& row : snapshot.rows) {
        if (!worktreeSelection_.count(row.id)) continue;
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
    return kept.size() == selection.size() ? selection : kept;
}

void WorkspaceFeature::pruneSelection(const std::vector<records::ProjectRecord>& projects)
{
    auto pruned = prunedSelection(worktreeSelection_, projects);
    if (pruned != worktreeSelection_) setWorktreeSelection(std::move(pruned));
}

std::vector<records::ProjectRecord> WorkspaceFeature::cleanUpCandidates(bool includingRecent) const
{
    std::vector<records::ProjectRecord> out;
    const auto& snapshot = presenter_.snapshot();
    for (const auto& row : snapshot.rows) {
        if (row.reclaimableBytes == 0) continue;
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
    if (scanner_.isScanning() || cleanup_.isExecuting() || cleanup_.isBuildingCleanupReview()) return;
    auto candidates = cleanUpCandidates(includingRecent);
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
    const auto terminal = settings_.terminal().resolvedTerminal();
    if (!terminal) {
        feedback_.setErrorMessage(std::string("Korvane couldn't find a terminal app installed on this computer."));
        return;
    }
    if (auto message = actions_.openTerminal(project, {terminal->displayName, terminal->program}))
        feedback_.setErrorMessage(std::move(message));
}

void WorkspaceFeature::reveal(const std::vector<records::FileURL>& items) { actions_.reveal(items, this); }

void WorkspaceFeature::openFolders(const std::vector<records::FileURL>& folders) { actions_.openFolders(folders); }

void WorkspaceFeature::wake(const records::ProjectRecord& project)
{
    // A running session keeps its sheet: replacing it would leave its command with no Stop.
    if (wakeSession_ && (wakeSession_->state().kind == WakeSession::State::Kind::running ||
                         wakeSession_->state().kind == WakeSession::State::Kind::waiting))
        return;
    auto session = WakeSession::make(project, wakeOptions_);
    if (!session) {
        feedback_.setErrorMessage(project.repositoryName +
                                  " has no lockfile, so its dependencies can't be reinstalled automatically.");
        return;
    }
    setWakeSession(std::move(session));
}

void WorkspaceFeature::setWakeSession(std::unique_ptr<WakeSession> value)
{
    wakeSession_ = std::move(value);
    if (wakeSession_) {
        // What the install put back shows at once, not at the next scan.
        QPointer<WorkspaceFeature> self(this);
        connect(wakeSession_.get(), &WakeSession::runEnded, this, [self] {
            if (!self) return;
            self->scanner_.scan();
            if (self->hooks_.refreshDiskState) self->hooks_.refreshDiskState();
        });
        connect(wakeSession_.get(), &WakeSession::stateChanged, this, &WorkspaceFeature::wakeStateChanged);
        connect(wakeSession_.get(), &WakeSession::logChanged, this, &WorkspaceFeature::wakeLogChanged);
    }
    emit wakeSessionChanged();
}

void WorkspaceFeature::closeWakeSession() { setWakeSession(nullptr); }

std::string WorkspaceFeature::wakeSessionID() const { return wakeSession_ ? wakeSession_->id() : std::string(); }

std::string WorkspaceFeature::wakeProjectName() const
{
    return wakeSession_ ? wakeSession_->projectName() : std::string();
}

safety::WakePlan WorkspaceFeature::wakePlan() const { return wakeSession_ ? wakeSession_->plan() : safety::WakePlan{}; }

WakeSheetPresentation::State WorkspaceFeature::wakeState() const
{
    using K = WakeSession::State::Kind;
    using S = WakeSheetPresentation::State;
    if (!wakeSession_) return S::ready;
    switch (wakeSession_->state().kind) {
    case K::ready: return S::ready;
    case K::waiting: return S::waiting;
    case K::running: return S::running;
    case K::succeeded: return S::succeeded;
    case K::failed: return S::failed;
    case K::cancelled: return S::cancelled;
    }
    return S::ready;
}

std::string WorkspaceFeature::wakeFailure() const
{
    return wakeSession_ ? wakeSession_->state().message : std::string();
}

QString WorkspaceFeature::wakeLog() const { return wakeSession_ ? wakeSession_->log() : QString(); }

bool WorkspaceFeature::startWake() { return wakeSession_ && wakeSession_->start(); }

void WorkspaceFeature::cancelWake()
{
    if (wakeSession_) wakeSession_->cancel();
}

} // namespace korvane::desktop
