#include "korvane/scanner/ProjectScanner.hpp"

#include "korvane/models/Cancellation.hpp"
#include "korvane/models/PackageManager.hpp"
#include "korvane/models/ScanSkipList.hpp"
#include "korvane/models/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/ProjectMarkers.hpp"
#include "korvane/safety/SubprojectFinder.hpp"
#include "korvane/scanner/ScannerError.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <numeric>
#include <system_error>
#include <unordered_set>

namespace korvane::scanner {

using models::Date;
using models::FileURL;
using models::GitWorkingState;
using models::ProjectRecord;
using models::ProjectState;
using models::ScanIssue;
using Action = platform::DirectoryWalker::Action;
using Phase = ScanProgress::Phase;

namespace {

constexpr double activeAge = 604'800;
constexpr double recentAge = 2'592'000;
constexpr const char* localBranchName = "Local project";
constexpr const char* localGitReason = "Not a Git working tree";
constexpr const char* staleWorktreeMessage =
    "This Git worktree is no longer present on disk. It was skipped and no files were changed.";

void throwIfCancelled(const ProjectScanner::CancellationTest& isCancelled)
{
    if (isCancelled && isCancelled()) throw models::CancellationError();
}

// Links followed, as an existence test should.
bool existsAt(const FileURL& url, int* error = nullptr)
{
    struct stat info {};
    if (::stat(url.path().c_str(), &info) == 0) return true;
    if (error) *error = errno;
    return false;
}

std::vector<std::string> listing(const FileURL& folder)
{
    int error = 0;
    auto names = platform::directoryEntryNames(folder.path(), &error);
    if (!names) throw std::system_error(error, std::generic_category(), "Couldn\u2019t list " + folder.path());
    // Listing order on Linux is the file system's hash order; names keep results repeatable.
    std::sort(names->begin(), names->end());
    return std::move(*names);
}

ProjectState stateForAge(double seconds)
{
    if (seconds < activeAge) return ProjectState::active;
    if (seconds < recentAge) return ProjectState::recent;
    return ProjectState::dormant;
}

Date dateOf(std::chrono::system_clock::time_point time)
{
    return Date::fromUnix(std::chrono::duration<double>(time.time_since_epoch()).count());
}

// The skip list's folders that lie inside one walk's root, as plain paths, so that a folder
// of the walk is tested with one lookup and most walks test nothing.
class SkippedInside {
public:
    explicit SkippedInside(const FileURL& root)
    {
        auto home = FileURL::directory(platform::homeDirectory());
        auto dataHome = FileURL::directory(platform::dataHome());
        models::ScanSkipList list(root, home, dataHome);
        std::string prefix = root.standardized().path();
        if (prefix != "/") prefix += '/';
        for (const auto& candidate : models::ScanSkipList::candidateFolders(home, dataHome)) {
            std::string path = candidate.standardized().path();
            if (path.starts_with(prefix) && list.shouldSkip(candidate)) paths_.insert(std::move(path));
        }
    }

    bool contains(std::string_view path) const { return !paths_.empty() && paths_.count(std::string(path)) > 0; }

private:
    std::unordered_set<std::string> paths_;
};

} // namespace

ProjectScanner::ProjectScanner(git::GitRepositoryDiscoverer gitDiscoverer, storage::StorageMeasurer storageMeasurer,
                               std::shared_ptr<const safety::GitTrackingProviding> gitTracking)
    : gitDiscoverer_(std::move(gitDiscoverer)), storageMeasurer_(storageMeasurer), gitTracking_(std::move(gitTracking))
{
}

ScanResult ProjectScanner::scan(const FileURL& givenRoot, const CancellationTest& isCancelled,
                                const ProgressHandler& progress) const
{
    throwIfCancelled(isCancelled);
    const FileURL root = givenRoot.standardized();

    int existenceError = 0;
    if (!existsAt(root, &existenceError)) {
        // A folder behind a parent we may not enter may well exist: it is unreadable, not missing.
        if (existenceError == EACCES) throw ScannerError::rootUnreadable(root);
        throw ScannerError::rootDoesNotExist(root);
    }
    if (!platform::directoryEntryNames(root.path())) throw ScannerError::rootUnreadable(root);

    std::vector<models::RepositoryRecord> repositories;
    std::vector<ProjectRecord> projects;
    std::vector<ScanIssue> issues;
    std::int64_t repositoryCount = 0;

    auto report = [&](Phase phase, std::int64_t discovered, std::int64_t measured, std::int64_t totalProjects,
                      const FileURL& location) {
        if (!progress) return;
        ScanProgress p;
        p.phase = phase;
        p.discoveredRepositories = discovered;
        p.totalRepositories = phase == Phase::discovering ? 0 : repositoryCount;
        p.measuredProjects = measured;
        p.totalProjects = totalProjects;
        p.currentLocation = location;
        if (phase != Phase::discovering) {
            p.repositories = repositories;
            if (!projects.empty()) p.latestProject = projects.back();
            p.issueCount = static_cast<std::int64_t>(issues.size());
        }
        progress(p);
    };
    auto count = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };

