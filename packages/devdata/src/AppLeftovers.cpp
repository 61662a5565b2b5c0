#include "korvane/devdata/AppInventoryScanner.hpp"

#include "AppEntryMatching.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/records/Alphanumerics.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane::devdata {

using records::Date;
using records::FileURL;

namespace {

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isLeftoverKind(const std::string& kind)
{
    return kind == "Application Support" || kind == "Container" || kind == "Group Container" || kind == "Caches" ||
           kind == "Preferences";
}

// The settings folder holds command-line tools' configuration too, which no age makes a
// leftover. A folder there is a program's data only when what it holds says so: the stores a
// Chromium or Electron program keeps beside its settings.
bool holdsProgramData(const std::string& path)
{
    static const std::unordered_set<std::string> stores{"Cache",          "Code Cache",      "GPUCache",
                                                        "Local Storage",  "IndexedDB",       "Session Storage",
                                                        "Service Worker", "blob_storage",    "DawnCache",
                                                        "Shared Dictionary", "WebStorage"};
    const auto names = platform::directoryEntryNames(path);
    if (!names) return false;
    std::size_t found = 0;
    for (const auto& name : *names) found += stores.count(name);
    return found >= 2;
}

bool isSystemOwned(const std::string& lower)
{
    return hasPrefix(lower, "com.apple.") || hasPrefix(lower, "group.com.apple.") || hasPrefix(lower, "apple") ||
           lower.find(".apple.") != std::string::npos || AppInventoryScanner::systemNames().count(lower) > 0;
}

// Command-line tools and services keep data without any desktop entry. A folder named
// after a package, a Flatpak or snap, or a program on the PATH is still in use: the same
// name, the same letters and digits, or a name and its "-", "_" or "." extension either way
// ("gvfs-metadata" of gvfs, "evolution" of evolution-data-server).
class InstalledNames {
public:
    explicit InstalledNames(const std::vector<std::string>& names)
    {
        for (const auto& name : names) {
            auto lower = records::lowercased(name);
            if (lower.empty()) continue;
            auto letters = records::alphanumericsOnly(lower);
            if (letters.size() >= 3) letters_.insert(std::move(letters));
            for (std::size_t i = 3; i < lower.size(); ++i)
                if (lower[i] == '-') heads_.insert(lower.substr(0, i));
            exact_.insert(std::move(lower));
        }
    }

    bool matches(const EntryKey& entry) const
    {
        const auto& lower = entry.stem;
        if (exact_.count(lower) || heads_.count(lower)) return true;
        if (entry.longEnough && letters_.count(entry.normalizedStem)) return true;
        for (std::size_t i = 3; i < lower.size(); ++i)
            if ((lower[i] == '-' || lower[i] == '_' || lower[i] == '.') && exact_.count(lower.substr(0, i))) return true;
        return false;
    }

private:
    std::unordered_set<std::string> exact_;
    std::unordered_set<std::string> letters_;
    std::unordered_set<std::string> heads_;
};

// An installed application keeps data under names it extends at will: "Anki2" of anki,
// "DBeaverData" of dbeaver. A data folder whose letters and digits begin with those of an
// installed name, program or package (or of its part before a "-" or "_"), or begin one, is
// taken for that application's. Both must have four characters at least, so that short names
// claim nothing by chance.
class NamePrefixes {
public:
    static constexpr std::size_t minimumCharacters = 4;

    // The whole name, and the part before each "-" or "_" in it: "dbeaver-ce" keeps "DBeaverData".
    void add(std::string_view name)
    {
        const auto lower = records::lowercased(name);
        keep(lower);
        for (std::size_t i = 0; i < lower.size(); ++i)
            if (lower[i] == '-' || lower[i] == '_') keep(std::string_view(lower).substr(0, i));
    }

    void seal()
    {
        std::sort(sorted_.begin(), sorted_.end());
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
        names_.insert(sorted_.begin(), sorted_.end());
    }

    bool matches(const std::string& letters) const
    {
        std::size_t characters = 0;
        for (std::size_t i = 0; i <= letters.size(); ++i) {
            if (i < letters.size() && (static_cast<unsigned char>(letters[i]) & 0xC0) == 0x80) continue;
            if (characters >= minimumCharacters && names_.count(letters.substr(0, i))) return true;
            ++characters;
        }
        if (characterCount(letters) < minimumCharacters) return false;
        auto next = std::lower_bound(sorted_.begin(), sorted_.end(), letters);
        return next != sorted_.end() && next->compare(0, letters.size(), letters) == 0;
    }

private:
    void keep(std::string_view name)
    {
        auto letters = records::alphanumericsOnly(name);
        if (characterCount(letters) >= minimumCharacters) sorted_.push_back(std::move(letters));
    }

