/*
 * Holds the page's state (snapshot, filter, grouping, busy flags) and pushes it into the toolbar,
 * table, status bar and inspector. Setters store their value and nearly all end in refresh(),
 * which recomputes everything derived from the search text, the filter and the selection. The
 * selection itself lives in the table, and a change there comes back through selectionIDsChanged
 * to refresh() again. Width takes a separate path: resizes of the table's area go through the
 * event filter to scheduleLayout() and applyLayout(). What the user asks for leaves the page as
 * signals.
 */
#include "Views/Worktrees/WorktreesPage.hpp"

#include "Presentation/WorktreeListPresentation.hpp"

#include "Models/QtText.hpp"
#include "Services/Clock.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Worktrees/WorktreesStatusBar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "Views/Worktrees/WorktreesToolbar.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::desktop {

namespace {
} // namespace

// A null factory is replaced by the shared Qt one. Members are initialized in the order the class
// declares them, so splitter_ must stay declared before area_ and inspector_, and area_ before its
// layout and table, as each is the parent of the next.
WorktreesPage::WorktreesPage(std::shared_ptr<TimerFactory> timers, QWidget* parent)
    : QWidget(parent), timers_(timers ? std::move(timers) : QtTimerFactory::shared()), toolbar_(new WorktreesToolbar(this)),
      search_(new QLineEdit(this)), splitter_(new QSplitter(Qt::Horizontal, this)), area_(new QWidget(splitter_)),
      areaLayout_(new QVBoxLayout(area_)), table_(new WorktreesTable(area_)), status_(new WorktreesStatusBar(this)),
      inspector_(new WorktreeInspector(splitter_))
{
    setObjectName("worktrees-page");
    search_->setObjectName("worktrees-search");
    search_->setPlaceholderText(q(WorktreeScreenTexts::searchPrompt()));
    search_->setAccessibleName(q(WorktreeScreenTexts::searchPrompt()));
    search_->setClearButtonEnabled(true);
    // The filter on the search field only reports focus changes; it doesn't consume the events.
    search_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    top->addWidget(search_, 1);
    top->addWidget(toolbar_);

    areaLayout_->setContentsMargins(0, 0, 0, 0);
    areaLayout_->setSpacing(0);
    areaLayout_->addWidget(table_, 1);
    splitter_->addWidget(area_);
    splitter_->addWidget(inspector_);
    // Extra width goes to the table's side, while the inspector keeps the width it was given or
    // dragged to.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setMaximumWidth(inspectorMaximumWidth);
    splitter_->setSizes({600, inspectorIdealWidth});
    inspector_->hide();
    // The table stays hidden until applyLayout() has a width to lay it out for.
    table_->hide();
    area_->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(splitter_, 1);
    // Under the table and the inspector alike, as wide as the page.
    column->addWidget(status_);

    connect(search_, &QLineEdit::textChanged, this, &WorktreesPage::refresh);
    // Refreshes first, so the status bar and inspector already match the selection when outside
    // listeners hear of it.
    connect(table_, &WorktreesTable::selectionIDsChanged, this, [this](const QStringList& ids) {
        refresh();
        emit selectionChanged(ids);
    });
    // Asking to inspect only ever opens the inspector; the toolbar's button below is the one that
    // toggles it.
    connect(table_, &WorktreesTable::inspectRequested, this, [this] {
        setInspectorPresented(true);
        emit inspectorPresentedChanged(true);
    });
    connect(table_, &WorktreesTable::reviewRequested, this, &WorktreesPage::reviewRequested);
    connect(table_, &WorktreesTable::openFoldersRequested, this, &WorktreesPage::openFoldersRequested);
    connect(table_, &WorktreesTable::openTerminalRequested, this, &WorktreesPage::openTerminalRequested);
    // The change signal is emitted here and not in setFilter(), so code that sets the filter from
    // outside gets no echo from the page. Grouping and the inspector follow the same pattern.
    connect(toolbar_, &WorktreesToolbar::filterChosen, this, [this](WorktreeFilter filter) {
        setFilter(filter);
        emit filterChanged(filter);
    });
    connect(toolbar_, &WorktreesToolbar::groupingChosen, this, [this](WorktreeGrouping grouping) {
        setGrouping(grouping);
        emit groupingChanged(grouping);
    });
    connect(toolbar_, &WorktreesToolbar::inspectorToggled, this, [this] {
        setInspectorPresented(!inspectorPresented_);
        emit inspectorPresentedChanged(inspectorPresented_);
    });
    connect(toolbar_, &WorktreesToolbar::reviewRequested, this, [this] {
        QStringList ids;
        // Maps the selected IDs to projects of the snapshot and sends the projects' IDs. A
        // selection that maps to no project sends nothing.
        for (const auto& project : WorktreeScreenTexts::projects(snapshot_, selection())) ids << q(project.id);
        if (!ids.isEmpty()) emit reviewRequested(ids);
    });
    connect(inspector_, &WorktreeInspector::reviewRequested, this, &WorktreesPage::reviewRequested);
    connect(inspector_, &WorktreeInspector::wakeRequested, this, &WorktreesPage::wakeRequested);
    connect(inspector_, &WorktreeInspector::revealRequested, this, [this](const QString& path) { emit revealRequested({path}); });
    connect(inspector_, &WorktreeInspector::openFolderRequested, this,
            [this](const QString& path) { emit openFoldersRequested({path}); });
    connect(inspector_, &WorktreeInspector::openTerminalRequested, this, &WorktreesPage::openTerminalRequested);
    setGrouping(grouping_);
    refresh();
}

