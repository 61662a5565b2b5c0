/*
 * Finds which catalog targets exist on this computer and measures how much space they hold and how
 * much cleaning could free. A scan detects the targets, then measures them on a limited number of
 * threads: Docker and simulator runtimes are asked through a probe, other targets are walked on
 * disk. The walk tallies files per worker and joins the tallies once it is over. Where one walked
 * target's folder lies inside another's, the outer walk skips it, so the bytes count once. A
 * cancelled walk ends in an exception, and the scan joins its threads before passing it on.
 */
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/SimulatorRuntimes.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/LinkedFiles.hpp"
#include "korvane/platform/PrivateSize.hpp"

#include "DockerSizeText.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace korvane::devdata {

namespace {

using records::FileURL;
using platform::DirectoryWalker;
using Action = DirectoryWalker::Action;
using docker_text::saturatingAdd;

constexpr double dockerTimeout = 90;
constexpr int dockerOutputLimit = 0x4000000;
constexpr double simulatorTimeout = 60;
constexpr int simulatorOutputLimit = 0x800000;

constexpr const char* dockerNotAnswering = "Start Docker to see what it holds and what can be cleaned.";
constexpr const char* simulatorsNotAnswering = "Xcode's simulator tools didn't answer, so runtimes couldn't be measured.";
constexpr const char* simulatorsStored = "Stored in /Library/Developer/CoreSimulator and managed by Xcode.";

std::string dockerRefusesUser(const std::string& socket)
{
    return "Docker's socket " + socket +
           " doesn't let your user in, so Korvane can't see what Docker holds. Add your user to the docker group, "
           "then sign out and back in.";
}

// A virtual machine's disk gives space back as it shrinks; a native engine's folders do at once.
std::string dockerReclaimable(const DockerUsage& usage, bool insideVirtualDisk)
{
    const auto images = records::formatByteCount(usage.imagesReclaimable);
    const auto cache = records::formatByteCount(usage.buildCacheReclaimable);
    if (!insideVirtualDisk)
        return "Docker can remove " + images + " of unused images and " + cache +
               " of build cache. Containers and volumes are never touched.";
    return "Inside Docker's virtual disk, Docker can remove " + images + " of unused images and " + cache +
           " of build cache. Your computer gets the space back as that disk shrinks, usually within a few minutes. "
           "Containers and volumes are never touched.";
}

records::Date modificationDate(const platform::FileInfo& info)
{
    using Seconds = std::chrono::duration<double>;
    return records::Date::fromUnix(std::chrono::duration_cast<Seconds>(info.modificationTime.time_since_epoch()).count());
}

// The character after the folder's length must be a slash, so /a/bc is not below /a/b: the first
// four characters match, but the next is c. The root folder already ends in its slash and needs
// its own case.
bool isBelowOrSame(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

// Two folders of one target that are one folder, or one inside the other, would meet the same
// files twice; only then must files with a single link be remembered too.
bool locationsOverlap(const std::vector<FileURL>& locations)
{
    // Links are resolved first, so that two names for one folder compare as equal.
    std::vector<std::string> resolved;
    for (const auto& location : locations)
        resolved.push_back(platform::resolvingSymbolicLinks(location.standardized().path()));
    for (std::size_t i = 0; i < resolved.size(); ++i)
        for (std::size_t j = i + 1; j < resolved.size(); ++j)
            if (isBelowOrSame(resolved[i], resolved[j]) || isBelowOrSame(resolved[j], resolved[i])) return true;
    return false;
}

std::size_t componentCount(std::string_view relative) { return docker_text::split(relative, '/').size(); }

// The first `count` components of a walk-relative path, and whether one of them is hidden.
std::pair<std::string_view, bool> leadingComponents(std::string_view relative, int count)
{
    // With a count of 2, a/.b/c gives a/.b and true: the first slash is at 1, the second component
    // starts at 2 with a dot and ends at 4. A path with fewer components comes back whole, and a
    // dot further down than the count is not looked at.
    std::size_t end = 0;
    bool hidden = false;
    for (int i = 0; i < count; ++i) {
        std::size_t start = i == 0 ? 0 : end + 1;
        if (start < relative.size() && relative[start] == '.') hidden = true;
        end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
            break;
        }
    }
    return {relative.substr(0, end), hidden};
}

std::optional<DockerUsage> defaultDockerUsage(const std::string& path)
{
    auto inventory = DockerInventory::read([&](const ToolCommand& command) {
        return ToolCommandRunner::runBlocking(command, path, dockerTimeout, dockerOutputLimit);
    });
    if (!inventory) return std::nullopt;
    return DockerUsage(*inventory);
}

std::optional<std::vector<DevDataItem>> defaultSimulatorRuntimes(const std::string& path)
{
    return SimulatorRuntimes::read([&](const ToolCommand& command) {
        return ToolCommandRunner::runBlocking(command, path, simulatorTimeout, simulatorOutputLimit);
    });
}

// The first note wins: what a probe had to say stays, and the note from locating the folders only
// fills a gap.
void keepNote(DevDataMeasurement& measurement, const std::optional<std::string>& note)
{
    if (note && !measurement.note) measurement.note = note;
}

} // namespace