    std::vector<std::string> sorted_;
    std::unordered_set<std::string> names_;
};

NamePrefixes installedPrefixes(const InstalledSoftware& software)
{
    NamePrefixes prefixes;
    for (const auto& bundle : software.bundles) {
        prefixes.add(bundle.name);
        prefixes.add(bundle.fileName);
        if (bundle.bundleID) prefixes.add(*bundle.bundleID);
    }
    for (const auto& name : software.installedNames) prefixes.add(name);
    for (const auto& maker : software.makers) prefixes.add(maker);
    prefixes.seal();
    return prefixes;
}

// The newest modification of the entry or of anything directly in it: an application at work
// touches its files, or adds and removes them, at the top level of its folder or one below.
// Absent when the entry cannot be read, so that nothing unknown counts as abandoned.
std::optional<Date> newestChange(const std::string& path)
{
    auto seconds = [](const struct stat& status) {
        return static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    };
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    if (!S_ISDIR(status.st_mode)) return Date::fromUnix(seconds(status));
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return std::nullopt;
    }
    double newest = 0;
    bool read = ::fstat(fd, &status) == 0;
    if (read) newest = seconds(status);
    errno = 0;
    while (read) {
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            read = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // An entry removed meanwhile is passed over.
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) newest = std::max(newest, seconds(status));
    }
    ::closedir(folder);
    if (!read) return std::nullopt;
    return Date::fromUnix(newest);
}

// The developer-data catalog cleans these its own way, with the tool's rules.
std::vector<std::string> developerDataFolders(const InstalledAppSources& sources)
{
    Environment environment = sources.environment;
    environment["XDG_DATA_HOME"] = sources.dataHome;
    environment["XDG_CACHE_HOME"] = sources.cacheHome;
    environment["XDG_CONFIG_HOME"] = sources.configHome;
    std::vector<std::string> out;
    for (const auto& target : DevDataCatalog::targets())
        for (const auto& folder : target.existingLocations(sources.home, environment)) out.push_back(folder.standardized().path());
    return out;
}

bool holdsAny(const std::string& path, const std::vector<std::string>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return folder == path || (folder.size() > path.size() && hasPrefix(folder, path) && folder[path.size()] == '/');
    });
}

} // namespace

