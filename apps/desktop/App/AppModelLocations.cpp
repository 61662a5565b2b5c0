// Launch restore, the scan locations the user drops or removes, the agents' worktree folders, and
// the wake sheet.
#include "App/AppModel.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/LocationSet.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/ScanCacheCodec.hpp"

#include <filesystem>

namespace korvane::desktop {

namespace {

std::string normalizedPath(const models::FileURL& url) { return LocationSet::normalized(url).path(); }

} // namespace

void AppModel::showCachedResultsThenRefresh(const models::FileURL& root)
{
    QPointer<AppModel> self(this);
    auto refresh = [self] {
        if (!self) return;
        if (!self->addAgentLocationsIfNeeded() && self->settings_->scanOnLaunch() && !self->scanner_->isScanning())
            self->scanner_->scan();
        emit self->launchRestored();
    };
    history_->scanCacheRecord(root, [self, root, refresh](std::optional<persistence::ScanCacheRecord> record) {
        if (!self) return;
        if (!record) {
            refresh();
            return;
        }
        // A large cache is decoded off the main thread.
        runInBackground(
            self->environment_.pool, self.data(), [record = *record] { return ScanCacheCodec::decode(record); },
            [self, root, refresh](BackgroundOutcome<std::optional<CachedScan>> outcome) {
                if (!self) return;
                // The root may have changed while the cache was read.
                if (outcome.value && *outcome.value && self->scanner_->root() == std::optional(root)) {
                    const auto& cached = **outcome.value;
                    if (self->scanner_->showCachedResults(cached.result, cached.savedAt)) {
                        self->pruneSelection(self->scanner_->projects());
                        self->presenter_->publishBoundary();
                    }
                }
                refresh();
            });
    });
}

void AppModel::addLocations(const std::vector<models::FileURL>& urls)
{
    std::vector<models::FileURL> folders;
    for (const auto& url : urls) {
        std::error_code error;
        if (std::filesystem::is_directory(url.path(), error) && !error)
            folders.push_back(models::FileURL::directory(url.path()));
    }
    if (folders.empty()) {
        setToast(CleanupToast{CleanupToast::newID(), dropFoldersText, std::nullopt, {}, {}});
        return;
    }
    scanner_->addLocations(folders);
}

void AppModel::removeLocation(const models::FileURL& url)
{
    if (AgentWorktrees::agent(url, home_)) {
        const auto wanted = normalizedPath(url);
        for (const auto& detected : detectedAgentLocations_) {
            if (normalizedPath(detected) != wanted) continue;
            dismissAgentLocation(url);
            scanner_->removeLocation(url);
            return;
        }
    }
    scanner_->removeLocation(url);
}

void AppModel::dismissAgentLocation(const models::FileURL& url)
{
    dismissedAgentLocations_.insert(normalizedPath(url));
    emit dismissedAgentLocationsChanged();
    environment_.defaults->setStringList(
        dismissedAgentLocationsKey, std::vector<std::string>(dismissedAgentLocations_.begin(), dismissedAgentLocations_.end()));
}

std::vector<models::FileURL> AppModel::uncoveredAgentLocations() const
{
    const auto locations = scanner_->locations();
    std::vector<models::FileURL> out;
    for (const auto& folder : detectedAgentLocations_) {
        if (dismissedAgentLocations_.count(normalizedPath(folder))) continue;
        bool covered = false;
        for (const auto& location : locations)
            if (LocationSet::path(location, folder)) covered = true;
        if (!covered) out.push_back(folder);
    }
    return out;
}

bool AppModel::addAgentLocationsIfNeeded()
{
    if (!scanner_->root()) return false;
    if (cleanup_->isExecuting()) return false;
    const auto uncovered = uncoveredAgentLocations();
    if (uncovered.empty()) return false;
    scanner_->addLocations(uncovered);
    std::string names;
    for (std::size_t i = 0; i < uncovered.size(); ++i) {
        if (i > 0) names += " and ";
        names += AgentWorktrees::displayName(uncovered[i], home_);
    }
    setToast(CleanupToast{CleanupToast::newID(), "Now scanning " + names + " worktrees too.", std::nullopt, {}, {}});
    return true;
}

void AppModel::refreshAgentLocations()
{
    const auto documents = home_.appending("Documents", true).standardized().path();
    bool documentsAllowed = false;
    for (const auto& location : scanner_->locations()) {
        const auto path = location.standardized().path();
        if (path == documents || path.rfind(documents + "/", 0) == 0) documentsAllowed = true;
    }
    setDetectedAgentLocations(AgentWorktrees::existing(home_, documentsAllowed));
}

void AppModel::wake(const models::ProjectRecord& project)
{
    // A running session keeps its sheet: replacing it would leave its command with no Stop.
    if (wakeSession_ && (wakeSession_->state().kind == WakeSession::State::Kind::running ||
                         wakeSession_->state().kind == WakeSession::State::Kind::waiting))
        return;
    auto session = WakeSession::make(project, environment_.wakeOptions);
    if (!session) {
        setErrorMessage(project.repositoryName + " has no lockfile, so its dependencies can't be reinstalled automatically.");
        return;
    }
    setWakeSession(std::move(session));
}

} // namespace korvane::desktop
