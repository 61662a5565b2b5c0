/*
 * Shows the cleanup history as a searchable, filtered list by day with an inspector beside it. The
 * setters store what they are given and redraw the parts that depend on it: refresh() rebuilds the
 * rows, the selection, the empty state and the inspector, while a new selection or busy state
 * leaves the rows alone. User actions leave as signals, and a chosen receipt becomes the page's
 * selection only when setSelection is called. A flag keeps a selection set by the code from being
 * sent out again as a request.
 */
#include "Views/Activity/ActivityView.hpp"

#include "Models/QtText.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/Activity/ReceiptList.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Page = ActivityPagePresentation;

// The order here is the order in the filter menu.
constexpr ActivityFilter filters[]{ActivityFilter::all, ActivityFilter::completed, ActivityFilter::attention};

class PageBackground : public QWidget {
public:
    PageBackground() { kvFollowTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kvColor(KVSystemColor::windowBackground));
    }
};

} // namespace

// The inspector is built from the members, because the parameters have been moved from by then.
// That relies on calendar_ and home_ being declared before inspector_ in the class. Widgets made
// here without a parent get one when a layout or the stack takes them in.
ActivityView::ActivityView(std::shared_ptr<Clock> clock, ActivityCalendar calendar, std::string home, QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), calendar_(std::move(calendar)), home_(std::move(home)),
      search_(new QLineEdit()), filterButton_(new QToolButton()), inspectorButton_(new QToolButton()),
      historyProblem_(new QLabel()), filterMenu_(new QMenu(this)), content_(new QStackedWidget()),
      listModel_(new ReceiptListModel(this)), list_(new ReceiptListView()), emptyHolder_(new PageBackground()),
      inspector_(new ReceiptInspector(calendar_, home_))
{
    setObjectName(QStringLiteral("activity-page"));

    search_->setObjectName(QStringLiteral("activity-search"));
    search_->setPlaceholderText(q(Page::searchPrompt));
    search_->setAccessibleName(q(Page::searchPrompt));
    search_->setClearButtonEnabled(true);
    // The field's focus changes are seen through eventFilter, which saves a subclass of QLineEdit.
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });

    // The inline "Show" picker: the three filters, one checked.
    filterMenu_->addSection(q(Page::showTitle));
    auto* group = new QActionGroup(filterMenu_);
    group->setExclusive(true);
    for (const auto choice : filters) {
        auto* action = filterMenu_->addAction(q(Page::title(choice)));
        action->setCheckable(true);
        // The raw value is how refreshToolbar finds the action to check for the current filter.
        action->setData(q(rawValue(choice)));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { setFilter(choice); });
    }
    filterButton_->setObjectName(QStringLiteral("activity-filter"));
    filterButton_->setText(q(Page::filterTitle));
    filterButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    filterButton_->setPopupMode(QToolButton::InstantPopup);
    filterButton_->setMenu(filterMenu_);
    filterButton_->setAutoRaise(true);

    inspectorButton_->setObjectName(QStringLiteral("activity-inspector-button"));
    inspectorButton_->setText(q(Page::inspectorTitle));
    inspectorButton_->setIcon(symbolIcon(QStringLiteral("sidebar.trailing")));
    inspectorButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    inspectorButton_->setAutoRaise(true);
    connect(inspectorButton_, &QToolButton::clicked, this, &ActivityView::inspectorToggleRequested);

    auto* toolbar = new QWidget();
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(16, 10, 12, 10);
    toolbarLayout->setSpacing(6);
    // The field takes the room first, up to its widest, so its prompt reads whole; the rest pushes it right.
    toolbarLayout->addStretch(0);
    search_->setMaximumWidth(280);
    toolbarLayout->addWidget(search_, 1);
    toolbarLayout->addWidget(filterButton_);
    toolbarLayout->addSpacing(10);
    toolbarLayout->addWidget(inspectorButton_);

    list_->setObjectName(QStringLiteral("activity-list"));
    list_->setAccessibleName(q(Page::listName));
    list_->setModel(listModel_);
    // Connected after setModel, since setting a model gives the view a new selection model and a
    // connection to the earlier one would hear nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Set while showSelection changes the list itself.
        if (showingSelection_) return;
        const auto chosen = list_->selectionModel()->selectedIndexes();
        // A list that loses its selection asks for nothing. When a search hides the selected
        // receipt, selection_ stays as it was and the receipt is still the chosen one.
        if (chosen.isEmpty()) return;
        // Rows that move around the selected one change the selection's ranges, not the receipt.
        const QString id = chosen.front().data(ReceiptListModel::KeyRole).toString();
        if (!selection_ || q(*selection_) != id) emit selectionRequested(id);
    });
    connect(list_, &ReceiptListView::openRequested, this, &ActivityView::openReceipt);
    connect(list_, &ReceiptListView::menuRequested, this, &ActivityView::showMenu);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    // The list has to be added first: refresh goes back to it as index 0.
    content_->addWidget(list_);
    content_->addWidget(emptyHolder_);

    auto* main = new PageBackground();
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(toolbar);
    historyProblem_->setObjectName(QStringLiteral("activity-history-problem"));
    historyProblem_->setWordWrap(true);
    historyProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    historyProblem_->setContentsMargins(16, 0, 16, 8);
    historyProblem_->hide();
    mainLayout->addWidget(historyProblem_);
    mainLayout->addWidget(content_, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(main, 1);
    // Nothing resizes the column: it keeps the design's ideal width rather than what its text asks.
    inspector_->setFixedWidth(310);
    layout->addWidget(inspector_);

    connect(inspector_, &ReceiptInspector::putBackRequested, this, &ActivityView::putBackRequested);
    connect(inspector_, &ReceiptInspector::showInTrashRequested, this, &ActivityView::showInTrashRequested);
    connect(inspector_, &ReceiptInspector::wakeRequested, this, &ActivityView::wakeRequested);
    connect(inspector_, &ReceiptInspector::openProjectFolderRequested, this, &ActivityView::openProjectFolderRequested);

    // Run last, when all the widgets exist. The page then has its icons and its empty state before
    // any setter is called.
    refreshToolbar();
    refresh();
}

