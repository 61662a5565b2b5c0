/*
 * Scans one root folder: it discovers repositories, measures their worktrees on a small thread
 * pool, and turns to the root itself or its direct subfolders when that gave no project. Pool
 * threads build outcomes, while the calling thread alone adds them to the shared lists, in index
 * order, and reports progress between them. Trouble confined to one folder becomes a ScanIssue,
 * whereas a cancellation ends the whole scan with CancellationError. A single SharedCancellation
 * carries the caller's stop to the threads. For each project, projectRecord joins disk usage,
 * classified generated data and the latest source change into one record, and the records are
 * sorted by path at the end.
 */
#include "korvane/scanner/ProjectScanner.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/records/PackageManager.hpp"
#include "korvane/records/ScanSkipList.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/ProjectMarkers.hpp"
#include "korvane/safety/SubprojectFinder.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ScannerError.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace korvane::scanner {

using records::Date;
using records::FileURL;
using records::GitWorkingState;
using records::ProjectRecord;
using records::ProjectState;
using records::ScanIssue;
using Action = platform::DirectoryWalker::Action;
using Phase = ScanProgress::Phase;

namespace {

// Ages are in seconds: 604,800 is 7 days of 86,400, and 2,592,000 is 30 days.
constexpr double activeAge = 604'800;
constexpr double recentAge = 2'592'000;
constexpr const char* localBranchName = "Local project";
constexpr const char* localGitReason = "Not a Git working tree";
constexpr const char* staleWorktreeMessage =
    "This Git worktree is no longer present on disk. It was skipped and no files were changed.";

void throwIfCancelled(const ProjectScanner::CancellationTest& isCancelled)
{
    // An empty test means that the work can't be cancelled.
    if (isCancelled && isCancelled()) throw records::CancellationError();
}

// Links followed, as an existence test should.
bool existsAt(const FileURL& url, int* error = nullptr)
{
    struct stat info {};
    if (::stat(url.path().c_str(), &info) == 0) return true;
    // errno is handed out so that scan can tell a folder it may not reach (EACCES) from one that
    // is missing.
    if (error) *error = errno;
    return false;
}

// Throws when the folder can't be listed. Inside projectRecord, measure turns that into an issue
// for the one project; when scan lists the root, it ends the scan.
std::vector<std::string> listing(const FileURL& folder)
{
    auto names = platform::directoryEntryNames(folder.path());
    if (!names) throw std::system_error(names.error(), std::generic_category(), "Couldn\u2019t list " + folder.path());
    // Listing order on Linux is the file system's hash order; names keep results repeatable.
    std::sort(names->begin(), names->end());
    return std::move(*names);
}

ProjectState stateForAge(double seconds)
{
    // The limits are exclusive: exactly 7 days is already recent, and exactly 30 days is dormant.
    // A modification time in the future gives a negative age and counts as active.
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
        records::ScanSkipList list(root, home, dataHome);
        std::string prefix = root.standardized().path();
        // The closing slash keeps siblings out: with "/home/a/" as prefix, "/home/ab" doesn't
        // match. The root itself doesn't match either, so a walk is not stopped at its own start.
        if (prefix != "/") prefix += '/';
        for (const auto& candidate : records::ScanSkipList::candidateFolders(home, dataHome)) {
            std::string path = candidate.standardized().path();
            if (path.starts_with(prefix) && list.shouldSkip(candidate)) paths_.insert(std::move(path));
        }
    }

    // The test for an empty set comes first, so that a walk with nothing to skip doesn't build a
    // string for every folder.
    bool contains(std::string_view path) const { return !paths_.empty() && paths_.count(std::string(path)) > 0; }

private:
    std::unordered_set<std::string> paths_;
};

// Projects measured at once: each measurement walks its own folders and starts its own Git
// processes, so a few in parallel keep the disk and the cores busy; more only crowd them.
constexpr unsigned maxConcurrentProjects = 8;

std::size_t poolSize()
{
    // hardware_concurrency may return 0 when the number isn't known, which the lower bound turns
    // into one thread. With 16 cores the result is 8.
    return std::clamp(std::thread::hardware_concurrency(), 1u, maxConcurrentProjects);
}

