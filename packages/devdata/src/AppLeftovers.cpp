#include "korvane/devdata/AppInventoryScanner.hpp"

#include "AppEntryMatching.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/models/Alphanumerics.hpp"
#include "korvane/models/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"

#include <algorithm>

namespace korvane::devdata {

using models::FileURL;

namespace {

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isLeftoverKind(const std::string& kind)
{
    return kind == "Application Support" || kind == "Container" || kind == "Group Container" || kind == "Caches";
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
            auto lower = models::lowercased(name);
            if (lower.empty()) continue;
            auto letters = models::alphanumericsOnly(lower);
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
    const InstalledNames installed(software.installedNames);
    const auto developerData = developerDataFolders(sources_);

    std::vector<AppLeftover> out;
    auto consider = [&](const Listing& listing, const EntryKey& entry) {
        auto location = listing.folder.appending(entry.name);
        if (claimed.count(location.path())) return;
        if (isSystemOwned(models::lowercased(entry.name)) || isProtected(location)) return;
        if (std::any_of(matchers.begin(), matchers.end(), [&](const AppMatcher& m) { return m.matches(entry); })) return;
        if (installed.matches(entry) || holdsAny(location.standardized().path(), developerData)) return;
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
        const auto extension = models::lowercased(pathExtension(name));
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
