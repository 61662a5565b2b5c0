/*
 * Measures the given roots and builds a tree of folder sizes together with a list of large
 * generated folders. One Walker serves a whole scan and takes the roots in order, carrying totals,
 * finds and already counted linked files from one to the next. Within a root, threads list folders
 * in parallel, and sizes move from each finished folder to its parent. Folders affected by files
 * with several links are held back until the root's walk has ended, then finished on the calling
 * thread.
 */
#include "korvane/devdata/DiskMapScanner.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/LinkedFiles.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvane::devdata {

using records::FileURL;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto reportInterval = std::chrono::milliseconds(250);
constexpr std::uint64_t checkEvery = 4096;
constexpr std::size_t siblingCacheLimit = 2000;

// Dependency and framework-cache rules, and build-output rules that name a marker: on a
// whole-disk walk nothing else can confirm a bare "build" or "dist". Name to required markers.
const std::unordered_map<std::string, const std::set<std::string>*>& generatedRules()
{
    static const auto rules = [] {
        std::unordered_map<std::string, const std::set<std::string>*> out;
        // The map points into the rules' marker sets, so the list returned by builtIn must live as
        // long as this static map. When two rules share a name, emplace keeps the first.
        for (const auto& rule : safety::GeneratedDataRules::builtIn())
            if (rule.tier == safety::GeneratedDataTier::dependenciesAndFrameworkCaches || !rule.requiredMarkers.empty())
                out.emplace(rule.name, &rule.requiredMarkers);
        return out;
    }();
    return rules;
}

const std::set<std::string>& javaScriptMarkers()
{
    static const std::set<std::string> markers{"package.json"};
    return markers;
}

const std::set<std::string>& projectMarkers()
{
    static const auto markers = [] {
        std::set<std::string> out = javaScriptMarkers();
        // These names are in lower case because ruleMatch lowercases the sibling names before
        // comparing.
        out.insert({"pyproject.toml", "requirements.txt", "cargo.toml", "package.swift", "pom.xml", "build.gradle",
                    "build.gradle.kts", "settings.gradle", "mix.exs", "main.tf", "podfile", "composer.json"});
        return out;
    }();
    return markers;
}