// The caller's cancellation test shared by the scan's threads: asked by one thread at a time,
// and never again once it answered true, so a stop is seen by all and asked for once.
class SharedCancellation {
public:
    // The test is kept by reference, so the caller's object must outlive this one.
    explicit SharedCancellation(const ProjectScanner::CancellationTest& test) : test_(test) {}

    // For the measuring threads: while another thread is asking, its answer will do.
    bool poll()
    {
        if (stopped_.load(std::memory_order_acquire)) return true;
        std::unique_lock lock(mutex_, std::try_to_lock);
        // The lock is also held while a progress report runs. A false here means "not stopped so
        // far", and a later poll picks up the answer.
        if (!lock.owns_lock()) return stopped_.load(std::memory_order_acquire);
        return askLocked();
    }

    // For the scanning thread: waits for the answer.
    bool ask()
    {
        if (stopped_.load(std::memory_order_acquire)) return true;
        std::lock_guard lock(mutex_);
        return askLocked();
    }

    // Progress reports run here, so that whatever a report changes for the caller's test is
    // seen by the next question.
    template <class Work>
    void exclusively(const Work& work)
    {
        // The mutex is not recursive, so the work must not come back to this object with a
        // question or another report.
        std::lock_guard lock(mutex_);
        work();
    }

    ProjectScanner::CancellationTest test()
    {
        // The function captures this, so it must not be used after the SharedCancellation is gone.
        return [this] { return poll(); };
    }

private:
    bool askLocked()
    {
        // Another thread may have received a yes while this one waited for the lock, and the
        // caller's test must not be asked again after that. The lock already orders the accesses,
        // so a relaxed load is enough.
        if (stopped_.load(std::memory_order_relaxed)) return true;
        if (test_ && test_()) {
            stopped_.store(true, std::memory_order_release);
            return true;
        }
        return false;
    }

    const ProjectScanner::CancellationTest& test_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
};

// What one folder gave: its record, or the issue it raised.
struct Measured {
    // Both may be empty: that is what a repository's own work returns.
    std::optional<ProjectRecord> record;
    std::optional<ScanIssue> issue;
};

// Builds every outcome on a bounded pool and hands each, with its index, to `commit` on the
// calling thread in index order, whatever order they finish in. Before each commit the calling thread asks for
// cancellation; once stopped, the pool is drained and records::CancellationError thrown.
template <class Build, class Commit>
void measureInOrder(std::size_t count, SharedCancellation& stop, const Build& build, const Commit& commit)
{
    if (count == 0) return;
    // A filled slot means the item is finished, even if its Measured holds neither a record nor an
    // issue.
    std::vector<std::optional<Measured>> results(count);
    std::mutex mutex;
    std::condition_variable ready;
    // Each thread claims the next index here, so no item is built twice.
    std::atomic<std::size_t> next{0};
    bool halted = false;
    bool cancelled = false;
    std::exception_ptr failure;

    auto work = [&] {
        while (true) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            std::optional<Measured> outcome;
            std::exception_ptr error;
            // Asked before building, so that no new item starts once the scan is stopped.
            bool stopped = stop.poll();
            if (!stopped) {
                try {
                    outcome = build(i);
                } catch (const records::CancellationError&) {
                    stopped = true;
                } catch (...) {
                    error = std::current_exception();
                }
            }
            // The outcome and the flags change under the mutex that the waiting thread's condition
            // is checked with; otherwise a wake-up could be lost and the wait never end.
            std::lock_guard lock(mutex);
            if (outcome) results[i] = std::move(outcome);
            if (stopped) cancelled = true;
            // The first failure is kept and later ones are dropped, since a single exception can
            // be rethrown.
            if (error && !failure) failure = error;
            if (stopped || error) halted = true;
            ready.notify_all();
            // halted may have been set by another thread, so a thread finishes the item it has and
            // then leaves.
            if (halted) return;
        }
    };

    std::vector<std::thread> pool;
    const std::size_t threads = std::min(count, poolSize());
    // Must run before this function is left, by return or by exception: the threads use its
    // locals, and destroying a thread that is still joinable terminates the process.
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            halted = true;
        }
        // Moves the counter past the end, so that threads coming back for another item find none.
        next.store(count);
        for (auto& thread : pool) thread.join();
    };
    bool stoppedHere = false;
    try {
        // Starting a thread can throw. Inside the try block, the threads already running are still
        // joined.
        for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::size_t i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                // A finished item is committed even after a halt. If item 0 is done and item 1
                // fails, 0 is still handed over, then the empty slot 1 ends the loop and the
                // failure is rethrown.
                ready.wait(lock, [&] { return results[i].has_value() || halted; });
                if (!results[i]) break;
            }
            // Asked without holding the results' mutex, so the threads can go on storing outcomes
            // while the caller's test runs.
            if (stop.ask()) {
                stoppedHere = true;
                break;
            }
            commit(i, std::move(*results[i]));
            // Releases what is left in the slot now instead of keeping it until the last item is
            // done.
            results[i].reset();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // The threads are joined, so the flags can be read without the lock. A real failure takes
    // precedence over a cancellation.
    if (failure) std::rethrow_exception(failure);
    if (cancelled || stoppedHere) throw records::CancellationError();
}

