#include "korvane/git/GitRepositoryDiscoverer.hpp"

#include "GitText.hpp"
#include "korvane/git/CanonicalPath.hpp"
#include "korvane/git/WorktreeListParser.hpp"
#include "korvane/models/Cancellation.hpp"
#include "korvane/models/ScanSkipList.hpp"
#include "korvane/models/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/Paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace korvane::git {

namespace {

using models::FileURL;
using models::GitWorkingState;
using Kind = models::ScanIssue::Kind;

constexpr double gitTimeout = 20;
constexpr std::string_view repositorySkippedPrefix = "Git couldn\u2019t read this repository, so it was skipped. ";

// Folders that hold installed or generated data, never a project's own repository.
const std::unordered_set<std::string>& skippedDirectoryNames()
{
    static const std::unordered_set<std::string> names{
        ".git", ".svn", ".hg", "node_modules", ".next", ".nuxt", ".svelte-kit", ".turbo",
        ".parcel-cache", ".vite", ".angular", "dist", "build", "out", "coverage", "storybook-static",
        ".cache", "deriveddata", "pods", ".build", "target", "vendor", "tmp"};
    return names;
}

using internal::trimmed;

std::string detail(const GitResult& result)
{
    auto message = trimmed(result.stderr);
    if (!message.empty()) return message;
    return "Git exited with status " + std::to_string(result.status) + ".";
}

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
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            finish();
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            finish();
            i += 1;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            finish();
            i += 2;
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    finish();
    return out;
}

} // namespace

// Git (2.39 at least) lists a submodule's Git folder, where its work tree is set by
// core.worktree, as the main worktree. The folder Git itself named as the top level is the
// real one, unless that folder is listed as a linked worktree and so cannot be the main one.
void GitRepositoryDiscoverer::correctSubmoduleMainWorktree(std::vector<WorktreeListEntry>& entries,
                                                           const Identity& identity)
{
    if (entries.empty() || !entries.front().isMainWorktree) return;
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
    auto checkpoint = [&] {
        if (isCancelled && isCancelled()) throw models::CancellationError();
    };

    auto candidates = repositoryRoots(folder, isCancelled);
    GitDiscoveryResult result;
    result.failures = std::move(candidates.failures);
    const auto chosen = CanonicalPath::of(folder).pathComponents();

    std::vector<Identity> identities;
    for (const auto& candidate : candidates.folders) {
        checkpoint();
        try {
            auto identity = repositoryIdentity(candidate);
            bool known = std::any_of(identities.begin(), identities.end(), [&](const Identity& other) {
                return other.commonDirectory == identity.commonDirectory;
            });
            if (!known) identities.push_back(std::move(identity));
        } catch (const GitEngineError& error) {
            result.failures.push_back({candidate, Kind::gitFailed, std::string(repositorySkippedPrefix) + error.description()});
        }
    }

    for (const auto& identity : identities) {
        checkpoint();
        std::vector<WorktreeListEntry> entries;
        try {
            auto list = runner_.execute({"worktree", "list", "--porcelain", "-z"}, identity.topLevel, gitTimeout);
            if (list.status != 0) throw GitEngineError::commandFailed(detail(list));
            entries = WorktreeListParser::parse(list.stdout);
            correctSubmoduleMainWorktree(entries, identity);
        } catch (const GitEngineError& error) {
            result.failures.push_back(
                {identity.topLevel, Kind::gitFailed, std::string(repositorySkippedPrefix) + error.description()});
            continue;
        }

        std::vector<const WorktreeListEntry*> inside;
        std::vector<std::string> seen;
        for (const auto& entry : entries) {
            auto canonical = CanonicalPath::of(entry.path);
            if (!isInside(canonical.pathComponents(), chosen)) continue;
            if (std::find(seen.begin(), seen.end(), canonical.path()) != seen.end()) continue;
            seen.push_back(canonical.path());
            inside.push_back(&entry);
        }
        if (inside.empty()) continue;

        models::RepositoryRecord repository;
        for (const auto* entry : inside) {
            checkpoint();
            repository.worktrees.push_back({StableID::make(entry->path.path()), entry->path, entry->branchName,
                                            entry->isMainWorktree, workingState(entry->path)});
        }
        auto main = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.isMainWorktree; });
        repository.root = main != entries.end() ? main->path : identity.topLevel;
        repository.id = StableID::make(repository.root.path());
        repository.repositoryName = repository.root.lastPathComponent();
        std::stable_sort(repository.worktrees.begin(), repository.worktrees.end(),
                         [](const auto& a, const auto& b) { return a.path.path() < b.path.path(); });
        result.repositories.push_back(std::move(repository));
        if (progress) progress(result.repositories.size());
    }

    std::stable_sort(result.repositories.begin(), result.repositories.end(),
                     [](const auto& a, const auto& b) { return a.root.path() < b.root.path(); });
    return result;
}