// Concurrency is raised to at least 1. With zero, scan would start no child and wait forever for a
// result; a negative number would turn into a huge unsigned one and start every target at once.
DevDataScanner::DevDataScanner(FileURL home, Environment environment, std::vector<DevDataTarget> catalog,
                               int concurrency, DockerProbe dockerProbe, SimulatorProbe simulatorProbe)
    : home(std::move(home)), environment(std::move(environment)), catalog(std::move(catalog)),
      concurrency(std::max(concurrency, 1)), dockerProbe(std::move(dockerProbe)),
      simulatorProbe(std::move(simulatorProbe))
{
}

std::string DevDataScanner::currentToolPath() const { return toolPath ? toolPath() : ShellEnvironment::path(); }

std::optional<DockerEngineSocket> DevDataScanner::currentDockerSocket() const
{
    return dockerSocket ? dockerSocket() : DockerEngineSocket::find(environment, home);
}

std::vector<DevDataScanner::Detected> DevDataScanner::detect() const
{
    std::vector<Detected> out;
    // Set only when a Docker target is really kept, so an entry whose folder is missing doesn't
    // shut out a later one whose folder exists.
    bool dockerKept = false;
    for (const auto& target : catalog) {
        auto located = target.locate(home, environment);
        if (target.probe == DevDataProbe::docker) {
            // Only where its own folder is: a plain engine is no Docker Desktop, and what it
            // holds is the Docker page's, counted there once.
            if (dockerKept || located.folders.empty()) continue;
            dockerKept = true;
        } else if (located.folders.empty()) {
            continue;
        }
        out.push_back(Detected{target, std::move(located.folders), std::move(located.note)});
    }
    return out;
}

// Gives the folders of other walked targets that lie strictly inside this target's locations. The
// slash at the end of each prefix sees to that: /a/b/ matches /a/b/c, but neither /a/b itself nor
// /a/bc. Folders of targets with a probe are not returned, so a walk that reaches them counts
// them.
std::set<std::string> DevDataScanner::skipping(const DevDataTarget& target, const std::vector<FileURL>& locations,
                                               const std::vector<Detected>& detected)
{
    std::vector<std::string> prefixes;
    for (const auto& location : locations) prefixes.push_back(location.standardized().path() + "/");
    std::set<std::string> out;
    for (const auto& other : detected) {
        if (other.target.id == target.id || other.target.probe) continue;
        for (const auto& location : other.locations) {
            auto path = location.standardized().path();
            for (const auto& prefix : prefixes)
                if (path.starts_with(prefix)) out.insert(path);
        }
    }
    return out;
}

