/*
 * Builds the table of folders that tells what a path belongs to, and answers questions about paths
 * against it. from() standardizes the folders it takes from the inventory's sources and fills all
 * the lists in one pass; forHome() and current() only choose the environment it starts from.
 * Matching compares text and never touches the disk, so paths have to be standardized before they
 * are passed in.
 */
#include "Presentation/ComputerPaths.hpp"

#include <korvane/records/FileURL.hpp>
#include <korvane/platform/UserDirectories.hpp>

#include <algorithm>

namespace korvane::desktop {

using records::FileURL;

bool isInside(std::string_view path, std::string_view folder)
{
    // The general test below would miss paths under the root: for "/usr" it looks at index 1 and
    // finds "u", not "/".
    if (folder == "/") return !path.empty() && path.front() == '/';
    // The size test comes before the index because a path equal to the folder has no character
    // after it. For the folder "/opt", "/opt/tool" has "/" at index 4 and matches, while
    // "/optical" has "i" there and does not. A folder given with a trailing "/" would not match
    // its own children.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isBelow(std::string_view path, std::string_view folder) { return path != folder && isInside(path, folder); }

std::string standardizedPath(std::string_view path) { return FileURL::path(path).standardized().path(); }

namespace {

std::string join(const std::string& folder, std::string_view name)
{
    return standardizedPath(folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name));
}

// A user directory counts only strictly inside the home folder: one set to the home folder is disabled.
std::optional<std::string> userFolder(std::string_view name, std::string_view fallback, const std::string& home,
                                      const std::string& configHome)
{
    auto named = platform::userDirectory(name, home, configHome);
    // The fallback serves only when no directory is named; a named one that fails the test below
    // gives no folder, not the default.
    std::string path = named ? standardizedPath(*named) : join(home, fallback);
    if (!isBelow(path, home)) return std::nullopt;
    return path;
}

void addUserFolder(std::vector<std::string>& out, std::string_view name, std::string_view fallback, const std::string& home,
                   const std::string& configHome)
{
    // Two names may point to the same folder, which is then listed once.
    if (auto path = userFolder(name, fallback, home, configHome);
        path && std::find(out.begin(), out.end(), *path) == out.end())
        out.push_back(*path);
}

std::optional<std::string> firstComponentBelow(std::string_view path, std::string_view folder)
{
    if (!isBelow(path, folder)) return std::nullopt;
    // Drops the folder and its separator: "/opt/tool/bin" below "/opt" loses 5 characters and
    // leaves "tool/bin", whose first component is "tool".
    auto rest = path.substr(folder == "/" ? 1 : folder.size() + 1);
    auto name = rest.substr(0, rest.find('/'));
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

} // namespace

ComputerPaths ComputerPaths::from(const devdata::InstalledAppSources& sources)
{
    ComputerPaths paths;
    paths.home = standardizedPath(sources.home.path());
    const auto& home = paths.home;
    const std::string dataHome = standardizedPath(sources.dataHome);
    paths.libraryFolders = {dataHome, standardizedPath(sources.cacheHome), standardizedPath(sources.configHome),
                            standardizedPath(sources.stateHome)};
    paths.storeDataFolders = {join(home, ".var/app"), join(home, "snap")};
    paths.trash = join(dataHome, "Trash");

    // The Flatpak and snap lists have to be filled before applicationFolders, which copies both
    // further down.
    for (const auto& folder : sources.flatpakInstallations) paths.flatpakInstallations.push_back(standardizedPath(folder));
    for (const auto& folder : {sources.snapMountFolder, sources.snapFilesFolder})
        if (!folder.empty()) paths.snapFolders.push_back(standardizedPath(folder));
    for (const auto& folder : sources.appImageFolders) paths.ownApplicationFolders.push_back(standardizedPath(folder));
    for (const auto& folder : sources.dedicatedFolders) paths.ownApplicationFolders.push_back(standardizedPath(folder));

    // /opt and ~/Applications come from the inventory; /usr/local holds what was built and installed by hand.
    for (const auto& folder : sources.dedicatedFolders) paths.applicationFolders.push_back(standardizedPath(folder));
    paths.applicationFolders.push_back("/usr/local");
    paths.applicationFolders.insert(paths.applicationFolders.end(), paths.flatpakInstallations.begin(),
                                    paths.flatpakInstallations.end());
    for (const auto& folder : sources.appImageFolders) paths.applicationFolders.push_back(standardizedPath(folder));
    paths.applicationFolders.insert(paths.applicationFolders.end(), paths.snapFolders.begin(), paths.snapFolders.end());

    const std::string configHome = standardizedPath(sources.configHome);
    addUserFolder(paths.mediaFolders, "MUSIC", "Music", home, configHome);
    addUserFolder(paths.mediaFolders, "PICTURES", "Pictures", home, configHome);
    addUserFolder(paths.mediaFolders, "VIDEOS", "Videos", home, configHome);
    addUserFolder(paths.documentFolders, "DOCUMENTS", "Documents", home, configHome);
    addUserFolder(paths.documentFolders, "DESKTOP", "Desktop", home, configHome);
    paths.downloads = standardizedPath(sources.downloadFolder);

    paths.systemToolFolders = {"/var/lib/docker"};
    paths.dockerDataFolders = {"/var/lib/docker", join(dataHome, "docker")};
    return paths;
}

ComputerPaths ComputerPaths::forHome(const std::string& home)
{
    return from(devdata::InstalledAppSources::fromEnvironment({{"HOME", home}}));
}

ComputerPaths ComputerPaths::current() { return from(devdata::InstalledAppSources::fromEnvironment(devdata::processEnvironment())); }

bool ComputerPaths::isLibraryFolder(std::string_view path) const
{
    // Exact match only: a folder inside a Library folder is not one itself.
    return std::find(libraryFolders.begin(), libraryFolders.end(), path) != libraryFolders.end();
}

std::optional<std::string> ComputerPaths::flatpakID(std::string_view path) const
{
    // "/var/lib/flatpak/app/org.example.Tool/current" gives "org.example.Tool"; the "app" folder
    // itself gives none.
    for (const auto& installation : flatpakInstallations)
        if (auto id = firstComponentBelow(path, installation + "/app")) return id;
    return std::nullopt;
}

std::optional<std::string> ComputerPaths::snapName(std::string_view path) const
{
    for (const auto& folder : snapFolders) {
        auto name = firstComponentBelow(path, folder);
        if (!name) continue;
        // A snap file is "<name>_<revision>.snap".
        if (name->ends_with(".snap")) name = name->substr(0, name->rfind('_') == std::string::npos ? name->size() - 5 : name->rfind('_'));
        // "tool_42.snap" has been cut at its last "_" to "tool", and "tool.snap" has lost its
        // 5-character ending. A file named just ".snap" leaves nothing, so the search goes on with
        // the next folder.
        if (!name->empty()) return name;
    }
    return std::nullopt;
}

} // namespace korvane::desktop