// Asks the table each time; the page keeps no copy that could drift from it.
std::set<std::string> WorktreesPage::selection() const { return table_->selectedIDs(); }

// The page's copy is replaced before refresh(), which then drops selected IDs that the new
// snapshot no longer shows.
void WorktreesPage::setSnapshot(const WorkspaceSnapshot& snapshot)
{
    snapshot_ = snapshot;
    table_->setSnapshot(snapshot, grouping_);
    refresh();
}

void WorktreesPage::setScanning(bool scanning)
{
    scanning_ = scanning;
    refresh();
}

void WorktreesPage::setReviewBusy(bool building, bool executing)
{
    building_ = building;
    executing_ = executing;
    // The table needs only one busy flag, while the inspector and the toolbar's review button tell
    // building from executing.
    table_->setReviewBusy(building || executing);
    inspector_->setReviewBusy(building, executing);
    refresh();
}

void WorktreesPage::setFilter(WorktreeFilter filter)
{
    filter_ = filter;
    toolbar_->setFilter(filter);
    refresh();
}

void WorktreesPage::setGrouping(WorktreeGrouping grouping)
{
    grouping_ = grouping;
    toolbar_->setGrouping(grouping);
    // The selection is read before the table is given the snapshot again and put back afterwards,
    // so that regrouping doesn't lose it. The width is passed on again too, once one is known.
    const auto kept = selection();
    table_->setSnapshot(snapshot_, grouping);
    table_->setSelectedIDs(kept);
    if (layoutWidth_ > 0) table_->setAvailableWidth(layoutWidth_);
    refresh();
}

void WorktreesPage::setInspectorPresented(bool presented)
{
    // Must be worked out before setVisible() changes the answer. Only a real opening sets the
    // sizes, so a repeated call keeps a width the user has dragged.
    const bool opens = presented && inspector_->isHidden();
    inspectorPresented_ = presented;
    inspector_->setVisible(presented);
    if (opens) {
        const int total = splitter_->width() - splitter_->handleWidth();
        // With a splitter 1005 wide and a handle of 5, the total is 1000 and the sizes become 690
        // and 310. A total of 310 or less leaves the splitter as it is.
        if (total > inspectorIdealWidth) splitter_->setSizes({total - inspectorIdealWidth, inspectorIdealWidth});
    }
    toolbar_->setInspectorPresented(presented);
}

void WorktreesPage::setSelection(const std::set<std::string>& ids) { table_->setSelectedIDs(ids); }

void WorktreesPage::focusSearch() { search_->setFocus(Qt::ShortcutFocusReason); }