// Walks the locations in turn, then joins what the workers found. A file that can be met only once
// goes straight into its worker's tally; one that might be met again waits in a shared record and
// is added after the last walk. With a trash rule, the files are also grouped into items, which
// the rule marks before they are summed. Throws CancellationError when the caller's test stopped a
// walk.
DevDataMeasurement DevDataScanner::measure(const DevDataTarget& target, const std::vector<FileURL>& locations,
                                           const std::set<std::string>& skipping, records::Date now,
                                           const CancellationTest& isCancelled, int threadCount)
{
    const DevDataTrashRule* rule = target.cleaning.trashRule();
    const int threads = threadCount > 0 ? threadCount : DirectoryWalker::defaultThreadCount();
    // Left at the default, the walk may grow while it waits on the disk.
    const int maximumThreads = threadCount > 0 ? 0 : DirectoryWalker::waitingThreadCount();
    // Files of two overlapping folders are met twice even with one link each.
    const bool rememberEveryFile = locationsOverlap(locations);

    struct Item {
        DevDataItem item;
        // Where a one-thread walk meets the item's first counted file: items keep that order.
        std::vector<std::uint32_t> first;
    };
    struct Tally {
        std::uint64_t onDisk = 0;
        std::uint64_t share = 0;
        bool partial = false;
        platform::PrivateSizeProbe probe;
        std::unordered_map<std::string, Item> items;
    };
    // Indexed by the entry's worker number, so it needs room for the larger of both thread counts:
    // a walk that grows past its starting number would otherwise write beyond the end.
    std::vector<Tally> tallies(static_cast<std::size_t>(std::max(threads, maximumThreads)));
    // Sums stop at the largest value instead of wrapping round to a small one.
    auto count = [&](Tally& tally, std::uint64_t allocated, std::uint64_t own) {
        tally.onDisk = saturatingAdd(tally.onDisk, allocated);
        tally.share = saturatingAdd(tally.share, own);
    };
    // One item's files may be spread over several workers, so its parts can sit in several tallies
    // until merge joins them. Keeping the smallest position and the latest date makes the outcome
    // independent of which worker came first.
    auto addToItem = [](Tally& tally, const FileURL& url, std::string_view name, std::uint64_t own, records::Date modified,
                        std::vector<std::uint32_t> position) {
        auto [at, inserted] = tally.items.try_emplace(url.path());
        Item& item = at->second;
        if (inserted) {
            item.item = DevDataItem{.id = url.path(), .name = std::string(name), .url = url};
            item.first = std::move(position);
        } else if (position < item.first) {
            item.first = std::move(position);
        }
        item.item.freeableBytes = saturatingAdd(item.item.freeableBytes, own);
        if (!item.item.lastModified || *item.item.lastModified < modified) item.item.lastModified = modified;
    };

    // A file met through several links (or in two overlapping folders) counts once, at the
    // link a one-thread walk would meet first.
    struct LinkedFile {
        std::uint64_t allocated = 0;
        std::uint64_t own = 0;
        records::Date modified;
        std::optional<FileURL> item;
        std::string itemName;
    };
    platform::LinkedFiles<LinkedFile> linked;
    std::atomic<bool> partialWalk = false;
    // Unlike the tallies, this set is not split by worker, so insertions take the mutex.
    std::mutex mountedMutex;
    std::set<std::string> mountedItems;

    for (std::size_t locationIndex = 0; locationIndex < locations.size(); ++locationIndex) {
        const auto& location = locations[locationIndex];
        const std::string root = location.standardized().path();
        // Relative paths are made by cutting off this many characters. For the root folder a
        // second slash would cut one too many and turn /usr into sr.
        const std::string prefix = root == "/" ? root : root + "/";
        std::unordered_set<std::string> localSkips;
        // The deepest level at which a folder may still need to be looked up among the skips. With
        // a rule depth of 1 and a/b/c to skip, it becomes 3; folders below that are passed without
        // building a string for the lookup.
        std::size_t walkDepth = rule ? static_cast<std::size_t>(rule->depth) : 0;
        for (const auto& path : skipping) {
            if (!path.starts_with(prefix)) continue;
            auto relative = path.substr(prefix.size());
            walkDepth = std::max(walkDepth, componentCount(relative));
            localSkips.insert(std::move(relative));
        }

        auto visit = [&](DirectoryWalker::Entry& entry) -> Action {
            Tally& tally = tallies[static_cast<std::size_t>(entry.worker())];
            const auto level = static_cast<std::size_t>(entry.depth());
            const std::string_view relative = entry.path().substr(prefix.size());
            // A symbolic link adds nothing: neither its own size nor that of the file it points to
            // is counted here.
            if (entry.isSymbolicLink()) return Action::proceed;
            if (entry.isDirectory()) {
                if (level <= walkDepth && !localSkips.empty() && localSkips.count(std::string(relative)))
                    return Action::skipDescendants;
                return Action::proceed;
            }
            const platform::FileInfo* info = entry.info();
            if (!info) {
                // Gone since it was listed: nothing to count.
                if (entry.infoError() != ENOENT && entry.infoError() != ENOTDIR) tally.partial = true;
                return Action::proceed;
            }
            // Replaced since it was listed: counted as what it is now, which is nothing.
            if (info->isDirectory() || info->isSymbolicLink()) return Action::skipDescendants;

            const std::uint64_t allocated = info->allocatedSize.value_or(0);
            // The private size is taken only when it is below the allocated one, so the share
            // never exceeds what is on disk. With 8192 allocated, a report of 4096 gives 4096; a
            // report of 12288, or none, leaves 8192.
            auto ownOf = [&] {
                std::uint64_t own = allocated;
                if (auto reported = tally.probe.privateSize(entry.directoryDescriptor(), entry.name().data(), *info);
                    reported && *reported < allocated)
                    own = *reported;
                return own;
            };
            std::optional<FileURL> itemURL;
            std::string_view itemName;
            // With a depth of 2, a/b/c.txt belongs to the item a/b, and a file a/b is an item
            // itself. A file directly in the location lies above that level and has no item.
            // Neither has one with a hidden leading component: both count in the disk total but
            // are never offered.
            if (rule && level >= static_cast<std::size_t>(rule->depth)) {
                auto [itemPath, hidden] = leadingComponents(relative, rule->depth);
                if (!hidden) {
                    // The second argument is true when the file lies below the item, which must
                    // then be a folder.
                    itemURL = location.appending(itemPath, level > static_cast<std::size_t>(rule->depth));
                    itemName = itemPath;
                }
            }
            // The location's index goes in front, so positions from different walks compare in the
            // order of the locations: 0, 7, 3 comes before 1, 0.
            auto position = [&] {
                auto out = entry.position();
                out.insert(out.begin(), static_cast<std::uint32_t>(locationIndex));
                return out;
            };

            if (rememberEveryFile || info->linkCount > 1) {
                // Sets only what depends on the path. Size and date belong to the file itself, but
                // the item can differ from link to link and has to follow the one that counts.
                auto describe = [&](LinkedFile& file) {
                    file.item = itemURL;
                    file.itemName.assign(itemName);
                };
                linked.meet(
                    info->identity, position(),
                    [&] {
                        LinkedFile file{allocated, ownOf(), modificationDate(*info), {}, {}};
                        describe(file);
                        return file;
                    },
                    describe);
                return Action::proceed;
            }
            // With one link and no overlapping folders, no second path leads to this file, so it
            // can be counted at once without sharing anything between workers.
            const std::uint64_t own = ownOf();
            count(tally, allocated, own);
            if (itemURL) addToItem(tally, *itemURL, itemName, own, modificationDate(*info), position());
            return Action::proceed;
        };
        auto onError = [&](std::string_view path, int error) {
            partialWalk = true;
            // An item that holds another mount (or is one) is never offered: what it holds was not walked.
            if (error != EXDEV || !rule || path.size() <= prefix.size()) return;
            const std::string_view relative = path.substr(prefix.size());
            // A mount above the item level names no item, and since nothing under it was walked,
            // there are none to drop.
            if (componentCount(relative) < static_cast<std::size_t>(rule->depth)) return;
            auto [itemPath, hidden] = leadingComponents(relative, rule->depth);
            const bool below = componentCount(relative) > static_cast<std::size_t>(rule->depth);
            std::lock_guard lock(mountedMutex);
            // A mount at a/b with a depth of 1 rules out the whole item a. The path is built by
            // the same call as in visit, because the two texts are compared when the items are
            // collected.
            mountedItems.insert(location.appending(itemPath, below).path());
        };

        DirectoryWalker::Options options;
        options.threads = threads;
        options.maximumThreads = maximumThreads;
        if (isCancelled) options.poll = isCancelled;
        int rootError = DirectoryWalker::walk(root, options, visit, onError);
        // If the caller gave no test, this error isn't taken as a cancellation; it falls through
        // to the check below and marks the result partial.
        if (rootError == ECANCELED && isCancelled) throw records::CancellationError();
        // A folder that vanished since it was found holds nothing; one that cannot be read is unknown.
        if (rootError != 0 && rootError != ENOENT && rootError != ENOTDIR) partialWalk = true;
    }

    Tally total;
    std::unordered_map<std::string, Item> itemsByPath;
    auto merge = [&](std::unordered_map<std::string, Item>& items) {
        for (auto& [path, item] : items) {
            // When the key already exists, try_emplace leaves its argument unmoved, so the item
            // can still be read for the merging below.
            auto [at, inserted] = itemsByPath.try_emplace(path, std::move(item));
            if (inserted) continue;
            Item& kept = at->second;
            kept.item.freeableBytes = saturatingAdd(kept.item.freeableBytes, item.item.freeableBytes);
            if (item.item.lastModified && (!kept.item.lastModified || *kept.item.lastModified < *item.item.lastModified))
                kept.item.lastModified = item.item.lastModified;
            if (item.first < kept.first) kept.first = std::move(item.first);
        }
    };
    for (auto& tally : tallies) {
        count(total, tally.onDisk, tally.share);
        total.partial = total.partial || tally.partial;
        merge(tally.items);
    }
    // Must wait until every location has been walked, since a later walk can still meet an earlier
    // link. These items go into the total's own map, which is why that map is merged last.
    linked.forEach([&](const platform::FileIdentity&, auto& link) {
        const LinkedFile& file = link.payload;
        count(total, file.allocated, file.own);
        if (file.item) addToItem(total, *file.item, file.itemName, file.own, file.modified, link.position);
    });
    merge(total.items);

    const bool partial = total.partial || partialWalk.load();
    const std::uint64_t onDisk = total.onDisk;
    const std::uint64_t share = total.share;
    std::vector<Item> ordered;
    ordered.reserve(itemsByPath.size());
    // Items that hold a mount leave the list here, while the files already counted in them stay in
    // the disk total.
    for (auto& [path, item] : itemsByPath)
        if (!mountedItems.count(path)) ordered.push_back(std::move(item));
    // The map yields its items in no fixed order, so they are first put in walk order. The stable
    // sort by size further down then keeps that order among items of equal size.
    std::sort(ordered.begin(), ordered.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
    std::vector<DevDataItem> items;
    items.reserve(ordered.size());
    for (auto& item : ordered) items.push_back(std::move(item.item));

    // Without a rule there are no items to offer, and the whole share counts as freeable. The
    // keep-in-use figure is left out, so the constructor starts from the same number.
    if (!rule) return DevDataMeasurement(target, locations, onDisk, share, partial, now);

    std::stable_sort(items.begin(), items.end(),
                     [](const DevDataItem& a, const DevDataItem& b) { return a.freeableBytes > b.freeableBytes; });
    // Marking comes before the sums, which read the keep reasons. With items of 500, 300 and 200
    // where the 300 has a reason to stay, all is 1000 and keep is 700; the freeable figure is 1000
    // if the rule allows everything and 700 otherwise.
    items = rule->marked(std::move(items), now);
    std::uint64_t keep = 0;
    std::uint64_t all = 0;
    for (const auto& item : items) {
        all = saturatingAdd(all, item.freeableBytes);
        if (!item.keepReason) keep = saturatingAdd(keep, item.freeableBytes);
    }
    return DevDataMeasurement(target, locations, onDisk, rule->allowsEverything ? all : keep, partial, now,
                              std::nullopt, std::move(items), keep);
}

DevDataMeasurement DevDataScanner::measureDocker(const DevDataTarget& target,
                                                 const std::vector<FileURL>& locations) const
{
    auto usage = dockerProbe ? dockerProbe() : defaultDockerUsage(currentToolPath());
    const auto now = records::Date::now();
    // No answer is reported as zero bytes and partial, with a note on what to do, so that it can't
    // pass for an empty Docker. A socket that refuses the user gets its own text, since starting
    // Docker wouldn't help there.
    if (!usage) {
        auto socket = currentDockerSocket();
        std::string note = socket && socket->access == DockerEngineSocket::Access::refusesUser
                               ? dockerRefusesUser(socket->path)
                               : std::string(dockerNotAnswering);
        return DevDataMeasurement(target, locations, 0, 0, true, now, std::move(note), {}, 0);
    }
    // Full cleaning counts all reclaimable images and the build cache; keeping what is in use
    // counts the cache and only the dangling images. With 5 GB of images, 1 GB of them dangling,
    // and 2 GB of cache, that makes 7 GB and 3 GB. Having a folder at all is what selects the text
    // about the virtual disk.
    return DevDataMeasurement(target, locations, usage->totalBytes,
                              saturatingAdd(usage->imagesReclaimable, usage->buildCacheReclaimable), false, now,
                              dockerReclaimable(*usage, !locations.empty()), {},
                              saturatingAdd(usage->buildCacheReclaimable, usage->danglingImagesReclaimable));
}

DevDataMeasurement DevDataScanner::measureSimulatorRuntimes(const DevDataTarget& target,
                                                            const std::vector<FileURL>& locations) const
{
    auto runtimes = simulatorProbe ? simulatorProbe() : defaultSimulatorRuntimes(currentToolPath());
    const auto now = records::Date::now();
    if (!runtimes) return DevDataMeasurement(target, locations, 0, 0, true, now, simulatorsNotAnswering, {}, 0);
    std::uint64_t all = 0;
    std::uint64_t keep = 0;
    for (const auto& item : *runtimes) {
        all = saturatingAdd(all, item.freeableBytes);
        if (!item.keepReason) keep = saturatingAdd(keep, item.freeableBytes);
    }
    // Every runtime counts as freeable at the full level, even one with a keep reason. The items
    // are moved out only now, after the loop has read them.
    return DevDataMeasurement(target, locations, all, all, false, now, simulatorsStored, std::move(*runtimes), keep);
}

// Only the walk receives the skips and the cancellation test. A probe that has started runs until
// it returns, so a cancelled scan may have to wait for it.
DevDataMeasurement DevDataScanner::measure(const DevDataTarget& target, const std::vector<FileURL>& locations,
                                           const std::set<std::string>& skipping,
                                           const CancellationTest& isCancelled) const
{
    if (target.probe == DevDataProbe::docker) return measureDocker(target, locations);
    if (target.probe == DevDataProbe::simulatorRuntimes) return measureSimulatorRuntimes(target, locations);
    return measure(target, locations, skipping, records::Date::now(), isCancelled);
}

// Gives nullopt when the target's folders are no longer found. For a walked target all others are
// detected afresh, so the skips match the folders as they are now and not as an earlier scan saw
// them.
std::optional<DevDataMeasurement> DevDataScanner::remeasure(const DevDataTarget& target,
                                                            const CancellationTest& isCancelled) const
{
    auto located = target.locate(home, environment);
    if (located.folders.empty()) return std::nullopt;
    // Only walked targets leave other targets' folders out.
    std::set<std::string> skip;
    if (!target.probe) skip = skipping(target, located.folders, detect());
    auto measurement = measure(target, located.folders, skip, isCancelled);
    keepNote(measurement, located.note);
    return measurement;
}

// Runs at most the set number of measurements at once. Children hand their results over through a
// queue, and the calling thread takes them out, reports progress and starts the next target. The
// first error taken from the queue stops the rest and is thrown to the caller, without the results
// gathered so far.
std::vector<DevDataMeasurement> DevDataScanner::scan(const Progress& progress,
                                                     const CancellationTest& isCancelled) const
{
    const auto detected = detect();
    if (detected.empty()) return {};

    using Finished = std::variant<DevDataMeasurement, std::exception_ptr>;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Finished> finished;
    std::atomic<bool> stop{false};
    // Children use this by reference and from several threads at once, so the caller's test must
    // allow concurrent calls.
    const CancellationTest childCancelled = [&] { return stop.load() || (isCancelled && isCancelled()); };
    std::vector<std::thread> children;
    // Declared last, so it runs first on every way out: no child outlives the call.
    struct Joiner {
        std::vector<std::thread>& children;
        std::atomic<bool>& stop;
        ~Joiner()
        {
            // After an error, or when progress throws, this lets walks that are still running end
            // early instead of being waited for in full.
            stop = true;
            for (auto& child : children)
                if (child.joinable()) child.join();
        }
    } joiner{children, stop};

    auto start = [&](std::size_t index) {
        const auto& pair = detected[index];
        auto skip = pair.target.probe ? std::set<std::string>() : skipping(pair.target, pair.locations, detected);
        // The index and the skips are copied into the thread because they end with this call; what
        // is captured by reference lives until the children are joined.
        children.emplace_back([&, index, skip = std::move(skip)] {
            const auto& pair = detected[index];
            Finished result;
            try {
                auto measurement = measure(pair.target, pair.locations, skip, childCancelled);
                keepNote(measurement, pair.note);
                result = std::move(measurement);
            } catch (...) {
                // An exception that left the thread's function would end the whole program, so it
                // travels through the queue as a result.
                result = std::current_exception();
            }
            std::lock_guard guard(lock);
            finished.push_back(std::move(result));
            changed.notify_one();
        });
    };

    std::size_t next = std::min(detected.size(), static_cast<std::size_t>(concurrency));
    for (std::size_t i = 0; i < next; ++i) start(i);

    std::vector<DevDataMeasurement> results;
    // Each child queues exactly one result, a measurement or an error, so the wait below ends as
    // long as a target is outstanding.
    while (results.size() < detected.size()) {
        Finished result;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return !finished.empty(); });
            result = std::move(finished.front());
            finished.pop_front();
        }
        if (auto* error = std::get_if<std::exception_ptr>(&result)) {
            stop = true;
            std::rethrow_exception(*error);
        }
        auto& measurement = std::get<DevDataMeasurement>(result);
        // Called on the scanning thread without the lock held, in the order targets finish. The
        // measurement is moved away right after, so the callback must not keep a reference to it.
        if (progress) progress(measurement);
        results.push_back(std::move(measurement));
        // With five targets and a concurrency of 2, the first two start at once and each result
        // taken starts one more, until the fifth is running.
        if (next < detected.size()) start(next++);
    }

    // Targets that free the same amount stay in the order they finished, which can differ from one
    // scan to the next.
    std::stable_sort(results.begin(), results.end(), [](const DevDataMeasurement& a, const DevDataMeasurement& b) {
        return a.freeableBytes > b.freeableBytes;
    });
    return results;
}

} // namespace korvane::devdata