// Plain ASCII names are converted in place; the first byte of 0x80 or more hands the whole name to
// the Unicode-aware routine.
std::string lowercasedName(std::string_view name)
{
    for (unsigned char c : name)
        if (c >= 0x80) return records::lowercased(name);
    std::string out(name);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lastComponent(const std::string& path)
{
    if (path == "/") return path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// One folder of the walk, from when it is met until it and everything below it is counted.
// Folders that hold a file with several links wait for the end of their root's walk, when it
// is known which of the links counts; every other folder becomes its node as soon as it is done.
struct MapFolder {
    // Null marks the folder of the root itself, which walk owns; pathOf and positionOf climb until
    // they reach it.
    MapFolder* parent = nullptr;
    std::string name;
    // Place in the parent's listing, used to restore that order after threads have finished the
    // children in another one.
    std::uint32_t index = 0;
    int level = 0;
    // Numbers start at 1, so 0 can mean that no folder is cached. The cache compares this and not
    // the address, which may be reused once a folder is freed.
    std::uint64_t serial = 0;
    std::optional<std::string> generatedRule;
    std::optional<records::Date> modified;
    // Handed down to each subfolder, so nothing below a matched or excluded folder is matched
    // again.
    bool skipsRules = false;
    // Set by the thread that lists the folder; read once it is finished.
    bool holdsLinks = false;
    // Separates a folder read in part, whose contents are kept, from one that gave nothing before
    // its error.
    bool listedSomething = false;
    int error = 0;

    // Guards bytes, children, waiting and waitingBelow while the walk runs, since subfolders
    // finishing on different threads write to the same parent.
    std::mutex mutex;
    std::uint64_t bytes = 0;
    std::vector<std::pair<std::uint32_t, DiskMapNode>> children;
    // Subfolders whose totals are still open; they are owned here until walk finishes them.
    std::vector<std::unique_ptr<MapFolder>> waiting;
    bool waitingBelow = false;
};

// Descendants before their folder, otherwise in listing order: the order folders finish in a
// one-thread depth-first walk.
bool finishesBefore(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    // Where one position begins with the other, the longer one is the descendant and comes first:
    // {0,3,1} before {0,3}, but {0,2} before both.
    return a.size() > b.size();
}

} // namespace

class DiskMapScanner::Walker {
public:
    // A thread count set in the scanner fixes the number of threads; otherwise both defaults
    // apply. tallies_ needs a slot for each worker number, so it is sized by the larger count and
    // must stay declared after threads_ and maximumThreads_, which it reads during initialisation.
    Walker(const DiskMapScanner& scanner, const Progress& progress, const Cancelled& isCancelled)
        : scanner_(scanner), progress_(progress), isCancelled_(isCancelled), threads_(scanner.threads_ > 0 ? scanner.threads_ : platform::DirectoryWalker::defaultThreadCount()),
          maximumThreads_(scanner.threads_ > 0 ? 0 : platform::DirectoryWalker::waitingThreadCount()),
          tallies_(static_cast<std::size_t>(std::max(threads_, maximumThreads_)))
    {
        for (const auto& path : scanner_.skipping_) longestSkipped_ = std::max(longestSkipped_, path.size());
    }

    std::optional<DiskMapNode> walk(const FileURL& root, std::uint32_t rootIndex);

    std::vector<GeneratedFolderFind> sortedGenerated()
    {
        // Threads add finds in whatever order they finish, so sorting by position makes the result
        // independent of timing.
        std::stable_sort(found_.begin(), found_.end(), [](const Find& a, const Find& b) { return finishesBefore(a.position, b.position); });
        std::vector<GeneratedFolderFind> out;
        // The finds are moved out, so this can be called only once per scan, after the last root.
        for (auto& find : found_) out.push_back(std::move(find.find));
        return out;
    }
    std::uint64_t files() const { return countedFiles_ + tallied(&Tally::files); }
    std::uint64_t totalBytes() const { return countedBytes_ + tallied(&Tally::bytes); }

    std::atomic<std::uint64_t> unreadable = 0;
    std::vector<std::string> skipped;

private:
    // The alignment keeps the counters of different threads on separate cache lines, so that
    // frequent updates do not slow each other down.
    struct alignas(64) Tally {
        std::atomic<std::uint64_t> files = 0;
        std::atomic<std::uint64_t> bytes = 0;
        // Sibling names of the folder this thread lists, by the folder's serial.
        std::uint64_t siblingsOf = 0;
        std::unordered_set<std::string> siblings;
    };
    struct Find {
        GeneratedFolderFind find;
        std::vector<std::uint32_t> position;
    };
    struct LinkedFile {
        std::uint64_t bytes = 0;
        // The pointer stays valid until the links are settled because holdsLinks keeps this folder
        // from being finished and freed earlier.
        MapFolder* folder = nullptr;
    };

    // A sum taken during the walk may lag slightly behind; relaxed loads are enough because no
    // other data depends on these counters.
    std::uint64_t tallied(std::atomic<std::uint64_t> Tally::*field) const
    {
        std::uint64_t out = 0;
        for (const auto& tally : tallies_) out += (tally.*field).load(std::memory_order_relaxed);
        return out;
    }

    platform::DirectoryWalker::Action visit(platform::DirectoryWalker::Entry& entry);
    void folderDone(MapFolder* folder, int error);
    void settle(std::unique_ptr<MapFolder> folder);
    std::optional<DiskMapNode> finish(MapFolder& folder);
    std::string pathOf(const MapFolder& folder) const;
    std::vector<std::uint32_t> positionOf(const MapFolder& folder) const;
    bool isExcluded(std::string_view path) const;
    std::optional<std::string> ruleMatch(platform::DirectoryWalker::Entry& entry, const MapFolder& parent);
    void reportIfDue();

    const DiskMapScanner& scanner_;
    const Progress& progress_;
    const Cancelled& isCancelled_;
    const int threads_;
    // Past threads_ while the walk waits on the disk, for a scanner left at the default.
    const int maximumThreads_;
    std::vector<Tally> tallies_;
    std::size_t longestSkipped_ = 0;
    std::optional<Clock::time_point> lastReport_;
    // Guards currentFolder_, found_ and skipped while the walk's threads run.
    std::mutex mutex_;
    std::string currentFolder_;
    std::vector<Find> found_;
    // Files with several links already counted under an earlier root of this scan.
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> claimed_;
    // Covers the current root only. Its identities move to claimed_ when the root is done, so a
    // later root does not count the same file again.
    platform::LinkedFiles<LinkedFile> linked_;
    std::string rootPath_;
    std::uint32_t rootIndex_ = 0;
    std::atomic<std::uint64_t> serials_ = 0;
    // Plain integers are enough here: they change only before or after the parallel part of a
    // walk, while the threads use tallies_.
    std::uint64_t countedFiles_ = 0;
    std::uint64_t countedBytes_ = 0;
};

// Returns no node if the root cannot be read or is a linked file counted under an earlier root,
// and throws if the scan is cancelled.
std::optional<DiskMapNode> DiskMapScanner::Walker::walk(const FileURL& root, std::uint32_t rootIndex)
{
    rootPath_ = root.standardized().path();
    rootIndex_ = rootIndex;
    {
        std::lock_guard lock(mutex_);
        currentFolder_ = lastComponent(rootPath_);
    }

    // A link given as a root is followed, as the walk follows it; links below it never are.
    platform::FileInfo rootInfo;
    int rootError = platform::readFileInfo(AT_FDCWD, rootPath_.c_str(), rootInfo);
    if (rootError == 0 && rootInfo.isSymbolicLink()) {
        std::unique_ptr<char, decltype(&std::free)> target(::realpath(rootPath_.c_str(), nullptr), &std::free);
        // The first read described the link itself, so the target is read in its place; a dangling
        // link ends up as unreadable.
        rootError = target ? platform::readFileInfo(AT_FDCWD, target.get(), rootInfo) : errno;
    }
    if (rootError != 0) {
        ++unreadable;
        reportIfDue();
        return std::nullopt;
    }
    if (!rootInfo.isDirectory()) {
        // A file (or a link) given as a root is a node of its own size.
        if (rootInfo.linkCount >= 2) {
            // If two roots name hard links to the same file, the second yields no node and adds
            // nothing to the totals.
            if (!claimed_.insert(rootInfo.identity).second) return std::nullopt;
        }
        const std::uint64_t bytes = rootInfo.allocatedSize.value_or(0);
        ++countedFiles_;
        countedBytes_ += bytes;
        reportIfDue();
        return DiskMapNode{.path = rootPath_, .name = lastComponent(rootPath_), .bytes = bytes};
    }

    auto top = std::make_unique<MapFolder>();
    top->name = rootPath_;
    top->serial = ++serials_;
    // The root never passes through visit, so whether rules apply below it is settled here,
    // including for a root that lies inside an application bundle.
    top->skipsRules = endsWith(rootPath_, ".app") || rootPath_.find(".app/") != std::string::npos || isExcluded(rootPath_);

    platform::DirectoryWalker::Options options;
    options.threads = threads_;
    options.maximumThreads = maximumThreads_;
    options.pollEvery = static_cast<int>(checkEvery);
    options.poll = [&] {
        // A true result stops the walk, which then reports ECANCELED.
        if (isCancelled_ && isCancelled_()) return true;
        reportIfDue();
        return false;
    };
    options.rootContext = top.get();
    options.folderFinished = [&](void* context, int error) { folderDone(static_cast<MapFolder*>(context), error); };
    auto onError = [&](std::string_view, int error) {
        // A mount is a folder that is counted empty, as one file system is walked.
        if (error != EXDEV) ++unreadable;
    };
    rootError = platform::DirectoryWalker::walk(
        rootPath_, options, [&](platform::DirectoryWalker::Entry& entry) { return visit(entry); }, onError);
    if (rootError == ECANCELED) {
        // The entries point to folders that are freed as the exception leaves this method, so they
        // are dropped first.
        linked_.clear();
        throw records::CancellationError();
    }
    if (rootError != 0) {
        ++unreadable;
        linked_.clear();
        return std::nullopt;
    }

    // Each file with several links counts once, in the folder of the link a one-thread walk meets first.
    linked_.forEach([&](const platform::FileIdentity& identity, auto& link) {
        claimed_.insert(identity);
        ++countedFiles_;
        countedBytes_ += link.payload.bytes;
        // These bytes must be added before the folders are finished, because finish compares the
        // total with its minimums. The walk has ended, so no lock is needed.
        link.payload.folder->bytes += link.payload.bytes;
    });
    linked_.clear();

    // The folders that waited, finished below before above.
    std::vector<std::pair<MapFolder*, std::size_t>> stack{{top.get(), 0}};
    // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack.
    // Each pair holds a folder and the position of its next waiting child.
    while (!stack.empty()) {
        auto& [folder, next] = stack.back();
        if (next < folder->waiting.size()) {
            // The child is read and next advanced before emplace_back, which may move the stack's
            // storage and invalidate both references.
            MapFolder* child = folder->waiting[next++].get();
            stack.emplace_back(child, 0);
            continue;
        }
        MapFolder* done = folder;
        stack.pop_back();
        // The root's folder has no parent to add to and is finished after the loop.
        if (stack.empty()) break;
        auto node = finish(*done);
        done->waiting.clear();
        MapFolder* parent = done->parent;
        // Bytes move up even if the folder was too small or too deep for a node, so the totals
        // above stay complete.
        parent->bytes += done->bytes;
        if (node) parent->children.emplace_back(done->index, std::move(*node));
    }
    auto node = finish(*top);
    top->waiting.clear();
    reportIfDue();
    return node;
}

// Runs on the walk's threads. A subfolder receives its own MapFolder, which becomes the context
// for its entries, while a file adds its size to the folder being listed.
platform::DirectoryWalker::Action DiskMapScanner::Walker::visit(platform::DirectoryWalker::Entry& entry)
{
    using Action = platform::DirectoryWalker::Action;
    auto* parent = static_cast<MapFolder*>(entry.folderContext());
    Tally& tally = tallies_[static_cast<std::size_t>(entry.worker())];
    const int level = entry.depth();
    parent->listedSomething = true;
    // The first entry at level 2 shows that a folder directly below the root is being listed;
    // testing the index takes the lock once per such folder and not for each entry.
    if (level == 2 && entry.listingIndex() == 0) {
        std::lock_guard lock(mutex_);
        currentFolder_ = entry.topLevelName();
    }

    if (entry.isDirectory()) {
        // Read in place, never copied: a copy per folder would cost a deep tree the square of its depth.
        const std::string_view path = entry.path();
        // The length test comes first so that longer paths, which cannot match, do not cost a
        // string copy.
        if (path.size() <= longestSkipped_ && scanner_.skipping_.count(std::string(path))) {
            std::lock_guard lock(mutex_);
            skipped.emplace_back(path);
            return Action::skipDescendants;
        }
        auto folder = std::make_unique<MapFolder>();
        folder->parent = parent;
        folder->name = entry.name();
        folder->index = entry.listingIndex();
        folder->level = level;
        folder->serial = ++serials_;
        // Application bundles are counted, but nothing inside one is a project.
        folder->skipsRules = parent->skipsRules || endsWith(path, ".app") || isExcluded(path);
        if (!folder->skipsRules) {
            if (auto rule = ruleMatch(entry, *parent)) {
                if (const auto* info = entry.info()) {
                    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(info->modificationTime.time_since_epoch());
                    folder->modified = records::Date::fromUnix(static_cast<double>(seconds.count()));
                }
                folder->generatedRule = std::move(rule);
                // A matched folder is reported as a whole: in "node_modules/a/node_modules" the
                // inner folder gives no find of its own once the outer one matches.
                folder->skipsRules = true;
            }
        }
        // Ownership passes to the walk's context here, and folderDone takes it back when the
        // folder is finished.
        entry.setContext(folder.release());
        return Action::proceed;
    }

    const platform::FileInfo* info = entry.info();
    if (!info) {
        // Gone since it was listed: nothing to count, nothing unreadable.
        if (entry.infoError() != ENOENT && entry.infoError() != ENOTDIR) ++unreadable;
        return Action::proceed;
    }
    // A folder that replaced a file since the listing is passed over.
    if (info->isDirectory()) return Action::proceed;
    const std::uint64_t bytes = info->allocatedSize.value_or(0);
    if (info->linkCount >= 2) {
        // claimed_ changes only between walks, so the threads can read it without a lock.
        if (claimed_.count(info->identity)) return Action::proceed;
        parent->holdsLinks = true;
        // The size is recorded when the file is first met; the second callback only moves it to
        // another folder. Both folders have holdsLinks set, so the one that loses the file waits
        // as well.
        linked_.meet(
            info->identity, entry.position(), [&] { return LinkedFile{bytes, parent}; },
            [&](LinkedFile& file) { file.folder = parent; });
        return Action::proceed;
    }
    tally.files.fetch_add(1, std::memory_order_relaxed);
    tally.bytes.fetch_add(bytes, std::memory_order_relaxed);
    // Subfolders finishing on other threads add to the same total, so the lock is needed even
    // though one thread lists this folder.
    std::lock_guard lock(parent->mutex);
    parent->bytes += bytes;
    return Action::proceed;
}

void DiskMapScanner::Walker::folderDone(MapFolder* folder, int error)
{
    // walk still owns the root's folder and finishes it itself, so taking ownership here would
    // free it twice.
    if (!folder->parent) {
        folder->error = error;
        return;
    }
    // Ownership is taken before the early return below, so a folder that yields nothing is freed
    // too.
    std::unique_ptr<MapFolder> owned(folder);
    owned->error = error;
    // A folder that vanished, could not be opened or was left when the walk stopped yields
    // nothing; a mount is an empty folder; one read in part keeps what was read.
    if (error != 0 && error != EXDEV && !owned->listedSomething) return;
    settle(std::move(owned));
}

// Passes a finished folder's result to its parent, or hands over the folder itself if its size is
// still open. Waiting spreads upwards, because a folder's total is not known while one below it
// waits.
void DiskMapScanner::Walker::settle(std::unique_ptr<MapFolder> folder)
{
    MapFolder* parent = folder->parent;
    bool waits;
    {
        std::lock_guard lock(folder->mutex);
        waits = folder->holdsLinks || folder->waitingBelow;
    }
    if (waits) {
        std::lock_guard lock(parent->mutex);
        parent->waitingBelow = true;
        parent->waiting.push_back(std::move(folder));
        return;
    }
    // This runs before the parent's lock is taken, so building paths and sorting children does not
    // hold up its other subfolders.
    auto node = finish(*folder);
    std::lock_guard lock(parent->mutex);
    parent->bytes += folder->bytes;
    if (node) parent->children.emplace_back(folder->index, std::move(*node));
}

// Folders store only their own name and the path is put together on demand. The ancestors are
// still alive at this point, because a folder is finished after everything below it.
std::string DiskMapScanner::Walker::pathOf(const MapFolder& folder) const
{
    if (!folder.parent) return rootPath_;
    std::vector<const MapFolder*> chain;
    for (const MapFolder* at = &folder; at->parent; at = at->parent) chain.push_back(at);
    // Starting from an empty text for the root "/" gives "/usr" and not "//usr".
    std::string path = rootPath_ == "/" ? std::string() : rootPath_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += (*it)->name;
    }
    return path;
}

