/*
 * Finds the installed applications and the names that show what else is installed. fromEnvironment
 * settles the folders to look in, and discover runs one Discovery over them: it first loads
 * packages, Flatpaks, snaps and command names, then turns desktop entries into bundles, then adds
 * the Flatpaks, snaps and AppImages that no entry brought in. Each bundle is filed under a key
 * such as "file:" or "package:" plus its identity, and the first bundle for a key wins, so the
 * order of these steps decides which name and details are kept.
 */
#include "korvane/devdata/InstalledAppSources.hpp"

#include "korvane/devdata/RunningProcess.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DesktopEntry.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/FlatpakInstallation.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/SnapPackages.hpp"
#include "korvane/platform/UserDirectories.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace korvane::devdata {

using records::FileURL;

namespace {

// Keeps absolute folders only and takes off closing slashes, though "/" itself stays:
// "/usr/bin/::bin" gives just "/usr/bin". An empty or relative entry would depend on the current
// folder.
std::vector<std::string> splitPath(std::string_view list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        if (end == std::string_view::npos) end = list.size();
        auto entry = list.substr(start, end - start);
        while (entry.size() > 1 && entry.back() == '/') entry.remove_suffix(1);
        if (!entry.empty() && entry.front() == '/') out.emplace_back(entry);
        start = end + 1;
    }
    return out;
}

