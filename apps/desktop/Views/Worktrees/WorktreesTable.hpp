#pragma once

#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreesTableLayout.hpp"

#include <QStringList>
#include <QTreeView>

#include <set>
#include <string>

namespace korvane::desktop {

class WorktreesProxyModel;
class WorktreesTableModel;

// The worktree table: every row of the snapshot, flat or in repository sections, the query's
// rows shown, sorted by the clicked column, columns chosen by the width it is laid out for.
// Owns no data beyond what it draws; the selection is the view's own and announced.
class WorktreesTable final : public QTreeView {
    Q_OBJECT

public:
    explicit WorktreesTable(QWidget* parent = nullptr);

    void setSnapshot(const WorkspaceSnapshot& snapshot, WorktreeGrouping grouping);
    void setQuery(const WorktreeQuery& query);
    void setSortOrder(WorktreeColumn column, Qt::SortOrder order);
    void setAvailableWidth(double width);
    void setReviewBusy(bool busy) { reviewBusy_ = busy; }

    // Ids of the shown rows, in shown order.
    std::vector<std::string> visibleIDs() const;
    std::set<std::string> selectedIDs() const;
    void setSelectedIDs(const std::set<std::string>& ids);

    WorktreesTableModel* tableModel() const { return model_; }
    WorktreesProxyModel* proxyModel() const { return proxy_; }
    double availableWidth() const { return width_; }
    // The context menu for the rows of `ids`; empty when none has a project.
    QMenu* contextMenuFor(const std::set<std::string>& ids, QWidget* parent);

signals:
    void selectionIDsChanged(const QStringList& ids);
    void reviewRequested(const QStringList& ids);
    void inspectRequested(const QStringList& ids);
    // "Reveal": each project's folder opened in the file manager.
    void openFoldersRequested(const QStringList& paths);
    void openTerminalRequested(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sectionsChanged();
    // The width a fixed column needs for its title and for every text its rows show.
    int neededWidth(WorktreeColumn column, WorktreesTableLayout::Density density) const;
    // The width the Branch or Repository column needs to show every row's text whole.
    int neededTextWidth(WorktreeColumn column) const;
    // Shares the room the fixed columns leave between Branch and Repository by what they need.
    void fitFlexibleColumns();
    void review(const std::set<std::string>& ids);
    static QStringList list(const std::set<std::string>& ids);

    WorktreesTableModel* model_;
    WorktreesProxyModel* proxy_;
    WorkspaceSnapshot snapshot_;
    WorktreeQuery query_;
    WorktreeGrouping grouping_ = WorktreeGrouping::none;
    double width_ = 0;
    int branchNeed_ = 0;
    int repositoryNeed_ = 0;
    bool reviewBusy_ = false;
};

} // namespace korvane::desktop
