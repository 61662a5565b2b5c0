#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Presentation/ScanStatus.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreeListOptions.hpp"

#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class AppSettings;
class CleanupController;
class FeedbackFeature;
class ScanController;
class SettingsStore;
class WorkspaceActions;
class WorkspacePresenter;

// Property types, named so moc can read them.
using ProjectIDSet = std::set<std::string>;

// The projects and worktrees on show: the workspace snapshot, the worktree table's selection,
// grouping and filter, and the worktree commands. Main thread only.
class WorkspaceFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::ProjectIDSet worktreeSelection READ worktreeSelection WRITE setWorktreeSelection NOTIFY worktreeSelectionChanged)
    Q_PROPERTY(korvane::desktop::WorktreeGrouping worktreeGrouping READ worktreeGrouping WRITE setWorktreeGrouping NOTIFY worktreeGroupingChanged)
    Q_PROPERTY(korvane::desktop::WorktreeFilter worktreeFilter READ worktreeFilter WRITE setWorktreeFilter NOTIFY worktreeFilterChanged)
    Q_PROPERTY(korvane::desktop::WorkspaceSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(korvane::desktop::OptionalLiveScanStatus scanStatus READ scanStatus NOTIFY scanStatusChanged)
    Q_PROPERTY(qint64 sidebarBadge READ sidebarBadge NOTIFY sidebarBadgeChanged)

public:
    static constexpr const char* groupingKey = "Korvane.worktrees.grouping";

    struct Hooks {
        // Opens the wake sheet of a project.
        std::function<void(const records::ProjectRecord& project)> wake;
    };

    struct Dependencies {
        WorkspacePresenter& presenter;
        ScanController& scanController;
        CleanupController& cleanup;
        WorkspaceActions& actions;
        AppSettings& settings;
        SettingsStore& defaults;
        FeedbackFeature& feedback;
        Hooks hooks;
    };

    explicit WorkspaceFeature(Dependencies dependencies, QObject* parent = nullptr);
    ~WorkspaceFeature() override;

    // The presenter's state.
    const WorkspaceSnapshot& snapshot() const;
    const OptionalLiveScanStatus& scanStatus() const;
    qint64 sidebarBadge() const;

    // Setters notify only on a real change unless said otherwise.
    const ProjectIDSet& worktreeSelection() const { return worktreeSelection_; }
    void setWorktreeSelection(ProjectIDSet value);
    WorktreeGrouping worktreeGrouping() const { return worktreeGrouping_; }
    // Stored on every assignment, changed or not.
    void setWorktreeGrouping(WorktreeGrouping value);
    WorktreeFilter worktreeFilter() const { return worktreeFilter_; }
    void setWorktreeFilter(WorktreeFilter value);

    // The selected worktrees' projects, in the order of the snapshot's rows.
    std::vector<records::ProjectRecord> selectedWorktrees() const;
    // The selection without the ids no longer among `projects`; the same set when nothing was dropped.
    static ProjectIDSet prunedSelection(const ProjectIDSet& selection, const std::vector<records::ProjectRecord>& projects);
    // Drops from the selection the ids no longer among `projects`.
    void pruneSelection(const std::vector<records::ProjectRecord>& projects);

    // The projects "Clean Up Dormant Worktrees" would review, in the table's order: dormant rows
    // (and recent ones when asked) with something to reclaim.
    std::vector<records::ProjectRecord> cleanUpCandidates(bool includingRecent) const;
    // Opens the review of those; nothing while a scan, a cleanup or a review build runs.
    void cleanUp(bool includingRecent);
    // A review of these projects in the Trash mode, unless one is being built or a cleanup runs.
    void reviewCleanup(const std::vector<records::ProjectRecord>& projects);
    // The cleanup controller's state a review request waits on.
    bool isBuildingCleanupReview() const;
    bool isExecutingCleanup() const;

    // Opens the project's folder in the chosen terminal; a failure raises the error alert.
    void openTerminal(const records::ProjectRecord& project);
    void reveal(const std::vector<records::FileURL>& items);
    void openFolders(const std::vector<records::FileURL>& folders);

    // Opens the wake sheet for a project; refused while a wake runs.
    void wake(const records::ProjectRecord& project);

signals:
    void worktreeSelectionChanged();
    void worktreeGroupingChanged();
    void worktreeFilterChanged();
    void snapshotChanged();
    void scanStatusChanged();
    void sidebarBadgeChanged();
    // Either of `isBuildingCleanupReview` and `isExecutingCleanup` changed.
    void cleanupBusyChanged();

private:
    WorkspacePresenter& presenter_;
    ScanController& scanController_;
    CleanupController& cleanup_;
    WorkspaceActions& actions_;
    AppSettings& settings_;
    SettingsStore& defaults_;
    FeedbackFeature& feedback_;
    Hooks hooks_;

    ProjectIDSet worktreeSelection_;
    WorktreeGrouping worktreeGrouping_ = WorktreeGrouping::none;
    WorktreeFilter worktreeFilter_ = WorktreeFilter::all;
};

} // namespace korvane::desktop
