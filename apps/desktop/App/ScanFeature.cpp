// Launch restore, the scan locations the user drops or removes, the agents' worktree folders, what
// each scan event shows, and the disk state after changes on disk.
#include "App/ScanFeature.hpp"

#include "App/AppSettings.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Controllers/CleanupController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/WorkspacePresenter.hpp"
#include "Services/SettingsStore.hpp"

#include "Controllers/ScanController.hpp"

#include "Controllers/DiskState.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Models/LocationSet.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/ScanStatus.hpp"

#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <type_traits>

namespace korvane::desktop {

namespace {

namespace ev = scan_events;

// Folders are compared as these strings, both in the dismissed set and against the detected list,
// so each side of a comparison has to pass through here or equal folders could look different.
std::string normalizedPath(const records::FileURL& url) { return LocationSet::normalized(url).path(); }

} // namespace

// The dependencies are moved into `d_` first, so the body reads `d_` and not the parameter. The
// connections only pass on signals of the scan controller and its folders, which lets the
// properties read here notify without a second copy of that state.
ScanFeature::ScanFeature(Dependencies dependencies, QObject* parent) : QObject(parent), d_(std::move(dependencies))
{
    // The agent folders that exist; Documents ones wait until a location lies in Documents.
    detectedAgentLocations_ = AgentWorktrees::existing(d_.home, false);
    // Nothing stored leaves the set empty. Stored paths go in as they are, because
    // dismissAgentLocation writes them already normalized.
    if (auto stored = d_.defaults.stringListValue(dismissedAgentLocationsKey))
        dismissedAgentLocations_ = NormalizedPathSet(stored->begin(), stored->end());

    auto& scanController = d_.scanController;
    auto& folders = scanController.folders();
    connect(&folders, &ScanLocations::rootChanged, this, &ScanFeature::rootChanged);
    // The root is part of locations(), so a new root also counts as a change of locations;
    // listeners of rootChanged hear it first.
    connect(&folders, &ScanLocations::rootChanged, this, &ScanFeature::locationsChanged);
    connect(&folders, &ScanLocations::additionalRootsChanged, this, &ScanFeature::locationsChanged);
    connect(&scanController, &ScanController::isScanningChanged, this, &ScanFeature::isScanningChanged);
    connect(&scanController, &ScanController::lastScannedAtChanged, this, &ScanFeature::lastScannedAtChanged);
    connect(&scanController, &ScanController::volumeStorageChanged, this, &ScanFeature::volumeStorageChanged);
}

void ScanFeature::setStatusMessage(std::string value)
{
    if (statusMessage_ == value) return;
    statusMessage_ = std::move(value);
    emit statusMessageChanged();
}

void ScanFeature::setDetectedAgentLocations(AgentLocationList value)
{
    if (detectedAgentLocations_ == value) return;
    detectedAgentLocations_ = std::move(value);
    emit detectedAgentLocationsChanged();
}

void ScanFeature::setScanningBroadRoot(bool value)
{
    if (isScanningBroadRoot_ == value) return;
    isScanningBroadRoot_ = value;
    emit isScanningBroadRootChanged();
}

// Two callbacks in a row, the cache record and then its display, both ending in `refresh`. With no
// record, or one that wasn't shown, `refresh` still runs, so launchRestored is emitted on each
// path as long as this object lives.
void ScanFeature::showCachedResultsThenRefresh(const records::FileURL& root)
{
    // The callbacks may outlive this object. The QPointer turns null when it is destroyed, and
    // each callback checks it before touching a member.
    QPointer<ScanFeature> self(this);
    auto refresh = [self] {
        if (!self) return;
        // The order matters: when agent folders were added, the condition stops there and no scan
        // is started from here. Otherwise a scan starts only with scan-on-launch set and none
        // under way.
        if (!self->addAgentLocationsIfNeeded() && self->d_.settings.scanOnLaunch() && !self->d_.scanController.isScanning())
            self->d_.scanController.scan();
        emit self->launchRestored();
    };
    d_.history.scanCacheRecord(root, [self, refresh](std::optional<persistence::ScanCacheRecord> record) {
        if (!self) return;
        if (!record) {
            refresh();
            return;
        }
        self->d_.scanController.showCachedScan(*record, [self, refresh](bool shown) {
            if (!self) return;
            if (shown) {
                // The projects are now those of the cached scan, so selected items that it doesn't
                // hold have to go before the presenter publishes.
                self->d_.workspace.pruneSelection(self->d_.scanController.projects());
                self->d_.presenter.publishBoundary();
            }
            refresh();
        });
    });
}

void ScanFeature::addLocations(const std::vector<records::FileURL>& urls)
{
    std::vector<records::FileURL> folders;
    for (const auto& url : urls) {
        // With the error code, a path that is missing or can't be read counts as no folder instead
        // of throwing.
        std::error_code error;
        if (std::filesystem::is_directory(url.path(), error) && !error)
            folders.push_back(records::FileURL::directory(url.path()));
    }
    // The toast appears only when no folder is left. Two folders dropped with one file add the two
    // folders and pass over the file without a word; an empty list shows the toast.
    if (folders.empty()) {
        d_.feedback.setToast(CleanupToast{CleanupToast::newID(), ScanStatusText::dropFolders, std::nullopt, {}, {}});
        return;
    }
    d_.scanController.folders().addLocations(folders);
}

void ScanFeature::removeLocation(const records::FileURL& url)
{
    // Only a folder that is both recognized as an agent's and in the detected list is remembered
    // as dismissed. Without that, the check after the next completed scan would add it straight
    // back. Other locations are simply removed.
    if (AgentWorktrees::agent(url, d_.home)) {
        const auto wanted = normalizedPath(url);
        for (const auto& detected : detectedAgentLocations_) {
            if (normalizedPath(detected) != wanted) continue;
            // Dismissed before it is removed, so whatever reacts to the removal already finds it
            // in the set and uncoveredAgentLocations leaves it out.
            dismissAgentLocation(url);
            d_.scanController.folders().removeLocation(url);
            return;
        }
    }
    d_.scanController.folders().removeLocation(url);
}

void ScanFeature::chooseAdditionalLocations() { d_.scanController.folders().chooseAdditionalLocations(); }

void ScanFeature::dismissAgentLocation(const records::FileURL& url)
{
    // Dismissing a folder twice keeps one entry, yet still signals and writes. The whole set is
    // stored each time, not just the new path.
    dismissedAgentLocations_.insert(normalizedPath(url));
    emit dismissedAgentLocationsChanged();
    d_.defaults.setStringList(dismissedAgentLocationsKey, std::vector<std::string>(dismissedAgentLocations_.begin(),
                                                                                   dismissedAgentLocations_.end()));
}

// Keeps the order of the detected list, which is also the order of the names in the toast. Without
// locations nothing is covered, so each folder not dismissed is returned; the caller checks for a
// root.
std::vector<records::FileURL> ScanFeature::uncoveredAgentLocations() const
{
    const auto locations = d_.scanController.folders().locations();
    std::vector<records::FileURL> out;
    for (const auto& folder : detectedAgentLocations_) {
        if (dismissedAgentLocations_.count(normalizedPath(folder))) continue;
        bool covered = false;
        for (const auto& location : locations)
            if (LocationSet::path(location, folder)) covered = true;
        if (!covered) out.push_back(folder);
    }
    return out;
}

// Runs at launch and after each completed scan. It doesn't repeat without end: once the added
// folders are among the locations they count as covered, and the next call returns false.
bool ScanFeature::addAgentLocationsIfNeeded()
{
    if (!d_.scanController.folders().root()) return false;
    // Locations stay as they are while a cleanup executes; a later call looks again.
    if (d_.cleanup.isExecuting()) return false;
    const auto uncovered = uncoveredAgentLocations();
    if (uncovered.empty()) return false;
    d_.scanController.folders().addLocations(uncovered);
    std::string names;
    for (std::size_t i = 0; i < uncovered.size(); ++i) {
        // Two names read "A and B", three read "A and B and C".
        if (i > 0) names += " and ";
        names += AgentWorktrees::displayName(uncovered[i], d_.home);
    }
    d_.feedback.setToast(
        CleanupToast{CleanupToast::newID(), "Now scanning " + names + " worktrees too.", std::nullopt, {}, {}});
    return true;
}

void ScanFeature::refreshAgentLocations()
{
    const auto documents = d_.home.appending("Documents", true).standardized().path();
    bool documentsAllowed = false;
    for (const auto& location : d_.scanController.folders().locations()) {
        const auto path = location.standardized().path();
        // The slash keeps siblings out: with home /Users/me, /Users/me/Documents/code allows
        // Documents, while /Users/me/Documents-old doesn't. A location above it, such as /Users/me
        // itself, doesn't allow it either.
        if (path == documents || path.rfind(documents + "/", 0) == 0) documentsAllowed = true;
    }
    // Only updates the list, and signals if it differs; adding the folders is left to
    // addAgentLocationsIfNeeded.
    setDetectedAgentLocations(AgentWorktrees::existing(d_.home, documentsAllowed));
}

void ScanFeature::refreshDiskState(std::function<void()> done) { d_.diskState.refresh(std::move(done)); }

std::string ScanFeature::statusMessage(const scanner::ScanProgress& progress) const
{
    const auto& root = d_.scanController.folders().root();
    const auto rootName = root ? root->lastPathComponent() : std::string("selected folder");
    if (auto text = ScanStatusText::message(progress, rootName, isScanningBroadRoot_)) return *text;
    // A progress without a text of its own keeps the present message, so setStatusMessage sees an
    // equal value and emits nothing.
    return statusMessage_;
}

// Each event type picks its branch at compile time. A type without a branch still compiles,
// changes nothing here and goes on to the presenter.
void ScanFeature::handle(const ScanEvent& event)
{
    std::visit(
        [this](const auto& happening) {
            using T = std::decay_t<decltype(happening)>;
            auto& feedback = d_.feedback;
            if constexpr (std::is_same_v<T, ev::Started>) {
                feedback.setErrorMessage(std::nullopt);
                // Cleared at each start and end of a scan, so the flag holds only from a BroadRoot
                // event until the scan ends or another starts.
                setScanningBroadRoot(false);
                const auto name = happening.root.lastPathComponent();
                setStatusMessage("Scanning " + name + "\u2026");
                feedback.announce("Scanning " + name + ".");
            } else if constexpr (std::is_same_v<T, ev::Progressed>) {
                setStatusMessage(statusMessage(happening.progress));
            } else if constexpr (std::is_same_v<T, ev::Completed>) {
                const auto& result = happening.result;
                std::uint64_t reclaimable = 0;
                for (const auto& project : result.projects) reclaimable += project.reclaimableBytes;
                feedback.announce("Scan finished. " + countedText(result.projects.size(), "project") + ", " +
                                  byteText(reclaimable) + " reclaimable.");
                saveScan(result);
                setScanningBroadRoot(false);
                d_.workspace.pruneSelection(result.projects);
                QPointer<ScanFeature> self(this);
                // Queued, so the check runs after this handler has returned and the presenter has
                // taken in the finished scan; adding locations at once would change them in the
                // middle of this event.
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self) self->addAgentLocationsIfNeeded();
                    },
                    Qt::QueuedConnection);
            } else if constexpr (std::is_same_v<T, ev::Cancelled>) {
                setScanningBroadRoot(false);
                // The event carries no result, so the selection is pruned against the projects the
                // controller holds now.
                d_.workspace.pruneSelection(d_.scanController.projects());
            } else if constexpr (std::is_same_v<T, ev::Failed>) {
                setScanningBroadRoot(false);
                d_.workspace.pruneSelection(d_.scanController.projects());
                feedback.setErrorMessage(happening.description);
            } else if constexpr (std::is_same_v<T, ev::LocationAlreadyIncluded>) {
                const auto name = happening.url.lastPathComponent();
                // For a folder App inside a scanned Work the text is "App is already scanned as
                // part of Work."; when App is itself the location, it ends after "scanned".
                const auto title = happening.url == happening.by
                                       ? name + " is already scanned."
                                       : name + " is already scanned as part of " + happening.by.lastPathComponent() + ".";
                feedback.setToast(CleanupToast{CleanupToast::newID(), title, std::nullopt, {}, {}});
            } else if constexpr (std::is_same_v<T, ev::RootAccessNotSaved>) {
                feedback.setErrorMessage(std::string(ScanStatusText::rootAccessNotSaved));
            } else if constexpr (std::is_same_v<T, ev::RootSelected>) {
                // The worktree and activity selections are dropped with the change of root, so
                // they don't carry over to the new one.
                d_.navigation.setSidebarSelection(NavigationItem::overview);
                d_.workspace.setWorktreeSelection({});
                d_.navigation.setActivitySelection(std::nullopt);
            } else if constexpr (std::is_same_v<T, ev::BroadRoot>) {
                setScanningBroadRoot(true);
                setStatusMessage(ScanStatusText::broadRoot);
            }
            // blockedByCleanup and usageRefreshed change nothing here.
        },
        event);
    // Comes after the visit, so the presenter receives the status message this event has just set.
    d_.presenter.ingest(event, statusMessage_);
}

