/*
 * Feeds worktree rows through a source model and a filtering, sorting proxy into a tree view, and
 * turns keys, clicks and menu choices into signals. A snapshot refills the source model, then the
 * stored query is applied again as a set of ids for the proxy, and the columns are measured anew.
 * Ids, not indexes, pass in and out, since an index is tied to the proxy's current order. The view
 * carries out no review or folder opening itself; it emits requests that carry ids or paths.
 */
#include "Views/Worktrees/WorktreesTable.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/QtText.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/Worktrees/WorktreesProxyModel.hpp"
#include "Views/Worktrees/WorktreesTableDelegate.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <cmath>

namespace korvane::desktop {

namespace {
} // namespace

WorktreesTable::WorktreesTable(QWidget* parent)
    : QTreeView(parent), model_(new WorktreesTableModel(this)), proxy_(new WorktreesProxyModel(this))
{
    setObjectName("worktrees-table");
    setAccessibleName(WorktreeScreenTexts::tableName);
    // The proxy must be the view's model before the connections below: setModel() installs a new
    // selection model, and the view's own handlers for the proxy's signals are connected there, so
    // they run ahead of sectionsChanged.
    proxy_->setSourceModel(model_);
    setModel(proxy_);
    setItemDelegate(new WorktreesTableDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(false);
    // Stops the user from folding sections. expand() called from code still works, and
    // sectionsChanged relies on that.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setSortingEnabled(true);
    setAlternatingRowColors(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    sortByColumn(static_cast<int>(WorktreeColumn::recoverable), Qt::DescendingOrder);

    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &WorktreesTable::sectionsChanged);
    connect(proxy_, &QAbstractItemModel::modelReset, this, &WorktreesTable::sectionsChanged);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &WorktreesTable::sectionsChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionIDsChanged(list(selectedIDs())); });
    // A starting width, so that columns are chosen and sized before the owner reports a real one.
    setAvailableWidth(900);
}

// Replaces the data and then repeats the steps that depend on it. The order matters: setQuery and
// setAvailableWidth read snapshot_ and grouping_, which are therefore stored first.
void WorktreesTable::setSnapshot(const WorkspaceSnapshot& snapshot, WorktreeGrouping grouping)
{
    snapshot_ = snapshot;
    grouping_ = grouping;
    // Sorted once after the whole diff, not again after each changed run.
    proxy_->setDynamicSortFilter(false);
    model_->setSections(WorktreeListPresentation::sections(snapshot, {}, {}, grouping), grouping);
    proxy_->setDynamicSortFilter(true);
    // The ids that match the query may differ in the new snapshot, so the same query is evaluated
    // again.
    setQuery(query_);
    // Texts and grouping may have changed, and both influence which columns show and how wide they
    // must be.
    setAvailableWidth(width_);
}

// Evaluates the query against the stored snapshot and gives the proxy the resulting ids. A query
// without matches passes an empty set, which is different from passing no set. Sections that come
// back into view need their span and expansion again, hence the closing call.
void WorktreesTable::setQuery(const WorktreeQuery& query)
{
    query_ = query;
    std::set<std::string> ids;
    for (const auto& row : WorktreeListPresentation::rows(snapshot_, query, {})) ids.insert(row.id);
    proxy_->setVisibleIDs(std::move(ids));
    sectionsChanged();
}


