// What the model does with each event of the scan and cleanup controllers.
#include "App/AppModel.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/ScanStatus.hpp"

#include <QUuid>

#include <type_traits>

namespace korvane::desktop {

namespace {

namespace ev = scan_events;

std::vector<std::string> messages(const std::vector<BlockedProject>& blocked)
{
    std::vector<std::string> out;
    for (const auto& project : blocked) out.push_back(project.message());
    return out;
}

} // namespace

// Keeps the ids that still belong to a project. With a and b selected and only b and c found, the
// result is b; newly found projects are never added.
ProjectIDSet AppModel::prunedSelection(const ProjectIDSet& selection, const std::vector<models::ProjectRecord>& projects)
{
    if (selection.empty()) return selection;
    std::set<std::string> ids;
    for (const auto& project : projects) ids.insert(project.id);
    ProjectIDSet kept;
    for (const auto& id : selection)
        if (ids.count(id)) kept.insert(id);
    // The kept ids are a subset of the selection, so equal sizes mean that nothing was dropped.
    return kept.size() == selection.size() ? selection : kept;
}

void AppModel::pruneSelection(const std::vector<models::ProjectRecord>& projects)
{
    auto pruned = prunedSelection(worktreeSelection_, projects);
    // The setter is called only for a real change, so a scan that loses no selected project leaves
    // the selection alone.
    if (pruned != worktreeSelection_) setWorktreeSelection(std::move(pruned));
}

// Text for a progress event. When ScanStatusText has nothing to say, the current message is
// returned, so the status line keeps its text instead of going blank.
std::string AppModel::statusMessage(const scanner::ScanProgress& progress) const
{
    const auto& root = scanner_->root();
    const auto rootName = root ? root->lastPathComponent() : std::string("selected folder");
    if (auto text = ScanStatusText::message(progress, rootName, isScanningBroadRoot_)) return *text;
    return statusMessage_;
}

// Applies a scan event to the model's own state, then passes it to the presenter. The branches are
// chosen at compile time by the event's type; a type without a branch goes straight to the
// presenter.
void AppModel::handle(const ScanEvent& event)
{
    std::visit(
        [this](const auto& happening) {
            using T = std::decay_t<decltype(happening)>;
            if constexpr (std::is_same_v<T, ev::Started>) {
                setErrorMessage(std::nullopt);
                // Every start resets the flag, so a BroadRoot event counts for its scan only when
                // it comes after Started.
                setScanningBroadRoot(false);
                const auto name = happening.root.lastPathComponent();
                setStatusMessage("Scanning " + name + "\u2026");
                announce("Scanning " + name + ".");
            } else if constexpr (std::is_same_v<T, ev::Progressed>) {
                // The text depends on the broad-root flag, which the earlier events of the same
                // scan have set.
                setStatusMessage(statusMessage(happening.progress));
            } else if constexpr (std::is_same_v<T, ev::Completed>) {
                const auto& result = happening.result;
                std::uint64_t reclaimable = 0;
                for (const auto& project : result.projects) reclaimable += project.reclaimableBytes;
                announce("Scan finished. " + std::to_string(result.projects.size()) + " projects, " +
                         byteText(reclaimable) + " reclaimable.");
                saveScan(result);
                setScanningBroadRoot(false);
                pruneSelection(result.projects);
                QPointer<AppModel> self(this);
                // Queued, so that adding locations, which can set off further scan work, begins
                // only after this handler has returned and the presenter has taken in the finished
                // scan.
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self) self->addAgentLocationsIfNeeded();
                    },
                    Qt::QueuedConnection);
            } else if constexpr (std::is_same_v<T, ev::Cancelled>) {
                setScanningBroadRoot(false);
                // This event carries no result, so the selection is checked against the projects
                // the scanner still holds.
                pruneSelection(scanner_->projects());
            } else if constexpr (std::is_same_v<T, ev::Failed>) {
                setScanningBroadRoot(false);
                pruneSelection(scanner_->projects());
                setErrorMessage(happening.description);
            } else if constexpr (std::is_same_v<T, ev::LocationAlreadyIncluded>) {
                const auto name = happening.url.lastPathComponent();
                // Adding a folder named code twice gives "code is already scanned."; adding api
                // inside it gives "api is already scanned as part of code."
                const auto title = happening.url == happening.by
                                       ? name + " is already scanned."
                                       : name + " is already scanned as part of " + happening.by.lastPathComponent() + ".";
                setToast(CleanupToast{CleanupToast::newID(), title, std::nullopt, {}, {}});
            } else if constexpr (std::is_same_v<T, ev::RootAccessNotSaved>) {
                setErrorMessage(std::string(rootAccessNotSavedText));
            } else if constexpr (std::is_same_v<T, ev::RootSelected>) {
                // The selected worktrees and activity belong to the previous root, so they are
                // cleared together with the move to the overview.
                setSidebarSelection(NavigationItem::overview);
                setWorktreeSelection({});
                setActivitySelection(std::nullopt);
            } else if constexpr (std::is_same_v<T, ev::BroadRoot>) {
                setScanningBroadRoot(true);
                setStatusMessage(broadRootText);
            }
            // blockedByCleanup and usageRefreshed change nothing here.
        },
        event);
    // Comes last because the branches above may have changed statusMessage_, and the presenter
    // should get the new text along with the event.
    presenter_->ingest(event, statusMessage_);
}

// The snapshot, then the cache of the root; either may fail without touching what is on screen.
void AppModel::saveScan(const scanner::ScanResult& result)
{
    persistence::ScanSnapshot snapshot;
    // A new id for each scan, written as an upper-case UUID without braces, so repeated scans of
    // one root are kept as separate snapshots.
    snapshot.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    snapshot.root = result.root;
    snapshot.scannedAt = result.scannedAt;
    snapshot.projectCount = static_cast<std::int64_t>(result.projects.size());
    snapshot.repositoryCount = static_cast<std::int64_t>(result.repositories.size());
    // Both go to the history's one worker at once, in this order: a quit right after the scan waits
    // for them there, where a hop through the event loop would be dropped with the model.
    history_->save(snapshot);
    history_->saveScanCache(result, result.scannedAt);
}

// Translates the cleanup controller's events into messages and the review sheet. Preparing clears
// the old error, so a message seen afterwards belongs to the current attempt.
void AppModel::handle(const CleanupController::Event& event)
{
    using Kind = CleanupController::Event::Kind;
    switch (event.kind) {
    case Kind::preparing: setErrorMessage(std::nullopt); break;
    case Kind::prepared: {
        if (!event.result) break;
        const auto& result = *event.result;
        if (!result.failures.empty()) setErrorMessage(joined(result.failures, " "));
        if (!result.reviewItems.empty()) {
            // The sheet opens only if the controller still holds a review; its id becomes the
            // sheet's id.
            if (const auto& review = cleanup_->currentReview())
                setCleanupSheet(CleanupSheet{review->id(), *review, std::nullopt});
            // Some projects are blocked but others can go on: the sheet opens and the message
            // names the skipped ones. In the branch below nothing is left to review, so the
            // reasons stand alone and no sheet opens.
            if (!result.blockedProjects.empty())
                setErrorMessage("Skipped some projects. " + joined(messages(result.blockedProjects), " ") +
                                " The remaining projects are ready for review.");
        } else if (!result.blockedProjects.empty()) {
            setErrorMessage(joined(messages(result.blockedProjects), " "));
        }
        break;
    }
    case Kind::historyUnavailable:
        setErrorMessage("Korvane can't open its history database (" + event.reason +
                        "), so it won't change files without keeping a receipt.");
        break;
    }
}

} // namespace korvane::desktop
