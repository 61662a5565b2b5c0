#include "korvane/devdata/DiskMapScanner.hpp"

#include "korvane/models/Cancellation.hpp"
#include "korvane/models/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvane::devdata {

using models::FileURL;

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
        out.insert({"pyproject.toml", "requirements.txt", "cargo.toml", "package.swift", "pom.xml", "build.gradle",
                    "build.gradle.kts", "settings.gradle", "mix.exs", "main.tf", "podfile", "composer.json"});
        return out;
    }();
    return markers;
}

std::string lowercasedName(std::string_view name)
{
    for (unsigned char c : name)
        if (c >= 0x80) return models::lowercased(name);
    std::string out(name);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lastComponent(const std::string& path)
{
    if (path == "/") return path;
    return path.substr(path.rfind('/') + 1);
}

// An O_PATH descriptor of an open folder, so that its files are examined by name alone
// instead of by a full path the kernel walks again for each one.
class FolderHandle {
public:
    FolderHandle() = default;
    // `name` inside the folder `parent`, or a whole path with AT_FDCWD.
    FolderHandle(int parent, const char* name) : fd_(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { reset(); }

    int get() const { return fd_; }

private:
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

class DiskMapScanner::Walker {
public:
    Walker(const DiskMapScanner& scanner, const Progress& progress, const Cancelled& isCancelled)
        : scanner_(scanner), progress_(progress), isCancelled_(isCancelled)
    {
    }

    std::optional<DiskMapNode> walk(const FileURL& root);

    std::vector<GeneratedFolderFind> generated;
    std::uint64_t unreadable = 0;
    std::uint64_t files = 0;
    std::uint64_t totalBytes = 0;
    std::vector<std::string> skipped;

private:
    struct Frame {
        std::string path{};
        int level = 0;
        std::uint64_t bytes = 0;
        std::vector<DiskMapNode> children{};
        std::optional<std::string> generatedRule{};
        std::optional<models::Date> modified{};
        bool skipsRules = false;
        platform::FileIdentity identity{};
        FolderHandle handle{};
    };

    void traverse(std::string path, int levelOffset);
    void enter(FTS* traversal, FTSENT* entry, int level);
    void leave(int level);
    void count(const FTSENT* entry, int level);
    std::optional<DiskMapNode> finish(Frame& frame);
    bool isExcluded(std::string_view path) const;
    std::optional<std::string> ruleMatch(const std::string& path, std::string_view name);
    const std::unordered_set<std::string>& siblingNames(const std::string& parent);
    void reportIfDue();

    const DiskMapScanner& scanner_;
    const Progress& progress_;
    const Cancelled& isCancelled_;
    // Keyed by (device, inode): inode numbers alone repeat across file systems and an
    // XOR of the two collides on btrfs and XFS.
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> seenLinks_;
    std::optional<Clock::time_point> lastReport_;
    std::unordered_map<std::string, std::unordered_set<std::string>> siblingCache_;
    std::vector<Frame> frames_;
    std::optional<DiskMapNode> result_;
    std::int64_t rootDevice_ = 0;
    std::uint64_t entryNumber_ = 0;
    std::string currentFolder_;
};

std::optional<DiskMapNode> DiskMapScanner::Walker::walk(const FileURL& root)
{
    std::string path = root.standardized().path();
    currentFolder_ = lastComponent(path);
    frames_.clear();
    result_.reset();
    traverse(std::move(path), 0);
    reportIfDue();
    return std::move(result_);
}

void DiskMapScanner::Walker::traverse(std::string path, int levelOffset)
{
    char* arguments[] = {path.data(), nullptr};
    // With FTS_NOSTAT fts examines folders only (device, inode and link count, no stat
    // record); every other entry is examined once in count(), relative to its folder.
    FTS* traversal = fts_open(arguments, FTS_NOCHDIR | FTS_PHYSICAL | FTS_XDEV | FTS_NOSTAT, nullptr);
    if (!traversal) return;
    struct Closer {
        FTS* traversal;
        ~Closer() { fts_close(traversal); }
    } closer{traversal};
    while (FTSENT* entry = fts_read(traversal)) {
        if (++entryNumber_ % checkEvery == 0) {
            if (isCancelled_ && isCancelled_()) throw models::CancellationError();
            reportIfDue();
        }
        const int level = entry->fts_level + levelOffset;
        switch (entry->fts_info) {
        case FTS_D:
            enter(traversal, entry, level);
            break;
        case FTS_DNR:
            ++unreadable;
            leave(level);
            break;
        case FTS_DP:
            leave(level);
            break;
        case FTS_NS:
        case FTS_ERR:
            ++unreadable;
            break;
        default:
            count(entry, level);
        }
    }
}

void DiskMapScanner::Walker::enter(FTS* traversal, FTSENT* entry, int level)
{
    std::string path(entry->fts_path, entry->fts_pathlen);
    if (level >= 1 && scanner_.skipping_.count(path)) {
        fts_set(traversal, entry, FTS_SKIP);
        skipped.push_back(std::move(path));
        return;
    }
    const platform::FileIdentity identity{platform::encodedDevice(entry->fts_dev), static_cast<std::uint64_t>(entry->fts_ino)};
    if (level == 0) rootDevice_ = identity.device;
    std::string_view name(entry->fts_name, entry->fts_namelen);
    if (level == 1) currentFolder_ = name;
    Frame frame{.path = std::move(path), .level = level, .identity = identity};
    // Application bundles are counted, but nothing inside one is a project.
    frame.skipsRules = (!frames_.empty() && frames_.back().skipsRules) || endsWith(frame.path, ".app") ||
                       (level == 0 && frame.path.find(".app/") != std::string::npos) || isExcluded(frame.path);
    const bool inFolder = level > 0 && !frames_.empty() && frames_.back().handle.get() >= 0;
    frame.handle = inFolder ? FolderHandle(frames_.back().handle.get(), entry->fts_name) : FolderHandle(AT_FDCWD, entry->fts_accpath);
    if (level > 0 && !frame.skipsRules) {
        if (auto rule = ruleMatch(frame.path, name)) {
            struct stat status {};
            if (frame.handle.get() >= 0 && ::fstat(frame.handle.get(), &status) == 0)
                frame.modified = models::Date::fromUnix(static_cast<double>(status.st_mtim.tv_sec));
            frame.generatedRule = std::move(rule);
            frame.skipsRules = true;
        }
    }
    frames_.push_back(std::move(frame));
}

void DiskMapScanner::Walker::leave(int level)
{
    // A skipped folder has no frame of its own.
    if (frames_.empty() || frames_.back().level != level) return;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    auto node = finish(frame);
    if (frames_.empty()) {
        result_ = std::move(node);
        return;
    }
    frames_.back().bytes += frame.bytes;
    if (node) frames_.back().children.push_back(std::move(*node));
}

void DiskMapScanner::Walker::count(const FTSENT* entry, int level)
{
    struct stat status {};
    const bool inFolder = !frames_.empty() && frames_.back().handle.get() >= 0;
    const int read = inFolder ? ::fstatat(frames_.back().handle.get(), entry->fts_name, &status, AT_SYMLINK_NOFOLLOW)
                              : ::fstatat(AT_FDCWD, entry->fts_accpath, &status, AT_SYMLINK_NOFOLLOW);
    if (read != 0) {
        ++unreadable;
        return;
    }
    if (S_ISDIR(status.st_mode) && entry->fts_info == FTS_NSOK) {
        // fts guessed from a folder's link count that nothing below it is a folder, and some
        // file systems count links otherwise: walk the folder it passed over.
        const platform::FileIdentity identity{platform::encodedDevice(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
        const bool cycle = std::any_of(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.identity == identity; });
        if (identity.device == rootDevice_ && !cycle) {
            traverse(std::string(entry->fts_path, entry->fts_pathlen), level);
            return;
        }
    }
    if (status.st_nlink >= 2 && !S_ISDIR(status.st_mode)) {
        platform::FileIdentity key{platform::encodedDevice(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
        if (!seenLinks_.insert(key).second) return;
    }
    ++files;
    const std::uint64_t bytes = status.st_blocks > 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512 : 0;
    totalBytes += bytes;
    if (!frames_.empty()) {
        frames_.back().bytes += bytes;
        return;
    }
    std::string path(entry->fts_path, entry->fts_pathlen);
    result_ = DiskMapNode{.path = path, .name = lastComponent(path), .bytes = bytes};
}

std::optional<DiskMapNode> DiskMapScanner::Walker::finish(Frame& frame)
{
    if (frame.generatedRule && frame.bytes >= scanner_.minimumGeneratedBytes_)
        generated.push_back(GeneratedFolderFind{.path = frame.path, .ruleName = *frame.generatedRule, .bytes = frame.bytes,
                                                .lastModified = frame.modified});
    if (frame.level != 0 && (frame.level > scanner_.depth_ || frame.bytes < scanner_.minimumNodeBytes_)) return std::nullopt;
    std::stable_sort(frame.children.begin(), frame.children.end(),
                     [](const DiskMapNode& a, const DiskMapNode& b) { return a.bytes > b.bytes; });
    if (frame.children.size() > static_cast<std::size_t>(scanner_.maximumChildren_))
        frame.children.resize(static_cast<std::size_t>(scanner_.maximumChildren_));
    return DiskMapNode{.path = frame.path, .name = lastComponent(frame.path), .bytes = frame.bytes,
                       .children = std::move(frame.children)};
}

bool DiskMapScanner::Walker::isExcluded(std::string_view path) const
{
    // Whether path + "/" begins with the exclusion, which ends in "/".
    for (const auto& exclusion : scanner_.generatedExclusions_) {
        const std::size_t stem = exclusion.size() - 1;
        if (path.size() < stem || path.compare(0, stem, exclusion, 0, stem) != 0) continue;
        if (path.size() == stem || path[stem] == '/') return true;
    }
    return false;
}

std::optional<std::string> DiskMapScanner::Walker::ruleMatch(const std::string& path, std::string_view name)
{
    const auto& rules = generatedRules();
    auto rule = rules.find(lowercasedName(name));
    if (rule == rules.end()) return std::nullopt;
    auto slash = path.rfind('/');
    const auto& siblings = siblingNames(slash == 0 ? std::string("/") : path.substr(0, slash));
    const auto& markers = rule->second->empty() ? projectMarkers() : *rule->second;
    for (const auto& marker : markers)
        if (siblings.count(marker)) return rule->first;
    return std::nullopt;
}

const std::unordered_set<std::string>& DiskMapScanner::Walker::siblingNames(const std::string& parent)
{
    if (auto cached = siblingCache_.find(parent); cached != siblingCache_.end()) return cached->second;
    if (siblingCache_.size() > siblingCacheLimit) siblingCache_.clear();
    std::unordered_set<std::string> names;
    if (auto listing = platform::directoryEntryNames(parent))
        for (const auto& name : *listing) names.insert(lowercasedName(name));
    return siblingCache_.emplace(parent, std::move(names)).first->second;
}

void DiskMapScanner::Walker::reportIfDue()
{
    auto now = Clock::now();
    if (lastReport_ && now - *lastReport_ <= reportInterval) return;
    lastReport_ = now;
    if (progress_) progress_(DiskMapProgress{.bytes = totalBytes, .files = files, .currentFolder = currentFolder_});
}

DiskMapScanner::DiskMapScanner(std::vector<FileURL> roots, int depth, std::uint64_t minimumNodeBytes, int maximumChildren,
                               std::uint64_t minimumGeneratedBytes, std::vector<std::string> generatedExclusions,
                               const std::set<std::string>& skipping)
    : roots_(std::move(roots)), depth_(std::max(depth, 1)), minimumNodeBytes_(minimumNodeBytes),
      maximumChildren_(std::max(maximumChildren, 1)), minimumGeneratedBytes_(minimumGeneratedBytes),
      generatedExclusions_(std::move(generatedExclusions))
{
    for (auto& exclusion : generatedExclusions_)
        if (exclusion.empty() || exclusion.back() != '/') exclusion += '/';
    for (const auto& path : skipping) skipping_.insert(FileURL::path(path).standardized().path());
}

DiskMap DiskMapScanner::scan(const Progress& progress, const Cancelled& isCancelled) const
{
    const auto started = Clock::now();
    Walker walker(*this, progress, isCancelled);
    std::vector<DiskMapNode> nodes;
    for (const auto& root : roots_) {
        if (isCancelled && isCancelled()) throw models::CancellationError();
        if (auto node = walker.walk(root)) nodes.push_back(std::move(*node));
    }
    auto largestFirst = [](const auto& a, const auto& b) { return a.bytes > b.bytes; };
    std::stable_sort(nodes.begin(), nodes.end(), largestFirst);
    std::stable_sort(walker.generated.begin(), walker.generated.end(), largestFirst);
    std::sort(walker.skipped.begin(), walker.skipped.end());
    return DiskMap{.roots = std::move(nodes),
                   .generated = std::move(walker.generated),
                   .unreadableCount = walker.unreadable,
                   .fileCount = walker.files,
                   .scannedAt = models::Date::now(),
                   .duration = std::chrono::duration<double>(Clock::now() - started).count(),
                   .skipped = std::move(walker.skipped)};
}

std::vector<FileURL> DiskMapScanner::defaultRoots(const FileURL& home)
{
    std::vector<FileURL> out;
    for (const auto& path : {home.standardized().path(), std::string("/opt"), std::string("/usr/local"),
                             std::string("/var/lib/flatpak"), std::string("/var/lib/docker")}) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && ::access(path.c_str(), R_OK | X_OK) == 0) out.push_back(FileURL::directory(path));
    }
    return out;
}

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
            return chosen == path || chosen.compare(0, path.size() + 1, path + "/") == 0;
        });
        if (!opened) out.insert(std::move(path));
    }
    return out;
}

bool DiskMapScanner::hasFullDiskAccess(const FileURL&) { return true; }

std::uint64_t DiskMapScanner::allocatedBytes(const FileURL& url)
{
    try {
        DiskMapScanner measurer({url}, 1, std::numeric_limits<std::uint64_t>::max(), 1, std::numeric_limits<std::uint64_t>::max(),
                                {"/"}, {});
        auto map = measurer.scan();
        return map.roots.empty() ? 0 : map.roots.front().bytes;
    } catch (...) {
        return 0;
    }
}

} // namespace korvane::devdata
