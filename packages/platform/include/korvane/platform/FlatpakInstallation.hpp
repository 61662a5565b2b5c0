#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {

// One application deployed in a Flatpak installation.
struct FlatpakApp {
    std::string id{};
    // The installation folder (/var/lib/flatpak, ~/.local/share/flatpak).
    std::string installation{};
    // "app/<id>/current/active" resolved: the files of the deployed commit.
    std::string deployFolder{};
    // Name of the exported desktop entry named after the id, when there is one.
    std::optional<std::string> name{};
    // The first release of the AppStream metadata the app ships.
    std::optional<std::string> version{};

    bool operator==(const FlatpakApp&) const = default;
};

// The apps with a current deployment, sorted by id; nothing when the folder cannot be listed.
std::vector<FlatpakApp> flatpakApps(const std::string& installation);

// The ids of everything deployed there, runtimes included.
std::vector<std::string> flatpakRefIDs(const std::string& installation);

// The version attribute of the first <release> element of an AppStream document.
std::optional<std::string> appStreamReleaseVersion(const std::string& xml);

} // namespace korvane::platform
