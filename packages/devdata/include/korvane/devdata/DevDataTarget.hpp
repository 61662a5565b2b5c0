#pragma once

#include "korvane/devdata/DevDataCategory.hpp"
#include "korvane/devdata/DevDataCleaning.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/RawValue.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devdata {

// Targets measured by asking a tool instead of walking their folders.
enum class DevDataProbe { docker, simulatorRuntimes };

using Environment = std::map<std::string, std::string>;

// Where a target's data lies now, with the reason an override from the environment was not used.
struct DevDataLocations {
    std::vector<records::FileURL> folders{};
    std::optional<std::string> note{};

    bool operator==(const DevDataLocations&) const = default;
};

// One known developer-data location, identified by `id`.
struct DevDataTarget {
    std::string id{};
    std::string name{};
    DevDataCategory category = DevDataCategory::packageCaches;
    // Relative to the home folder, in the order they are tried and reported.
    std::vector<std::string> paths{};
    // A variable that, when set to a non-empty value, replaces `paths`.
    std::optional<std::string> environmentOverride{};
    std::string summary{};
    DevDataCleaning cleaning{};
    std::string whySafe{};
    std::string restore{};
    // Process or application names whose running makes cleaning unsafe.
    std::vector<std::string> inUseProcesses{};
    std::optional<DevDataProbe> probe{};
    // The keepInUse commands may run without a review.
    bool automatable = false;
    // The folders below the override that hold the data, when the variable names the tool's
    // home rather than the data itself (GRADLE_USER_HOME holds gradle.properties); empty: the
    // override is the folder.
    std::vector<std::string> overrideSubfolders{};

    // The target's folders that exist now as directories (links are not followed).
    std::vector<records::FileURL> existingLocations(const records::FileURL& home, const Environment& environment) const;

    // existingLocations with the note the measurement shows when an override was refused.
    DevDataLocations locate(const records::FileURL& home, const Environment& environment) const;

    bool operator==(const DevDataTarget&) const = default;
};

// The process environment as a dictionary.
Environment processEnvironment();

} // namespace korvane::devdata

template <>
struct korvane::records::RawValues<korvane::devdata::DevDataProbe> {
    using P = korvane::devdata::DevDataProbe;
    static constexpr std::array<std::pair<P, std::string_view>, 2> table{{
        {P::docker, "docker"},
        {P::simulatorRuntimes, "simulatorRuntimes"},
    }};
};