// Collects listing indexes upwards, adds the root's index and reverses them: in root 1, the first
// entry of the third folder has the position {1,2,0}.
std::vector<std::uint32_t> DiskMapScanner::Walker::positionOf(const MapFolder& folder) const
{
    std::vector<std::uint32_t> out;
    for (const MapFolder* at = &folder; at->parent; at = at->parent) out.push_back(at->index);
    out.push_back(rootIndex_);
    std::reverse(out.begin(), out.end());
    return out;
}

// Must run once per folder, when its bytes are complete, because it moves the children out.
std::optional<DiskMapNode> DiskMapScanner::Walker::finish(MapFolder& folder)
{
    const std::uint64_t bytes = folder.bytes;
    // This comes before the limits for nodes, so a generated folder too deep for the tree is still
    // found.
    if (folder.generatedRule && bytes >= scanner_.minimumGeneratedBytes_) {
        Find find{GeneratedFolderFind{.path = pathOf(folder), .ruleName = *folder.generatedRule, .bytes = bytes,
                                      .lastModified = folder.modified},
                  positionOf(folder)};
        std::lock_guard lock(mutex_);
        found_.push_back(std::move(find));
    }
    // Level 0 is exempt, so a root gets a node even when it is empty. With a depth of 2, a folder
    // at level 3 gets none.
    if (folder.level != 0 && (folder.level > scanner_.depth_ || bytes < scanner_.minimumNodeBytes_)) return std::nullopt;
    auto& children = folder.children;
    // Sorting by listing index first and then stably by size leaves equal sizes in listing order,
    // whichever thread finished first.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.second.bytes > b.second.bytes; });
    // The smallest children are cut off, but the folder's bytes still include them, so the
    // children shown may add up to less.
    if (children.size() > static_cast<std::size_t>(scanner_.maximumChildren_))
        children.resize(static_cast<std::size_t>(scanner_.maximumChildren_));
    std::vector<DiskMapNode> nodes;
    nodes.reserve(children.size());
    for (auto& child : children) nodes.push_back(std::move(child.second));
    std::string path = pathOf(folder);
    std::string name = lastComponent(path);
    return DiskMapNode{.path = std::move(path), .name = std::move(name), .bytes = bytes, .children = std::move(nodes)};
}