// Picks density and columns for the given width, then sizes them. The model gets its density and
// branch layout first, because the measuring methods called further down read both back from it.
// The width is a parameter of its own and isn't taken from the viewport, so a plain resize doesn't
// run this.
void WorktreesTable::setAvailableWidth(double width)
{
    width_ = width;
    const auto density = WorktreesTableLayout::density(width);
    model_->setDensity(density);
    model_->setShowsRepositoryInBranch(WorktreesTableLayout::branchShowsRepository(width, grouping_));
    const WorktreesTableLayout layout(width, density, grouping_ == WorktreeGrouping::none);
    const auto shown = WorktreesTableLayout::columns(density, grouping_);
    for (int column = 0; column < model_->columnCount(); ++column) {
        // Model column numbers are the WorktreeColumn values, so the two convert by a cast;
        // reordering the enum would reorder the table.
        const auto kind = static_cast<WorktreeColumn>(column);
        const bool visible = std::find(shown.begin(), shown.end(), kind) != shown.end();
        setColumnHidden(column, !visible);
        if (!visible) continue;
        // The branch column takes whatever the others leave, so the rows and their selection reach
        // the right edge; the others are never narrower than what they show.
        if (kind == WorktreeColumn::branch) {
            header()->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header()->setSectionResizeMode(column, kind == WorktreeColumn::repository ? QHeaderView::Interactive : QHeaderView::Fixed);
        // Its width depends on what the fixed columns end up with, so it waits for
        // fitFlexibleColumns after the loop.
        if (kind == WorktreeColumn::repository) continue;
        setColumnWidth(column, std::max(static_cast<int>(layout.width(kind, density)), neededWidth(kind, density)));
    }
    // Both needs are kept so that later resizes can share out the room without measuring each
    // row's text again.
    branchNeed_ = neededTextWidth(WorktreeColumn::branch);
    repositoryNeed_ = isColumnHidden(static_cast<int>(WorktreeColumn::repository)) ? 0 : neededTextWidth(WorktreeColumn::repository);
    fitFlexibleColumns();
}

// Sets only the Repository width; Branch stretches over the remainder. With no Repository column
// there is nothing to share and it returns at once. Example with room 600: needs of 200 for Branch
// and 500 for Repository exceed it, Repository doesn't fit in half, Branch does, so Repository
// gets 600 - 200 = 400. With needs of 400 and 500 each gets 300.
void WorktreesTable::fitFlexibleColumns()
{
    const int repository = static_cast<int>(WorktreeColumn::repository);
    if (isColumnHidden(repository) || repositoryNeed_ <= 0) return;
    int fixed = 0;
    for (int column = 0; column < model_->columnCount(); ++column)
        if (column != repository && column != static_cast<int>(WorktreeColumn::branch) && !isColumnHidden(column))
            fixed += columnWidth(column);
    // Branch and Repository share what the fixed columns leave by need: the one whose whole text
    // fits in half gets all of it and the other the rest, so neither is cut while the other has
    // room to spare; only when both are longer than half is each cut to half.
    const int room = viewport()->width() - fixed;
    const int branchLeast = static_cast<int>(WorktreesTableLayout::minimumWidth(WorktreeColumn::branch));
    const int repositoryLeast = static_cast<int>(WorktreesTableLayout::minimumWidth(WorktreeColumn::repository));
    int width = 0;
    if (branchNeed_ + repositoryNeed_ <= room || repositoryNeed_ <= room / 2) width = repositoryNeed_;
    else if (branchNeed_ <= room / 2) width = room - branchNeed_;
    else width = room / 2;
    // The upper limit leaves Branch its minimum. The lower limit is applied last, so when the room
    // can't hold both minimums, Repository keeps its own and Branch gives way.
    width = std::max(repositoryLeast, std::min(width, room - branchLeast));
    if (columnWidth(repository) != width) setColumnWidth(repository, width);
}

// Only the room has changed here, so the stored text needs are enough; density and hidden columns
// stay as setAvailableWidth left them.
void WorktreesTable::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitFlexibleColumns();
}

// Walks the source model rather than the proxy, so rows hidden by the query count too and the
// columns don't shift while a query is being typed. The result starts at the header title's width
// plus 20, so a table without rows still fits its titles.
int WorktreesTable::neededTextWidth(WorktreeColumn column) const
{
    // The delegate keeps 6 points on either side, and the branch cell's symbol takes 22 more.
    const QFontMetricsF body(KVType::body());
    const QFontMetricsF sub(KVType::meta());
    const bool withRepository = model_->showsRepositoryInBranch();
    qreal widest = header()->fontMetrics().horizontalAdvance(q(WorktreesTableLayout::title(column, model_->density()))) + 20;
    // A lambda can't name itself, so it receives itself as a parameter in order to descend from a
    // section into its rows.
    const auto walk = [&](const QModelIndex& parent, const auto& self) -> void {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const auto index = model_->index(row, 0, parent);
            if (model_->section(index)) {
                self(index, self);
                continue;
            }
            const auto* record = model_->row(index);
            if (!record) continue;
            if (column == WorktreeColumn::repository) {
                widest = std::max(widest, body.horizontalAdvance(q(record->repositoryName)));
                continue;
            }
            qreal width = body.horizontalAdvance(q(record->branchName));
            // The two texts are stacked, so the wider one decides, not their sum. Branch 120 and
            // repository 150 give 150 + 22 = 172, and the return adds 13, making 185.
            if (withRepository) width = std::max(width, sub.horizontalAdvance(q(record->repositoryName)));
            widest = std::max(widest, width + 22);
        }
    };
    walk({}, walk);
    // Rounds up and adds one spare point, so that a fractional text width can't cause eliding by
    // itself.
    return static_cast<int>(std::ceil(widest)) + 12 + 1;
}

