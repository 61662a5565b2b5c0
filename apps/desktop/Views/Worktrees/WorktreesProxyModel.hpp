#pragma once

#include <QSortFilterProxyModel>

#include <optional>
#include <set>
#include <string>

namespace korvane::desktop {

// Shows the rows the worktree list lets through and sorts them by the clicked column;
// repository sections keep the snapshot's order and vanish when none of their rows shows.
class WorktreesProxyModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit WorktreesProxyModel(QObject* parent = nullptr);

    // Every row passes until a set is given.
    void setVisibleIDs(std::optional<std::set<std::string>> ids);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    std::optional<std::set<std::string>> visible_;
};

} // namespace korvane::desktop
