#include "korvane/storage/StorageMeasurer.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/records/ScanSkipList.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/LinkedFiles.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/PrivateSize.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

namespace korvane::storage {

using platform::DirectoryWalker;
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
    explicit SkipPaths(const records::FileURL& root)
    {
        auto home = records::FileURL::directory(platform::homeDirectory());
        auto dataHome = records::FileURL::directory(platform::dataHome());
        records::ScanSkipList list(root, home, dataHome);
        for (const auto& candidate : records::ScanSkipList::candidateFolders(home, dataHome))
            if (list.shouldSkip(candidate)) {
                auto path = candidate.standardized().path();
                longest_ = std::max(longest_, path.size());
                paths_.insert(std::move(path));
            }
    }

    // No copy of a path longer than every skipped one, so that a deep tree costs no more per folder.
    bool contains(std::string_view path) const { return path.size() <= longest_ && paths_.find(path) != paths_.end(); }

private:
    std::set<std::string, std::less<>> paths_;
    std::size_t longest_ = 0;
};

std::string lowercasedTopLevel(std::string_view path, std::string_view rootPath)
{
    // Paths of the walk are the root's path, "/" and the names below it.
    std::size_t start = rootPath == "/" ? 1 : rootPath.size() + 1;
    if (path.size() <= start) return {};
    std::string_view below = path.substr(start);
    return records::lowercased(below.substr(0, below.find('/')));
}

[[noreturn]] void throwUnreadableRoot(int error, const records::FileURL& root)
{
    throw std::system_error(error, std::generic_category(), "Couldn't read " + root.path());
}

} // namespace

int StorageMeasurer::threadCount() const { return threads_ > 0 ? threads_ : DirectoryWalker::defaultThreadCount(); }

namespace {

// Left at the default, the walk may grow while it waits on the disk.
DirectoryWalker::Options walkOptions(int threads, bool byDefault, const CancellationTest& isCancelled)
{
    DirectoryWalker::Options options;
    options.threads = threads;
    options.maximumThreads = byDefault ? DirectoryWalker::waitingThreadCount() : 0;
    if (isCancelled) options.poll = isCancelled;
    return options;
}

} // namespace

