/*
 * Runs one scan at a time on the pool and holds the results shown for the chosen root. The engine
 * reports into an accumulator, a repeating timer drains it, and apply merges each batch into the
 * lists; at the end, finish publishes the complete output or puts back the results from before the
 * scan. Each scan has a generation number that apply and engineEnded compare with activeScan_, so
 * late news from a replaced scan is dropped. Usage sweeps have generations of their own, which
 * publish invalidates.
 */
#include "Controllers/ScanController.hpp"
#include "Models/Logging.hpp"
#include "Presentation/ScanCacheCodec.hpp"

#include "korvane/records/Cancellation.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvane::desktop {

using records::FileURL;
using scanner::ScanProgress;

ScanController::ScanController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    ScanLocations::Hooks hooks;
    hooks.send = [this](const ScanEvent& event) { send(event); };
    // With no canStartScan_ set, nothing stands in the way of a change.
    hooks.canChange = [this] { return !canStartScan_ || canStartScan_(); };
    hooks.rootMoved = [this] { refreshVolumeStorage(); };
    hooks.rescan = [this] { scan(); };
    folders_ = std::make_unique<ScanLocations>(
        ScanLocations::Environment{environment_.rootStore, environment_.folderChooser, environment_.homeDirectory},
        std::move(hooks));
    // Needs folders_, which holds the root whose volume is read.
    refreshVolumeStorage();
}

ScanController::~ScanController()
{
    // The engine holds nothing of the controller, but should not keep scanning for nobody.
    stopActiveScan();
}

void ScanController::refreshVolumeStorage()
{
    // Stays empty without a root or a reader, so the figures of a former root don't linger.
    OptionalVolumeStorage storage;
    const auto& root = folders_->root();
    if (root && environment_.volumeReader) storage = environment_.volumeReader(*root);
    if (storage == volumeStorage_) return;
    volumeStorage_ = storage;
    emit volumeStorageChanged();
}

void ScanController::send(const ScanEvent& event) { emit scanEvent(event); }

ScanController::DisplayedResults ScanController::displayedResults() const
{
    // A copy, which later batches can't alter; scan keeps it as the state to return to.
    return {resultsRoot_, repositories_, projects_, scanIssues_, recommendations_, lastScannedAt_};
}

void ScanController::scan()
{
    const ScanOptionalURL& current = folders_->root();
    if (!current) return;
    if (canStartScan_ && !canStartScan_()) {
        qCInfo(scanLog, "scan of %s refused: a cleanup is running", logText(current->path()).constData());
        send(scan_events::BlockedByCleanup{});
        return;
    }
    // A running scan has already streamed partial lists onto the screen, so its own snapshot is
    // passed on instead of a new one. If a second scan is replaced by a third, cancelling the
    // third still brings back the results of the first. Read before stopActiveScan, which destroys
    // that snapshot.
    DisplayedResults previous = activeScan_ ? activeScan_->previous : displayedResults();
    if (activeScan_) qCDebug(scanLog, "a new scan replaces the running one");
    stopActiveScan();
    // Results of another root are no fallback: cancelling the first scan of a new root leaves
    // empty lists.
    if (!previous.root || !ScanWork::samePath(*previous.root, *current)) previous = DisplayedResults{};
    // Results of the same root stay on screen while the new scan streams over them.
    if (!resultsRoot_ || !ScanWork::samePath(*resultsRoot_, *current)) publish(DisplayedResults{});
    resultsRoot_ = current;

    const auto generation = scanGenerations_.next();
    auto cancellation = std::make_shared<ScanCancellationFlag>();
    auto accumulator = std::make_shared<ScanProgressAccumulator>();

    setIsScanning(true);
    // Issues arrive only with the final output, so the old ones would otherwise stand beside the
    // new scan's projects until it ends.
    setScanIssues({});
    ScanProgress initial;
    initial.currentLocation = current;
    setScanProgress(initial);

    // A copy, because `current` refers to the root inside folders_, which can change while the
    // scan runs.
    const FileURL root = *current;
    const auto locations = scannedLocations();
    // The flag and the accumulator are captured as shared pointers, so they live as long as the
    // engine uses them, even after activeScan_ is gone.
    ScanWork::CancellationQuery isCancelled = [cancellation] { return cancellation->isSet(); };
    ScanWork::ProgressSink progress = [accumulator](const ScanProgress& report) { accumulator->record(report); };
    std::function<records::Date()> now = [clock = environment_.clock] { return clock->now(); };

    // Everything is in place before any event goes out, so a receiver that rescans or cancels
    // from its handler finds this scan.
    ActiveScan active;
    active.generation = generation;
    active.cancellation = cancellation;
    active.previous = std::move(previous);
    // Timer factories may copy the action, so the applied sequence lives beside it.
    auto lastSequence = std::make_shared<std::int64_t>(0);
    active.drain = environment_.timers->repeating(0.1, this, [this, generation, accumulator, lastSequence] {
        // The sequence moves on only when the batch was applied. A stale generation gives nullopt
        // and leaves it where it was.
        if (auto applied = apply(accumulator->drain(*lastSequence), generation)) *lastSequence = *applied;
    });
    activeScan_ = std::move(active);
    runInBackground(
        environment_.pool, this,
        [locations, work = environment_.work, isCancelled, progress, now] {
            return ScanWork::scanAll(locations, work, isCancelled, progress, now);
        },
        [this, generation, root](BackgroundOutcome<ScanWork::Output> outcome) {
            engineEnded(generation, std::move(outcome), root);
        });

    qCInfo(scanLog, "scan started: %s, %zu locations", logText(root.path()).constData(), locations.size());
    send(scan_events::Started{root});
    // Both sides are standardized, so two spellings of the same folder compare equal.
    const auto home = environment_.homeDirectory.standardized().path();
    for (const auto& location : locations) {
        const auto path = location.standardized().path();
        if (path == "/" || path == home) {
            send(scan_events::BroadRoot{});
            // One notice is enough, however many locations are that broad.
            break;
        }
    }
}