void ActivityView::setReceipts(std::vector<records::CleanupReceipt> receipts)
{
    receipts_ = std::move(receipts);
    refresh();
}

void ActivityView::setHistoryProblem(const std::optional<std::string>& problem)
{
    historyProblem_->setText(problem ? q(*problem) : QString());
    historyProblem_->setAccessibleName(historyProblem_->text());
    // The label takes up room above the list only while there is a problem to tell.
    historyProblem_->setVisible(problem.has_value());
}

void ActivityView::setProjects(std::map<std::string, records::ProjectRecord> projects)
{
    projects_ = std::move(projects);
    refresh();
}

// The rows do not depend on the selection, so the list is not rebuilt; only its highlight and the
// inspector follow.
void ActivityView::setSelection(std::optional<std::string> receiptID)
{
    selection_ = std::move(receiptID);
    showSelection();
    refreshInspector();
}

void ActivityView::setInspectorPresented(bool presented)
{
    // Kept as a flag of its own, because a widget's isVisible() is also false while its window is
    // hidden.
    inspectorPresented_ = presented;
    inspector_->setVisible(presented);
    refreshToolbar();
}

void ActivityView::setBusy(bool busy)
{
    // Only the inspector is redrawn. A row's menu reads busy_ when it is built, so the next one
    // opened has the new state.
    busy_ = busy;
    refreshInspector();
}

void ActivityView::setQuery(const QString& query)
{
    // A changed text makes the field emit textChanged, which runs refresh. Setting the same text
    // again does nothing.
    search_->setText(query);
}

// Also called by the empty state's button, so the menu's check mark and icon have to be brought in
// line here and not only in the menu's own handler.
void ActivityView::setFilter(ActivityFilter filter)
{
    filter_ = filter;
    refreshToolbar();
    refresh();
}

void ActivityView::focusSearch()
{
    search_->setFocus(Qt::ShortcutFocusReason);
}

bool ActivityView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        emit searchFocusChanged(event->type() == QEvent::FocusIn);
    // The event is only watched and goes on to the field, which still needs it to show its cursor.
    return QWidget::eventFilter(watched, event);
}

void ActivityView::refreshToolbar()
{
    const auto menu = Page::filterMenu(filter_);
    filterButton_->setIcon(symbolIcon(q(menu.systemImage)));
    filterButton_->setToolTip(q(menu.help));
    // The section title is not checkable and is passed over. setChecked does not emit triggered,
    // so this does not lead back into setFilter.
    for (auto* action : filterMenu_->actions())
        if (action->isCheckable()) action->setChecked(action->data().toString() == q(rawValue(filter_)));
    inspectorButton_->setToolTip(q(Page::inspectorHelp(inspectorPresented_)));
}

