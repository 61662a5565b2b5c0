#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// The worktree table's state filter; stored by its raw value.
enum class WorktreeFilter { all, active, recent, dormant };
// Whether the table shows one section per repository or one flat section; stored by its raw value.
enum class WorktreeGrouping { repository, none };

std::string_view rawValue(WorktreeFilter filter);
std::optional<WorktreeFilter> worktreeFilter(std::string_view raw);
const std::vector<WorktreeFilter>& allWorktreeFilters();
std::string_view rawValue(WorktreeGrouping grouping);
std::optional<WorktreeGrouping> worktreeGrouping(std::string_view raw);
const std::vector<WorktreeGrouping>& allWorktreeGroupings();

struct WorktreeQuery {
    std::string text;
    WorktreeFilter filter = WorktreeFilter::all;
};

} // namespace korvane::desktop