std::string variable(const Environment& environment, const std::string& name)
{
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

std::string baseFolder(const Environment& environment, const std::string& name, const std::string& home,
                       const std::string& belowHome)
{
    // XDG base directories ignore relative values.
    auto value = variable(environment, name);
    if (!value.empty() && value.front() == '/') return FileURL::path(value).path();
    // A home of "/" is handled apart so that the result is "/.cache" and not "//.cache".
    return home == "/" ? "/" + belowHome : home + "/" + belowHome;
}

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// stat follows symbolic links, so a link to a regular file counts, while a broken link or a failed
// call gives false.
bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The suffix has 9 characters and must have something before it, so a path that is just
// ".AppImage" does not match.
bool endsWithAppImage(std::string_view path) { return path.size() > 9 && records::lowercased(path.substr(path.size() - 9)) == ".appimage"; }

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
std::string fileNameOf(std::string_view path) { return std::string(path.substr(path.rfind('/') + 1)); }

// Without its version and architecture: "Obsidian-1.5.3.AppImage" gives "Obsidian".
std::string appImageName(const std::string& fileName)
{
    // The fallback cuts the 9 characters of the suffix, so call this only for a name that
    // endsWithAppImage has accepted; a shorter one would make the length wrap around.
    return RunningProcess::applicationName(fileName).value_or(fileName.substr(0, fileName.size() - 9));
}

std::string withoutDesktopSuffix(const std::string& id)
{
    constexpr std::string_view suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
        return id.substr(0, id.size() - suffix.size());
    return id;
}

// Programs that start another one, so their names say nothing of the application.
bool isLauncher(std::string_view name)
{
    static const std::unordered_set<std::string_view> launchers{"env",  "sh",   "bash",    "dash", "python", "python3",
                                                                "java", "wine", "flatpak", "snap", "gio",    "xdg-open",
                                                                "pkexec", "sudo", "exo-open", "gtk-launch", "kioclient5"};
    return launchers.count(name) > 0;
}

// One search, good for a single run, since run moves the result out at the end. It keeps a
// reference to the sources, which must outlive it.
class Discovery {
public:
    explicit Discovery(const InstalledAppSources& sources) : sources_(sources), pathFolders_(splitPath(sources.searchPath)) {}

    InstalledSoftware run();

private:
    void addEntry(const platform::DesktopEntry& entry, const std::map<std::string, std::string>& owners);
    void add(const std::string& key, AppBundle bundle);
    AppBundle flatpakBundle(const platform::FlatpakApp& app, const std::string& entryName) const;
    AppBundle snapBundle(const platform::SnapPackage& snap, const std::string& entryName) const;
    std::optional<std::string> resolveProgram(const std::string& program) const;
    std::optional<std::string> dedicatedFolder(const std::string& resolved) const;
    bool inSystemFolder(const std::string& path) const;

    const InstalledAppSources& sources_;
    std::vector<std::string> pathFolders_;
    std::unordered_map<std::string, platform::InstalledPackage> packages_;
    std::map<std::string, platform::FlatpakApp> flatpaks_;
    // IDs in the order they were found, since the map beside it sorts them.
    std::vector<std::string> flatpakOrder_;
    std::map<std::string, platform::SnapPackage> snaps_;
    // Keys of the bundles already in found_; add consults it to drop repeats.
    std::unordered_set<std::string> keys_;
    InstalledSoftware found_;
};

InstalledSoftware Discovery::run()
{
    // The user's own data folder goes ahead of the system ones.
    std::vector<std::string> dataFolders{sources_.dataHome};
    dataFolders.insert(dataFolders.end(), sources_.dataDirs.begin(), sources_.dataDirs.end());
    const auto entries = platform::desktopEntries(dataFolders);

    if (sources_.packages) {
        auto packages = sources_.packages->installedPackages();
        // An empty list is taken as a failure to read the packages, not as a system without any.
        found_.packagesUnknown = packages.empty();
        for (auto& package : packages) {
            found_.installedNames.push_back(package.name);
            if (!package.maker.empty()) found_.makers.push_back(package.maker);
            // Name and maker are copied out above because the package is moved away here. The key
            // survives the move, as a pair builds its first member before its second.
            packages_.emplace(package.name, std::move(package));
        }
    }
    for (const auto& installation : sources_.flatpakInstallations) {
        for (auto& app : platform::flatpakApps(installation))
            if (flatpaks_.emplace(app.id, app).second) flatpakOrder_.push_back(app.id);
        for (auto& id : platform::flatpakRefIDs(installation)) found_.installedNames.push_back(std::move(id));
    }
    if (!sources_.snapMountFolder.empty())
        for (auto& snap : platform::snapPackages(sources_.snapMountFolder, sources_.snapFilesFolder)) {
            found_.installedNames.push_back(snap.name);
            snaps_.emplace(snap.name, std::move(snap));
        }
    // Every name in the search path's folders counts as installed; folders that cannot be listed
    // are passed over.
    for (const auto& folder : pathFolders_)
        if (auto names = platform::directoryEntryNames(folder))
            for (auto& name : *names) found_.installedNames.push_back(std::move(name));

    // The paths are collected first so that the package database is asked for owners once, not
    // once per entry. Flatpak and snap entries are left out because addEntry finishes them before
    // it looks at owners.
    std::vector<std::string> systemEntries;
    for (const auto& entry : entries)
        if (entry.isShownApplication() && !entry.flatpakID && !entry.snapInstanceName && inSystemFolder(entry.path))
            systemEntries.push_back(entry.path);
    std::map<std::string, std::string> owners;
    if (sources_.packages && !systemEntries.empty()) owners = sources_.packages->owners(systemEntries);

    // Desktop entries go before the plain Flatpak and snap passes because they carry the display
    // name. The later passes repeat the same keys, so add only lets through what had no entry.
    for (const auto& entry : entries)
        if (entry.isShownApplication()) addEntry(entry, owners);
    for (const auto& id : flatpakOrder_) add("flatpak:" + id, flatpakBundle(flatpaks_.at(id), {}));
    for (const auto& [name, snap] : snaps_)
        if (snap.type == "app") add("snap:" + name, snapBundle(snap, {}));
    for (const auto& folder : sources_.appImageFolders) {
        auto names = platform::directoryEntryNames(folder);
        if (!names) continue;
        // Two links can lead to the same AppImage, and the first one gives the name; sorting keeps
        // that choice independent of the folder's listing order.
        std::sort(names->begin(), names->end());
        for (const auto& name : *names) {
            const std::string path = folder + "/" + name;
            if (name.front() == '.' || !endsWithAppImage(name) || !isRegularFile(path)) continue;
            const std::string resolved = platform::resolvingSymbolicLinks(path);
            auto appName = appImageName(name);
            // The resolved path makes the same "file:" key that addEntry builds, so an AppImage
            // already found through a desktop entry is not added twice.
            add("file:" + resolved, AppBundle{.url = FileURL::path(resolved), .name = appName, .fileName = appName});
        }
    }
    return std::move(found_);
}

void Discovery::addEntry(const platform::DesktopEntry& entry, const std::map<std::string, std::string>& owners)
{
    // An entry of a Flatpak or snap that is gone is a stale export, not an application.
    if (entry.flatpakID) {
        if (auto app = flatpaks_.find(*entry.flatpakID); app != flatpaks_.end())
            add("flatpak:" + app->first, flatpakBundle(app->second, entry.name));
        return;
    }
    if (entry.snapInstanceName) {
        if (auto snap = snaps_.find(*entry.snapInstanceName); snap != snaps_.end())
            add("snap:" + snap->first, snapBundle(snap->second, entry.name));
        return;
    }
    const std::string id = withoutDesktopSuffix(entry.id);
    AppBundle bundle{.url = FileURL::path(entry.path), .name = entry.name.empty() ? id : entry.name, .bundleID = id};
    const auto program = entry.program();
    const std::string programName = program ? fileNameOf(*program) : std::string();
    // An entry that runs "python3" would take the interpreter's name, as would every other such
    // entry, so the entry's ID stands in.
    bundle.fileName = programName.empty() || isLauncher(programName) ? id : programName;

    // Points into packages_, which run has finished filling by now and nothing changes afterwards.
    const platform::InstalledPackage* package = nullptr;
    if (auto owner = owners.find(entry.path); owner != owners.end())
        if (auto known = packages_.find(owner->second); known != packages_.end()) package = &known->second;
    if (package) bundle.version = package->version;

    // The key is chosen from the most specific place to the least: an AppImage file, a folder of
    // its own, the owning package, then the entry itself. A packaged program at "/opt/vendor/app"
    // therefore gets the key "file:/opt/vendor"; it keeps the package's version but not its size
    // or the system mark.
    const auto resolved = program ? resolveProgram(*program) : std::nullopt;
    std::string key;
    if (resolved && endsWithAppImage(*resolved) && isRegularFile(*resolved)) {
        key = "file:" + *resolved;
        bundle.url = FileURL::path(*resolved);
        bundle.fileName = appImageName(fileNameOf(*resolved));
    } else if (auto folder = resolved ? dedicatedFolder(*resolved) : std::nullopt) {
        key = "file:" + *folder;
        bundle.url = FileURL::directory(*folder);
    } else if (package) {
        // One package is one application, however many entries it ships.
        key = "package:" + package->name;
        bundle.reportedBytes = package->installedBytes;
        bundle.isSystem = true;
    } else {
        // Nothing identifies the application better than its entry, so two entries that end up
        // here stay two bundles.
        key = "entry:" + entry.path;
    }
    add(key, std::move(bundle));
}

void Discovery::add(const std::string& key, AppBundle bundle)
{
    // A repeated key drops the new bundle whole; nothing is merged into the one already kept.
    if (keys_.insert(key).second) found_.bundles.push_back(std::move(bundle));
}

// The entry's name comes first, then the app's own, then its ID, so the bundle has a name even
// when run passes an empty entry name.
AppBundle Discovery::flatpakBundle(const platform::FlatpakApp& app, const std::string& entryName) const
{
    return AppBundle{.url = FileURL::directory(app.deployFolder),
                     .name = !entryName.empty() ? entryName : app.name.value_or(app.id),
                     .fileName = app.id,
                     .bundleID = app.id,
                     .version = app.version,
                     .isStore = true};
}

AppBundle Discovery::snapBundle(const platform::SnapPackage& snap, const std::string& entryName) const
{
    return AppBundle{.url = FileURL::path(snap.snapFile),
                     .name = entryName.empty() ? snap.name : entryName,
                     .fileName = snap.name,
                     .bundleID = snap.name,
                     .version = snap.version,
                     .isStore = true};
}

// An absolute path is resolved without checking that it exists, so callers test the file
// themselves. A relative path with a slash gives nothing, and a bare name is searched in path
// order.
std::optional<std::string> Discovery::resolveProgram(const std::string& program) const
{
    if (program.empty()) return std::nullopt;
    if (program.front() == '/') return platform::resolvingSymbolicLinks(program);
    if (program.find('/') != std::string::npos) return std::nullopt;
    for (const auto& folder : pathFolders_) {
        const std::string candidate = folder + "/" + program;
        // access also accepts a folder that may be entered, hence the second test for a regular
        // file.
        if (::access(candidate.c_str(), X_OK) == 0 && isRegularFile(candidate)) return platform::resolvingSymbolicLinks(candidate);
    }
    return std::nullopt;
}

// Gives the folder directly below a dedicated one: with "/opt", the program "/opt/vendor/bin/app"
// gives "/opt/vendor". A program lying straight in "/opt" gives nothing, or its neighbours would
// be taken for the same application.
std::optional<std::string> Discovery::dedicatedFolder(const std::string& resolved) const
{
    for (const auto& folder : sources_.dedicatedFolders) {
        const std::string prefix = folder + "/";
        if (!hasPrefix(resolved, prefix)) continue;
        auto slash = resolved.find('/', prefix.size());
        if (slash == std::string::npos || slash == prefix.size()) continue;
        return resolved.substr(0, slash);
    }
    return std::nullopt;
}

// Checks only the system data folders, so entries in the user's data folder are not looked up in
// the package database.
bool Discovery::inSystemFolder(const std::string& path) const
{
    return std::any_of(sources_.dataDirs.begin(), sources_.dataDirs.end(),
                       [&](const std::string& folder) { return hasPrefix(path, folder + "/applications/"); });
}

} // namespace

