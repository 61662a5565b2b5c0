/*
 * Walks a folder for ".git" entries, asks Git about the candidates, and builds sorted repository
 * records with the states of the worktrees that lie inside the chosen folder. discover works in
 * three stages: repositoryRoots collects candidates, a first pass settles their identities and
 * drops repeats of one common directory, and a second lists worktrees and reads their states. Both
 * passes use inOrder, so workers compute while the result is changed on the calling thread, in
 * order. A Git failure in one repository becomes a failure entry or an unknown state and the
 * others go on; cancellation or an unreadable root ends the whole call.
 */
#include "korvane/git/GitRepositoryDiscoverer.hpp"

#include "GitText.hpp"
#include "korvane/git/CanonicalPath.hpp"
#include "korvane/git/WorktreeListParser.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/records/ScanSkipList.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/Paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace korvane::git {

namespace {

using records::FileURL;
using records::GitWorkingState;
using Kind = records::ScanIssue::Kind;

// Seconds for a single Git run, not for a repository or a whole discovery.
constexpr double gitTimeout = 20;
constexpr std::string_view repositorySkippedPrefix = "Git couldn\u2019t read this repository, so it was skipped. ";

// Folders that hold installed or generated data, never a project's own repository.
const std::unordered_set<std::string>& skippedDirectoryNames()
{
    // Entries must be lowercase, because the walk lowers a folder's name before looking it up:
    // "DerivedData" is found as "deriveddata".
    static const std::unordered_set<std::string> names{
        ".git", ".svn", ".hg", "node_modules", ".next", ".nuxt", ".svelte-kit", ".turbo",
        ".parcel-cache", ".vite", ".angular", "dist", "build", "out", "coverage", "storybook-static",
        ".cache", "deriveddata", "pods", ".build", "target", "vendor", "tmp"};
    return names;
}

using internal::trimmed;

// Prefers Git's own words; a failure that printed nothing still gives a sentence, such as "Git
// exited with status 128."
std::string detail(const GitResult& result)
{
    auto message = trimmed(result.stderr);
    if (!message.empty()) return message;
    return "Git exited with status " + std::to_string(result.status) + ".";
}

// stat follows symbolic links, so a link to a folder counts as a folder here.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isPermissionError(int error) { return error == EACCES || error == EPERM; }

GitDiscoveryFailure walkFailure(std::string_view path, int error)
{
    if (isPermissionError(error))
        return {FileURL::directory(path), Kind::permissionDenied,
                "Korvane doesn\u2019t have permission to read this folder, so it was skipped."};
    return {FileURL::directory(path), Kind::unreadable,
            std::string("Korvane couldn\u2019t read this folder, so it was skipped. ") + std::strerror(error)};
}

// Compares whole components, so "/a/bc" is not inside "/a/b" as it would be with a text prefix. A
// folder counts as inside itself. Both paths should be canonical.
bool isInside(const std::vector<std::string>& path, const std::vector<std::string>& folder)
{
    return path.size() >= folder.size() && std::equal(folder.begin(), folder.end(), path.begin());
}

// Lines split at every Unicode line break: LF, CR, CR LF, VT, FF, NEL, LS and PS.
std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    std::string current;
    auto finish = [&] {
        // Empty lines are dropped, which also makes CR LF a single break: the LF finds nothing to
        // finish.
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            finish();
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            finish();
            // NEL is C2 85 in UTF-8; without this step its second byte would begin the next line.
            i += 1;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            finish();
            // LS and PS take three bytes, E2 80 A8 and E2 80 A9, so two more are passed over.
            i += 2;
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    // The last line may have no line break after it.
    finish();
    return out;
}

// Git runs at once: each is a short process that mostly waits on the disk.
constexpr unsigned maxConcurrentGitRuns = 8;

// The caller's cancellation test, asked by one thread at a time.
class SerializedTest {
public:
    // Keeps a reference, so the caller's test must outlive this object.
    explicit SerializedTest(const GitRepositoryDiscoverer::CancellationTest& test) : test_(test) {}