std::optional<std::string> realPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// Git's answers for one worktree the discovery saw Git confirm as the top of its working tree.
// While the folder still resolves to that place, the location is not asked again, and its
// entries' tracked files and ignore rules come from one listing.
class WorktreeGit : public safety::GitTrackingProviding {
public:
    WorktreeGit(std::shared_ptr<const safety::GitTrackingProviding> git, std::string canonicalPath)
        : git_(std::move(git)), cli_(dynamic_cast<const GitCLITrackingProvider*>(git_.get())),
          canonicalPath_(std::move(canonicalPath))
    {
    }

    safety::WorkingTreeLocation workingTreeLocation(const FileURL& folder) const override
    {
        if (isTop(folder)) return safety::WorkingTreeLocation::topLevel;
        return git_->workingTreeLocation(folder);
    }

    std::map<std::string, std::int64_t> trackedFileCounts(const FileURL& folder,
                                                          const std::vector<std::string>& entryNames) const override
    {
        // The combined listing needs the command-line provider, at least one name and a folder
        // that is still the confirmed top. Otherwise the question is passed on unchanged, and
        // nothing new is remembered.
        if (!cli_ || entryNames.empty() || !isTop(folder)) return git_->trackedFileCounts(folder, entryNames);
        auto answer = cli_->trackedAndIgnoredEntryNames(folder, entryNames);
        // Copied before the answer is moved into listed_ on the next line.
        auto counts = answer.counts;
        listed_ = Listed{folder.standardized().path(), {entryNames.begin(), entryNames.end()}, std::move(answer)};
        return counts;
    }

    std::set<std::string> ignoredEntryNames(const FileURL& folder, const std::vector<std::string>& entryNames) const override
    {
        // The remembered answer serves only the same folder and names that were part of the
        // earlier request. A name not asked then would be missing from the answer and be taken for
        // one that isn't ignored.
        bool known = listed_ && listed_->folder == folder.standardized().path() &&
                     std::all_of(entryNames.begin(), entryNames.end(),
                                 [&](const std::string& name) { return listed_->names.count(name) > 0; });
        if (!known) return git_->ignoredEntryNames(folder, entryNames);
        const auto& answer = listed_->answer;
        std::set<std::string> ignored;
        std::vector<std::string> undecided;
        for (const auto& name : entryNames) {
            // Undecided names are collected for Git. A name that is neither undecided nor ignored
            // is simply left out of the result, which means not ignored.
            if (std::find(answer.undecided.begin(), answer.undecided.end(), name) != answer.undecided.end())
                undecided.push_back(name);
            else if (answer.ignored.count(name))
                ignored.insert(name);
        }
        // Starts another Git query, but just for the names the listings couldn't settle; with none
        // of those, the remembered answer is enough.
        if (!undecided.empty()) ignored.merge(git_->ignoredEntryNames(folder, undecided));
        return ignored;
    }

private:
    // When the folder can't be resolved the optional is empty and equals no path, so a worktree
    // that vanished or now leads elsewhere goes back to asking Git.
    bool isTop(const FileURL& folder) const { return realPath(folder.path()) == canonicalPath_; }