// Measures the source rows as neededTextWidth does, but for one fixed column. The spacing and
// fonts repeat those of the delegate's paint(), so a change in one has to be made in the other, or
// texts get cut.
int WorktreesTable::neededWidth(WorktreeColumn column, WorktreesTableLayout::Density density) const
{
    // The delegate keeps 6 points on either side of a cell's content.
    constexpr int padding = 12;
    constexpr int symbol = 18;
    const QFontMetrics body(KVType::body());
    const QString title = q(WorktreesTableLayout::title(column, density));
    // The header's title and its sort arrow.
    int widest = title.isEmpty() ? 0 : header()->fontMetrics().horizontalAdvance(title) + padding + 20;
    if (column == WorktreeColumn::lastActivity) {
        // The widest of the texts a row can come to show, so a row that turns from "2 minutes ago"
        // to "20 seconds ago" or "11 months ago" is never cut.
        const auto now = records::Date::now();
        for (const double seconds : {-20.0, -59.0, -59 * 60.0, -23 * 3600.0, -3 * 7 * 86'400.0, -11 * 31 * 86'400.0})
            widest = std::max(widest, body.horizontalAdvance(q(korvaneActivity(now.addingTimeInterval(seconds), now))) + padding);
    }
    const auto walk = [&](const QModelIndex& parent, const auto& self) -> void {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const auto index = model_->index(row, static_cast<int>(column), parent);
            if (model_->section(index)) {
                // Child rows hang under column 0 of their section, so the walk descends through
                // that cell and not the one of the measured column.
                self(model_->index(row, 0, parent), self);
                continue;
            }
            const auto* record = model_->row(index);
            if (!record) continue;
            int width = padding;
            if (column == WorktreeColumn::status) {
                // One symbol for the state and one for each badge. With two badges and a title 50
                // wide this comes to 12 + 18 + 36 + 50 + 8 = 124; when only symbols show, it stops
                // at 66.
                width += symbol + static_cast<int>(record->badges().size()) * symbol;
                if (!WorktreesTableLayout::statusSymbolsOnly(density))
                    width += body.horizontalAdvance(index.data().toString()) + 8;
            } else {
                QFont font = KVType::body();
                // The delegate paints this column in medium weight, which can run wider than the
                // regular body font.
                if (column == WorktreeColumn::recoverable) font.setWeight(QFont::Medium);
                width += QFontMetrics(font).horizontalAdvance(index.data().toString());
            }
            widest = std::max(widest, width);
        }
    };
    walk({}, walk);
    return widest;
}

void WorktreesTable::setSortOrder(WorktreeColumn column, Qt::SortOrder order)
{
    sortByColumn(static_cast<int>(column), order);
}

// Gives each top-level section one cell across the whole row and opens it. It runs again after
// inserts, resets and layout changes, since a section that newly appears has neither. In a flat
// list no row carries the section role, so the loop changes nothing. The checks skip sections that
// are already set up.
void WorktreesTable::sectionsChanged()
{
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const auto index = proxy_->index(row, 0);
        if (!index.data(WorktreesTableModel::IsSectionRole).toBool()) continue;
        if (!isFirstColumnSpanned(row, {})) setFirstColumnSpanned(row, {}, true);
        if (!isExpanded(index)) expand(index);
    }
}

std::vector<std::string> WorktreesTable::visibleIDs() const
{
    std::vector<std::string> ids;
    const auto walk = [&](const QModelIndex& parent, const auto& self) -> void {
        for (int row = 0; row < proxy_->rowCount(parent); ++row) {
            const auto index = proxy_->index(row, 0, parent);
            if (index.data(WorktreesTableModel::IsSectionRole).toBool()) self(index, self);
            else ids.push_back(index.data(WorktreesTableModel::IDRole).toString().toStdString());
        }
    };
    walk({}, walk);
    return ids;
}

// The set is ordered by id, not by position on screen; callers that need the shown order have
// visibleIDs().
std::set<std::string> WorktreesTable::selectedIDs() const
{
    std::set<std::string> ids;
    for (const auto& index : selectionModel()->selectedRows())
        if (!index.data(WorktreesTableModel::IsSectionRole).toBool())
            ids.insert(index.data(WorktreesTableModel::IDRole).toString().toStdString());
    return ids;
}

