#include "Views/Activity/ActivityView.hpp"

#include "Models/QtText.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

using Page = ActivityPagePresentation;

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

ReceiptRow::ReceiptRow(const records::CleanupReceipt& receipt, const std::string& title, const std::string& time,
                       QWidget* parent)
    : QWidget(parent), receiptID_(receipt.id)
{
    const auto look = statusLook(receipt.status);
    icon_ = new KVSymbolView(q(look.systemImage), look.color, 20, this);
    icon_->setAccessibleName(q(look.label));
    auto* name = new KVText(q(title), kvSystemFont(KVTextStyle::body), KVSystemColor::label, this);
    name->setElideMode(Qt::ElideMiddle);
    const auto detail = ReceiptPresentation::detail(receipt);
    auto* line = new KVText(q(detail), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel, this);
    line->setTabularDigits(true);
    auto* clock = new KVText(q(time), kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel, this);
    clock->setTabularDigits(true);
    clock->setElideMode(Qt::ElideNone);

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(line);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(12);
    layout->addSpacing(2);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    layout->addWidget(clock, 0, Qt::AlignVCenter);

    setObjectName(q("activity-row-" + receipt.id));
    setAccessibleName(q(look.label + ", " + title + ", " + detail + ", " + time));
    setFocusPolicy(Qt::ClickFocus);
    kvFollowTheme(this);
}

void ReceiptRow::setSelected(bool selected)
{
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void ReceiptRow::paintEvent(QPaintEvent*)
{
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 8), kvColor(KVColor::accent, 0.16));
}

void ReceiptRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit clicked(q(receiptID_));
    QWidget::mousePressEvent(event);
}

void ReceiptRow::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(q(receiptID_), event->globalPos());
    event->accept();
}

ActivityView::ActivityView(std::shared_ptr<Clock> clock, ActivityCalendar calendar, std::string home, QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), calendar_(std::move(calendar)), home_(std::move(home)),
      search_(new QLineEdit()), filterButton_(new QToolButton()), inspectorButton_(new QToolButton()),
      historyProblem_(new QLabel()), filterMenu_(new QMenu(this)), content_(new QStackedWidget()), list_(new PageBackground()),
      listLayout_(new QVBoxLayout(list_)), emptyHolder_(new PageBackground()),
      inspector_(new ReceiptInspector(calendar_, home_))
{
    setObjectName(QStringLiteral("activity-page"));

    search_->setObjectName(QStringLiteral("activity-search"));
    search_->setPlaceholderText(q(Page::searchPrompt));
    search_->setAccessibleName(q(Page::searchPrompt));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });

    // The inline "Show" picker: the three filters, one checked.
    filterMenu_->addSection(q(Page::showTitle));
    auto* group = new QActionGroup(filterMenu_);
    group->setExclusive(true);
    for (const auto choice : filters) {
        auto* action = filterMenu_->addAction(q(Page::title(choice)));
        action->setCheckable(true);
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
    toolbarLayout->addStretch(1);
    search_->setMaximumWidth(280);
    toolbarLayout->addWidget(search_, 1);
    toolbarLayout->addWidget(filterButton_);
    toolbarLayout->addSpacing(10);
    toolbarLayout->addWidget(inspectorButton_);

    listLayout_->setContentsMargins(16, 4, 16, 16);
    listLayout_->setSpacing(2);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list_);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(scroll);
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

    refreshToolbar();
    rebuild();
}

void ActivityView::setReceipts(std::vector<records::CleanupReceipt> receipts)
{
    receipts_ = std::move(receipts);
    rebuild();
}

void ActivityView::setHistoryProblem(const std::optional<std::string>& problem)
{
    historyProblem_->setText(problem ? q(*problem) : QString());
    historyProblem_->setAccessibleName(historyProblem_->text());
    historyProblem_->setVisible(problem.has_value());
}

void ActivityView::setProjects(std::map<std::string, records::ProjectRecord> projects)
{
    projects_ = std::move(projects);
    rebuild();
}

void ActivityView::setSelection(std::optional<std::string> receiptID)
{
    selection_ = std::move(receiptID);
    for (auto* row : rows()) row->setSelected(selection_ && row->receiptID() == *selection_);
    refreshInspector();
}

void ActivityView::setInspectorPresented(bool presented)
{
    inspectorPresented_ = presented;
    inspector_->setVisible(presented);
    refreshToolbar();
}

void ActivityView::setBusy(bool busy)
{
    busy_ = busy;
    refreshInspector();
}

void ActivityView::setQuery(const QString& query)
{
    search_->setText(query);
}