// A non-empty systemRoot is put before the fixed system folders, while folders named in the
// environment are used as they stand.
InstalledAppSources InstalledAppSources::fromEnvironment(const Environment& environment, const std::string& systemRoot)
{
    InstalledAppSources sources;
    auto homeValue = variable(environment, "HOME");
    std::string home = !homeValue.empty() && homeValue.front() == '/' ? FileURL::path(homeValue).path() : platform::homeDirectory();
    sources.home = FileURL::directory(home);
    sources.dataHome = baseFolder(environment, "XDG_DATA_HOME", home, ".local/share");
    sources.cacheHome = baseFolder(environment, "XDG_CACHE_HOME", home, ".cache");
    sources.configHome = baseFolder(environment, "XDG_CONFIG_HOME", home, ".config");
    sources.stateHome = baseFolder(environment, "XDG_STATE_HOME", home, ".local/state");
    sources.dataDirs = splitPath(variable(environment, "XDG_DATA_DIRS"));
    // This also applies when XDG_DATA_DIRS is set but holds no absolute folder, as splitPath then
    // returns nothing.
    if (sources.dataDirs.empty()) sources.dataDirs = {systemRoot + "/usr/local/share", systemRoot + "/usr/share"};
    sources.flatpakInstallations = {sources.dataHome + "/flatpak", systemRoot + "/var/lib/flatpak"};
    sources.snapMountFolder = systemRoot + "/snap";
    sources.snapFilesFolder = systemRoot + "/var/lib/snapd/snaps";
    sources.appImageFolders = {(home == "/" ? std::string() : home) + "/Applications"};
    sources.dedicatedFolders = {systemRoot + "/opt"};
    // A laid-out system has no real tool folders to add.
    sources.searchPath = systemRoot.empty() ? ShellEnvironment::withExtras(variable(environment, "PATH"), home)
                                            : variable(environment, "PATH");
    // Needs configHome, so it must come after the base folders are set.
    sources.downloadFolder = platform::downloadDirectory(home, sources.configHome);
    sources.environment = environment;
    // The package database belongs to the running system, so it is not attached for another root;
    // run then skips packages and owners.
    if (systemRoot.empty()) sources.packages = std::make_shared<platform::DpkgPackageDatabase>();
    return sources;
}

InstalledSoftware InstalledAppSources::discover() const { return Discovery(*this).run(); }

} // namespace korvane::devdata