GitRepositoryDiscoverer::Candidates GitRepositoryDiscoverer::repositoryRoots(const FileURL& folder,
                                                                             const CancellationTest& isCancelled) const
{
    const FileURL home = folders_.homeDirectory.value_or(FileURL::directory(platform::homeDirectory()));
    const FileURL dataHome = folders_.dataHome.value_or(FileURL::directory(platform::dataHome()));
    const models::ScanSkipList skipList(folder, home, dataHome);

    if (!isDirectory(folder.path())) throw GitEngineError::unreadableRoot(folder);
    const FileURL root = FileURL::directory(folder.standardized().path());

    Candidates candidates;
    std::unordered_set<std::string> known;
    auto add = [&](std::string path) {
        if (path.empty()) path = "/";
        if (known.insert(path).second) candidates.folders.push_back(FileURL::directory(path));
    };
    struct stat gitEntry {};
    if (::lstat(root.appending(".git").path().c_str(), &gitEntry) == 0) add(root.path());

    using Action = platform::DirectoryWalker::Action;
    auto visit = [&](platform::DirectoryWalker::Entry& entry) {
        if (isCancelled && isCancelled()) throw models::CancellationError();
        if (entry.isSymbolicLink()) return Action::skipDescendants;
        if (entry.name() == ".git") {
            auto path = entry.path();
            add(std::string(path.substr(0, path.size() - entry.name().size() - 1)));
            return Action::skipDescendants;
        }
        if (!entry.isDirectory()) return Action::proceed;
        if (skippedDirectoryNames().contains(models::lowercased(entry.name())) ||
            skipList.shouldSkip(FileURL::directory(entry.path())))
            return Action::skipDescendants;
        return Action::proceed;
    };
    auto onError = [&](std::string_view path, int error) {
        // Another mount below the folder is not walked into, and that is no failure.
        if (error == EXDEV || error == ENOENT || error == ENOTDIR) return;
        candidates.failures.push_back(walkFailure(path, error));
    };
    if (platform::DirectoryWalker::walk(root.path(), visit, onError) != 0) throw GitEngineError::unreadableRoot(folder);

    std::stable_sort(candidates.folders.begin(), candidates.folders.end(),
                     [](const FileURL& a, const FileURL& b) { return a.path() < b.path(); });
    return candidates;
}

GitRepositoryDiscoverer::Identity GitRepositoryDiscoverer::repositoryIdentity(const FileURL& candidate) const
{
    auto result = runner_.execute({"rev-parse", "--git-common-dir", "--show-toplevel"}, candidate, gitTimeout);
    if (result.status != 0) throw GitEngineError::commandFailed(detail(result));

    std::vector<std::string> answer;
    std::size_t start = 0;
    while (start <= result.stdout.size()) {
        auto end = result.stdout.find('\n', start);
        if (end == std::string::npos) end = result.stdout.size();
        if (end > start) answer.push_back(result.stdout.substr(start, end - start));
        start = end + 1;
    }
    if (answer.size() != 2) throw GitEngineError::commandFailed("Git didn\u2019t report a repository for this folder.");

    FileURL common = answer[0].starts_with('/') ? FileURL::directory(answer[0]) : candidate.appending(answer[0], true);
    FileURL topLevel = FileURL::directory(answer[1]);
    if (CanonicalPath::of(topLevel).path() != CanonicalPath::of(candidate).path())
        throw GitEngineError::commandFailed("Git doesn\u2019t recognize this folder\u2019s .git as a working tree.");
    return {CanonicalPath::of(common).path(), topLevel};
}

GitWorkingState GitRepositoryDiscoverer::workingState(const FileURL& worktree) const
{
    if (!isDirectory(worktree.path())) return GitWorkingState::unknown("Worktree folder is missing");
    GitResult result;
    try {
        result = runner_.execute({"status", "--porcelain=v1", "-z", "--untracked-files=normal"}, worktree, gitTimeout);
    } catch (const GitEngineError& error) {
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
    auto names = lines(output);
    std::erase(names, base);
    return names;
}

} // namespace korvane::git
