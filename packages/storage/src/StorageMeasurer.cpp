#include "korvane/storage/StorageMeasurer.hpp"

#include "korvane/models/Cancellation.hpp"
#include "korvane/models/ScanSkipList.hpp"
#include "korvane/models/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/PrivateSize.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace korvane::storage {

using platform::DirectoryWalker;
using platform::FileIdentity;
using platform::FileIdentityHash;
using Action = DirectoryWalker::Action;

namespace {

bool isGitName(std::string_view name)
{
    // Only ASCII letters lowercase to "g", "i" and "t", so an ASCII comparison is exact.
    if (name.size() != 4 || name[0] != '.') return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(name[1]) == 'g' && lower(name[2]) == 'i' && lower(name[3]) == 't';
}

// The skip list's folders as plain paths, so that a folder is tested with one lookup.
class SkipPaths {
public:
    explicit SkipPaths(const models::FileURL& root)
    {
        auto home = models::FileURL::directory(platform::homeDirectory());
        auto dataHome = models::FileURL::directory(platform::dataHome());
        models::ScanSkipList list(root, home, dataHome);
        for (const auto& candidate : models::ScanSkipList::candidateFolders(home, dataHome))
            if (list.shouldSkip(candidate)) paths_.insert(candidate.standardized().path());
    }

    bool contains(std::string_view path) const { return !paths_.empty() && paths_.count(std::string(path)) > 0; }

private:
    std::unordered_set<std::string> paths_;
};

// The second and later links of a file are passed over. A file with one link cannot be met
// twice, so only files with several links are remembered.
class SeenIdentities {
public:
    // True when the file was already counted in this walk.
    bool alreadyCounted(const platform::FileInfo& info)
    {
        if (info.linkCount <= 1) return false;
        return !seen_.insert(info.identity).second;
    }

private:
    std::unordered_set<FileIdentity, FileIdentityHash> seen_;
};

std::string lowercasedTopLevel(std::string_view path, std::string_view rootPath)
{
    // Paths of the walk are the root's path, "/" and the names below it.
    std::size_t start = rootPath == "/" ? 1 : rootPath.size() + 1;
    if (path.size() <= start) return {};
    std::string_view below = path.substr(start);
    return models::lowercased(below.substr(0, below.find('/')));
}

[[noreturn]] void throwUnreadableRoot(int error, const models::FileURL& root)
{
    throw std::system_error(error, std::generic_category(), "Couldn't read " + root.path());
}

} // namespace

StorageMeasurement StorageMeasurer::measure(const models::FileURL& root, const CancellationTest& isCancelled) const
{
    const models::FileURL rootURL = root.standardized();
    const std::string& rootPath = rootURL.path();
    const SkipPaths skip(rootURL);

    StorageMeasurement result;
    SeenIdentities seen;
    platform::PrivateSizeProbe probe;

    // Files come right after their top-level entry in a depth-first walk, so each top-level
    // entry's private bytes are added up here and stored once.
    struct TopLevel {
        std::string key;
        std::string spelling;
        std::uint64_t privateBytes = 0;
        bool holdsCountedFile = false;
    };
    TopLevel current;
    auto flush = [&] {
        if (current.holdsCountedFile) result.generatedAllocatedBytes.add(current.key, current.spelling, current.privateBytes);
        current = TopLevel{};
    };

    auto visit = [&](DirectoryWalker::Entry& entry) -> Action {
        if (isCancelled && isCancelled()) throw models::CancellationError();
        if (entry.depth() == 1) {
            flush();
            current.spelling = std::string(entry.name());
            current.key = models::lowercased(current.spelling);
        }
        if (isGitName(entry.name()) && entry.depth() >= 2) result.nestedRepositoryNames.insert(current.key);

        if (entry.isDirectory()) return skip.contains(entry.path()) ? Action::skipDescendants : Action::proceed;
        if (entry.isSymbolicLink()) return Action::proceed;

        const platform::FileInfo* info = entry.info();
        if (!info) {
            // Gone since it was listed (an install running, a build cleaning up): nothing to count.
            if (entry.infoError() != ENOENT) result.unreadableEntryNames.insert(current.key);
            return Action::proceed;
        }
        // The type read now wins over the listing's if the entry was replaced in between.
        if (info->isDirectory() || info->isSymbolicLink()) return Action::skipDescendants;

        result.logicalBytes += info->logicalSize;
        std::uint64_t allocated = info->logicalSize;
        if (info->allocatedSize) allocated = *info->allocatedSize;
        else result.allocatedSizeWasUnavailable = true;

        if (seen.alreadyCounted(*info)) {
            result.hardLinkCount += 1;
            return Action::proceed;
        }
        result.uniqueAllocatedBytes += allocated;

        std::uint64_t share = allocated;
        if (auto own = probe.privateSize(entry.directoryDescriptor(), entry.name().data(), *info); own && *own < allocated)
            share = *own;
        current.privateBytes += share;
        current.holdsCountedFile = true;
        result.generatedCloneSharedBytes += allocated - share;
        return Action::proceed;
    };

    auto onError = [&](std::string_view path, int error) {
        if (error == ENOENT) return;
        auto name = lowercasedTopLevel(path, rootPath);
        if (!name.empty()) result.unreadableEntryNames.insert(std::move(name));
    };

    int rootError = DirectoryWalker::walk(rootPath, visit, onError);
    if (rootError != 0) throwUnreadableRoot(rootError, rootURL);
    flush();
    return result;
}

std::uint64_t StorageMeasurer::freeableBytes(const models::FileURL& root, const CancellationTest& isCancelled) const
{
    std::uint64_t total = 0;
    SeenIdentities seen;
    platform::PrivateSizeProbe probe;

    auto visit = [&](DirectoryWalker::Entry& entry) -> Action {
        if (isCancelled && isCancelled()) throw models::CancellationError();
        if (entry.isDirectory() || entry.isSymbolicLink()) return Action::proceed;
        const platform::FileInfo* info = entry.info();
        if (!info) return Action::proceed;
        if (info->isDirectory() || info->isSymbolicLink()) return Action::skipDescendants;
        if (seen.alreadyCounted(*info)) return Action::proceed;
        std::uint64_t allocated = info->allocatedSize.value_or(0);
        auto own = probe.privateSize(entry.directoryDescriptor(), entry.name().data(), *info);
        total += own && *own < allocated ? *own : allocated;
        return Action::proceed;
    };

    DirectoryWalker::walk(root.standardized().path(), visit);
    return total;
}

std::optional<std::uint64_t> StorageMeasurer::privateSize(const models::FileURL& file)
{
    return platform::privateSize(file.path());
}

} // namespace korvane::storage
