#pragma once

#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/platform/PackageDatabase.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devdata {

// One installed application as found, before its data is looked for and measured.
struct AppBundle {
    records::FileURL url{};
    std::string name{};
    // The bundle's own name, matched like the display name: the program's file name, the
    // Flatpak id, the snap name or the AppImage's file name without extension.
    std::string fileName{};
    std::optional<std::string> bundleID{};
    std::optional<std::string> version{};
    // A distribution package's size as its package manager reports it; absent: measure url.
    std::optional<std::uint64_t> reportedBytes{};
    bool isSystem = false;
    bool isStore = false;

    bool operator==(const AppBundle&) const = default;
};

struct InstalledSoftware {
    // In the order found: desktop entries, then Flatpak apps, snaps and AppImages without one.
    std::vector<AppBundle> bundles{};
    // Package, Flatpak, snap and executable names; a data folder named after one is still used.
    std::vector<std::string> installedNames{};
    // The makers of installed packages: programs keep data under their maker's name too
    // (Qt's organisation name, Electron's), "Kingsoft", "Mega Limited".
    std::vector<std::string> makers{};
    // The package database was asked and listed nothing: it failed or cannot be read.
    bool packagesUnknown = false;
};

// Where a Linux desktop keeps its applications and the user's data folders.
struct InstalledAppSources {
    records::FileURL home{};
    std::string dataHome{};
    std::string cacheHome{};
    std::string configHome{};
    std::string stateHome{};
    // Searched for "applications" after dataHome.
    std::vector<std::string> dataDirs{};
    // User installation first.
    std::vector<std::string> flatpakInstallations{};
    std::string snapMountFolder{};
    std::string snapFilesFolder{};
    std::vector<std::string> appImageFolders{};
    // Folders such as /opt whose sub-folders each hold one application.
    std::vector<std::string> dedicatedFolders{};
    // Programs named without a folder are looked up here, and every name here is installed.
    std::string searchPath{};
    std::string downloadFolder{};
    // For the developer-data catalog's folders, which may follow variables of their own.
    Environment environment{};
    // Absent: no package manager is asked.
    std::shared_ptr<const platform::PackageDatabase> packages{};

    // XDG variables when absolute, else their defaults below HOME. The system's own folders
    // lie below `systemRoot` (tests lay out a system there); with the real root, the PATH gets
    // the usual per-user tool folders and dpkg is asked.
    static InstalledAppSources fromEnvironment(const Environment& environment, const std::string& systemRoot = "");

    // Reads the desktop entries, installations and package database once.
    InstalledSoftware discover() const;
};

} // namespace korvane::devdata
