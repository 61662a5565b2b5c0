#pragma once

#include "Presentation/WorktreeListPresentation.hpp"
#include "Presentation/WorktreesTableLayout.hpp"

#include <QAbstractItemModel>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane::desktop {

// The one adapter between the worktree list and its views: all rows of a snapshot, flat or
// one parent item per repository section. A new content is applied as a diff by id, so
// selection and scroll survive a rescan; filtering and sorting happen in WorktreesProxyModel.
class WorktreesTableModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { IDRole = Qt::UserRole + 1, SortRole, IsSectionRole, SectionIndexRole, RowCountRole, SectionBytesRole,
                IsLocalRole };

    explicit WorktreesTableModel(QObject* parent = nullptr);

    // `sections` in the presentation's order; a change of grouping resets the model.
    void setSections(const std::vector<WorktreeSection>& sections, WorktreeGrouping grouping);
    void setDensity(WorktreesTableLayout::Density density);
    void setShowsRepositoryInBranch(bool shows);
    void setNow(std::function<records::Date()> now) { now_ = std::move(now); }

    WorktreeGrouping grouping() const { return grouping_; }
    WorktreesTableLayout::Density density() const { return density_; }
    bool showsRepositoryInBranch() const { return showsRepository_; }
    // Null for a section item.
    const WorktreeRow* row(const QModelIndex& index) const;
    const WorktreeSection* section(const QModelIndex& index) const;
    QModelIndex indexOf(const std::string& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void diffRows(std::vector<WorktreeRow>& current, const std::vector<WorktreeRow>& next, const QModelIndex& parent);
    void changeLayout(const std::function<void()>& change);
    bool flat() const { return grouping_ == WorktreeGrouping::none; }

    // A row's index names its section by a key that stays while the section does: a position
    // would point persistent indexes below a removed section at the wrong one, or past the end.
    int positionOf(quintptr key) const;

    // Flat: one entry holding every row, whose items are top level.
    std::vector<WorktreeSection> sections_;
    std::vector<quintptr> keys_;
    quintptr nextKey_ = 1;
    WorktreeGrouping grouping_ = WorktreeGrouping::none;
    WorktreesTableLayout::Density density_ = WorktreesTableLayout::Density::wide;
    bool showsRepository_ = false;
    std::function<records::Date()> now_;
    std::map<std::string, int> order_;
};

} // namespace korvane::desktop