    struct Listed {
        std::string folder;
        std::set<std::string> names;
        GitCLITrackingProvider::TrackedAndIgnored answer;
    };

    // Declared before cli_, whose initializer reads it: members are initialized in order of
    // declaration, not in the order of the initializer list.
    std::shared_ptr<const safety::GitTrackingProviding> git_;
    // Null when git_ is some other implementation. It points to the object that git_ keeps alive
    // and owns nothing itself.
    const GitCLITrackingProvider* cli_;
    std::string canonicalPath_;
    // One project's classification asks from one thread.
    mutable std::optional<Listed> listed_;
};

} // namespace

ProjectScanner::ProjectScanner(git::GitRepositoryDiscoverer gitDiscoverer, storage::StorageMeasurer storageMeasurer,
                               std::shared_ptr<const safety::GitTrackingProviding> gitTracking)
    : gitDiscoverer_(std::move(gitDiscoverer)), storageMeasurer_(storageMeasurer), gitTracking_(std::move(gitTracking))
{
}

ScanResult ProjectScanner::scan(const FileURL& givenRoot, const CancellationTest& givenIsCancelled,
                                const ProgressHandler& progress, const RepositoryWork& repositoryWork) const
{
    // Lives on this stack frame, and isCancelled refers to it, so functions given isCancelled must
    // be done with it before scan returns.
    SharedCancellation stop(givenIsCancelled);
    const CancellationTest isCancelled = stop.test();
    // Waits for a definite answer, unlike isCancelled, which may settle for the state known so far
    // while another thread is asking.
    auto checkpoint = [&] {
        if (stop.ask()) throw records::CancellationError();
    };

    checkpoint();
    const FileURL root = givenRoot.standardized();

    int existenceError = 0;
    if (!existsAt(root, &existenceError)) {
        // A folder behind a parent we may not enter may well exist: it is unreadable, not missing.
        if (existenceError == EACCES) throw ScannerError::rootUnreadable(root);
        throw ScannerError::rootDoesNotExist(root);
    }
    // Existing is not enough: a root whose entries can't be listed would otherwise look like a
    // folder without projects.
    if (!platform::directoryEntryNames(root.path())) throw ScannerError::rootUnreadable(root);

    std::vector<records::RepositoryRecord> repositories;
    std::vector<ProjectRecord> projects;
    std::vector<ScanIssue> issues;
    std::int64_t repositoryCount = 0;

    auto report = [&](Phase phase, std::int64_t discovered, std::int64_t measured, std::int64_t totalProjects,
                      const FileURL& location) {
        if (!progress) return;
        ScanProgress p;
        p.phase = phase;
        p.discoveredRepositories = discovered;
        // The total isn't known until the discovery ends, so it stays 0 during that phase.
        p.totalRepositories = phase == Phase::discovering ? 0 : repositoryCount;
        p.measuredProjects = measured;
        p.totalProjects = totalProjects;
        p.currentLocation = location;
        if (phase != Phase::discovering) {
            p.repositories = repositories;
            // The list is sorted just before the completed report, so this is the most recently
            // kept project while measuring, but the last by path in that final report.
            if (!projects.empty()) p.latestProject = projects.back();
            p.issueCount = static_cast<std::int64_t>(issues.size());
        }
        stop.exclusively([&] { progress(p); });
    };
    auto count = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };

    report(Phase::discovering, 0, 0, 0, root);
    git::GitRepositoryDiscoverer::Progress forward;
    if (progress) forward = [&](std::size_t found) { report(Phase::discovering, static_cast<std::int64_t>(found), 0, 0, root); };
    auto discovery = gitDiscoverer_.discover(root, isCancelled, forward);

    repositories = std::move(discovery.repositories);
    repositoryCount = count(repositories);
    std::int64_t worktreeCount = 0;
    // Worktrees that turn out stale or unreadable count too, so the measured number may stay below
    // this total. The completed report uses the number of projects for both.
    for (const auto& repository : repositories) worktreeCount += count(repository.worktrees);
    report(Phase::measuring, repositoryCount, 0, worktreeCount, root);
    // The report above counts no issue yet: the discovery's failures join the list only now.
    for (const auto& failure : discovery.failures) issues.emplace_back(failure.path, failure.kind, failure.message);
    const std::unordered_set<std::string> confirmedTopLevels(discovery.confirmedTopLevels.begin(),
                                                             discovery.confirmedTopLevels.end());

    // One record, or the issue that took its place; cancellation passes through.
    auto measure = [&](const FileURL& path, const std::string& repositoryName, const std::string& branchName,
                       bool isGitWorktree, const GitWorkingState& gitState) -> Measured {
        try {
            auto git = gitTracking_;
            if (isGitWorktree) {
                auto canonical = realPath(path.path());
                // The shortcut is given just to worktrees whose real path the discovery confirmed;
                // others keep asking gitTracking_ directly. Each gets an object of its own because
                // WorktreeGit remembers one project's listing without a lock.
                if (canonical && confirmedTopLevels.contains(*canonical))
                    git = std::make_shared<WorktreeGit>(gitTracking_, *canonical);
            }
            return {projectRecord(path, repositoryName, branchName, isGitWorktree, gitState, git, isCancelled), {}};
        } catch (const records::CancellationError&) {
            // This handler has to stand before the general one, or a stop could be recorded as an
            // unreadable folder and the scan would go on.
            throw;
        } catch (const std::exception& error) {
            return {{}, ScanIssue(path, ScanIssue::Kind::unreadable, error.what())};
        }
    };
    auto measureLocal = [&](const FileURL& folder) {
        return measure(folder, folder.lastPathComponent(), localBranchName, false, GitWorkingState::unknown(localGitReason));
    };
    // Runs on the calling thread alone, directly or from a commit, so the two lists need no lock.
    auto keep = [&](Measured&& measured) {
        if (measured.record) projects.push_back(std::move(*measured.record));
        if (measured.issue) issues.push_back(std::move(*measured.issue));
    };

    // Each repository's own work, when asked for, goes before its worktrees' (a null worktree).
    std::vector<std::pair<const records::RepositoryRecord*, const records::WorktreeRecord*>> worktrees;
    // The pairs point into repositories, which must not be changed until measureInOrder has
    // returned. With repository work and two repositories of 2 and 1 worktrees there are 5
    // entries, of which 0 and 3 have a null worktree. Being earlier means being claimed earlier,
    // not finished: on several threads a worktree may be measured while its repository's work is
    // still running.
    for (const auto& repository : repositories) {
        if (repositoryWork) worktrees.emplace_back(&repository, nullptr);
        for (const auto& worktree : repository.worktrees) worktrees.emplace_back(&repository, &worktree);
    }
    measureInOrder(
        worktrees.size(), stop,
        [&](std::size_t i) -> Measured {
            const auto& [repository, worktree] = worktrees[i];
            if (!worktree) {
                try {
                    // Standard exceptions other than a cancellation are dropped: this work is an
                    // extra, and its failure adds no issue to the result.
                    repositoryWork(*repository, isCancelled);
                } catch (const records::CancellationError&) {
                    throw;
                } catch (const std::exception&) {
                }
                return {};
            }
            // Git can still list a worktree whose folder was deleted. Checked first, it gets its
            // own kind of issue instead of failing as unreadable during measurement.
            if (!existsAt(worktree->path))
                return {{}, ScanIssue(worktree->path, ScanIssue::Kind::staleWorktree, staleWorktreeMessage)};
            return measure(worktree->path, repository->repositoryName, worktree->branchName, true, worktree->gitState);
        },
        [&](std::size_t i, Measured&& measured) {
            if (!worktrees[i].second) return;
            // Kept before the report, so that the count and the latest project include this one.
            keep(std::move(measured));
            report(Phase::measuring, repositoryCount, count(projects), worktreeCount, worktrees[i].second->path);
        });

    // Reached when there were no worktrees, or when none of them gave a record. If measuring the
    // root raises an issue too, projects is still empty and the subfolders below are tried as
    // well.
    if (projects.empty() && isProjectRoot(root)) {
        keep(measureLocal(root));
        report(Phase::measuring, repositoryCount, count(projects), 1, root);
    }

    if (projects.empty()) {
        const auto skipList = records::ScanSkipList(root, FileURL::directory(platform::homeDirectory()),
                                                   FileURL::directory(platform::dataHome()));
        std::vector<FileURL> children;
        for (const auto& name : listing(root)) {
            if (name.starts_with(".")) continue;
            const FileURL child = root.appending(name, true);
            auto info = platform::fileInfo(child.path());
            if (!info || !info->isDirectory()) continue;
            checkpoint();
            if (skipList.shouldSkip(child)) continue;
            // Only direct children of the root are considered; a marker deeper down doesn't bring
            // its folder into the list. The listing is sorted, so the children are committed in
            // name order.
            if (isProjectRoot(child)) children.push_back(child);
        }
        measureInOrder(
            children.size(), stop, [&](std::size_t i) { return measureLocal(children[i]); },
            [&](std::size_t, Measured&& measured) { keep(std::move(measured)); });
        // If nothing was found, the total is still 1 while the measured count is 0.
        report(Phase::measuring, repositoryCount, count(projects), std::max<std::int64_t>(1, count(projects)), root);
    }

    // The last point at which a stop still prevents the completed report and the result.
    checkpoint();

    // The composed form of each path is computed once rather than in every comparison, and makes
    // the order independent of how accented letters are encoded.
    std::vector<std::string> keys;
    keys.reserve(projects.size());
    for (const auto& project : projects) keys.push_back(records::canonicalComposed(project.path.path()));
    std::vector<std::size_t> order(projects.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted instead of records: keys "/b", "/c", "/a" give the order 2, 0, 1. Each
    // index occurs once, so each record can be moved out below, and equal keys keep the order in
    // which they were kept.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ProjectRecord> sorted;
    sorted.reserve(projects.size());
    for (auto index : order) sorted.push_back(std::move(projects[index]));
    projects = std::move(sorted);

    // Must come before the lists are moved into the result, because the report reads them.
    report(Phase::completed, repositoryCount, count(projects), count(projects), root);
    return ScanResult{root, Date::now(), std::move(repositories), std::move(projects), std::move(issues)};
}

