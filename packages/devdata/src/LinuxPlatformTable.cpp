/*
 * Holds the fixed Linux knowledge of this library: where each tool keeps its files below the home
 * folder, and under which other names a program may run. Both tables are built on the first call
 * and live until the program ends, so callers may keep the references.
 */
#include "korvane/devdata/LinuxPlatformTable.hpp"

namespace korvane::devdata::linux_platform {

// Each tool's documented Linux default, below the home folder.
const std::vector<TargetFolders>& folders()
{
    // An empty list is a deliberate row: the tool is known but has no folder here, as with
    // "cocoapods".
    static const std::vector<TargetFolders> table{
        {"pnpm", {".local/share/pnpm/store"}},
        {"yarn", {".cache/yarn", ".yarn/berry/cache"}},
        {"pip", {".cache/pip"}},
        {"homebrew", {".cache/Homebrew"}},
        {"go", {"go/pkg/mod", ".cache/go-build"}},
        {"cocoapods", {}},
        {"swiftpm", {".cache/org.swift.swiftpm"}},
        {"xcode-deriveddata", {}},
        {"xcode-archives", {}},
        {"xcode-devicesupport", {}},
        {"xcode-simulators", {}},
        {"simulator-runtimes", {}},
        {"orbstack", {}},
        // Docker Desktop for Linux keeps its engine's disk image here.
        {"docker-desktop", {".docker/desktop/vms"}},
        {"playwright", {".cache/ms-playwright"}},
        // Electron keeps an application's data in the configuration folder on Linux.
        {"claude-desktop-vm", {".config/Claude/vm_bundles"}},
        {"claude-agent-sessions", {".config/Claude/local-agent-mode-sessions"}},
        {"vscode-cache", {".config/Code/CachedData", ".config/Code/Cache", ".config/Code/CachedExtensionVSIXs"}},
        {"cursor-cache",
         {".config/Cursor/CachedData", ".config/Cursor/Cache", ".config/Cursor/CachedExtensionVSIXs"}},
        {"node-gyp", {".cache/node-gyp"}},
        {"android-sdk", {"Android/Sdk"}},
        {"chrome-cache", {".cache/google-chrome"}},
        {"claude-desktop-cache", {".config/Claude/Cache", ".config/Claude/Code Cache", ".config/Claude/GPUCache"}},
        {"slack-cache",
         {".config/Slack/Cache", ".config/Slack/Code Cache", ".config/Slack/Service Worker/CacheStorage"}},
    };
    return table;
}

// Aliases work in one direction. InUseGuard compares the wanted name with the left column,
// ignoring case, and then also looks for the names on the right: asking for "Code" finds
// "com.visualstudio.code", but asking for "chrome" does not bring in the "Google Chrome" row. The
// left spelling must therefore match the names that callers pass, apart from case.
const std::vector<ProcessAliases>& processAliases()
{
    static const std::vector<ProcessAliases> table{
        {"Google Chrome", {"chrome", "google-chrome", "google-chrome-stable", "com.google.Chrome"}},
        {"Code", {"com.visualstudio.code"}},
        {"Slack", {"com.slack.Slack"}},
        {"studio", {"android-studio", "studio.sh"}},
        // The Android emulator's machine on x86-64 hosts.
        {"qemu-system-aarch64", {"qemu-system-x86_64"}},
    };
    return table;
}

} // namespace korvane::devdata::linux_platform
