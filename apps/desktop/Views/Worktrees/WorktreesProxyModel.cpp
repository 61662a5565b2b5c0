/*
 * Filters the table's rows by a set of IDs and sorts them inside sections that keep their own
 * order. The set comes from outside through setVisibleIDs(); section rows are told apart by a role
 * of the source model.
 */
#include "Views/Worktrees/WorktreesProxyModel.hpp"

#include "Views/Worktrees/WorktreesTableModel.hpp"

namespace korvane::desktop {

WorktreesProxyModel::WorktreesProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(WorktreesTableModel::SortRole);
    setSortLocaleAware(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // Keeps a parent row whenever one of its children is accepted, which filterAcceptsRow() relies
    // on.
    setRecursiveFilteringEnabled(true);
}

void WorktreesProxyModel::setVisibleIDs(std::optional<std::set<std::string>> ids)
{
    // An unchanged set returns early and spares a new filter pass.
    if (ids == visible_) return;
    visible_ = std::move(ids);
    invalidateRowsFilter();
}

bool WorktreesProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto index = sourceModel()->index(sourceRow, 0, sourceParent);
    // A section shows through its rows (recursive filtering), never by itself.
    if (index.data(WorktreesTableModel::IsSectionRole).toBool()) return false;
    // No set at all means no filter, whereas an empty set hides every row.
    if (!visible_) return true;
    return visible_->contains(index.data(WorktreesTableModel::IDRole).toString().toStdString());
}

bool WorktreesProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.data(WorktreesTableModel::IsSectionRole).toBool()) {
        const int a = left.data(WorktreesTableModel::SectionIndexRole).toInt();
        // With sections 1 and 0 in a descending sort, 1 > 0 makes section 1 the lesser, and
        // descending order puts the lesser last, so 0 still comes first.
        const int b = right.data(WorktreesTableModel::SectionIndexRole).toInt();
        // A descending sort reverses this answer; sections stay in snapshot order either way.
        return sortOrder() == Qt::DescendingOrder ? a > b : a < b;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace korvane::desktop