    // The returned function points to this object and must not be used after it is gone. An empty
    // test gives an empty function, so callers can still see that there is nothing to ask.
    GitRepositoryDiscoverer::CancellationTest function()
    {
        if (!test_) return {};
        return [this] {
            std::lock_guard lock(mutex_);
            return test_();
        };
    }

private:
    const GitRepositoryDiscoverer::CancellationTest& test_;
    std::mutex mutex_;
};

// Runs work(i) for every i below count on a bounded pool and consume(i, result) on the calling
// thread in order of i. What work(i) throws, cancellation included, is thrown on the calling
// thread in its place; the pool is drained before anything leaves.
template <class Result, class Work, class Consume>
void inOrder(std::size_t count, const Work& work, const Consume& consume)
{
    if (count == 0) return;
    // One slot per item, sized before the threads start, so the vectors do not reallocate while
    // workers write to them.
    std::vector<std::optional<Result>> results(count);
    std::vector<std::exception_ptr> errors(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};

    // Declared after everything the workers use, so it is destroyed first and joins them while
    // that is still alive. This also holds when starting a thread fails halfway or consume throws.
    struct Pool {
        std::atomic<std::size_t>& next;
        std::size_t count;
        std::vector<std::thread> threads;
        ~Pool()
        {
            // Stops workers from claiming further items; work already begun runs to its end, and
            // the joins wait for it.
            next.store(count);
            for (auto& thread : threads) thread.join();
        }
    } pool{next, count, {}};

    auto run = [&] {
        // fetch_add hands every index to one worker alone. An index at or past count ends that
        // worker.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            std::optional<Result> result;
            std::exception_ptr error;
            // An exception that left a thread's function would end the process, so it is stored
            // for the calling thread.
            try {
                result = work(i);
            } catch (...) {
                error = std::current_exception();
            }
            // The slot is filled and marked done under the lock that the waiting side holds when
            // it tests the mark, so no wake-up is lost and the result is complete when it is read.
            std::lock_guard lock(mutex);
            results[i] = std::move(result);
            errors[i] = error;
            done[i] = 1;
            ready.notify_all();
        }
    };
    // hardware_concurrency may answer 0, which the clamp raises to 1. Three items on 16 cores get
    // min(3, 8) = 3 threads.
    const std::size_t threads = std::min<std::size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u,
                                                                        maxConcurrentGitRuns));
    // Each thread gets its own copy of run, so the lambda itself may be destroyed before the pool
    // is joined.
    for (std::size_t t = 0; t < threads; ++t) pool.threads.emplace_back(run);

    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return done[i] != 0; });
        }
        // Items before i have been consumed by now, so the caller sees the first error by
        // position, not by time. Results of later items are dropped.
        if (errors[i]) std::rethrow_exception(errors[i]);
        consume(i, std::move(*results[i]));
    }
}

} // namespace

// Git (2.39 at least) lists a submodule's Git folder, where its work tree is set by
// core.worktree, as the main worktree. The folder Git itself named as the top level is the
// real one, unless that folder is listed as a linked worktree and so cannot be the main one.
void GitRepositoryDiscoverer::correctSubmoduleMainWorktree(std::vector<WorktreeListEntry>& entries,
                                                           const Identity& identity)
{
    // Also keeps begin() + 1 below valid, as the list has at least one entry from here on.
    if (entries.empty() || !entries.front().isMainWorktree) return;
    // Goes on just when the listed main worktree is the Git folder itself. A submodule listed as
    // "/p/.git/modules/lib" with its top level at "/p/lib" has its first entry changed to
    // "/p/lib".
    if (CanonicalPath::of(entries.front().path).path() != identity.commonDirectory) return;
    const auto topLevel = CanonicalPath::of(identity.topLevel).path();
    bool listed = std::any_of(entries.begin() + 1, entries.end(),
                              [&](const WorktreeListEntry& e) { return CanonicalPath::of(e.path).path() == topLevel; });
    if (!listed) entries.front().path = identity.topLevel;
}

GitRepositoryDiscoverer::GitRepositoryDiscoverer(GitCommandRunner runner, Folders folders)
    : runner_(std::move(runner)), folders_(std::move(folders))
{
}