// The steps depend on each other: the measurement supplies the classifier's sizes, the classified
// items decide which folder names the activity walk leaves out, and that walk decides the
// project's state. Exceptions are left to the caller, which makes them an issue for this path.
ProjectRecord ProjectScanner::projectRecord(const FileURL& path, const std::string& repositoryName,
                                            const std::string& branchName, bool isGitWorktree,
                                            const GitWorkingState& gitState,
                                            const std::shared_ptr<const safety::GitTrackingProviding>& git,
                                            const CancellationTest& isCancelled) const
{
    // A measurer of this project's own: projects are measured on several threads at once.
    const storage::StorageMeasurer measurer = storageMeasurer_;
    const auto names = listing(path);
    std::vector<FileURL> entries;
    entries.reserve(names.size());
    for (const auto& name : names) entries.push_back(path.appending(name));

    const auto packageManager = records::inferPackageManager(names);
    const auto measurement = measurer.measure(path, isCancelled);

    const safety::GeneratedDataClassifier classifier(path, {}, git);
    auto items = classifier.classify(entries, measurement.generatedAllocatedBytes, measurement.nestedRepositoryNames,
                                     measurement.unreadableEntryNames);
    const auto subprojects = safety::SubprojectFinder().find(path, isCancelled);
    // The finder stops quietly when cancelled; the scan must not go on as if it had finished.
    throwIfCancelled(isCancelled);
    auto nested = classifier.classifyNested(subprojects, measurer, isCancelled);
    items.insert(items.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));

    std::vector<FileURL> generatedPaths;
    std::uint64_t reclaimable = 0;
    std::set<std::string> excludedNames;
    for (const auto& item : items) {
        // Items that aren't eligible stay in the record's generatedItems, but add nothing to the
        // reclaimable bytes and still count as source activity.
        if (!item.isEligible()) continue;
        generatedPaths.push_back(path.appending(item.relativePath, true));
        reclaimable += item.bytes;
        // Keeps the last component: "packages/app/dist" gives "dist". Without a slash, npos + 1
        // wraps to 0 and the whole name is kept. As bare names are stored, the activity walk skips
        // every folder called "dist" in the project, not just this one.
        excludedNames.insert(records::lowercased(item.relativePath.substr(item.relativePath.rfind('/') + 1)));
    }

    std::vector<records::StorageUncertainty> uncertainty;
    if (measurement.allocatedSizeWasUnavailable) uncertainty.push_back(records::StorageUncertainty::allocatedSizeUnavailable);
    if (measurement.generatedCloneSharedBytes != 0) uncertainty.push_back(records::StorageUncertainty::apfsSharing);
    // Hard links alone don't raise this: pnpm is the manager that links packages from a shared
    // store, so removing a project's copy may free less than its size.
    if (packageManager == records::PackageManager::pnpm && measurement.hardLinkCount > 0)
        uncertainty.push_back(records::StorageUncertainty::sharedPackageStore);

    // A project without a single countable file gets the distant past, which stateForAge turns
    // into dormant.
    const Date lastActivity = latestSourceActivity(path, excludedNames, isCancelled).value_or(Date::distantPast());

    ProjectRecord record;
    record.id = records::stableIdentifier(path.path());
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
    // A folder that can't be listed is not a project, so it is passed over here without an issue.
    auto names = platform::directoryEntryNames(folder.path());
    if (!names) return false;
    const auto& markers = safety::ProjectMarkers::files();
    return std::any_of(names->begin(), names->end(), [&](const std::string& name) {
        // Names are lowercased before the lookup, so the marker set has to hold lowercase names.
        // ".git" counts whether it is a folder or a linked worktree's file.
        auto lower = records::lowercased(name);
        return lower == ".git" || markers.count(lower) > 0;
    });
}

