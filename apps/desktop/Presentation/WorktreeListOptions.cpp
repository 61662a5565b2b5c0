/*
 * Maps the filter and grouping enums to their stored strings and back, parsing by comparing the
 * input with the string of each value in the matching list, so a new enumerator needs both its own
 * string and a list entry to survive a round trip.
 */
#include "Presentation/WorktreeListOptions.hpp"

namespace korvane::desktop {

std::string_view rawValue(WorktreeFilter filter)
{
    switch (filter) {
    case WorktreeFilter::all: return "all";
    case WorktreeFilter::active: return "active";
    case WorktreeFilter::recent: return "recent";
    case WorktreeFilter::dormant: return "dormant";
    }
    return "all";
}

const std::vector<WorktreeFilter>& allWorktreeFilters()
{
    static const std::vector<WorktreeFilter> all{WorktreeFilter::all, WorktreeFilter::active, WorktreeFilter::recent,
                                                 WorktreeFilter::dormant};
    return all;
}

std::optional<WorktreeFilter> worktreeFilter(std::string_view raw)
{
    // The match is exact and case-sensitive: "recent" gives recent, while "Recent" or an empty
    // string gives nullopt and leaves the fallback to the caller.
    for (auto filter : allWorktreeFilters())
        if (rawValue(filter) == raw) return filter;
    return std::nullopt;
}

std::string_view rawValue(WorktreeGrouping grouping)
{
    return grouping == WorktreeGrouping::repository ? "repository" : "none";
}

const std::vector<WorktreeGrouping>& allWorktreeGroupings()
{
    static const std::vector<WorktreeGrouping> all{WorktreeGrouping::repository, WorktreeGrouping::none};
    return all;
}

std::optional<WorktreeGrouping> worktreeGrouping(std::string_view raw)
{
    for (auto grouping : allWorktreeGroupings())
        if (rawValue(grouping) == raw) return grouping;
    return std::nullopt;
}

} // namespace korvane::desktop