bool DiskMapScanner::Walker::isExcluded(std::string_view path) const
{
    // Whether path + "/" begins with the exclusion, which ends in "/".
    for (const auto& exclusion : scanner_.generatedExclusions_) {
        // For "/opt/" the stem is 4 characters: "/opt" and "/opt/x" match, "/optical" does not.
        // The exclusion "/" has a stem of 0 and matches every absolute path. The subtraction
        // relies on the constructor leaving no exclusion empty.
        const std::size_t stem = exclusion.size() - 1;
        if (path.size() < stem || path.compare(0, stem, exclusion, 0, stem) != 0) continue;
        if (path.size() == stem || path[stem] == '/') return true;
    }
    return false;
}

// A name alone is not enough: one of the required markers must lie beside the folder in its
// parent.
std::optional<std::string> DiskMapScanner::Walker::ruleMatch(platform::DirectoryWalker::Entry& entry, const MapFolder& parent)
{
    const auto& rules = generatedRules();
    auto rule = rules.find(lowercasedName(entry.name()));
    if (rule == rules.end()) return std::nullopt;
    // The parent is listed once by the thread listing it now, from its open descriptor.
    Tally& tally = tallies_[static_cast<std::size_t>(entry.worker())];
    // Siblings are read only after a name has matched, and are reused while this thread stays in
    // the same parent.
    if (tally.siblingsOf != parent.serial) {
        tally.siblings.clear();
        if (auto listing = platform::directoryEntryNames(entry.directoryDescriptor(), "."))
            for (const auto& name : *listing) tally.siblings.insert(lowercasedName(name));
        // The serial is stored even if the listing failed; the set is then empty, no marker
        // matches, and the listing is not tried again for the next match.
        tally.siblingsOf = parent.serial;
    }
    // A rule without markers of its own accepts a marker of any known kind of project.
    const auto& markers = rule->second->empty() ? projectMarkers() : *rule->second;
    for (const auto& marker : markers)
        if (tally.siblings.count(marker)) return rule->first;
    return std::nullopt;
}

