#pragma once

#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/FileURL.hpp>
#include <korvane/records/ProjectRecord.hpp>
#include <korvane/records/ProjectState.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the Projects screen's bubble map shows: its summary figures, the bubbles ticked by default and in
// effect, what a cleanup of one project removes, the note under the selection, and how much of the scan
// locations the scan has not covered. The workspace's totals and rows are read through their fields
// (`stateCounts`, `reclaimableByState`; `id`, `state`, `reclaimableBytes`), so any snapshot type serves.
namespace korvane::desktop::ProjectsMapPresentation {

struct Summary {
    int dormantCount = 0;
    std::uint64_t dormantBytes = 0;
    int workingCount = 0;
    std::uint64_t workingBytes = 0;
    bool operator==(const Summary&) const = default;
};

struct UnscannedSize {
    std::uint64_t bytes = 0;
    int measured = 0;
    int unmeasured = 0;
    bool operator==(const UnscannedSize&) const = default;
};

namespace detail {
template <class Map, class Value = typename Map::mapped_type>
Value valueOf(const Map& map, records::ProjectState state)
{
    auto found = map.find(state);
    return found == map.end() ? Value{} : found->second;
}

inline bool isWorking(records::ProjectState state)
{
    return state == records::ProjectState::active || state == records::ProjectState::recent;
}
} // namespace detail

template <class Totals>
Summary summary(const Totals& totals)
{
    using records::ProjectState;
    return Summary{
        static_cast<int>(detail::valueOf(totals.stateCounts, ProjectState::dormant)),
        static_cast<std::uint64_t>(detail::valueOf(totals.reclaimableByState, ProjectState::dormant)),
        static_cast<int>(detail::valueOf(totals.stateCounts, ProjectState::active) +
                         detail::valueOf(totals.stateCounts, ProjectState::recent)),
        static_cast<std::uint64_t>(detail::valueOf(totals.reclaimableByState, ProjectState::active) +
                                   detail::valueOf(totals.reclaimableByState, ProjectState::recent)),
    };
}

template <class Row>
std::set<std::string> defaultSelection(const std::vector<Row>& rows)
{
    std::set<std::string> out;
    for (const auto& row : rows)
        if (row.state == records::ProjectState::dormant && row.reclaimableBytes > 0) out.insert(row.id);
    return out;
}

// The picked bubbles that are still shown; the default selection when nothing was picked. An empty pick
// stays empty.
template <class Row>
std::set<std::string> effectiveSelection(const std::optional<std::set<std::string>>& picked, const std::vector<Row>& shown)
{
    const std::set<std::string> base = picked ? *picked : defaultSelection(shown);
    std::set<std::string> out;
    for (const auto& row : shown)
        if (base.count(row.id) > 0) out.insert(row.id);
    return out;
}

template <class Row>
std::string note(const std::vector<Row>& rows)
{
    std::size_t working = 0;
    for (const auto& row : rows) working += detail::isWorking(row.state) ? 1 : 0;
    if (working == 0) return "Build output and dependencies only. Source code and Git history stay.";
    return std::to_string(working) + " changed in the last 30 days — their folders come back with the next install or build";
}

// The eligible generated items, largest first, as relative paths: the first `limit`, then " +" and how
// many more.
std::string whatGoes(const records::ProjectRecord* project, int limit);

// Only the outermost of the folders count; none without a map or without folders.
std::optional<UnscannedSize> unscannedSize(const std::vector<records::FileURL>& folders, const std::optional<devdata::DiskMap>& map);

} // namespace korvane::desktop::ProjectsMapPresentation