void ActivityView::setFilter(ActivityFilter filter)
{
    filter_ = filter;
    refreshToolbar();
    rebuild();
}

void ActivityView::focusSearch()
{
    search_->setFocus(Qt::ShortcutFocusReason);
}

bool ActivityView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        emit searchFocusChanged(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void ActivityView::refreshToolbar()
{
    const auto menu = Page::filterMenu(filter_);
    filterButton_->setIcon(symbolIcon(q(menu.systemImage)));
    filterButton_->setToolTip(q(menu.help));
    for (auto* action : filterMenu_->actions())
        if (action->isCheckable()) action->setChecked(action->data().toString() == q(rawValue(filter_)));
    inspectorButton_->setToolTip(q(Page::inspectorHelp(inspectorPresented_)));
}

const records::CleanupReceipt* ActivityView::receipt(const std::string& id) const
{
    for (const auto& receipt : receipts_)
        if (receipt.id == id) return &receipt;
    return nullptr;
}

std::optional<records::ProjectRecord> ActivityView::project(const records::CleanupReceipt& receipt) const
{
    if (auto found = projects_.find(receipt.projectID); found != projects_.end()) return found->second;
    return std::nullopt;
}

void ActivityView::rebuild()
{
    // Rows may be mid-click or showing their menu: they go once the event loop is back.
    while (auto* item = listLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const std::string query = search_->text().toStdString();
    const auto sections =
        ReceiptPresentation::sections(receipts_, filter_, query, projects_, calendar_, clock_->now());
    for (const auto& section : sections) {
        auto* title = new KVText(q(section.title), kvSystemFont(KVTextStyle::subheadline, QFont::DemiBold),
                                 KVSystemColor::secondaryLabel);
        title->setObjectName(QStringLiteral("activity-section-title"));
        listLayout_->addSpacing(listLayout_->count() == 0 ? 4 : 12);
        listLayout_->addWidget(title);
        for (const auto& receipt : section.receipts) {
            auto* row = new ReceiptRow(receipt, receiptTitle(receipt, project(receipt)),
                                       calendar_.timeText(receipt.createdAt));
            row->setSelected(selection_ && receipt.id == *selection_);
            connect(row, &ReceiptRow::clicked, this, &ActivityView::selectionRequested);
            connect(row, &ReceiptRow::contextMenuRequested, this, [this](const QString& id, const QPoint& position) {
                if (auto menu = menuFor(id.toStdString()); menu && !menu->isEmpty()) menu->exec(position);
            });
            listLayout_->addWidget(row);
        }
    }
    listLayout_->addStretch(1);

    if (empty_) {
        empty_->setParent(nullptr);
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (sections.empty()) {
        const auto state = Page::emptyState(!receipts_.empty(), query, filter_);
        std::function<void()> action;
        if (state.kind == Page::EmptyState::Kind::noReceipts) action = [this] { emit showWorktreesRequested(); };
        if (state.kind == Page::EmptyState::Kind::emptyFilter) action = [this] { setFilter(ActivityFilter::all); };
        empty_ = new KVEmptyState(q(state.title), q(state.systemImage),
                                  state.detail ? std::optional<QString>(q(*state.detail)) : std::nullopt,
                                  state.actionTitle ? std::optional<QString>(q(*state.actionTitle)) : std::nullopt,
                                  std::move(action));
        empty_->setObjectName(QStringLiteral("activity-empty"));
        emptyHolder_->layout()->addWidget(empty_);
        content_->setCurrentWidget(emptyHolder_);
    } else {
        content_->setCurrentIndex(0);
    }
    refreshInspector();
}

void ActivityView::refreshInspector()
{
    inspector_->setContent(receipts_, selection_, projects_, busy_);
}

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
    if (items.wake) menu->addAction(q(Page::wakeItem), this, [this, projectID] { emit wakeRequested(projectID); });
    if (items.openProjectFolder) {
        menu->addSeparator();
        menu->addAction(q(Page::openProjectFolderItem), this,
                        [this, projectID] { emit openProjectFolderRequested(projectID); });
    }
    return menu;
}

std::vector<ReceiptRow*> ActivityView::rows() const
{
    const auto found = list_->findChildren<ReceiptRow*>();
    return {found.begin(), found.end()};
}

QStringList ActivityView::sectionTitles() const
{
    QStringList titles;
    for (auto* title : list_->findChildren<KVText*>(QStringLiteral("activity-section-title"))) titles << title->text();
    return titles;
}

} // namespace korvane::desktop