GitDiscoveryResult GitRepositoryDiscoverer::discover(const FileURL& folder, const CancellationTest& isCancelled,
                                                     const Progress& progress) const
{
    auto candidates = repositoryRoots(folder, isCancelled);
    GitDiscoveryResult result;
    result.failures = std::move(candidates.failures);
    // Canonical, like the worktree paths it is compared with, so a folder chosen through a
    // symbolic link still contains its repositories.
    const auto chosen = CanonicalPath::of(folder).pathComponents();
    // Git runs on a pool; the answers are taken, checked for cancellation and reported here,
    // in order, as one run after the other would have given them.
    SerializedTest serialized(isCancelled);
    const CancellationTest shared = serialized.function();
    auto checkpoint = [&] {
        if (shared && shared()) throw records::CancellationError();
    };

    // Holds either an identity with its canonical path or a failure text. entries is filled when
    // the identity came from a worktree list, which then needs no second run.
    struct Identified {
        std::optional<Identity> identity;
        std::string canonicalPath;
        std::string failure;
        std::optional<std::vector<WorktreeListEntry>> entries;
    };
    std::vector<Identity> identities;
    std::vector<std::optional<std::vector<WorktreeListEntry>>> listedEntries;
    inOrder<Identified>(
        candidates.folders.size(),
        [&](std::size_t i) {
            const auto& candidate = candidates.folders[i];
            // The cheap way first: one Git run answers for both identity and worktrees. No value
            // means that it cannot tell, and repositoryIdentity decides.
            if (auto listed = listedMainWorktree(candidate, shared))
                return Identified{std::move(listed->first), CanonicalPath::of(candidate).path(), {}, std::move(listed->second)};
            try {
                return Identified{repositoryIdentity(candidate, shared), CanonicalPath::of(candidate).path(), {}, {}};
            } catch (const GitEngineError& error) {
                // Cancellation is not a GitEngineError, so it isn't turned into a failure here;
                // inOrder carries it to the calling thread.
                return Identified{{}, {}, error.description(), {}};
            }
        },
        [&](std::size_t i, Identified&& identified) {
            checkpoint();
            if (!identified.identity) {
                result.failures.push_back({candidates.folders[i], Kind::gitFailed,
                                           std::string(repositorySkippedPrefix) + identified.failure});
                return;
            }
            // Comes before the check for repeats, so a further worktree of a known repository is
            // confirmed too.
            result.confirmedTopLevels.push_back(std::move(identified.canonicalPath));
            // Worktrees of one repository share its common directory. Candidates arrive sorted by
            // path, so the first path stands for the repository.
            bool known = std::any_of(identities.begin(), identities.end(), [&](const Identity& other) {
                return other.commonDirectory == identified.identity->commonDirectory;
            });
            if (known) return;
            identities.push_back(std::move(*identified.identity));
            // Pushed together with the identity: the second pass relies on the same index meaning
            // the same repository in both vectors.
            listedEntries.push_back(std::move(identified.entries));
        });

    // inside holds indexes into entries, and states runs parallel to inside. With a failure set,
    // the other fields are not used.
    struct Listed {
        std::vector<WorktreeListEntry> entries;
        std::vector<std::size_t> inside;
        std::vector<GitWorkingState> states;
        std::optional<std::string> failure;
    };
    inOrder<Listed>(
        identities.size(),
        [&](std::size_t i) {
            const auto& identity = identities[i];
            Listed listed;
            std::optional<GitCommandRunner::FilterDrivers> drivers;
            const auto configuration = GitCommandRunner::inspectConfiguration(identity.commonDirectory);
            // An empty set of drivers means that there are none, which spares the lookup; no value
            // makes workingState ask Git.
            if (configuration && !configuration->mayDefineDrivers) drivers = GitCommandRunner::FilterDrivers{};

            if (listedEntries[i]) {
                // Moving out of the shared vector is fine on a worker, as this index belongs to it
                // alone and the vector no longer grows.
                listed.entries = std::move(*listedEntries[i]);
            } else {
                try {
                    auto list =
                        runner_.execute({"worktree", "list", "--porcelain", "-z"}, identity.topLevel, gitTimeout, shared);
                    if (list.status != 0) throw GitEngineError::commandFailed(detail(list));
                    listed.entries = WorktreeListParser::parse(list.stdout);
                    correctSubmoduleMainWorktree(listed.entries, identity);
                } catch (const GitEngineError& error) {
                    listed.failure = error.description();
                    return listed;
                }
            }
            std::vector<std::string> seen;
            for (std::size_t e = 0; e < listed.entries.size(); ++e) {
                auto canonical = CanonicalPath::of(listed.entries[e].path);
                // Git lists worktrees wherever they are; those outside the chosen folder are not
                // reported.
                if (!isInside(canonical.pathComponents(), chosen)) continue;
                // Two listed paths may lead to the same folder, for example through a symbolic
                // link; the first one is kept.
                if (std::find(seen.begin(), seen.end(), canonical.path()) != seen.end()) continue;
                seen.push_back(canonical.path());
                listed.inside.push_back(e);
            }
            // drivers is passed by reference from one worktree to the next, so the first call can
            // fill it for the others. That is why these run one after another on this worker.
            for (auto e : listed.inside) listed.states.push_back(workingState(listed.entries[e].path, drivers, shared));
            return listed;
        },
        [&](std::size_t i, Listed&& listed) {
            const auto& identity = identities[i];
            checkpoint();
            if (listed.failure) {
                result.failures.push_back(
                    {identity.topLevel, Kind::gitFailed, std::string(repositorySkippedPrefix) + *listed.failure});
                return;
            }
            // With no worktree inside the chosen folder there is nothing to report: neither a
            // record nor a failure.
            if (listed.inside.empty()) return;

            records::RepositoryRecord repository;
            for (std::size_t k = 0; k < listed.inside.size(); ++k) {
                checkpoint();
                const auto& entry = listed.entries[listed.inside[k]];
                repository.worktrees.push_back({StableID::make(entry.path.path()), entry.path, entry.branchName,
                                                entry.isMainWorktree, std::move(listed.states[k])});
            }
            const auto& entries = listed.entries;
            // Searches the whole list, so the root may lie outside the chosen folder when just a
            // linked worktree is inside. A bare repository has no main entry, as the parser drops
            // bare records; the top level Git named is used then.
            auto main = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.isMainWorktree; });
            repository.root = main != entries.end() ? main->path : identity.topLevel;
            repository.id = StableID::make(repository.root.path());
            repository.repositoryName = repository.root.lastPathComponent();
            std::stable_sort(repository.worktrees.begin(), repository.worktrees.end(),
                             [](const auto& a, const auto& b) { return a.path.path() < b.path.path(); });
            result.repositories.push_back(std::move(repository));
            // Called on the calling thread with the running total, after the record is stored.
            if (progress) progress(result.repositories.size());
        });

    // The records arrive in order of their candidates, which may differ from that of their roots,
    // so they need a sort of their own.
    std::stable_sort(result.repositories.begin(), result.repositories.end(),
                     [](const auto& a, const auto& b) { return a.root.path() < b.root.path(); });
    return result;
}