void DiskMapScanner::Walker::reportIfDue()
{
    auto now = Clock::now();
    // The first call finds no earlier report and goes straight through; later ones wait until more
    // than the interval has passed.
    if (lastReport_ && now - *lastReport_ <= reportInterval) return;
    lastReport_ = now;
    if (!progress_) return;
    DiskMapProgress report{.bytes = totalBytes(), .files = files()};
    {
        std::lock_guard lock(mutex_);
        report.currentFolder = currentFolder_;
    }
    // The lock is released before the callback runs, so a slow callback does not block threads
    // that need mutex_.
    progress_(report);
}

// Depth and the number of children are raised to at least 1; a negative number of children would
// otherwise become a huge limit when finish casts it to an unsigned type.
DiskMapScanner::DiskMapScanner(std::vector<FileURL> roots, int depth, std::uint64_t minimumNodeBytes, int maximumChildren,
                               std::uint64_t minimumGeneratedBytes, std::vector<std::string> generatedExclusions,
                               const std::set<std::string>& skipping)
    : roots_(std::move(roots)), depth_(std::max(depth, 1)), minimumNodeBytes_(minimumNodeBytes),
      maximumChildren_(std::max(maximumChildren, 1)), minimumGeneratedBytes_(minimumGeneratedBytes),
      generatedExclusions_(std::move(generatedExclusions))
{
    // isExcluded expects a closing slash on each exclusion. An empty one becomes "/" and so
    // switches off the rules for all absolute paths.
    for (auto& exclusion : generatedExclusions_)
        if (exclusion.empty() || exclusion.back() != '/') exclusion += '/';
    // visit compares whole strings, so these paths are put into the same standardized form as the
    // root.
    for (const auto& path : skipping) skipping_.insert(FileURL::path(path).standardized().path());
}

