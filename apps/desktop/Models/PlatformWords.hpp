#pragma once

#include "korvane/records/PlatformWords.hpp"

#include <string_view>

// The words of the application's texts that name a platform service, place or key,
// in their Linux wording. Texts take them from here so a test can assert the Linux text.
namespace korvane::desktop::platform_words {

inline constexpr std::string_view fileManager = "file manager";
inline constexpr std::string_view showInFileManager = "Show in File Manager";
inline constexpr std::string_view putBackInFileManager = "Restore it from the Trash in your file manager";
// "Finder" standing alone, as a title.
inline constexpr std::string_view fileManagerTitle = "File Manager";
// "Finder's Put Back" inside a sentence.
inline constexpr std::string_view fileManagersRestore = records::platform_words::fileManagersPutBack;

inline constexpr std::string_view computer = "computer";
inline constexpr std::string_view yourComputer = "your computer";
inline constexpr std::string_view thisComputer = "this computer";
inline constexpr std::string_view myComputer = "My Computer";

inline constexpr std::string_view operatingSystem = "the system";
inline constexpr std::string_view operatingSystemName = "Linux";

inline constexpr std::string_view launcher = "launcher";
inline constexpr std::string_view launcherIcon = "launcher icon";

inline constexpr std::string_view primaryModifier = "Ctrl";
inline constexpr std::string_view alternateModifier = "Alt";

// The folders where applications keep their data ("your Library" on a Mac).
inline constexpr std::string_view yourDataFolders = "your data folders";

// The application's own icon where the desktop keeps such icons ("menu bar", "menu bar item" on a Mac).
inline constexpr std::string_view trayTitle = "Tray";
inline constexpr std::string_view tray = "tray";
inline constexpr std::string_view trayIcon = "tray icon";

// What an installer in the downloads folder is ("disk image" on a Mac): a .deb, .rpm, AppImage, …
inline constexpr std::string_view installerPackage = "installer package";

// The folders an application's data lies in, by the kind the inventory gives each ("Application
// Support", "Caches", "Preferences" of a Mac): the XDG folders here.
inline constexpr std::string_view dataFolderTitle = "Data (~/.local/share)";
inline constexpr std::string_view cacheFolderTitle = "Cache (~/.cache)";
inline constexpr std::string_view settingsFolderTitle = "Settings (~/.config)";
inline constexpr std::string_view stateFolderTitle = "State (~/.local/state)";
inline constexpr std::string_view sandboxFolderTitle = "Flatpak or Snap data";
// The inspector's sums of those folders.
inline constexpr std::string_view dataAndCachesTitle = "Data & caches";
inline constexpr std::string_view settingsTitle = "Settings";

inline constexpr std::string_view cloneSharing = "shared copy-on-write blocks";
inline constexpr std::string_view systemSettings = "system settings";

} // namespace korvane::desktop::platform_words