GitRepositoryDiscoverer::Candidates GitRepositoryDiscoverer::repositoryRoots(const FileURL& folder,
                                                                             const CancellationTest& isCancelled) const
{
    const FileURL home = folders_.homeDirectory.value_or(FileURL::directory(platform::homeDirectory()));
    const FileURL dataHome = folders_.dataHome.value_or(FileURL::directory(platform::dataHome()));
    const records::ScanSkipList skipList(folder, home, dataHome);

    if (!isDirectory(folder.path())) throw GitEngineError::unreadableRoot(folder);
    const FileURL root = FileURL::directory(folder.standardized().path());

    Candidates candidates;
    std::unordered_set<std::string> known;
    auto add = [&](std::string path) {
        // For "/.git" the folder is what remains before the slash, an empty string, which stands
        // for the root.
        if (path.empty()) path = "/";
        if (known.insert(path).second) candidates.folders.push_back(FileURL::directory(path));
    };
    struct stat gitEntry {};
    // Looks at the chosen folder itself. The entry may be a file as well as a folder, as in linked
    // worktrees; if the walk meets it again, known keeps it from being added twice.
    if (::lstat(root.appending(".git").path().c_str(), &gitEntry) == 0) add(root.path());

    using Action = platform::DirectoryWalker::Action;
    auto visit = [&](platform::DirectoryWalker::Entry& entry) {
        if (isCancelled && isCancelled()) throw records::CancellationError();
        // Links are not followed, so a loop of links cannot trap the walk.
        if (entry.isSymbolicLink()) return Action::skipDescendants;
        // Must come before the two tests below: a ".git" file would pass as an ordinary file, and
        // a ".git" folder is itself on the skip list.
        if (entry.name() == ".git") {
            auto path = entry.path();
            // Cuts the name and the slash before it: "/w/app/.git" has 11 characters, and 11 - 4 -
            // 1 = 6 leaves "/w/app".
            add(std::string(path.substr(0, path.size() - entry.name().size() - 1)));
            return Action::skipDescendants;
        }
        if (!entry.isDirectory()) return Action::proceed;
        if (skippedDirectoryNames().contains(records::lowercased(entry.name())) ||
            skipList.shouldSkip(FileURL::directory(entry.path())))
            return Action::skipDescendants;
        // Folders inside a repository are walked too, so nested repositories and submodules become
        // candidates of their own.
        return Action::proceed;
    };
    // ENOENT and ENOTDIR mean that an entry vanished or changed its type during the walk, so there
    // is nothing left to report.
    auto onError = [&](std::string_view path, int error) {
        // Another mount below the folder is not walked into, and that is no failure.
        if (error == EXDEV || error == ENOENT || error == ENOTDIR) return;
        candidates.failures.push_back(walkFailure(path, error));
    };
    if (platform::DirectoryWalker::walk(root.path(), visit, onError) != 0) throw GitEngineError::unreadableRoot(folder);

    // Makes the result independent of the order in which the file system returns entries,
    // including which candidate stands for a repository.
    std::stable_sort(candidates.folders.begin(), candidates.folders.end(),
                     [](const FileURL& a, const FileURL& b) { return a.path() < b.path(); });
    return candidates;
}