// Root order decides where a file linked from several roots is counted: the first root that meets
// it keeps it.
DiskMap DiskMapScanner::scan(const Progress& progress, const Cancelled& isCancelled) const
{
    const auto started = Clock::now();
    Walker walker(*this, progress, isCancelled);
    std::vector<DiskMapNode> nodes;
    for (std::size_t index = 0; index < roots_.size(); ++index) {
        // Checked between roots as well, because a root that is a single file never reaches the
        // walk's poll.
        if (isCancelled && isCancelled()) throw records::CancellationError();
        if (auto node = walker.walk(roots_[index], static_cast<std::uint32_t>(index))) nodes.push_back(std::move(*node));
    }
    auto largestFirst = [](const auto& a, const auto& b) { return a.bytes > b.bytes; };
    std::stable_sort(nodes.begin(), nodes.end(), largestFirst);
    auto generated = walker.sortedGenerated();
    // The finds arrive in walk order, and the stable sort keeps that order among equal sizes.
    std::stable_sort(generated.begin(), generated.end(), largestFirst);
    std::sort(walker.skipped.begin(), walker.skipped.end());
    return DiskMap{.roots = std::move(nodes),
                   .generated = std::move(generated),
                   .unreadableCount = walker.unreadable.load(),
                   .fileCount = walker.files(),
                   .scannedAt = records::Date::now(),
                   .duration = std::chrono::duration<double>(Clock::now() - started).count(),
                   .skipped = std::move(walker.skipped)};
}