StorageMeasurement StorageMeasurer::measure(const records::FileURL& root, const CancellationTest& isCancelled) const
{
    const records::FileURL rootURL = root.standardized();
    const std::string& rootPath = rootURL.path();
    const SkipPaths skip(rootURL);
    const DirectoryWalker::Options options = walkOptions(threadCount(), threads_ <= 0, isCancelled);

    // What one thread counted. A thread lists one folder at a time, and every entry of a
    // folder below the root shares its top-level entry, so private bytes are added up per
    // run of one top-level entry and stored once. The root's own files are each their own
    // entry, met once: each thread hands them over a few at a time to one list, so that
    // however many the root holds they are kept once and keyed in place.
    EntryByteMap::Pending privateBytes;
    std::mutex privateBytesMutex;
    struct Tally {
        std::uint64_t logicalBytes = 0;
        std::uint64_t uniqueAllocatedBytes = 0;
        std::uint64_t cloneSharedBytes = 0;
        bool allocatedSizeWasUnavailable = false;
        std::map<std::string, std::uint64_t> privateBytesBySpelling;
        EntryByteMap::Pending rootFiles;
        std::set<std::string> nested;
        std::set<std::string> unreadable;
        platform::PrivateSizeProbe probe;
        std::string current;
        std::uint64_t currentBytes = 0;
        bool holdsCountedFile = false;

        void switchTo(std::string_view topLevel)
        {
            if (holdsCountedFile && topLevel == current) return;
            flush();
            current.assign(topLevel);
        }
        void flush()
        {
            if (holdsCountedFile) privateBytesBySpelling[current] += currentBytes;
            holdsCountedFile = false;
            currentBytes = 0;
        }
    };
    std::vector<Tally> tallies(static_cast<std::size_t>(DirectoryWalker::threadSlots(options)));

    // A file with several links counts once, at the first link a one-thread walk would meet.
    struct LinkedFile {
        std::string topLevel;
        std::uint64_t allocated = 0;
        std::uint64_t share = 0;
    };
    platform::LinkedFiles<LinkedFile> linked;
    std::mutex errorMutex;
    std::set<std::string> walkErrors;

    auto visit = [&](DirectoryWalker::Entry& entry) -> Action {
        Tally& tally = tallies[static_cast<std::size_t>(entry.worker())];
        if (entry.depth() >= 2) {
            if (isGitName(entry.name())) tally.nested.insert(records::lowercased(entry.topLevelName()));
            else if (entry.name() == "HEAD" && platform::isBareRepositoryLayout(entry.directoryDescriptor()))
                tally.nested.insert(records::lowercased(entry.topLevelName()));
        }

        if (entry.isDirectory()) return skip.contains(entry.path()) ? Action::skipDescendants : Action::proceed;
        if (entry.isSymbolicLink()) return Action::proceed;

        const platform::FileInfo* info = entry.info();
        if (!info) {
            // Gone since it was listed (an install running, a build cleaning up): nothing to count.
            if (entry.infoError() != ENOENT && entry.infoError() != ENOTDIR)
                tally.unreadable.insert(records::lowercased(entry.topLevelName()));
            return Action::proceed;
        }
        // The type read now wins over the listing's if the entry was replaced in between.
        if (info->isDirectory() || info->isSymbolicLink()) return Action::skipDescendants;

        tally.logicalBytes += info->logicalSize;
        std::uint64_t allocated = info->logicalSize;
        if (info->allocatedSize) allocated = *info->allocatedSize;
        else tally.allocatedSizeWasUnavailable = true;

        auto shareOf = [&] {
            std::uint64_t share = allocated;
            if (auto own = tally.probe.privateSize(entry.directoryDescriptor(), entry.name().data(), *info); own && *own < allocated)
                share = *own;
            return share;
        };
        if (info->linkCount > 1) {
            linked.meet(
                info->identity, entry.position(),
                [&] { return LinkedFile{std::string(entry.topLevelName()), allocated, shareOf()}; },
                [&](LinkedFile& file) { file.topLevel.assign(entry.topLevelName()); });
            return Action::proceed;
        }
        tally.uniqueAllocatedBytes += allocated;
        const std::uint64_t share = shareOf();
        tally.cloneSharedBytes += allocated - share;
        if (entry.depth() == 1) {
            tally.rootFiles.add(entry.name(), share);
            if (tally.rootFiles.size() >= 1024) {
                std::lock_guard lock(privateBytesMutex);
                privateBytes.take(tally.rootFiles);
            }
            return Action::proceed;
        }
        tally.switchTo(entry.topLevelName());
        tally.currentBytes += share;
        tally.holdsCountedFile = true;
        return Action::proceed;
    };

    auto onError = [&](std::string_view path, int) {
        auto name = lowercasedTopLevel(path, rootPath);
        if (name.empty()) return;
        std::lock_guard lock(errorMutex);
        walkErrors.insert(std::move(name));
    };

    int rootError = DirectoryWalker::walk(rootPath, options, visit, onError);
    if (rootError == ECANCELED && isCancelled) throw records::CancellationError();
    if (rootError != 0) throwUnreadableRoot(rootError, rootURL);

    StorageMeasurement result;
    for (auto& tally : tallies) {
        tally.flush();
        result.logicalBytes += tally.logicalBytes;
        result.uniqueAllocatedBytes += tally.uniqueAllocatedBytes;
        result.generatedCloneSharedBytes += tally.cloneSharedBytes;
        result.allocatedSizeWasUnavailable = result.allocatedSizeWasUnavailable || tally.allocatedSizeWasUnavailable;
        privateBytes.take(tally.rootFiles);
        for (const auto& [spelling, bytes] : tally.privateBytesBySpelling) privateBytes.add(spelling, bytes);
        result.nestedRepositoryNames.merge(tally.nested);
        result.unreadableEntryNames.merge(tally.unreadable);
    }
    linked.forEach([&](const platform::FileIdentity&, auto& link) {
        result.hardLinkCount += link.count - 1;
        result.uniqueAllocatedBytes += link.payload.allocated;
        result.generatedCloneSharedBytes += link.payload.allocated - link.payload.share;
        privateBytes.add(link.payload.topLevel, link.payload.share);
    });
    tallies.clear();
    result.generatedAllocatedBytes = EntryByteMap(std::move(privateBytes));
    result.unreadableEntryNames.merge(walkErrors);
    return result;
}

std::uint64_t StorageMeasurer::freeableBytes(const records::FileURL& root, const CancellationTest& isCancelled) const
{
    const DirectoryWalker::Options options = walkOptions(threadCount(), threads_ <= 0, isCancelled);
    struct Tally {
        std::uint64_t total = 0;
        platform::PrivateSizeProbe probe;
    };
    std::vector<Tally> tallies(static_cast<std::size_t>(DirectoryWalker::threadSlots(options)));
    platform::LinkedFiles<char> linked;

    auto visit = [&](DirectoryWalker::Entry& entry) -> Action {
        if (entry.isDirectory() || entry.isSymbolicLink()) return Action::proceed;
        const platform::FileInfo* info = entry.info();
        if (!info) return Action::proceed;
        if (info->isDirectory() || info->isSymbolicLink()) return Action::skipDescendants;
        if (info->linkCount > 1 && !linked.firstMeeting(info->identity)) return Action::proceed;
        Tally& tally = tallies[static_cast<std::size_t>(entry.worker())];
        std::uint64_t allocated = info->allocatedSize.value_or(0);
        auto own = tally.probe.privateSize(entry.directoryDescriptor(), entry.name().data(), *info);
        tally.total += own && *own < allocated ? *own : allocated;
        return Action::proceed;
    };

    if (DirectoryWalker::walk(root.standardized().path(), options, visit) == ECANCELED && isCancelled)
        throw records::CancellationError();
    std::uint64_t total = 0;
    for (const auto& tally : tallies) total += tally.total;
    return total;
}

std::optional<std::uint64_t> StorageMeasurer::privateSize(const records::FileURL& file)
{
    return platform::privateSize(file.path());
}

} // namespace korvane::storage