// The pointer leads into receipts_ and holds only until setReceipts replaces them. Null for an
// unknown id.
const records::CleanupReceipt* ActivityView::receipt(const std::string& id) const
{
    for (const auto& receipt : receipts_)
        if (receipt.id == id) return &receipt;
    return nullptr;
}

// Nothing when the receipt's project is not among those last given to setProjects; the title and
// the menu are then made without it.
std::optional<records::ProjectRecord> ActivityView::project(const records::CleanupReceipt& receipt) const
{
    if (auto found = projects_.find(receipt.projectID); found != projects_.end()) return found->second;
    return std::nullopt;
}

// The one path from the page's state to what the list shows. The time is read at each run, so the
// day titles are right as of the last redraw, not as of the minute.
void ActivityView::refresh()
{
    const std::string query = search_->text().toStdString();
    const auto sections =
        ReceiptPresentation::sections(receipts_, filter_, query, projects_, calendar_, clock_->now());
    std::vector<ReceiptListEntry> entries;
    for (const auto& section : sections) {
        // The prefix keeps a day's key apart from the receipts' ids: the section "Today" gets the
        // key "day:Today".
        entries.push_back({"day:" + section.title, true, section.title, {}, {}, {}});
        for (const auto& receipt : section.receipts)
            entries.push_back({receipt.id, false, receiptTitle(receipt, project(receipt)), ReceiptPresentation::detail(receipt),
                               calendar_.timeText(receipt.createdAt), statusLook(receipt.status)});
    }
    listModel_->setEntries(std::move(entries));
    // The rows have just been replaced, so the highlight is matched to selection_ again.
    showSelection();

    // Whether there are any receipts at all is passed along, so that a history with nothing in it
    // can be told from a search or filter that matches nothing.
    const auto state = sections.empty() ? std::optional(Page::emptyState(!receipts_.empty(), query, filter_)) : std::nullopt;
    // The empty state stays while it says the same: a search typed letter by letter keeps its button.
    if (empty_ && state == shownEmpty_) {
        refreshInspector();
        return;
    }
    shownEmpty_ = state;
    if (empty_) {
        // Deleted later, not at once, because its own button may have brought us here: a click on
        // it calls setFilter, which calls refresh, and the button is still handling that click.
        empty_->setParent(nullptr);
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (state) {
        // Stays empty for the other kinds of empty state, which have nothing to run.
        std::function<void()> action;
        if (state->kind == Page::EmptyState::Kind::noReceipts) action = [this] { emit showWorktreesRequested(); };
        if (state->kind == Page::EmptyState::Kind::emptyFilter) action = [this] { setFilter(ActivityFilter::all); };
        empty_ = new KVEmptyState(q(state->title), q(state->systemImage),
                                  state->detail ? std::optional<QString>(q(*state->detail)) : std::nullopt,
                                  state->actionTitle ? std::optional<QString>(q(*state->actionTitle)) : std::nullopt,
                                  std::move(action));
        empty_->setObjectName(QStringLiteral("activity-empty"));
        emptyHolder_->layout()->addWidget(empty_);
        content_->setCurrentWidget(emptyHolder_);
    } else {
        content_->setCurrentIndex(0);
    }
    // The inspector is given all the receipts, not just the rows on show, so a selected receipt
    // that the search hides stays open there.
    refreshInspector();
}

void ActivityView::showSelection()
{
    // The model's selection shown in the list, without echoing it back as a request.
    const QModelIndex wanted = selection_ ? listModel_->indexOf(*selection_) : QModelIndex{};
    auto* selection = list_->selectionModel();
    // Leaves the list alone when it already shows the right thing: exactly the wanted row, or no
    // row when none is wanted.
    if (wanted.isValid() ? selection->isSelected(wanted) && selection->selectedIndexes().size() == 1
                         : !selection->hasSelection())
        return;
    // The selection signal arrives during the calls below, so the flag has to be up around them
    // and down again afterwards.
    showingSelection_ = true;
    if (wanted.isValid()) selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    else selection->clearSelection();
    showingSelection_ = false;
}

void ActivityView::openReceipt(const QString& receiptID)
{
    // The requests go out before the focus moves. An owner that answers them at once has then
    // already filled and shown the inspector, and the focus lands in the new receipt. If the
    // inspector is still hidden after that, the focus stays where it is.
    emit selectionRequested(receiptID);
    if (!inspectorPresented_) emit inspectorToggleRequested();
    // The keyboard goes on into the receipt: its first control, where Put Back is when it can be.
    if (inspector_->isVisible()) {
        if (auto* first = inspector_->firstControl()) first->setFocus(Qt::TabFocusReason);
    }
}

void ActivityView::showMenu(const QString& receiptID, const QPoint& globalPosition)
{
    // The receipt may be gone, which gives no menu, and a menu without entries is not opened. exec
    // returns once the menu is closed, and the menu is destroyed after that.
    if (auto menu = menuFor(receiptID.toStdString()); menu && !menu->isEmpty()) {
        menu->setObjectName(QStringLiteral("activity-row-menu"));
        menu->exec(globalPosition);
    }
}

void ActivityView::refreshInspector()
{
    // The inspector draws the receipt anew; a keyboard inside it stays on the same control, or,
    // when that is gone (Put Back done), on the receipt's first one, else back on the list.
    QWidget* focused = QApplication::focusWidget();
    const bool inside = focused && inspector_->isAncestorOf(focused);
    // The name is noted before setContent, which replaces the whole page and with it the focused
    // widget. The new page uses the same object names, so "receipt-put-back" can be found again by
    // name.
    const QString control = inside ? focused->objectName() : QString();
    inspector_->setContent(receipts_, selection_, projects_, busy_);
    // With the keyboard elsewhere, for instance in the search field, a redraw must not take it
    // away.
    if (!inside) return;
    QWidget* again = control.isEmpty() ? nullptr : inspector_->findChild<QWidget*>(control);
    // Still there is not enough: a Put Back button that is disabled while busy cannot hold the
    // keyboard, so the first usable control gets it.
    if (!again || !again->isEnabled() || !again->isVisibleTo(inspector_)) again = inspector_->firstControl();
    if (!again) again = list_;
    again->setFocus(Qt::OtherFocusReason);
}

// The actions capture copies of the ids and the command, not the receipt pointer, because the
// receipts can be replaced while the menu is open. The caller owns the menu; null means the
// receipt is unknown.
std::unique_ptr<QMenu> ActivityView::menuFor(const std::string& receiptID)
{
    const auto* found = receipt(receiptID);
    if (!found) return nullptr;
    const auto known = project(*found);
    const auto items = Page::menu(*found, known.has_value(), busy_);
    auto menu = std::make_unique<QMenu>();
    const QString id = q(receiptID);
    const QString projectID = q(found->projectID);
    if (items.putBack) {
        auto* action = menu->addAction(q(Page::putBackItem), this, [this, id] { emit putBackRequested(id); });
        // The entry can be there and yet greyed out, as presence and enabled state are decided
        // separately.
        action->setEnabled(items.putBackEnabled);
    }
    if (items.showInTrash)
        menu->addAction(q(Page::showInTrashItem), this, [this, id] { emit showInTrashRequested(id); });
    if (items.copyReinstallCommand) {
        const QString command = q(*found->wakeCommand);
        menu->addAction(q(Page::copyReinstallItem), this, [command] {
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(command);
        });
    }
    // Waking and opening the folder concern the project, so these send the project's id where the
    // entries above send the receipt's.
    if (items.wake) menu->addAction(q(Page::wakeItem), this, [this, projectID] { emit wakeRequested(projectID); });
    if (items.openProjectFolder) {
        menu->addSeparator();
        menu->addAction(q(Page::openProjectFolderItem), this,
                        [this, projectID] { emit openProjectFolderRequested(projectID); });
    }
    return menu;
}

// Read from the list's model, so these are the rows left after the search and the filter, without
// the day rows.
std::vector<std::string> ActivityView::rowIDs() const
{
    std::vector<std::string> ids;
    for (const auto& entry : listModel_->entries())
        if (!entry.isDay) ids.push_back(entry.key);
    return ids;
}

QStringList ActivityView::sectionTitles() const
{
    QStringList titles;
    for (const auto& entry : listModel_->entries())
        if (entry.isDay) titles << q(entry.title);
    return titles;
}

} // namespace korvane::desktop