std::vector<FileURL> DiskMapScanner::defaultRoots(const FileURL& home)
{
    std::vector<FileURL> out;
    for (const auto& path : {home.standardized().path(), std::string("/opt"), std::string("/usr/local"),
                             std::string("/var/lib/flatpak"), std::string("/var/lib/docker")}) {
        struct stat status {};
        // Listing a folder takes both read and search permission. Leaving out folders without
        // them, or absent ones, keeps them from raising the unreadable count.
        if (::lstat(path.c_str(), &status) == 0 && ::access(path.c_str(), R_OK | X_OK) == 0) out.push_back(FileURL::directory(path));
    }
    return out;
}

// These folders are still measured; the exclusions only stop generated folders from being reported
// inside them. Each ends in a slash, the form isExcluded works with.
std::vector<std::string> DiskMapScanner::defaultGeneratedExclusions(const FileURL& home, const FileURL& dataHome)
{
    std::vector<std::string> out;
    for (const auto* below : {".config", ".local", ".cache", ".var", "snap", ".nvm", ".npm", ".cargo", ".rustup", ".bun",
                              ".volta", ".pyenv", ".gradle", ".m2", ".vscode", ".cursor", ".windsurf", "go/pkg", ".codex/plugins",
                              ".hermes/hermes-agent", ".hermes/node", ".claude/plugins", ".oh-my-zsh"})
        out.push_back(home.appending(below).standardized().path() + "/");
    out.push_back(dataHome.appending("Trash").standardized().path() + "/");
    for (const auto* system : {"/opt/", "/usr/local/", "/var/lib/flatpak/", "/var/lib/docker/", "/proc/", "/sys/", "/dev/", "/run/"})
        out.emplace_back(system);
    return out;
}

