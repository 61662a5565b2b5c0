#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where developer tools keep their data on Linux, and the names they run under.
namespace korvane::devdata::linux_platform {

struct TargetFolders {
    std::string_view id;
    // Home-relative; empty when the tool has no Linux counterpart, so the target is never detected.
    std::vector<std::string_view> paths;
};

// Only the targets whose folders differ from the catalog's; the others keep theirs.
const std::vector<TargetFolders>& folders();

// A home-relative default that an absolute XDG base-directory variable moves.
struct XdgBase {
    std::string_view variable;
    std::string_view defaultBelowHome;
};

inline constexpr std::array<XdgBase, 3> xdgBases{{
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CONFIG_HOME", ".config"},
}};

// The words that stand for "Finder" in the catalog's texts.
inline constexpr std::string_view fileManagerPhrase = "your file manager";

struct ProcessAliases {
    // A guard name as the catalog writes it.
    std::string_view name;
    // Further process, application or Flatpak names the tool runs under here.
    std::vector<std::string_view> aliases;
};

const std::vector<ProcessAliases>& processAliases();

} // namespace korvane::devdata::linux_platform