    report(Phase::discovering, 0, 0, 0, root);
    git::GitRepositoryDiscoverer::Progress forward;
    if (progress) forward = [&](std::size_t found) { report(Phase::discovering, static_cast<std::int64_t>(found), 0, 0, root); };
    auto discovery = gitDiscoverer_.discover(root, isCancelled, forward);

    repositories = std::move(discovery.repositories);
    repositoryCount = count(repositories);
    std::int64_t worktreeCount = 0;
    for (const auto& repository : repositories) worktreeCount += count(repository.worktrees);
    report(Phase::measuring, repositoryCount, 0, worktreeCount, root);
    // The report above counts no issue yet: the discovery's failures join the list only now.
    for (const auto& failure : discovery.failures) issues.emplace_back(failure.path, failure.kind, failure.message);

    auto addRecord = [&](const FileURL& path, const std::string& repositoryName, const std::string& branchName,
                         bool isGitWorktree, const GitWorkingState& gitState) {
        try {
            projects.push_back(projectRecord(path, repositoryName, branchName, isGitWorktree, gitState, isCancelled));
        } catch (const models::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            issues.emplace_back(path, ScanIssue::Kind::unreadable, error.what());
        }
    };
    auto addLocalRecord = [&](const FileURL& folder) {
        addRecord(folder, folder.lastPathComponent(), localBranchName, false, GitWorkingState::unknown(localGitReason));
    };

    for (const auto& repository : repositories) {
        for (const auto& worktree : repository.worktrees) {
            throwIfCancelled(isCancelled);
            if (existsAt(worktree.path))
                addRecord(worktree.path, repository.repositoryName, worktree.branchName, true, worktree.gitState);
            else
                issues.emplace_back(worktree.path, ScanIssue::Kind::staleWorktree, staleWorktreeMessage);
            report(Phase::measuring, repositoryCount, count(projects), worktreeCount, worktree.path);
        }
    }

    if (projects.empty() && isProjectRoot(root)) {
        addLocalRecord(root);
        report(Phase::measuring, repositoryCount, count(projects), 1, root);
    }

    if (projects.empty()) {
        const auto skipList = models::ScanSkipList(root, FileURL::directory(platform::homeDirectory()),
                                                   FileURL::directory(platform::dataHome()));
        for (const auto& name : listing(root)) {
            if (name.starts_with(".")) continue;
            const FileURL child = root.appending(name, true);
            auto info = platform::fileInfo(child.path());
            if (!info || !info->isDirectory()) continue;
            throwIfCancelled(isCancelled);
            if (skipList.shouldSkip(child)) continue;
            if (isProjectRoot(child)) addLocalRecord(child);
        }
        report(Phase::measuring, repositoryCount, count(projects), std::max<std::int64_t>(1, count(projects)), root);
    }

    throwIfCancelled(isCancelled);