std::vector<AppLeftover> AppInventoryScanner::leftovers(const std::vector<Listing>& listings,
                                                        const std::unordered_set<std::string>& claimed,
                                                        const std::vector<InstalledApp>& apps, const InstalledSoftware& software,
                                                        const Cancelled& isCancelled) const
{
    std::vector<AppMatcher> matchers;
    for (const auto& app : apps) matchers.emplace_back(app.bundleID, std::vector<std::string>{app.name}, true);
    auto names = software.installedNames;
    names.insert(names.end(), software.makers.begin(), software.makers.end());
    const InstalledNames installed(names);
    const auto prefixes = installedPrefixes(software);
    const auto developerData = developerDataFolders(sources_);
    const Date now = now_();

    std::vector<AppLeftover> out;
    auto consider = [&](const Listing& listing, const EntryKey& entry) {
        auto location = listing.folder.appending(entry.name);
        if (claimed.count(location.path())) return;
        if (isSystemOwned(records::lowercased(entry.name)) || isProtected(location)) return;
        if (std::any_of(matchers.begin(), matchers.end(), [&](const AppMatcher& m) { return m.matches(entry); })) return;
        auto claimedByName = [&](const EntryKey& key) { return installed.matches(key) || prefixes.matches(key.normalizedStem); };
        if (claimedByName(entry)) return;
        // Qt keeps a program's data in data/<maker>/<program> when the program gives no name of
        // its own: the folder is as claimed as anything in it.
        if (records::lowercased(entry.name) == "data") {
            const auto inside = platform::directoryEntryNames(location.path());
            if (!inside) return;
            if (std::any_of(inside->begin(), inside->end(), [&](const std::string& name) { return claimedByName(EntryKey(name)); }))
                return;
        }
        if (holdsAny(location.standardized().path(), developerData)) return;
        if (listing.kind == "Preferences" && !holdsProgramData(location.path())) return;
        // What changed lately is in use, by whatever owns it; a date in the future counts too.
        const auto changed = newestChange(location.path());
        if (!changed || now.timeIntervalSince(*changed) < recentChangeSeconds) return;
        const auto bytes = measure_(location);
        if (bytes < minimumLeftoverBytes_) return;
        auto date = modified(location);
        out.push_back(AppLeftover{.url = std::move(location), .kind = listing.kind, .bytes = bytes, .lastModified = date});
    };
    bool cancelled = false;
    for (const auto& listing : listings) {
        if (!isLeftoverKind(listing.kind)) continue;
        // Without the package names, a tool's live data cannot be told from a leftover; the
        // Flatpak and snap containers are judged by their own stores.
        if (software.packagesUnknown && listing.kind != "Container") continue;
        for (const auto& entry : listing.entries) {
            if (entry.name.front() == '.') continue;
            if (cancelled || (isCancelled && isCancelled())) {
                cancelled = true;
                break;
            }
            consider(listing, entry);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return out;
}

std::vector<DownloadedInstaller> AppInventoryScanner::installers() const
{
    const auto folder = FileURL::directory(sources_.downloadFolder);
    if (isProtected(folder)) return {};
    auto names = platform::directoryEntryNames(folder.path());
    if (!names) return {};
    std::sort(names->begin(), names->end());
    const auto& extensions = installerExtensions();
    std::vector<DownloadedInstaller> out;
    for (const auto& name : *names) {
        const auto extension = records::lowercased(pathExtension(name));
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
        auto url = folder.appending(name);
        const auto bytes = measure_(url);
        if (bytes == 0) continue;
        auto date = modified(url);
        out.push_back(DownloadedInstaller{.url = std::move(url), .bytes = bytes, .downloadedAt = date});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return out;
}

const std::vector<std::string>& AppInventoryScanner::installerExtensions()
{
    static const std::vector<std::string> extensions{"dmg", "pkg",     "mpkg",       "xip",     "deb",  "rpm",
                                                     "appimage", "flatpakref", "flatpak", "snap", "run"};
    return extensions;
}

const std::unordered_set<std::string>& AppInventoryScanner::systemNames()
{
    static const std::unordered_set<std::string> names{
        // Folders of the system, shared frameworks and developer tools.
        "addressbook", "callhistorydb", "callhistorytransactions", "clouddocs", "cloudkit", "crashreporter", "dock",
        "familycircle", "fileprovider", "icdd", "knowledge", "mobilesync", "networkserviceproxy", "syncservices", "accounts",
        "animoji", "contextstoreagent", "dmd", "identityservices", "tipsd", "geoservices", "homeenergyd", "metadata",
        "applepushservice", "askpermission", "photos", "quick look", "spotlight", "sharedfilelist", "siri",
        "audiocomponents", "voicetrigger", "default.store", "networkingextension", "videosubscriptionsd", "transparency",
        "familysettings", "ubiquity", "persona", "mailservicesagent", "assistant", "fontcollections", "keyboardservices",
        "ckpersistence", "abs", "cachedata", "sentry", "crashpad", "google", "microsoft", "mozilla", "jetbrains", "adobe",
        "pip", "node-gyp", "yarn", "homebrew", "ms-playwright", "cocoapods", "org.swift.swiftpm", "go-build", "typescript",
        "pnpm", "bun", "deno", "uv", "claude-cli-nodejs", "electron", "squirrel", "shipit", "com.crashlytics", "segment",
        "firebase", "fsevents",
        // The desktop's own folders in the XDG data and cache homes, and Korvane's.
        "korvane", "applications", "flatpak", "trash", "icons", "mime", "fonts", "keyrings", "sounds", "themes",
        "backgrounds", "desktop-directories", "recently-used.xbel", "gvfs-metadata", "thumbnails", "fontconfig",
        "mesa_shader_cache", "mesa_shader_cache_db", "nvidia", "gstreamer-1.0", "tracker", "tracker3", "containers",
        "systemd", "xdg-desktop-portal", "pipewire", "wireplumber", "pulse", "ibus", "fcitx", "fcitx5", "gnome-shell",
        "gnome-settings-daemon", "evolution", "dconf", "baloo", "akonadi", "kactivitymanagerd", "plasmashell", "kded5",
        "kded6", "kscreen", "kwalletd", "zeitgeist", "virtualenv", "pypoetry", "pre-commit", "matplotlib", "ccache",
        "sccache", "clangd"};
    return names;
}

} // namespace korvane::devdata