GitRepositoryDiscoverer::Identity GitRepositoryDiscoverer::repositoryIdentity(const FileURL& candidate,
                                                                             const CancellationTest& isCancelled) const
{
    auto result =
        runner_.execute({"rev-parse", "--git-common-dir", "--show-toplevel"}, candidate, gitTimeout, isCancelled);
    if (result.status != 0) throw GitEngineError::commandFailed(detail(result));

    std::vector<std::string> answer;
    std::size_t start = 0;
    while (start <= result.stdout.size()) {
        auto end = result.stdout.find('\n', start);
        if (end == std::string::npos) end = result.stdout.size();
        if (end > start) answer.push_back(result.stdout.substr(start, end - start));
        start = end + 1;
    }
    // Exactly two non-empty lines are expected, the common directory and then the top level. A
    // path with a line break in it gives more and is refused.
    if (answer.size() != 2) throw GitEngineError::commandFailed("Git didn\u2019t report a repository for this folder.");

    // Git may answer with a path relative to the folder it ran in: ".git" for "/w/app" becomes
    // "/w/app/.git".
    FileURL common = answer[0].starts_with('/') ? FileURL::directory(answer[0]) : candidate.appending(answer[0], true);
    FileURL topLevel = FileURL::directory(answer[1]);
    // Git searches upward when a folder's own .git is unusable and may then answer for a
    // repository further up. Comparing the top level with the candidate catches that.
    if (CanonicalPath::of(topLevel).path() != CanonicalPath::of(candidate).path())
        throw GitEngineError::commandFailed("Git doesn\u2019t recognize this folder\u2019s .git as a working tree.");
    return {CanonicalPath::of(common).path(), topLevel};
}

