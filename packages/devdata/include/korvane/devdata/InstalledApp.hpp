#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devdata {

// A folder or file in one of the user's data folders that belongs to an installed application.
struct AppDataLocation {
    records::FileURL url{};
    // The display kind of the data folder it lies in, such as "Caches".
    std::string kind{};
    // 0 when the location is protected and was not measured.
    std::uint64_t bytes = 0;

    const std::string& id() const { return url.path(); }

    bool operator==(const AppDataLocation&) const = default;
};

// One installed application with the data it keeps.
struct InstalledApp {
    // What the application itself occupies: a Flatpak deploy folder, a snap file, an AppImage,
    // a dedicated folder, or the desktop entry of a distribution package.
    records::FileURL url{};
    std::string name{};
    // The desktop-file id without ".desktop", or the Flatpak id or snap name.
    std::optional<std::string> bundleID{};
    std::optional<std::string> version{};
    std::uint64_t bundleBytes = 0;
    // Largest first.
    std::vector<AppDataLocation> dataLocations{};
    // Comes with the system: a distribution package's entry in a system data folder.
    bool isApple = false;
    // Installed from Flatpak or Snap.
    bool isAppStore = false;
    std::optional<records::Date> lastUsed{};
    // lastUsed is the latest change of its data rather than a recorded use.
    bool lastUsedIsEstimate = false;
    // The estimate read only part of its data (there was more than the bound allows): it
    // was used at least that recently, and nothing says it is unused.
    bool lastUsedIsLowerBound = false;

    const std::string& id() const { return url.path(); }
    std::uint64_t dataBytes() const;
    std::uint64_t totalBytes() const { return bundleBytes + dataBytes(); }
    // Whole days since last use, never below 0; absent without a last use.
    std::optional<std::int64_t> idleDays(records::Date now) const;

    bool operator==(const InstalledApp&) const = default;
};

} // namespace korvane::devdata