void WorktreesTable::setSelectedIDs(const std::set<std::string>& ids)
{
    // Setting the same selection again does nothing, so an owner that answers selectionIDsChanged
    // by writing the ids back doesn't start a loop.
    if (ids == selectedIDs()) return;
    QItemSelection selection;
    for (const auto& id : ids) {
        const auto index = proxy_->mapFromSource(model_->indexOf(id));
        // Ids the filter hides have no proxy index and are left out, so the resulting selection
        // can be smaller than the set passed in.
        if (index.isValid()) selection.select(index, index.siblingAtColumn(proxy_->columnCount() - 1));
    }
    // One call replaces the selection as a whole, so listeners see the final state and no
    // half-built ones. An empty set clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList WorktreesTable::list(const std::set<std::string>& ids)
{
    QStringList out;
    for (const auto& id : ids) out << q(id);
    return out;
}

// The shared gate for the keys and the menu: nothing is emitted while a review is busy, when no id
// leads to a project, or when there are no bytes to reclaim. Checking here also covers a menu that
// was opened before the busy flag changed.
void WorktreesTable::review(const std::set<std::string>& ids)
{
    const auto projects = WorktreeScreenTexts::projects(snapshot_, ids);
    if (reviewBusy_ || projects.empty() || WorktreeScreenTexts::reclaimableBytes(projects) == 0) return;
    emit reviewRequested(list(ids));
}

void WorktreesTable::keyPressEvent(QKeyEvent* event)
{
    const auto key = event->key();
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Must be tested ahead of plain Return below, which doesn't look at modifiers and would
    // otherwise take this key as an inspect request.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && control) {
        review(selectedIDs());
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const auto ids = selectedIDs();
        if (!ids.empty()) emit inspectRequested(list(ids));
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        review(selectedIDs());
        return;
    }
    if (key == Qt::Key_Escape) {
        clearSelection();
        return;
    }
    if (key == Qt::Key_Space) {
        const auto current = currentIndex();
        // Adds or removes the current row and leaves the rest of the selection alone, so several
        // rows can be gathered by keyboard.
        if (current.isValid() && !current.data(WorktreesTableModel::IsSectionRole).toBool())
            selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Doesn't pass on to the base class. The row is selected before the request goes out, so a
// listener that reads the selection finds just this row.
void WorktreesTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const auto index = indexAt(event->pos());
    if (!index.isValid() || index.data(WorktreesTableModel::IsSectionRole).toBool()) return;
    const std::set<std::string> ids{index.data(WorktreesTableModel::IDRole).toString().toStdString()};
    setSelectedIDs(ids);
    emit inspectRequested(list(ids));
}

// Builds the menu without showing it; `parent` owns it. The actions capture ids and projects by
// value because they fire after this method has returned, possibly after a new snapshot. They
// therefore act on the rows the menu was opened for.
QMenu* WorktreesTable::contextMenuFor(const std::set<std::string>& ids, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("worktree-context-menu");
    const auto projects = WorktreeScreenTexts::projects(snapshot_, ids);
    using A = WorktreeScreenTexts::MenuItem::Action;
    for (const auto& item : WorktreeScreenTexts::contextMenu(projects.size(), reviewBusy_, WorktreeScreenTexts::reclaimableBytes(projects))) {
        if (item.action == A::divider) {
            menu->addSeparator();
            continue;
        }
        auto* action = menu->addAction(q(item.title));
        action->setEnabled(item.isEnabled);
        switch (item.action) {
        case A::review: connect(action, &QAction::triggered, this, [this, ids] { review(ids); }); break;
        case A::reveal:
            connect(action, &QAction::triggered, this, [this, projects] {
                QStringList paths;
                for (const auto& project : projects) paths << q(project.path.path());
                emit openFoldersRequested(paths);
            });
            break;
        case A::openTerminal:
            // Opens one terminal only, for the first project, however many the menu covers.
            connect(action, &QAction::triggered, this,
                    [this, projects] { emit openTerminalRequested(q(projects.front().path.path())); });
            break;
        case A::copyPath:
            connect(action, &QAction::triggered, this, [projects] {
                QApplication::clipboard()->clear();
                QApplication::clipboard()->setText(q(WorktreeScreenTexts::copiedPaths(projects)));
            });
            break;
        case A::divider: break;
        }
    }
    return menu;
}

void WorktreesTable::contextMenuEvent(QContextMenuEvent* event)
{
    const auto index = indexAt(event->pos());
    if (!index.isValid() || index.data(WorktreesTableModel::IsSectionRole).toBool()) return;
    const auto id = index.data(WorktreesTableModel::IDRole).toString().toStdString();
    // A click on a selected row acts on the selection, elsewhere on the clicked row.
    auto ids = selectedIDs();
    if (!ids.contains(id)) ids = {id};
    auto* menu = contextMenuFor(ids, this);
    // popup() returns at once, so the menu has to delete itself on closing. An empty menu is never
    // shown and so never closes, which is why the other branch deletes it explicitly.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!menu->isEmpty()) menu->popup(event->globalPos());
    else menu->deleteLater();
}

} // namespace korvane::desktop
