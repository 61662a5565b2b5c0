#pragma once

#include "Presentation/ComputerPaths.hpp"

#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/FileURL.hpp>
#include <korvane/records/RawValue.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// The used space of the disk in nine kinds, always all nine in kind order, the last one the remainder.
// Every byte the map and the measurements know of counts in one kind only: a folder of a kind nested in
// another folder of a kind (the Trash in the data folder, a Flatpak installation in it, a project's
// node_modules in Documents) is taken out of the outer one once, and nothing goes below 0.
struct DiskBreakdown {
    enum class Kind { rebuildable, developer, apps, appData, documents, media, trash, systemTools, other };

    struct Part {
        Kind kind = Kind::other;
        std::uint64_t bytes = 0;
        bool operator==(const Part&) const = default;
    };

    std::vector<Part> parts;
    std::uint64_t usedBytes = 0;

    // `usedBytes` is the volume's total less its available bytes. The kinds' folders come from `paths`.
    static DiskBreakdown make(const devdata::DiskMap& map, const std::vector<devdata::DevDataMeasurement>& measurements,
                              std::uint64_t usedBytes, const ComputerPaths& paths);
    // With the XDG defaults below `home`.
    static DiskBreakdown make(const devdata::DiskMap& map, const std::vector<devdata::DevDataMeasurement>& measurements,
                              std::uint64_t usedBytes, const records::FileURL& home);

    std::uint64_t bytes(Kind kind) const;

    bool operator==(const DiskBreakdown&) const = default;
};

// The generated folders the breakdown counts as rebuildable: inside the home folder, outside the Library,
// the stores' data, the applications and the Trash, and not inside developer data or another such folder.
std::vector<const devdata::GeneratedFolderFind*> rebuildableFinds(const devdata::DiskMap& map,
                                                                   const std::vector<devdata::DevDataMeasurement>& measurements,
                                                                   const ComputerPaths& paths);

} // namespace korvane::desktop

template <>
struct korvane::records::RawValues<korvane::desktop::DiskBreakdown::Kind> {
    using K = korvane::desktop::DiskBreakdown::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 9> table{{
        {K::rebuildable, "rebuildable"},
        {K::developer, "developer"},
        {K::apps, "apps"},
        {K::appData, "appData"},
        {K::documents, "documents"},
        {K::media, "media"},
        {K::trash, "trash"},
        {K::systemTools, "systemTools"},
        {K::other, "other"},
    }};
};