void ScanController::stopActiveScan()
{
    if (!activeScan_) return;
    // Only asks the engine to stop. Its outcome may still arrive later, and engineEnded drops it
    // because activeScan_ is empty or has another generation.
    activeScan_->cancellation->set();
    activeScan_.reset();
}

void ScanController::cancelScan()
{
    const ScanOptionalURL& current = folders_->root();
    if (!activeScan_ || !current) return;
    // Copied out first, since stopActiveScan destroys the scan that holds it.
    auto previous = activeScan_->previous;
    stopActiveScan();
    publish(previous);
    setIsScanning(false);
    setScanProgress(std::nullopt);
    qCInfo(scanLog, "scan of %s cancelled", logText(current->path()).constData());
    send(scan_events::Cancelled{*current, previous.hasResults()});
}

std::optional<std::int64_t> ScanController::apply(ScanProgressAccumulator::Drain batch, std::uint64_t generation)
{
    if (!activeScan_ || activeScan_->generation != generation) return std::nullopt;
    if (!batch.projects.empty()) {
        // Projects merge by id: a known one is replaced in its place, so the list keeps its order,
        // and a new one goes to the end. With p1 and p2 shown, a batch of p2 and p3 gives p1, the
        // new p2, p3.
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < projects_.size(); ++i) index.emplace(projects_[i].id, i);
        for (auto& project : batch.projects) {
            if (auto found = index.find(project.id); found != index.end()) {
                projects_[found->second] = std::move(project);
            } else {
                // Indexed at once, so a second report of the same new project in this batch
                // replaces the first instead of adding a twin.
                index.emplace(project.id, projects_.size());
                projects_.push_back(std::move(project));
            }
        }
        // One batch, one notice: listeners pull the whole list anyway.
        emit projectsChanged();
    }
    if (batch.progress) {
        setScanProgress(batch.progress);
        // A report that lists no repositories yet leaves those on screen alone.
        if (!batch.progress->repositories.empty()) setRepositories(batch.progress->repositories);
        send(scan_events::Progressed{*batch.progress});
    }
    return batch.sequence;
}

void ScanController::engineEnded(std::uint64_t generation, BackgroundOutcome<ScanWork::Output> outcome,
                                 const FileURL& root)
{
    // A scan replaced or stopped meanwhile never finishes.
    if (!activeScan_ || activeScan_->generation != generation) return;
    // What is still in the accumulator is not applied: the final result replaces it.
    activeScan_->drain.reset();
    // Must be a copy: finish takes it by reference and clears activeScan_ before using it.
    auto previous = activeScan_->previous;
    finish(std::move(outcome), root, previous);
}

void ScanController::finish(BackgroundOutcome<ScanWork::Output> outcome, const FileURL& root,
                            const DisplayedResults& previous)
{
    activeScan_.reset();
    if (outcome.error || !outcome.value) {
        bool cancelled = false;
        try {
            // Rethrowing is how the error's type is found. An outcome with neither error nor value
            // throws nothing and counts as failed, not cancelled.
            if (outcome.error) std::rethrow_exception(outcome.error);
        } catch (const records::CancellationError&) {
            cancelled = true;
        } catch (...) {
        }
        // Replaces what was streamed in with the snapshot, so a scan that didn't complete leaves
        // no half-filled lists.
        publish(previous);
        setIsScanning(false);
        setScanProgress(std::nullopt);
        if (cancelled) {
            qCInfo(scanLog, "scan of %s cancelled", logText(root.path()).constData());
            send(scan_events::Cancelled{root, previous.hasResults()});
        } else {
            qCWarning(scanLog, "scan of %s failed: %s", logText(root.path()).constData(),
                      logText(describeError(outcome.error)).constData());
            send(scan_events::Failed{outcome.error, describeError(outcome.error)});
        }
        return;
    }
    auto& output = *outcome.value;
    qCInfo(scanLog, "scan of %s finished: %zu repositories, %zu projects, %zu issues", logText(root.path()).constData(),
           output.result.repositories.size(), output.result.projects.size(), output.result.issues.size());
    publish({root, output.result.repositories, output.result.projects, output.result.issues, output.recommendations,
             output.result.scannedAt});
    setIsScanning(false);
    refreshVolumeStorage();
    // Comes after publish, which would invalidate a sweep started before it.
    refreshProjectUsage(output.result.projects);
    // Sent last, so a receiver finds the results in place and isScanning already false.
    send(scan_events::Completed{output.result, root});
}