const std::vector<std::string>& DiskMapScanner::privacyProtectedFolders()
{
    static const std::vector<std::string> none;
    return none;
}

// Returns the protected folders a scan should skip: none with full disk access, otherwise those
// the user has not opened.
std::set<std::string> DiskMapScanner::privacyProtectedPaths(const FileURL& home, const std::vector<FileURL>& allowed,
                                                           bool hasFullDiskAccess, const std::vector<std::string>& protectedBelowHome)
{
    std::set<std::string> out;
    if (hasFullDiskAccess) return out;
    std::vector<std::string> allowedPaths;
    for (const auto& url : allowed) allowedPaths.push_back(url.standardized().path());
    for (const auto& below : protectedBelowHome) {
        auto path = home.appending(below).standardized().path();
        bool opened = std::any_of(allowedPaths.begin(), allowedPaths.end(), [&](const std::string& chosen) {
            // Choosing a folder opens the protected one that holds it: "/h/Documents/x" opens
            // "/h/Documents", while "/h/Documents2" does not.
            return chosen == path || chosen.compare(0, path.size() + 1, path + "/") == 0;
        });
        if (!opened) out.insert(std::move(path));
    }
    return out;
}

bool DiskMapScanner::hasFullDiskAccess(const FileURL&) { return true; }

// Measures one path with a scan of its own. Failures are turned into 0, so a caller cannot tell
// them from an empty folder.
std::uint64_t DiskMapScanner::allocatedBytes(const FileURL& url)
{
    try {
        // The maximum limits leave a single node for the root, which finish never drops, and the
        // exclusion "/" saves looking up rules for each folder.
        DiskMapScanner measurer({url}, 1, std::numeric_limits<std::uint64_t>::max(), 1, std::numeric_limits<std::uint64_t>::max(),
                                {"/"}, {});
        auto map = measurer.scan();
        return map.roots.empty() ? 0 : map.roots.front().bytes;
    } catch (...) {
        return 0;
    }
}

} // namespace korvane::devdata