std::optional<Date> ProjectScanner::latestSourceActivity(const FileURL& folder, const std::set<std::string>& excludedNames,
                                                         const CancellationTest& isCancelled)
{
    const SkippedInside skipped(folder);
    std::optional<std::chrono::system_clock::time_point> newest;
    // The callback can only end the walk, so the flag carries the reason out. The exception
    // follows once the walk has returned, and a partial newest time is never given as the answer.
    bool cancelled = false;
    platform::DirectoryWalker::walk(folder.path(), [&](platform::DirectoryWalker::Entry& entry) {
        if (isCancelled && isCancelled()) {
            cancelled = true;
            return Action::stop;
        }
        // A link is neither followed nor counted: its target may lie outside the project, or lead
        // back into it.
        if (entry.isSymbolicLink()) return Action::skipDescendants;
        if (entry.isDirectory()) {
            auto lower = records::lowercased(entry.name());
            // The caller passes excludedNames in lower case, to match this lookup. Without these
            // exclusions a build or a Git command would make an untouched project look active.
            if (lower == ".git" || excludedNames.count(lower) || skipped.contains(entry.path())) return Action::skipDescendants;
            // A folder's own modification time is not used, since creating or deleting generated
            // data inside it changes that too.
            return Action::proceed;
        }
        // Files named ".git", as linked worktrees have, count like any other file.
        if (const auto* info = entry.info())
            if (!newest || info->modificationTime > *newest) newest = info->modificationTime;
        return Action::proceed;
    });
    if (cancelled) throw records::CancellationError();
    // No time is made up for a project without files; the caller chooses what stands for it.
    if (!newest) return std::nullopt;
    return dateOf(*newest);
}

} // namespace korvane::scanner
