/*
 * Matches the entries of the user's data folders to the installed applications, sizes and dates
 * what each one owns, and passes the rest on to be judged as leftovers. A scan reads the folders
 * once, turns names into precomputed keys, and lets applications claim entries in discovery order
 * through a shared set of paths. That set must be filled before the leftover search reads it.
 * Where no last use is known, a bounded walk through the claimed folders estimates one from
 * modification times. Claimed locations under a protected path stay listed but are neither
 * measured nor walked.
 */
#include "korvane/devdata/AppInventoryScanner.hpp"

#include "AppEntryMatching.hpp"

#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/records/Alphanumerics.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace korvane::devdata {

using records::Date;
using records::FileURL;

namespace {

// The character after the prefix must be a separator, so "/home/ab" is not under "/home/a". A
// folder that already ends in "/", such as the root, needs no second one.
bool isUnder(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

} // namespace

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 of "é"
    // count once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string_view pathExtension(std::string_view name)
{
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

EntryKey::EntryKey(std::string entry) : name(std::move(entry))
{
    // Views the member, since `entry` has already been moved from.
    std::string_view stemView(name);
    constexpr std::string_view savedState = ".savedState";
    // The extension is compared before lower-casing, so "A.PLIST" keeps its own.
    // "com.example.Editor.plist" gets the stem "com.example.editor".
    if (pathExtension(name) == "plist" ||
        (name.size() > savedState.size() && stemView.substr(name.size() - savedState.size()) == savedState))
        stemView = stemView.substr(0, name.rfind('.'));
    stem = records::lowercased(stemView);
    normalizedStem = records::alphanumericsOnly(stem);
    longEnough = characterCount(normalizedStem) >= 3;
}

AppMatcher::AppMatcher(const std::optional<std::string>& bundleID, const std::vector<std::string>& names, bool loose)
{
    if (bundleID) {
        auto lowered = records::lowercased(*bundleID);
        // An empty identifier counts as none; kept, it would match every stem that begins or ends
        // with a dot.
        if (!lowered.empty()) identifier_ = std::move(lowered);
    }
    if (loose && identifier_) {
        std::size_t start = 0;
        // The bound includes the size so that the last word is taken too. "org.example.editor"
        // yields "example" and "editor"; "org" is under four characters and is dropped.
        while (start <= identifier_->size()) {
            auto end = identifier_->find('.', start);
            if (end == std::string::npos) end = identifier_->size();
            auto word = identifier_->substr(start, end - start);
            if (characterCount(word) >= 4 && word != "macos" && word != "desktop") looseWords_.push_back(records::alphanumericsOnly(word));
            start = end + 1;
        }
    }
    for (const auto& name : names) names_.push_back(records::alphanumericsOnly(records::lowercased(name)));
}

// With the identifier "com.example.app", the stems "com.example.app", "com.example.app.helper" and
// "group.com.example.app" match, but "com.example.apple" does not, because the neighbouring
// character must be a dot. Loose words and names must equal the whole normalized stem, never just
// a part of it.
bool AppMatcher::matches(const EntryKey& entry) const
{
    if (identifier_) {
        const auto& id = *identifier_;
        const auto& stem = entry.stem;
        if (stem == id) return true;
        if (stem.size() > id.size() && stem.compare(0, id.size(), id) == 0 && stem[id.size()] == '.') return true;
        if (stem.size() > id.size() && stem.compare(stem.size() - id.size(), id.size(), id) == 0 &&
            stem[stem.size() - id.size() - 1] == '.')
            return true;
        for (const auto& word : looseWords_)
            if (entry.normalizedStem == word) return true;
    }
    // Applies to names alone. Without it, a name and an entry that both normalize to nothing would
    // be equal.
    if (!entry.longEnough) return false;
    return std::find(names_.begin(), names_.end(), entry.normalizedStem) != names_.end();
}

// Empty callables are replaced here, so the scan can call all three without checking them. Each
// protected path is kept both as spelled and with its links resolved.
AppInventoryScanner::AppInventoryScanner(InstalledAppSources sources, std::uint64_t minimumLeftoverBytes, Measure measure,
                                         LastOpened lastOpened, std::set<std::string> protectedPaths, Now now)
    : sources_(std::move(sources)), minimumLeftoverBytes_(minimumLeftoverBytes),
      measure_(measure ? std::move(measure) : Measure(&DiskMapScanner::allocatedBytes)),
      lastOpened_(lastOpened ? std::move(lastOpened) : LastOpened(&AppInventoryScanner::noLastUse)),
      now_(now ? std::move(now) : Now(&Date::now))
{
    for (const auto& path : protectedPaths) {
        auto standardized = FileURL::path(path).standardized().path();
        protected_.insert(standardized);
        protected_.insert(platform::resolvingSymbolicLinks(standardized));
    }
}

// The order decides which location an application lists first and which gets the walk's budget
// first. The kind strings are compared elsewhere: "Preferences" is left out of the last-use
// estimate, and a kind the leftover search does not know, such as "Saved State", never yields a
// leftover.
std::vector<AppInventoryScanner::DataFolder> AppInventoryScanner::dataFolders() const
{
    const auto& home = sources_.home;
    return {
        {"Application Support", FileURL::directory(sources_.dataHome)},
        {"Caches", FileURL::directory(sources_.cacheHome)},
        {"Container", home.appending(".var/app", true)},
        {"Container", home.appending("snap", true)},
        {"Saved State", FileURL::directory(sources_.stateHome)},
        // Settings change without the application being used, so they never date a last use.
        {"Preferences", FileURL::directory(sources_.configHome)},
    };
}

std::vector<AppInventoryScanner::Listing> AppInventoryScanner::listings() const
{
    std::vector<Listing> out;
    const auto home = platform::resolvingSymbolicLinks(sources_.home.standardized().path());
    for (auto& [kind, folder] : dataFolders()) {
        Listing listing{kind, folder, {}};
        // A variable that names the home or a folder above it would offer the user's own files.
        const auto resolved = platform::resolvingSymbolicLinks(folder.standardized().path());
        // For the home "/home/u", a folder that resolves to "/home/u", "/home" or "/" keeps an
        // empty listing, so nothing in it can be claimed or offered. Both sides are resolved so
        // that a link to the home is caught as well.
        if (isUnder(home, resolved)) {
            out.push_back(std::move(listing));
            continue;
        }
        if (auto names = platform::directoryEntryNames(folder.path())) {
            // Sorted, so that ties between applications go the same way on every scan.
            std::sort(names->begin(), names->end());
            for (auto& name : *names) listing.entries.emplace_back(std::move(name));
        }
        out.push_back(std::move(listing));
    }
    return out;
}

std::vector<AppBundle> AppInventoryScanner::appBundles() const { return sources_.discover().bundles; }

AppInventory AppInventoryScanner::scan(const Cancelled& isCancelled) const
{
    const auto folders = listings();
    std::unordered_set<std::string> claimed;
    const auto software = sources_.discover();
    std::vector<InstalledApp> apps;
    for (const auto& bundle : software.bundles) {
        // A cancelled scan still returns the applications finished so far.
        if (isCancelled && isCancelled()) break;
        InstalledApp app{.url = bundle.url, .name = bundle.name, .bundleID = bundle.bundleID, .version = bundle.version};
        // Strict matching, because a match here assigns the data to this application. The leftover
        // search matches loosely, where a match only spares an entry.
        const AppMatcher matcher(bundle.bundleID, {bundle.name, bundle.fileName}, false);
        for (const auto& listing : folders)
            for (const auto& entry : listing.entries) {
                if (!matcher.matches(entry)) continue;
                auto location = listing.folder.appending(entry.name);
                // The first application to match an entry keeps it, so no location is counted for
                // two of them.
                if (!claimed.insert(location.path()).second) continue;
                const auto bytes = isProtected(location) ? 0 : measure_(location);
                app.dataLocations.push_back(AppDataLocation{.url = std::move(location), .kind = listing.kind, .bytes = bytes});
            }
        app.lastUsed = lastOpened_(bundle.url);
        if (!app.lastUsed) {
            // A folder's own time moves only when an entry right in it comes or goes, so the
            // estimate looks inside, within a bound.
            std::size_t budget = lastUseEntryLimit;
            for (const auto& location : app.dataLocations) {
                if (location.kind == "Preferences" || isProtected(location.url)) continue;
                const auto latest = latestChange(location.url, budget);
                // Entries left unseen may be newer than the date found, so the true last change
                // can only be the same or later.
                if (!latest.complete) app.lastUsedIsLowerBound = true;
                if (latest.date && (!app.lastUsed || *latest.date > *app.lastUsed)) app.lastUsed = latest.date;
            }
            app.lastUsedIsEstimate = app.lastUsed.has_value();
            app.lastUsedIsLowerBound = app.lastUsedIsLowerBound && app.lastUsedIsEstimate;
        }
        // A reported size, even 0, replaces the measuring.
        app.bundleBytes = bundle.reportedBytes ? *bundle.reportedBytes : measure_(bundle.url);
        app.isApple = bundle.isSystem;
        app.isAppStore = bundle.isStore;
        std::stable_sort(app.dataLocations.begin(), app.dataLocations.end(),
                         [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
        apps.push_back(std::move(app));
    }
    // Needs the complete `claimed` set, and must run before `apps` is moved into the result. After
    // a cancel the remaining bundles have claimed nothing, so `isCancelled` has to stay true for
    // this search to stop as well.
    auto found = leftovers(folders, claimed, apps, software, isCancelled);
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.totalBytes() > b.totalBytes(); });
    // An AppImage that an entry starts from the download folder is an application in use.
    std::unordered_set<std::string> bundlePaths;
    for (const auto& bundle : software.bundles) bundlePaths.insert(bundle.url.standardized().path());
    auto downloaded = installers();
    // The look-up uses the installer's path with its links resolved, so it finds bundles whose URL
    // holds the resolved path.
    std::erase_if(downloaded, [&](const DownloadedInstaller& installer) {
        return bundlePaths.count(platform::resolvingSymbolicLinks(installer.url.standardized().path())) > 0;
    });
    return AppInventory{.apps = std::move(apps), .leftovers = std::move(found), .installers = std::move(downloaded),
                        .scannedAt = now_()};
}

// Testing both forms protects a link that leads into a protected folder as well as a path spelled
// inside one.
bool AppInventoryScanner::isProtected(const FileURL& url) const
{
    if (protected_.empty()) return false;
    const auto standardized = url.standardized().path();
    return matchesProtected(standardized) || matchesProtected(platform::resolvingSymbolicLinks(standardized));
}

bool AppInventoryScanner::matchesProtected(const std::string& path) const
{
    return std::any_of(protected_.begin(), protected_.end(), [&](const std::string& folder) { return isUnder(path, folder); });
}

// Builds both keys for a single question; the scan builds them once and reuses them.
bool AppInventoryScanner::belongs(std::string_view entry, const std::optional<std::string>& bundleID,
                                  const std::vector<std::string>& names, bool loose)
{
    return AppMatcher(bundleID, names, loose).matches(EntryKey(std::string(entry)));
}

std::string AppInventoryScanner::normalized(std::string_view text) { return records::alphanumericsOnly(text); }

std::optional<Date> AppInventoryScanner::modified(const FileURL& url)
{
    struct stat status {};
    // Reads a link's own time, not its target's.
    if (::lstat(url.path().c_str(), &status) != 0) return std::nullopt;
    return Date::fromUnix(static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

namespace {

// The top folder is level 1, so at most 64 descriptors are open at once. Folders found at level 64
// are dated but not entered.
constexpr int maximumLastUseDepth = 64;

Date modificationOf(const struct stat& status)
{
    return Date::fromUnix(static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

// Dates every entry of the open `folder` (taking it over) and goes down into its folders on
// the same disk, one descriptor per level, links dated as links and never followed.
void dateInside(int folder, dev_t device, int depth, std::size_t& budget, AppInventoryScanner::LatestChange& out)
{
    // On success the stream owns the descriptor and closedir() closes it; on failure it is still
    // ours to close.
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Tested before an entry is taken, so a budget of 3 covers a folder of exactly three
        // entries and the result stays complete; a fourth entry clears the flag.
        if (budget == 0) {
            out.complete = false;
            break;
        }
        // Charged even when the entry cannot be read, which bounds the work and not just the dates
        // found.
        --budget;
        struct stat status {};
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const auto date = modificationOf(status);
        if (!out.date || date > *out.date) out.date = date;
        if (!S_ISDIR(status.st_mode) || status.st_dev != device) continue;
        if (depth >= maximumLastUseDepth) {
            out.complete = false;
            continue;
        }
        // The entry may have been replaced since it was examined; the flags make the open fail if
        // it is now a link or a file.
        const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) dateInside(child, device, depth + 1, budget, out);
        // An exhausted budget ends every level on the way up. Reaching the depth limit alone does
        // not, so the remaining siblings are still dated.
        if (!out.complete && budget == 0) break;
    }
    ::closedir(listing);
}

} // namespace

// The top entry is not charged to `budget`, which is the caller's and comes back reduced. The date
// is absent only when the entry itself cannot be examined; a file, a link or a folder that does
// not open gives its own time.
AppInventoryScanner::LatestChange AppInventoryScanner::latestChange(const FileURL& url, std::size_t& budget)
{
    LatestChange out;
    struct stat top {};
    if (::lstat(url.path().c_str(), &top) != 0) return out;
    out.date = modificationOf(top);
    if (!S_ISDIR(top.st_mode)) return out;
    const int folder = ::open(url.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) dateInside(folder, top.st_dev, 1, budget, out);
    return out;
}

// Stands in when no source of last uses is supplied, which makes the scan estimate for every
// application.
std::optional<Date> AppInventoryScanner::noLastUse(const FileURL&) { return std::nullopt; }

} // namespace korvane::devdata
