#pragma once

#include <korvane/devdata/DevDataTarget.hpp>
#include <korvane/devdata/InstalledAppSources.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// Where the kinds of space of the whole computer lie on Linux: the one table the disk breakdown,
// the map contributors, the cleanup planner and application trashing read. It stands beside the
// application inventory's own table (InstalledAppSources) and is made from it, so both agree.
//
// | kind              | folders                                                                      |
// |-------------------|------------------------------------------------------------------------------|
// | applications      | /opt, /usr/local, each Flatpak installation ($XDG_DATA_HOME/flatpak and      |
// |                   | /var/lib/flatpak), ~/Applications (AppImages), /snap and /var/lib/snapd/snaps |
// | "Library"         | $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME            |
// |                   | (~/.local/share, ~/.cache, ~/.config, ~/.local/state when unset)             |
// | application data  | also ~/.var/app (Flatpak apps' own data) and ~/snap (snaps' own data)        |
// | the Trash         | $XDG_DATA_HOME/Trash                                                         |
// | media             | xdg-user-dirs MUSIC, PICTURES, VIDEOS (~/Music, ~/Pictures, ~/Videos)        |
// | documents         | xdg-user-dirs DOCUMENTS, DESKTOP; downloads: DOWNLOAD                        |
// | system and tools  | /var/lib/docker (the container engine's own folder)                          |
// | probe data        | Docker: /var/lib/docker, else $XDG_DATA_HOME/docker (rootless)               |
//
// An xdg-user-dirs entry that names the home folder itself (a disabled folder) or lies outside
// it names no folder. Every path is standardized, without a trailing "/".
struct ComputerPaths {
    std::string home;
    // The "Library": data, cache, configuration and state, in this order.
    std::vector<std::string> libraryFolders;
    // Data the sandboxed stores keep per application, beside the Library.
    std::vector<std::string> storeDataFolders;
    std::string trash;
    std::vector<std::string> applicationFolders;
    // Folders whose entries are each one application the user may have installed by hand.
    std::vector<std::string> ownApplicationFolders;
    std::vector<std::string> flatpakInstallations;
    // The mounted snaps and the snap files.
    std::vector<std::string> snapFolders;
    std::vector<std::string> mediaFolders;
    std::vector<std::string> documentFolders;
    std::string downloads;
    std::vector<std::string> systemToolFolders;
    // Where the Docker probe's data lies, the first one the map holds counting.
    std::vector<std::string> dockerDataFolders;

    // XDG defaults below `home`; the user-dirs file under ~/.config is read when present.
    static ComputerPaths forHome(const std::string& home);
    // The inventory's table for this environment, with the user-dirs file read once.
    static ComputerPaths from(const devdata::InstalledAppSources& sources);
    // The current process environment.
    static ComputerPaths current();

    // `path` is one of the Library folders.
    bool isLibraryFolder(std::string_view path) const;
    // The Flatpak id of a path inside an installation's "app" folder.
    std::optional<std::string> flatpakID(std::string_view path) const;
    // The snap name of a mounted snap or a snap file.
    std::optional<std::string> snapName(std::string_view path) const;
};

// `path` equals `folder` or lies below it: a sibling that only shares the prefix does not.
bool isInside(std::string_view path, std::string_view folder);
// Strictly below `folder`.
bool isBelow(std::string_view path, std::string_view folder);
// The standardized form of an absolute path, without a trailing "/".
std::string standardizedPath(std::string_view path);

} // namespace korvane::desktop