// A candidate holding its own .git folder whose configuration sets no work tree elsewhere is
// the top of its working tree exactly when Git, run there, lists it as its repository's main
// worktree (Git names that one after the Git folder it found): then the list answers for the
// identity too. Anything else, a failure included, is left to repositoryIdentity.
std::optional<std::pair<GitRepositoryDiscoverer::Identity, std::vector<WorktreeListEntry>>>
GitRepositoryDiscoverer::listedMainWorktree(const FileURL& candidate, const CancellationTest& isCancelled) const
{
    const std::string gitFolder = candidate.standardized().appending(".git", true).path();
    // Such a folder is refused by repositoryIdentity, whose answer comes in lines: it stays so.
    if (gitFolder.find('\n') != std::string::npos) return std::nullopt;
    struct stat info {};
    // lstat, so that ".git" has to be a real folder; the files used by linked worktrees and
    // submodules go the longer way.
    if (::lstat(gitFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    const auto commonDirectory = CanonicalPath::of(FileURL::directory(gitFolder)).path();
    const auto configuration = GitCommandRunner::inspectConfiguration(commonDirectory);
    // A core.worktree setting could put the working tree somewhere else, so a mere mention of the
    // word is enough to leave the question to Git.
    if (!configuration || configuration->mentionsWorktree) return std::nullopt;
    GitResult list;
    try {
        list = runner_.execute({"worktree", "list", "--porcelain", "-z"}, candidate, gitTimeout, isCancelled);
    } catch (const GitEngineError&) {
        return std::nullopt;
    }
    if (list.status != 0) return std::nullopt;
    auto entries = WorktreeListParser::parse(list.stdout);
    // The first entry must be this very folder; if Git found another repository further up, its
    // path would differ.
    if (entries.empty() || !entries.front().isMainWorktree ||
        CanonicalPath::of(entries.front().path).path() != CanonicalPath::of(candidate).path())
        return std::nullopt;
    // Copies the path out of entries before the next statement moves them.
    Identity identity{commonDirectory, entries.front().path};
    return std::make_pair(std::move(identity), std::move(entries));
}

GitWorkingState GitRepositoryDiscoverer::workingState(const FileURL& worktree) const
{
    // Without a cancellation test nothing can stop it.
    std::optional<GitCommandRunner::FilterDrivers> drivers;
    return workingState(worktree, drivers, {});
}

GitWorkingState GitRepositoryDiscoverer::workingState(const FileURL& worktree,
                                                      std::optional<GitCommandRunner::FilterDrivers>& repositoryDrivers,
                                                      const CancellationTest& isCancelled) const
{
    // With -z and the fixed v1 format a worktree without changes prints nothing, which the last
    // step relies on.
    static const std::vector<std::string> status{"status", "--porcelain=v1", "-z", "--untracked-files=normal"};
    // Git keeps listing a worktree after its folder was deleted, so this is an ordinary case and
    // gets its own message.
    if (!isDirectory(worktree.path())) return GitWorkingState::unknown("Worktree folder is missing");
    GitResult result;
    try {
        // Every worktree of a repository shares its configuration file; only conditional
        // includes and per-worktree files make one worktree's drivers differ from another's.
        auto drivers = repositoryDrivers ? *repositoryDrivers : runner_.filterDrivers(status, worktree, gitTimeout, isCancelled);
        // Sets up the next worktree: drivers that hold for the whole repository are kept, while
        // those that depend on the worktree are cleared so that the next call asks again.
        if (drivers.dependOnWorktree)
            repositoryDrivers.reset();
        else
            repositoryDrivers = drivers;
        result = runner_.executeStatus(status, drivers, worktree, gitTimeout, isCancelled);
    } catch (const GitEngineError& error) {
        // A failed or timed-out check makes this one worktree's state unknown; the repository is
        // still reported.
        return GitWorkingState::unknown(error.description());
    }
    if (result.status != 0)
        return GitWorkingState::unknown("Git couldn\u2019t read this worktree\u2019s changes: " + detail(result));
    return result.stdout.empty() ? GitWorkingState::clean() : GitWorkingState::dirty();
}

std::vector<std::string> GitRepositoryDiscoverer::mergedBranchNames(const FileURL& repository,
                                                                    const std::string& base) const
{
    // A bare "main" would resolve to a tag or $GIT_DIR/main first, and the short form of a
    // name shadowed by a tag gains "heads/"; column.ui would put several names on one line.
    auto output = runner_.run(
        {"branch", "--no-column", "--merged", "refs/heads/" + base, "--format=%(refname:lstrip=2)"}, repository);
    // Each output line is one branch name. A failed Git run, as for an unknown base, has already
    // thrown in run.
    auto names = lines(output);
    // Git counts a branch as merged into itself, so base is in the list and has to be taken out.
    std::erase(names, base);
    return names;
}

} // namespace korvane::git
