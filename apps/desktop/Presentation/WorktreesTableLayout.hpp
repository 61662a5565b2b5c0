#pragma once

#include "Presentation/WorktreeListOptions.hpp"

#include <string>
#include <vector>

namespace korvane::desktop {

enum class WorktreeColumn { branch, repository, status, lastActivity, size, recoverable };

// Which columns the worktree table has for a width and grouping, and how wide they are.
struct WorktreesTableLayout {
    enum class Density { wide, medium, narrow };

    // A width that is not a number counts as narrow.
    static Density density(double width);
    static std::vector<double> fixedColumnWidths(Density density);
    // The identity under which the table is rebuilt: whole width, "-", the grouping.
    static std::string layoutKey(double width, WorktreeGrouping grouping);

    // The two flexible widths; `showsRepository` is whether the grouping is none.
    WorktreesTableLayout(double width, Density density, bool showsRepository);
    double branchWidth = 0;
    // 0 when the Repository column is not shown.
    double repositoryWidth = 0;

    static std::vector<WorktreeColumn> columns(Density density, WorktreeGrouping grouping);
    static std::string title(WorktreeColumn column, Density density);
    // The column's name at every density, for a screen reader and the tooltip of a header that
    // shows no title.
    static std::string spokenTitle(WorktreeColumn column) { return title(column, Density::wide); }
    // The repository name goes under the branch name when no column and no header names it.
    static bool branchShowsRepository(double width, WorktreeGrouping grouping);
    // What a screen reader says for the branch cell: the repository comes with it whenever no
    // column of its own says it, so rows of different repositories never sound the same.
    static std::string branchSpokenText(const std::string& branch, const std::string& repository, Density density,
                                        WorktreeGrouping grouping);
    static bool statusSymbolsOnly(Density density) { return density == Density::narrow; }
    static bool isTrailing(WorktreeColumn column);
    // The column's width in this layout; the Branch and Repository columns take their flexible width.
    double width(WorktreeColumn column, Density density) const;
    // Smallest width a user may drag a flexible column to.
    static double minimumWidth(WorktreeColumn column);
};

} // namespace korvane::desktop