// The snapshot, then the cache of the root; either may fail without touching what is on screen.
void ScanFeature::saveScan(const scanner::ScanResult& result)
{
    persistence::ScanSnapshot snapshot;
    snapshot.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    snapshot.root = result.root;
    snapshot.scannedAt = result.scannedAt;
    snapshot.projectCount = static_cast<std::int64_t>(result.projects.size());
    snapshot.repositoryCount = static_cast<std::int64_t>(result.repositories.size());
    // Both go to the history's one worker at once, in this order: a quit right after the scan waits
    // for them there, where a hop through the event loop would be dropped with the model.
    d_.history.save(snapshot);
    // Takes the same time as the snapshot, so the two records of one scan agree on when it
    // happened.
    d_.history.saveScanCache(result, result.scannedAt);
}

// The scan controller's state.
const ScanOptionalURL& ScanFeature::root() const { return d_.scanController.folders().root(); }
std::vector<records::FileURL> ScanFeature::locations() const { return d_.scanController.folders().locations(); }
bool ScanFeature::isScanning() const { return d_.scanController.isScanning(); }
const ScanOptionalDate& ScanFeature::lastScannedAt() const { return d_.scanController.lastScannedAt(); }
const OptionalVolumeStorage& ScanFeature::volumeStorage() const { return d_.scanController.volumeStorage(); }
const std::vector<SuggestedLocation>& ScanFeature::suggestedLocations() { return d_.scanController.folders().suggestedLocations(); }
void ScanFeature::chooseRoot(std::optional<records::FileURL> startingAt) { d_.scanController.folders().chooseRoot(std::move(startingAt)); }
void ScanFeature::scan() { d_.scanController.scan(); }
void ScanFeature::cancelScan() { d_.scanController.cancelScan(); }

} // namespace korvane::desktop
