/*
 * Turns a table width and a grouping into the columns to show, their titles and their widths. One
 * Density, taken from density(), should serve every call about the same table, or columns and
 * widths stop matching. The constructor subtracts fixed columns and spacing and gives the rest to
 * Branch, shared with Repository when that is shown. The fixed widths, the minimums and the 720
 * limit are each written in two places that must change together.
 */
#include "Presentation/WorktreesTableLayout.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::desktop {

using Density = WorktreesTableLayout::Density;

Density WorktreesTableLayout::density(double width)
{
    if (std::isnan(width)) return Density::narrow;
    if (width >= 720) return Density::wide;
    if (width >= 520) return Density::medium;
    return Density::narrow;
}

// Ordered as status, last activity, size, recoverable, less those a density drops; width() repeats
// these numbers.
std::vector<double> WorktreesTableLayout::fixedColumnWidths(Density density)
{
    switch (density) {
    case Density::wide: return {124, 108, 76, 96};
    case Density::medium: return {124, 108, 96};
    case Density::narrow: return {40, 96};
    }
    return {};
}

std::string WorktreesTableLayout::layoutKey(double width, WorktreeGrouping grouping)
{
    // 719.2 and 719.8 both give "719-none", so a resize within one unit keeps the key.
    return std::to_string(static_cast<long long>(std::trunc(width))) + "-" +
           (grouping == WorktreeGrouping::none ? "none" : "repository");
}

WorktreesTableLayout::WorktreesTableLayout(double width, Density density, bool showsRepository)
{
    const auto fixedWidths = fixedColumnWidths(density);
    const double fixed = std::accumulate(fixedWidths.begin(), fixedWidths.end(), 0.0);
    const bool withRepository = density == Density::wide && showsRepository;
    const double columns = static_cast<double>(fixedWidths.size()) + (withRepository ? 2 : 1);
    // At width 1000, wide and with a repository, fixed is 404 and columns is 6, so 1000 - 404 -
    // 102 - 32 leaves 462: repository gets 166 and branch 296.
    const double available = width - fixed - 17 * columns - 32;
    if (withRepository) {
        // The minimum comes first in std::max so that a width that is not a number yields the
        // minimum. At width 720 both minimums apply and the columns need more than the width.
        repositoryWidth = std::max(90.0, std::floor(0.36 * available));
        branchWidth = std::max(120.0, available - repositoryWidth);
    } else {
        branchWidth = std::max(120.0, std::floor(available));
        repositoryWidth = 0;
    }
}

std::vector<WorktreeColumn> WorktreesTableLayout::columns(Density density, WorktreeGrouping grouping)
{
    using C = WorktreeColumn;
    switch (density) {
    case Density::wide:
        if (grouping == WorktreeGrouping::none) return {C::branch, C::repository, C::status, C::lastActivity, C::size, C::recoverable};
        return {C::branch, C::status, C::lastActivity, C::size, C::recoverable};
    case Density::medium: return {C::branch, C::status, C::lastActivity, C::recoverable};
    case Density::narrow: return {C::branch, C::status, C::recoverable};
    }
    return {};
}

std::string WorktreesTableLayout::title(WorktreeColumn column, Density density)
{
    switch (column) {
    case WorktreeColumn::branch: return "Branch";
    case WorktreeColumn::repository: return "Repository";
    case WorktreeColumn::status: return density == Density::narrow ? "" : "Status";
    case WorktreeColumn::lastActivity: return "Last Activity";
    case WorktreeColumn::size: return "Size";
    case WorktreeColumn::recoverable: return "Recoverable";
    }
    return {};
}

bool WorktreesTableLayout::branchShowsRepository(double width, WorktreeGrouping grouping)
{
    // Negated >= rather than <, so that a width that is not a number counts as not wide, as in
    // density().
    return !(width >= 720) && grouping == WorktreeGrouping::none;
}

std::string WorktreesTableLayout::branchSpokenText(const std::string& branch, const std::string& repository,
                                                   Density density, WorktreeGrouping grouping)
{
    const auto shown = columns(density, grouping);
    // Asks columns() rather than the density alone, so a repository left out because of grouping
    // is spoken too: "main" and "tools" give "main, tools".
    const bool ownColumn = std::find(shown.begin(), shown.end(), WorktreeColumn::repository) != shown.end();
    if (ownColumn || repository.empty()) return branch;
    if (branch.empty()) return repository;
    return branch + ", " + repository;
}

bool WorktreesTableLayout::isTrailing(WorktreeColumn column)
{
    return column == WorktreeColumn::size || column == WorktreeColumn::recoverable;
}

double WorktreesTableLayout::width(WorktreeColumn column, Density density) const
{
    switch (column) {
    case WorktreeColumn::branch: return branchWidth;
    case WorktreeColumn::repository: return repositoryWidth;
    case WorktreeColumn::status: return density == Density::narrow ? 40 : 124;
    case WorktreeColumn::lastActivity: return 108;
    case WorktreeColumn::size: return 76;
    case WorktreeColumn::recoverable: return 96;
    }
    return 0;
}

double WorktreesTableLayout::minimumWidth(WorktreeColumn column)
{
    if (column == WorktreeColumn::branch) return 120;
    if (column == WorktreeColumn::repository) return 90;
    return 0;
}

} // namespace korvane::desktop