// Brings every part of the page in line with the stored state. The table gets the query first,
// because the visible IDs read below depend on it, and the selection is pruned to those before
// anything is derived from it.
void WorktreesPage::refresh()
{
    const WorktreeQuery query{search_->text().toStdString(), filter_};
    table_->setQuery(query);
    const auto sections = WorktreeListPresentation::sections(snapshot_, query, {}, grouping_);
    const auto visible = table_->visibleIDs();
    if (auto pruned = WorktreeScreenTexts::prunedSelection(table_->selectedIDs(), visible)) {
        table_->setSelectedIDs(*pruned);
        // Stops here because the selection has just changed: the table's selectionIDsChanged runs
        // refresh() again, and that pass fills in the status line, toolbar and inspector.
        return;
    }
    std::vector<WorktreeRow> rows;
    // Flattens the sections, so the status line counts the rows that pass the query and not the
    // whole snapshot.
    for (const auto& section : sections) rows.insert(rows.end(), section.rows.begin(), section.rows.end());
    const auto selected = table_->selectedIDs();
    status_->setLine(WorktreeScreenTexts::statusLine(rows, selected, building_));
    const auto chosen = WorktreeScreenTexts::projects(snapshot_, selected);
    // Enabled as the inspector's is: never for a selection with nothing to clean.
    toolbar_->setReview(chosen.size(),
                        InspectorPresentation::reviewEnabled(WorktreeScreenTexts::reclaimableBytes(chosen), building_, executing_));
    inspector_->setContent(snapshot_, selected);
    auto empty = WorktreeScreenTexts::emptyState(!sections.empty(), !snapshot_.rows.empty(), scanning_, query);
    // Rebuilds the view only when its content changed or its presence is wrong, not on every
    // keystroke. The second test matters when the new state equals the stored one but no view
    // exists yet.
    if (!(empty == empty_) || (empty.kind != WorktreeScreenTexts::EmptyState::Kind::none) != (emptyView_ != nullptr)) {
        empty_ = empty;
        showEmptyState();
    }
}

void WorktreesPage::showEmptyState()
{
    if (emptyView_) {
        // Deferred, because the view's own action can lead here: its click sets the filter, which
        // refreshes the page and replaces the view while it is still handling the click.
        emptyView_->deleteLater();
        emptyView_ = nullptr;
    }
    if (empty_.kind == WorktreeScreenTexts::EmptyState::Kind::none) return;
    std::optional<QString> action;
    std::function<void()> run;
    if (!empty_.actionTitle.empty()) {
        action = q(empty_.actionTitle);
        // A filtered list offers to reset the filter, as if chosen in the toolbar; any other empty
        // state with an action asks for a folder.
        if (empty_.kind == WorktreeScreenTexts::EmptyState::Kind::filtered)
            run = [this] {
                setFilter(WorktreeFilter::all);
                emit filterChanged(WorktreeFilter::all);
            };
        else
            run = [this] { emit addFolderRequested(); };
    }
    emptyView_ = new KVEmptyState(q(empty_.title), q(empty_.symbol), q(empty_.detail), action, run, area_);
    emptyView_->setObjectName("worktrees-empty-state");
    // The view lies over the area outside its layout, so it is sized by hand here and again on
    // each resize.
    emptyView_->setGeometry(0, 0, area_->width(), area_->height());
    emptyView_->show();
    emptyView_->raise();
}

void WorktreesPage::scheduleLayout(double width)
{
    // Each new width discards the waiting one, so during a drag only the last width is applied.
    pending_.reset();
    // Until a positive width has been applied there is nothing worth keeping on screen, so the
    // width is used at once. A first width of 0 leaves this branch open for the next call.
    if (!(layoutWidth_ > 0)) {
        applyLayout(width);
        return;
    }
    // Small changes are dropped: from 800, a width of 805 does nothing, while 808 is scheduled.
    if (std::abs(width - layoutWidth_) < 8) return;
    pending_ = timers_->singleShot(0.25, this, [this, width] {
        // Laying the table out can cost it the keyboard focus, for instance if it is hidden, so
        // focus is noted before and restored after.
        const bool focused = table_->hasFocus();
        applyLayout(width);
        if (focused) table_->setFocus();
    });
}

void WorktreesPage::applyLayout(double width)
{
    layoutWidth_ = width;
    // At 200 or less the table is hidden and keeps its last available width; at 201 it shows and
    // gets the new one. layoutWidth_ is recorded in both cases, as later widths are compared with
    // it.
    table_->setVisible(width > 200);
    if (width > 200) table_->setAvailableWidth(width);
}

// Only observes, then passes the base class's answer on, so both widgets still handle their
// events. The empty state follows a resize at once, while the table waits for scheduleLayout().
bool WorktreesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        emit searchFocusChanged(event->type() == QEvent::FocusIn);
    if (watched == area_ && event->type() == QEvent::Resize) {
        scheduleLayout(area_->width());
        if (emptyView_) emptyView_->setGeometry(0, 0, area_->width(), area_->height());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane::desktop