    std::vector<std::string> keys;
    keys.reserve(projects.size());
    for (const auto& project : projects) keys.push_back(models::canonicalComposed(project.path.path()));
    std::vector<std::size_t> order(projects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ProjectRecord> sorted;
    sorted.reserve(projects.size());
    for (auto index : order) sorted.push_back(std::move(projects[index]));
    projects = std::move(sorted);

    report(Phase::completed, repositoryCount, count(projects), count(projects), root);
    return ScanResult{root, Date::now(), std::move(repositories), std::move(projects), std::move(issues)};
}

ProjectRecord ProjectScanner::projectRecord(const FileURL& path, const std::string& repositoryName,
                                            const std::string& branchName, bool isGitWorktree,
                                            const GitWorkingState& gitState, const CancellationTest& isCancelled) const
{
    const auto names = listing(path);
    std::vector<FileURL> entries;
    entries.reserve(names.size());
    for (const auto& name : names) entries.push_back(path.appending(name));

    const auto packageManager = models::inferPackageManager(names);
    const auto measurement = storageMeasurer_.measure(path, isCancelled);

    const safety::GeneratedDataClassifier classifier(path, {}, gitTracking_);
    auto items = classifier.classify(entries, measurement.generatedAllocatedBytes, measurement.nestedRepositoryNames,
                                     measurement.unreadableEntryNames);
    const auto subprojects = safety::SubprojectFinder().find(path, isCancelled);
    // The finder stops quietly when cancelled; the scan must not go on as if it had finished.
    throwIfCancelled(isCancelled);
    auto nested = classifier.classifyNested(subprojects, storageMeasurer_, isCancelled);
    items.insert(items.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));

    std::vector<FileURL> generatedPaths;
    std::uint64_t reclaimable = 0;
    std::set<std::string> excludedNames;
    for (const auto& item : items) {
        if (!item.isEligible()) continue;
        generatedPaths.push_back(path.appending(item.relativePath, true));
        reclaimable += item.bytes;
        excludedNames.insert(models::lowercased(item.relativePath.substr(item.relativePath.rfind('/') + 1)));
    }

    std::vector<models::StorageUncertainty> uncertainty;
    if (measurement.allocatedSizeWasUnavailable) uncertainty.push_back(models::StorageUncertainty::allocatedSizeUnavailable);
    if (measurement.generatedCloneSharedBytes != 0) uncertainty.push_back(models::StorageUncertainty::apfsSharing);
    if (packageManager == models::PackageManager::pnpm && measurement.hardLinkCount > 0)
        uncertainty.push_back(models::StorageUncertainty::sharedPackageStore);

    const Date lastActivity = latestSourceActivity(path, excludedNames, isCancelled).value_or(Date::distantPast());

    ProjectRecord record;
    record.id = models::stableIdentifier(path.path());
    record.repositoryName = repositoryName;
    record.branchName = branchName;
    record.path = path;
    record.packageManager = packageManager;
    record.lastSourceActivity = lastActivity;
    record.state = stateForAge(Date::now().timeIntervalSince(lastActivity));
    record.totalBytes = measurement.uniqueAllocatedBytes;
    record.reclaimableBytes = reclaimable;
    record.generatedPaths = std::move(generatedPaths);
    record.isGitWorktree = isGitWorktree;
    record.logicalBytes = measurement.logicalBytes;
    record.allocatedBytes = measurement.uniqueAllocatedBytes;
    record.sharedBytes = 0;
    record.storageUncertainty = std::move(uncertainty);
    record.gitState = gitState;
    record.generatedItems = std::move(items);
    return record;
}

bool ProjectScanner::isProjectRoot(const FileURL& folder)
{
    auto names = platform::directoryEntryNames(folder.path());
    if (!names) return false;
    const auto& markers = safety::ProjectMarkers::files();
    return std::any_of(names->begin(), names->end(), [&](const std::string& name) {
        auto lower = models::lowercased(name);
        return lower == ".git" || markers.count(lower) > 0;
    });
}

std::optional<Date> ProjectScanner::latestSourceActivity(const FileURL& folder, const std::set<std::string>& excludedNames,
                                                         const CancellationTest& isCancelled)
{
    const SkippedInside skipped(folder);
    std::optional<std::chrono::system_clock::time_point> newest;
    bool cancelled = false;
    platform::DirectoryWalker::walk(folder.path(), [&](platform::DirectoryWalker::Entry& entry) {
        if (isCancelled && isCancelled()) {
            cancelled = true;
            return Action::stop;
        }
        if (entry.isSymbolicLink()) return Action::skipDescendants;
        if (entry.isDirectory()) {
            auto lower = models::lowercased(entry.name());
            if (lower == ".git" || excludedNames.count(lower) || skipped.contains(entry.path())) return Action::skipDescendants;
            return Action::proceed;
        }
        // Files named ".git", as linked worktrees have, count like any other file.
        if (const auto* info = entry.info())
            if (!newest || info->modificationTime > *newest) newest = info->modificationTime;
        return Action::proceed;
    });
    if (cancelled) throw models::CancellationError();
    if (!newest) return std::nullopt;
    return dateOf(*newest);
}

} // namespace korvane::scanner