void ScanController::publish(const DisplayedResults& results)
{
    resultsRoot_ = results.root;
    setRepositories(results.repositories);
    setProjects(results.projects);
    setScanIssues(results.issues);
    setRecommendations(results.recommendations);
    setLastScannedAt(results.lastScannedAt);
    // Drops the answer of a sweep started for the former list.
    usageSweeps_.invalidate();
    std::unordered_set<std::string> shown;
    for (const auto& project : projects_) shown.insert(project.id);
    // Usage of projects still shown is kept until a new sweep replaces it, so their figures don't
    // vanish in between; only entries for ids no longer listed go.
    if (std::erase_if(projectUsage_, [&](const auto& entry) { return !shown.count(entry.first); }) > 0)
        emit projectUsageChanged();
}

void ScanController::showCachedScan(const persistence::ScanCacheRecord& record, std::function<void(bool shown)> done)
{
    runInBackground(
        environment_.pool, this, [record] { return ScanCacheCodec::decode(record); },
        [this, done = std::move(done)](BackgroundOutcome<std::optional<CachedScan>> outcome) {
            // The root may have changed while the cache was read: showCachedResults looks.
            const bool shown = outcome.value && *outcome.value &&
                               showCachedResults((*outcome.value)->result, (*outcome.value)->savedAt);
            // False covers a cache that couldn't be decoded as well as results that
            // showCachedResults turned down.
            if (done) done(shown);
        });
}

bool ScanController::showCachedResults(const scanner::ScanResult& result, records::Date savedAt)
{
    const ScanOptionalURL& current = folders_->root();
    // Cached results give way to a running scan, to results that already have a date, and to a
    // different root.
    if (isScanning_ || lastScannedAt_ || !current || !ScanWork::samePath(result.root, *current)) return false;
    // The recommendations are left empty, as the cached result passed in brings none.
    publish({current, result.repositories, result.projects, result.issues, {}, savedAt});
    refreshProjectUsage(result.projects);
    return true;
}

void ScanController::refreshProjectUsage(const std::vector<records::ProjectRecord>& projects)
{
    if (projects.empty()) return;
    // The reader answers by folder, so this leads back to the project id. For two projects with
    // the same path, emplace keeps the first id and the folder is read once.
    std::map<FileURL, std::string> index;
    for (const auto& project : projects) index.emplace(project.path, project.id);
    std::vector<FileURL> folders;
    folders.reserve(index.size());
    for (const auto& entry : index) folders.push_back(entry.first);
    const auto generation = usageSweeps_.next();
    runInBackground(
        environment_.pool, this, [reader = environment_.usageReader, folders] { return reader(folders); },
        [this, generation, index](BackgroundOutcome<std::map<FileURL, safety::ProjectUsage>> outcome) {
            // A newer sweep or a publish has moved the generation on, so these figures may belong
            // to projects no longer listed.
            if (!usageSweeps_.isCurrent(generation) || !outcome.value) return;
            for (const auto& [folder, usage] : *outcome.value) {
                auto found = index.find(folder);
                if (found == index.end()) continue;
                // Three cases: a new entry is inserted, an equal one is passed over without a
                // signal, and a different one is overwritten.
                auto [entry, inserted] = projectUsage_.try_emplace(found->second, usage);
                if (!inserted) {
                    if (entry->second == usage) continue;
                    entry->second = usage;
                }
                emit projectUsageChanged();
            }
            send(scan_events::UsageRefreshed{});
        });
}

void ScanController::setRepositories(ScanRepositoryList value)
{
    // Publishing an equal list emits nothing, so views aren't rebuilt when a rescan finds no
    // change. The setters below keep the same rule.
    if (repositories_ == value) return;
    repositories_ = std::move(value);
    emit repositoriesChanged();
}

void ScanController::setProjects(ScanProjectList value)
{
    if (projects_ == value) return;
    projects_ = std::move(value);
    emit projectsChanged();
}

void ScanController::setScanIssues(ScanIssueList value)
{
    if (scanIssues_ == value) return;
    scanIssues_ = std::move(value);
    emit scanIssuesChanged();
}

void ScanController::setRecommendations(ScanRecommendationList value)
{
    if (recommendations_ == value) return;
    recommendations_ = std::move(value);
    emit recommendationsChanged();
}

void ScanController::setIsScanning(bool value)
{
    if (isScanning_ == value) return;
    isScanning_ = value;
    emit isScanningChanged();
}

void ScanController::setScanProgress(ScanOptionalProgress value)
{
    if (scanProgress_ == value) return;
    scanProgress_ = std::move(value);
    emit scanProgressChanged();
}

void ScanController::setLastScannedAt(ScanOptionalDate value)
{
    if (lastScannedAt_ == value) return;
    lastScannedAt_ = value;
    emit lastScannedAtChanged();
}

} // namespace korvane::desktop
