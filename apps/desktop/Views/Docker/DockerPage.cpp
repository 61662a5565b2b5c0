/*
 * Draws the Docker page: a usage and a build-cache card above three lanes of items, or one tabbed
 * list of every item, with a bar that asks before cleaning. Setters store what they are given and
 * mostly end in rebuild(), which derives the lanes anew, picks the page state and refreshes the
 * standing widgets. Ticks are not changed here: a click is emitted as a requested new set, and the
 * page shows it once setTicks() brings it back. The cards are costly to redraw, so a stale flag
 * decides when they are made again. Cleaning runs from the bar through a confirmation to one
 * emitted request.
 */
#include "Views/Docker/DockerPage.hpp"

#include "App/NavigationItem.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/Charts/TrendChart.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPageHeader.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVSegmentedPicker.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/StatusPill.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/DisplayFunctions.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DockerInventory;
using Lane = DockerLaneTexts::Lane;
using Row = DockerLanes::Row;
using PageTexts = DockerPageTexts;

namespace {

// The colour is set again through kvFollowTheme, because a style sheet holds a fixed colour and
// would keep the old theme's.
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    kvFollowTheme(line, [line] {
        // HexArgb keeps the 0.6 opacity in the colour's name; the default form of name() drops it.
        line->setStyleSheet(QString("background:%1;").arg(kvColor(KVSystemColor::separator, 0.6).name(QColor::HexArgb)));
    });
    return line;
}

// Pass `wrap` as false where the text must keep its full width, as in the usage legend, whose
// minimum widths are taken from it.
KVText* meta(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* label = new KVText(text, KVType::meta(), KVSystemColor::secondaryLabel, parent);
    label->setWordWrap(wrap);
    return label;
}

// `widget` inset by the given margins.
QWidget* inset(QWidget* widget, int horizontal, int vertical, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    // Adding the widget to the layout makes the holder its parent, so hiding the holder hides the
    // text and its margins together.
    layout->addWidget(widget);
    return holder;
}

// Monospaced names use the path font, raised to medium weight to match the body font of the
// others.
QFont nameFont(bool monospaced)
{
    if (!monospaced) return KVType::bodyMedium();
    QFont font = kvPathFont();
    font.setWeight(QFont::Medium);
    return font;
}

// Statuses that call for no attention, stopped and recent, leave the switch and share the
// secondary label colour with any value not listed.
KVDynamicColor statusColor(DockerEveryItem::Status status)
{
    using S = DockerEveryItem::Status;
    switch (status) {
    case S::unused: return KVColor::accent;
    case S::inUse:
    case S::running: return KVKindColor::free;
    case S::unattached: return KVKindColor::warning;
    case S::stopped:
    case S::recent: break;
    }
    return KVSystemColor::secondaryLabel;
}

} // namespace

// ---- Rows

namespace {

// Makes the row that both the lanes and the every-item list start from, so the two show an item
// alike. The every-item list then adds a status and replaces the accessible name with one that
// includes it.
KVRowItem dockerRow(const std::string& id, const std::string& name, const std::string& detail, std::uint64_t bytes,
                    bool monospaced, KVRowItem::Tick tick, int height)
{
    KVRowItem row;
    row.id = id;
    row.tick = tick;
    // Docker's names and statuses are outside text: the list draws them as they are.
    row.title = q(name);
    row.titleFont = nameFont(monospaced);
    // Cutting in the middle keeps both the start and the end of a long name, such as an image's
    // tag, in sight.
    row.titleElide = Qt::ElideMiddle;
    row.detail = q(detail);
    row.detailFont = KVType::meta();
    row.size = q(byteText(bytes));
    row.sizeFont = KVType::bodyMedium();
    row.sizeWidth = 70;
    row.tickName = q("Select " + name);
    // Cut to fit, the whole name (every tag of an image) is still a hover away.
    row.toolTip = q(name);
    row.height = height;
    // Stays empty for a row without a usable checkbox, which keeps "cannot be ticked" apart from
    // "not ticked" in the accessible name.
    std::optional<bool> ticked;
    if (row.isTickable()) ticked = tick == KVRowItem::Tick::on;
    // The detail is read with the name, so a reader has it whole however narrow the lane.
    row.accessibleName = q(dockerRowAccessibleName(name, bytes, detail, ticked));
    return row;
}

KVRowItem::Tick tickOf(bool ticked) { return ticked ? KVRowItem::Tick::on : KVRowItem::Tick::off; }

} // namespace

// ---- Lanes

DockerLaneCard::DockerLaneCard(Lane lane, QWidget* parent) : QWidget(parent), lane_(lane)
{
    // Indexed by the lane's number, so the order must stay safe, check, kept. DockerPage counts on
    // the same order when it makes the cards and hands them their rows.
    static constexpr const char* names[] = {"docker-lane-safe", "docker-lane-check", "docker-lane-kept"};
    setObjectName(names[static_cast<int>(lane)]);
    const auto config = DockerLaneTexts::config(lane);
    setAccessibleName(q(config.title));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 14, 16, 10);
    headerLayout->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    if (config.symbol)
        titleRow->addWidget(new KVSymbolView(q(*config.symbol),
                                             config.tinted ? KVKindColor::warning : KVSystemColor::secondaryLabel, 14,
                                             header));
    titleRow->addWidget(new KVText(q(config.title), KVType::bodyMedium(), KVSystemColor::label, header), 1);
    headerLayout->addLayout(titleRow);
    headerLayout->addWidget(meta(q(config.detail), header));
    // The title and the explanation are joined, so a screen reader gets them as one text on the
    // header.
    header->setAccessibleName(q(config.title + ". " + config.detail));
    column->addWidget(header);

    // Holds the lane's text for having no rows, with its own divider. setRows() shows it exactly
    // when the lane is empty.
    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(0);
    emptyLayout->addWidget(divider(empty_));
    auto* emptyText = meta(q(config.empty), empty_);
    emptyText->setObjectName("docker-lane-empty");
    emptyLayout->addWidget(inset(emptyText, 16, 12, empty_));
    column->addWidget(empty_);

    KVRowListLook look;
    look.dividerAboveFirst = true;
    // The row label is the checkbox's label: a click on it ticks too.
    look.rowClickTicks = true;
    list_ = new KVRowList(look, this);
    list_->setObjectName("docker-lane-rows");
    list_->setAccessibleName(q(config.title));
    connect(list_, &KVRowList::tickRequested, this, &DockerLaneCard::tickRequested);
    column->addWidget(list_);

    showAllHolder_ = new QWidget(this);
    auto* showAllColumn = new QVBoxLayout(showAllHolder_);
    showAllColumn->setContentsMargins(0, 0, 0, 0);
    showAllColumn->setSpacing(0);
    showAllColumn->addWidget(divider(showAllHolder_));
    auto* holder = new QWidget(showAllHolder_);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(16, 10, 16, 10);
    // The button only reports the click. Whether the lane is expanded is kept by the page, which
    // answers with a new setRows().
    showAll_ = new KVButton(QString(), KVButton::Style::bordered, [this] { emit showAllToggled(); }, holder);
    showAll_->setObjectName("docker-lane-show-all");
    showAll_->setLabelFont(KVType::meta());
    holderLayout->addWidget(showAll_);
    holderLayout->addStretch(1);
    showAllColumn->addWidget(holder);
    column->addWidget(showAllHolder_);

    if (config.footer) {
        column->addWidget(divider(this));
        auto* footer = meta(q(*config.footer), this);
        footer->setObjectName("docker-lane-footer");
        column->addWidget(inset(footer, 16, 10, this));
    }
    // Takes up spare height, so the rows stay at the top of the card.
    column->addStretch(1);
}

// Replaces the lane's rows and their ticks. `rows` is the full lane, not the part to show: the cut
// to the limit happens here, and the empty text and the button's title depend on the full count.
void DockerLaneCard::setRows(const std::vector<Row>& rows, bool showsAll, const DockerIDSet& deselected,
                             const DockerIDSet& tickedVolumes)
{
    empty_->setVisible(rows.empty());
    // A collapsed lane shows at most the limit, and fewer if it has fewer. The std::min also keeps
    // the loop below from reading past the end of a short lane.
    const std::size_t shown = showsAll ? rows.size() : std::min(rows.size(), DockerLaneTexts::limit);
    std::vector<KVRowItem> items;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& r = rows[i];
        KVRowItem::Tick tick = KVRowItem::Tick::none;
        // The two sets mean opposite things. The safe lane records exceptions, so with an empty
        // set every row is ticked. The check lane records choices, so with an empty set no volume
        // is ticked. Rows of the kept lane stay at `none` and get no checkbox.
        if (lane_ == Lane::safe) tick = tickOf(!deselected.contains(r.id));
        if (lane_ == Lane::check) tick = tickOf(tickedVolumes.contains(r.id));
        auto item = dockerRow(r.id, r.name, r.detail, r.bytes, DockerLaneTexts::isMonospaced(lane_, r), tick, 48);
        if (lane_ == Lane::check) item.accessibleDescription = DockerLaneTexts::volumeHint;
        items.push_back(std::move(item));
    }
    list_->setRows(std::move(items));
    list_->setVisible(shown > 0);
    // No title means that there is nothing to expand or collapse, and the button goes away
    // together with its divider.
    const auto title = DockerLaneTexts::showAllTitle(rows.size(), showsAll);
    showAllHolder_->setVisible(title.has_value());
    if (title) showAll_->setText(q(*title));
}

KVButton* DockerLaneCard::showAllButton() const
{
    // isHidden() asks whether the holder itself was hidden, not whether it is on screen now, so
    // the answer holds before the window is shown too.
    return showAllHolder_->isHidden() ? nullptr : showAll_;
}

void DockerLaneCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto config = DockerLaneTexts::config(lane_);
    KVCard::paint(painter, QRectF(rect()), 20, config.accented);
    if (config.tinted) {
        painter.setPen(QPen(kvColor(KVKindColor::warning, 0.3), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen is centred on its path, so the path is moved in by half a pixel. On a card
        // 300 wide it runs from 0.5 to 299.5 and the stroke fills 0 to 300, with nothing clipped
        // at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
}

// ---- Page

DockerPage::DockerPage(QWidget* parent) : QWidget(parent)
{
    // Builds the frame that stays for the life of the page: header, body and bottom bar. What the
    // body holds depends on the state and is left to rebuild().
    setObjectName("docker-page");
    setAccessibleName("Docker");
    auto* main = new QWidget();
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    toolbar_ = new KVPageHeader(main);
    auto* toolbar = toolbar_;
    toolbar->setObjectName("docker-header");
    // There is no content column yet to line up with. buildContent() calls this again with the
    // real one and the same margins.
    toolbar->followColumn(nullptr, {24, 12, 24, 0});
    auto* tools = toolbar->row();
    tools->addStretch(1);
    everyItem_ = new KVButton(q(PageTexts::everyItemTitle(false)), KVButton::Style::bordered,
                              [this] { setShowsEveryItem(!showsEveryItem_); }, toolbar);
    everyItem_->setObjectName("docker-every-item");
    tools->addWidget(everyItem_);
    refresh_ = new KVButton("Refresh", KVButton::Style::bordered, [this] { emit refreshRequested(); }, toolbar);
    refresh_->setObjectName("docker-refresh");
    refresh_->setToolTip("Ask Docker again");
    tools->addWidget(refresh_);
    mainLayout->addWidget(toolbar);

    auto* bodyHolder = new QWidget(main);
    // Holds one widget at a time, `content_`, which rebuild() swaps when the state calls for it.
    body_ = new QVBoxLayout(bodyHolder);
    body_->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(bodyHolder, 1);

    bar_ = new KVActionBar("Nothing selected", QString(), "Clean", false, QKeySequence(Qt::CTRL | Qt::Key_Return),
                           [this] { clean(); });
    bar_->setObjectName("docker-clean-bar");
    bar_->button()->setObjectName("docker-clean-button");
    barHolder_ = new KVBottomBar(bar_, main);
    mainLayout->addWidget(barHolder_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new KVPageBackground(main));
    // Must come last: rebuild() uses the header buttons, the body layout, the bar and its holder,
    // so they have to exist by now.
    rebuild();
}

DockerPageTexts::State DockerPage::state() const
{
    return PageTexts::state(inventory_, isAvailable_);
}

std::vector<DockerLaneCard*> DockerPage::laneCards() const
{
    return laneCards_;
}

// An inventory of nullopt is a valid input: the lanes become empty, the every-item button is
// disabled, and state() decides from the availability what to show instead.
void DockerPage::setInventory(std::optional<DockerInventory> inventory, std::optional<bool> isAvailable, bool isLoading)
{
    inventory_ = std::move(inventory);
    isAvailable_ = isAvailable;
    isLoading_ = isLoading;
    cardsStale_ = true;
    rebuild();
}

void DockerPage::setEngineNote(std::optional<std::string> note)
{
    // The cards don't use the note, so they are not marked stale. It appears in the not-running
    // view, which is drawn afresh on each rebuild.
    engineNote_ = std::move(note);
    rebuild();
}

void DockerPage::setTicks(DockerIDSet deselected, DockerIDSet tickedVolumes)
{
    // Equal sets change nothing, so the rebuild is spared. The cards are left alone even when the
    // sets differ, because they show sizes and not ticks.
    if (deselected == deselected_ && tickedVolumes == tickedVolumes_) return;
    deselected_ = std::move(deselected);
    tickedVolumes_ = std::move(tickedVolumes);
    rebuild();
}

void DockerPage::setCacheHistory(std::vector<charts::TrendPoint> points)
{
    cache_ = std::move(points);
    cardsStale_ = true;
    rebuild();
}

void DockerPage::setReliefRunning(bool running)
{
    // Only the bar depends on this, so the content is not touched.
    reliefRunning_ = running;
    updateBar();
}

void DockerPage::setNow(records::Date now)
{
    // The time goes into the lanes as well as the cache chart's two weeks, so both are worked out
    // again.
    now_ = now;
    cardsStale_ = true;
    rebuild();
}

void DockerPage::setCalendar(ActivityCalendar calendar)
{
    calendar_ = std::move(calendar);
    cardsStale_ = true;
    rebuild();
}

void DockerPage::setShowsEveryItem(bool shows)
{
    // There are no items to list without an inventory, so the switch is ignored.
    if (!inventory_) return;
    showsEveryItem_ = shows;
    // The lanes come back collapsed after the list.
    expanded_ = {};
    rebuild();
    // Runs after the rebuild, so the scroll bar that is reset belongs to the content now shown.
    forgetScroll();
}

// Another view of the page opens at its top.
void DockerPage::forgetScroll()
{
    // There is no scroll area while the page shows one of its other states.
    if (scroll_) scroll_->verticalScrollBar()->setValue(0);
}

void DockerPage::setTab(DockerEveryItem::Tab tab)
{
    // Reached from the tab picker. refreshContent() sets the picker with its signals blocked, so
    // this does not call itself again.
    tab_ = tab;
    rebuild();
    forgetScroll();
}

// Emits the set as it would be after the click and leaves the page's own sets unchanged. Unticking
// image "a" adds "a" to the deselected set, hence the `!ticked`; ticking volume "v" adds "v" to
// the ticked volumes.
void DockerPage::tick(const std::string& id, bool ticked, bool isVolume)
{
    if (isVolume) emit tickedVolumesRequested(withTick(tickedVolumes_, id, ticked));
    else emit deselectedRequested(withTick(deselected_, id, !ticked));
}

// Brings the whole page in line with the stored values, and may be called at any time after
// construction. While the content stays up its widgets are updated in place, which keeps the
// scroll position.
void DockerPage::rebuild()
{
    // Comes first, because the cards, the rows and the bar below are all worked out from the
    // lanes.
    lanes_ = inventory_ ? DockerLanes(*inventory_, now_) : DockerLanes();
    everyItem_->setText(q(PageTexts::everyItemTitle(showsEveryItem_)));
    everyItem_->setToolTip(q(PageTexts::everyItemHelp(showsEveryItem_)));
    everyItem_->setEnabled(inventory_.has_value());
    refresh_->setEnabled(!isLoading_);

    const auto shown = state();
    // The content stays while the page shows it; only the other states are drawn afresh.
    if (shown != PageTexts::State::content || !scroll_) {
        if (content_) {
            body_->removeWidget(content_);
            retire(content_);
            content_ = nullptr;
        }
        // These point into the content just retired, so they are cleared before anything can use
        // them. A null `scroll_` also tells the next rebuild that no content stands, and zero
        // columns makes placeLanes() run for the new grid, since laneColumns() is at least 1.
        scroll_ = nullptr;
        cardsSlot_ = nullptr;
        cards_ = nullptr;
        laneGrid_ = nullptr;
        everyBox_ = nullptr;
        picker_ = nullptr;
        nothingHere_ = nullptr;
        itemList_ = nullptr;
        laneCards_.clear();
        shownColumns_ = 0;
        switch (shown) {
        case PageTexts::State::empty:
            content_ = new KVEmptyState(PageTexts::emptyTitle, "shippingbox", QString(PageTexts::emptyDetail), std::nullopt, {});
            content_->setObjectName("docker-empty");
            break;
        case PageTexts::State::notRunning:
            content_ = new KVEmptyState(q(PageTexts::unavailableTitle(engineNote_)), "shippingbox", q(PageTexts::notRunningDetail(engineNote_)),
                                        QString("Try Again"), [this] { emit refreshRequested(); });
            content_->setObjectName("docker-not-running");
            break;
        case PageTexts::State::asking: {
            auto* asking = new QWidget();
            auto* layout = new QVBoxLayout(asking);
            layout->addStretch(1);
            auto* spinner = new QProgressBar(asking);
            // An empty range turns the progress bar into a busy indicator, as there is no progress
            // to measure.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(80, 6);
            layout->addWidget(spinner, 0, Qt::AlignHCenter);
            layout->addWidget(new KVText(PageTexts::asking, KVType::meta(), KVSystemColor::secondaryLabel, asking), 0,
                              Qt::AlignHCenter);
            layout->addStretch(1);
            asking->setAccessibleName(PageTexts::asking);
            content_ = asking;
            content_->setObjectName("docker-asking");
            break;
        }
        case PageTexts::State::content:
            content_ = buildContent();
            // New content has an empty card slot, so the cards must be made for it.
            cardsStale_ = true;
            break;
        }
        body_->addWidget(content_);
    }
    // Runs for new and for kept content alike: buildContent() makes the widgets without rows or
    // cards, and this fills them.
    if (shown == PageTexts::State::content) refreshContent();
    barHolder_->setVisible(shown == PageTexts::State::content);
    updateBar();
}

// Makes both views of the content, the lanes with their cards and the every-item list, side by
// side in one column. refreshContent() shows one of them and fills it, so switching between them
// builds nothing new but stale cards.
QWidget* DockerPage::buildContent()
{
    scroll_ = kvScrollArea();
    scroll_->setObjectName("docker-content");
    // Made after the window named its pages' scroll areas: named here, for the page.
    scroll_->setAccessibleName(q(navigation::title(NavigationItem::docker)));
    scroll_->viewport()->setAutoFillBackground(false);
    auto* centre = new QWidget();
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(centre);
    column->setObjectName("docker-column");
    // This width and the side margins of 24 below are repeated as 980 and 48 in laneColumns() and
    // fitCards(). They must change together, or the lanes and cards are fitted to a width the
    // column does not have.
    column->setMaximumWidth(980);
    toolbar_->followColumn(column, {24, 12, 24, 0});
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 24, 24, 24);
    columnLayout->setSpacing(18);

    auto* slot = new QWidget(column);
    cardsSlot_ = new QVBoxLayout(slot);
    cardsSlot_->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(slot);

    laneGrid_ = new QWidget(column);
    laneGrid_->setObjectName("docker-lanes");
    auto* grid = new QGridLayout(laneGrid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(14);
    // The index stands for the lane, its slot in `expanded_` and its place in `laneCards_`, so the
    // cards must be added in the order of the enum.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto lane = static_cast<Lane>(i);
        auto* card = new DockerLaneCard(lane, laneGrid_);
        // Only the check lane holds volumes, whose ticks live in a set of their own; the lane
        // decides which set the click changes.
        connect(card, &DockerLaneCard::tickRequested, this,
                [this, lane](const std::string& id, bool ticked) { tick(id, ticked, lane == Lane::check); });
        // The rebuild keeps the standing content, so the card whose signal is being handled is not
        // replaced while it runs.
        connect(card, &DockerLaneCard::showAllToggled, this, [this, i] {
            expanded_[i] = !expanded_[i];
            rebuild();
        });
        laneCards_.push_back(card);
    }
    columnLayout->addWidget(laneGrid_);

    everyBox_ = new QWidget(column);
    everyBox_->setObjectName("docker-every-item-list");
    auto* layout = new QVBoxLayout(everyBox_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    QStringList titles;
    for (auto tab : DockerEveryItem::allTabs) titles << q(DockerEveryItemTexts::tabTitle(tab));
    // The design's capsule segmented control, at its natural size.
    picker_ = new KVSegmentedPicker(titles, 0, everyBox_);
    picker_->setObjectName("docker-tabs");
    picker_->setAccessibleName("Show");
    // Segments were made from allTabs in order, so a segment's index is also the tab's index. The
    // handler below relies on the same match.
    for (std::size_t i = 0; i < DockerEveryItem::allTabs.size(); ++i)
        picker_->segment(static_cast<int>(i))->setObjectName(q("docker-tab-" + std::string(rawValue(DockerEveryItem::allTabs[i]))));
    connect(picker_, &KVSegmentedPicker::currentChanged, this,
            [this](int index) { setTab(DockerEveryItem::allTabs[static_cast<std::size_t>(index)]); });
    layout->addWidget(picker_, 0, Qt::AlignLeft);
    auto* entries = new QWidget();
    auto* entryLayout = new QVBoxLayout(entries);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(0);
    auto* nothing = meta(DockerEveryItemTexts::nothingHere, entries);
    nothing->setObjectName("docker-nothing-here");
    nothingHere_ = inset(nothing, 16, 14, entries);
    entryLayout->addWidget(nothingHere_);
    itemList_ = new KVRowList({}, entries);
    itemList_->setObjectName("docker-every-item-rows");
    itemList_->setAccessibleName(q(DockerEveryItemTexts::tabTitle(tab_)));
    connect(itemList_, &KVRowList::tickRequested, this, [this](const std::string& id, bool ticked) {
        // The row itself tells whether it is a volume: refreshContent() gives an accessible
        // description to volumes only. Giving one to another kind of row would send its ticks to
        // the volume set.
        const auto* row = itemList_->item(id);
        tick(id, ticked, row && !row->accessibleDescription.isEmpty());
    });
    // The row is the checkbox's label here too.
    connect(itemList_, &KVRowList::rowClicked, this, [this](const std::string& id) {
        // Locked rows are not tickable, so a click on them does nothing. For the others the row
        // holds the present tick, and the request is for its opposite.
        if (const auto* row = itemList_->item(id); row && row->isTickable())
            tick(id, row->tick != KVRowItem::Tick::on, !row->accessibleDescription.isEmpty());
    });
    entryLayout->addWidget(itemList_);
    auto* card = kvCard(entries, 20, 0, false);
    card->setObjectName("docker-every-item-card");
    layout->addWidget(card);
    auto* note = meta(DockerEveryItemTexts::note, everyBox_);
    note->setObjectName("docker-every-item-note");
    layout->addWidget(note);
    columnLayout->addWidget(everyBox_);

    columnLayout->addStretch(1);
    centreLayout->addWidget(column, 1);
    // The scroll area takes ownership of the widget, so the whole tree goes when the scroll area
    // does.
    scroll_->setWidget(centre);
    // Set after setWidget, which turns it on: the page background shows through.
    centre->setAutoFillBackground(false);
    return scroll_;
}

// Fills the view in use and leaves the hidden one as it is until it is shown. It needs the widgets
// of buildContent() and an inventory, so rebuild() calls it in the content state alone.
void DockerPage::refreshContent()
{
    cardsSlot_->parentWidget()->setVisible(!showsEveryItem_);
    laneGrid_->setVisible(!showsEveryItem_);
    everyBox_->setVisible(showsEveryItem_);
    if (!showsEveryItem_) {
        // The flag is looked at only while the lanes show. A change that arrives during the
        // every-item view is kept in it until the user comes back.
        if (cardsStale_ || !cards_) {
            if (cards_) {
                cardsSlot_->removeWidget(cards_);
                retire(cards_);
            }
            cards_ = cards();
            cardsSlot_->addWidget(cards_);
            cardsStale_ = false;
            // cards() lays its row out left to right, so the flag is reset to match. Otherwise
            // fitCards() could take new cards for stacked ones and leave them side by side in a
            // narrow page.
            stackedCards_ = false;
        }
        fitCards();
        placeLanes();
        // The order is that of the lane cards: safe, check, kept.
        const std::array<const std::vector<Row>*, 3> rows{&lanes_.safe, &lanes_.check, &lanes_.kept};
        for (std::size_t i = 0; i < laneCards_.size(); ++i)
            laneCards_[i]->setRows(*rows[i], expanded_[i], deselected_, tickedVolumes_);
        return;
    }
    int current = 0;
    for (std::size_t i = 0; i < DockerEveryItem::allTabs.size(); ++i)
        if (DockerEveryItem::allTabs[i] == tab_) current = static_cast<int>(i);
    {
        // A change signal from here would reach setTab(), which rebuilds again and scrolls to the
        // top. Blocking it lets the picker follow the page silently.
        const QSignalBlocker quiet(picker_);
        picker_->setCurrent(current);
    }
    itemList_->setAccessibleName(q(DockerEveryItemTexts::tabTitle(tab_)));
    const auto items = DockerEveryItem::items(tab_, *inventory_, lanes_);
    nothingHere_->setVisible(items.empty());
    std::vector<KVRowItem> rows;
    for (const auto& item : items) {
        // Unlike the kept lane, which has no checkboxes, this list marks an item that can't be
        // removed as locked and explains it in a help text below.
        KVRowItem::Tick tick = KVRowItem::Tick::locked;
        if (item.tick != DockerEveryItem::Tick::locked)
            tick = tickOf(DockerEveryItemTexts::isTicked(item, deselected_, tickedVolumes_));
        auto row = dockerRow(item.id, item.name, item.detail, item.bytes, item.monospaced, tick, 52);
        const auto status = DockerEveryItemTexts::statusTitle(item.status);
        row.status = q(status);
        row.statusColor = statusColor(item.status);
        std::optional<bool> ticked;
        if (row.isTickable()) ticked = tick == KVRowItem::Tick::on;
        // Replaces the name made by dockerRow(), which knows no status. The status is put before
        // the detail with a comma, and an empty detail leaves the status alone, with no comma
        // after it.
        row.accessibleName = q(dockerRowAccessibleName(item.name, item.bytes, item.detail.empty() ? status : status + ", " + item.detail, ticked));
        if (item.tick == DockerEveryItem::Tick::locked) row.tickHelp = DockerEveryItemTexts::lockedHelp;
        // The description is also what the tick handlers recognise a volume by, so it must be set
        // for volumes and for nothing else.
        if (item.tick == DockerEveryItem::Tick::volume) row.accessibleDescription = DockerLaneTexts::volumeHint;
        rows.push_back(std::move(row));
    }
    itemList_->setRows(std::move(rows));
    itemList_->setVisible(!items.empty());
}

void DockerPage::placeLanes()
{
    // As many 270-point columns as the page's 980-point column holds.
    const int columns = laneColumns();
    // Called on each refresh and resize, so it stops here while the number of columns stays the
    // same.
    if (columns == shownColumns_) return;
    shownColumns_ = columns;
    auto* grid = static_cast<QGridLayout*>(laneGrid_->layout());
    for (auto* card : laneCards_) grid->removeWidget(card);
    // A grid layout remembers a column's stretch even when the column is empty. Going from three
    // columns to two, the third would otherwise still claim a third of the width.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 0);
    // Cards fill the grid row by row. With 2 columns, card 2 goes to row 2 / 2 = 1 and column 2 %
    // 2 = 0, below the first card.
    for (std::size_t i = 0; i < laneCards_.size(); ++i)
        grid->addWidget(laneCards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
}

// Makes both cards from scratch out of the lanes, the cache history, the time and the calendar.
// The setters of these values, and of the inventory, mark the cards stale; a new value used here
// needs the same.
QWidget* DockerPage::cards()
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    // Usage.
    auto* usage = new QWidget();
    auto* usageLayout = new QVBoxLayout(usage);
    usageLayout->setContentsMargins(0, 0, 0, 0);
    usageLayout->setSpacing(14);
    auto* headline = new QHBoxLayout();
    headline->setSpacing(10);
    auto* total = new KVText(q(byteText(lanes_.totalBytes)), KVType::figure(), KVSystemColor::label, usage);
    total->setObjectName("docker-usage-total");
    total->setTabularDigits(true);
    headline->addWidget(total);
    headline->addWidget(new KVText("used by Docker", KVType::body(), KVSystemColor::secondaryLabel, usage), 1,
                        Qt::AlignBottom);
    usageLayout->addLayout(headline);
    std::vector<ChartPart> parts;
    // Matched to the usage parts by position, so there must be no more parts than colours. The bar
    // and the legend both read from it and so agree.
    const std::array<KVDynamicColor, 3> colors{KVKindColor::system, KVColor::accent, KVKindColor::warning};
    const auto texts = DockerCardTexts::usageParts(lanes_);
    for (std::size_t i = 0; i < texts.size(); ++i)
        parts.push_back({q(texts[i].id), q(texts[i].label), static_cast<double>(texts[i].bytes), colors[i]});
    auto* bar = new ProportionBar(parts, 18, false, usage);
    bar->setObjectName("docker-usage-bar");
    usageLayout->addWidget(bar);
    auto* legend = new QHBoxLayout();
    legend->setSpacing(10);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* entry = new QWidget(usage);
        entry->setObjectName(q("docker-usage-" + texts[i].id));
        auto* entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        entryLayout->setSpacing(2);
        auto* key = new QHBoxLayout();
        key->setSpacing(6);
        auto* swatch = new QWidget(entry);
        swatch->setFixedSize(8, 8);
        kvFollowTheme(swatch, [swatch, color = colors[i]] {
            swatch->setStyleSheet(QString("background:%1;border-radius:2px;").arg(kvColor(color).name(QColor::HexArgb)));
        });
        key->addWidget(swatch);
        key->addWidget(meta(q(texts[i].label), entry, false), 1);
        entryLayout->addLayout(key);
        // The first part's figure is drawn in the plain label colour; the others repeat the colour
        // of their swatch.
        auto* value = new KVText(q(byteText(texts[i].bytes)), KVFont::lexend(20, QFont::Bold),
                                 i == 0 ? KVSystemColor::label : colors[i], entry);
        value->setTabularDigits(true);
        entryLayout->addWidget(value);
        entry->setAccessibleName(q(texts[i].label + " " + byteText(texts[i].bytes)));
        // A part of the legend is never cut: when the row can't hold it, the cards stack (fitCards).
        entry->setMinimumWidth(entry->sizeHint().width());
        legend->addWidget(entry, 1);
    }
    usageLayout->addLayout(legend);
    usageLayout->addStretch(1);
    auto* usageCard = kvCard(usage, 24, 20, false);
    usageCard->setObjectName("docker-usage-card");
    layout->addWidget(usageCard, 1);

    // Build cache.
    auto* cache = new QWidget();
    auto* cacheLayout = new QVBoxLayout(cache);
    cacheLayout->setContentsMargins(0, 0, 0, 0);
    cacheLayout->setSpacing(12);
    const auto twoWeeks = DockerLanes::lastTwoWeeks(cache_, now_, calendar_);
    auto* header = new QHBoxLayout();
    header->addWidget(new KVText("Build cache", KVType::title(), KVSystemColor::label, cache), 1);
    std::optional<std::uint64_t> current;
    // Without an inventory the read-out gets no current size, which is not the same as a size of
    // zero.
    if (inventory_) current = inventory_->buildCache.totalBytes;
    auto* readOut =
        new KVText(q(DockerCardTexts::readOut(twoWeeks, current)), KVType::meta(), KVSystemColor::secondaryLabel, cache);
    readOut->setObjectName("docker-cache-readout");
    readOut->setTabularDigits(true);
    header->addWidget(readOut);
    cacheLayout->addLayout(header);
    if (!twoWeeks.empty()) {
        auto* chart = new TrendChart(twoWeeks, {}, {}, std::nullopt, KVKindColor::docker, 110, {}, false, cache);
        chart->setObjectName("docker-cache-chart");
        // Hovering over the chart shows that point's label in the read-out. The text present now
        // is kept as the fallback, so it returns when the hover ends and there is no label.
        connect(chart, &TrendChart::hoverLabelChanged, readOut,
                [readOut, fallback = readOut->text()](const std::optional<QString>& label) {
                    readOut->setText(label.value_or(fallback));
                    readOut->setColor(label ? KVSystemColor::label : KVSystemColor::secondaryLabel);
                });
        cacheLayout->addWidget(chart);
        auto* axis = new QHBoxLayout();
        auto* start = new KVText(q(DockerLanes::axisStart(twoWeeks.front().date, now_, calendar_)), KVType::caption(),
                                 KVSystemColor::secondaryLabel, cache);
        start->setObjectName("docker-cache-axis-start");
        axis->addWidget(start);
        axis->addStretch(1);
        axis->addWidget(new KVText("Today", KVType::caption(), KVSystemColor::secondaryLabel, cache));
        cacheLayout->addLayout(axis);
    }
    const auto change = DockerLanes::todayChange(cache_, now_, calendar_);
    // The note about space to win back is shown only if the safe lane really has a build-cache row
    // to clean.
    const bool reclaimable = std::any_of(lanes_.safe.begin(), lanes_.safe.end(),
                                         [](const Row& r) { return r.kind == DockerLanes::Kind::buildCache; });
    // Without a change to report for today, a tag stands in its place. This is separate from the
    // chart, which may be there or not.
    if (!change) {
        auto* tag = new KVTag(DockerCardTexts::collecting, cache);
        tag->setObjectName("docker-cache-collecting");
        cacheLayout->addWidget(tag, 0, Qt::AlignLeft);
    } else {
        auto* line = new QWidget(cache);
        line->setObjectName("docker-cache-change");
        auto* lineLayout = new QVBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(2);
        QFont strong = KVType::meta();
        strong.setWeight(QFont::DemiBold);
        // A change equal to the threshold already counts as a warning.
        auto* changeText = new KVText(q(DockerLanes::changeText(*change)), strong,
                                      *change >= DockerCardTexts::warningChange ? KVKindColor::warning
                                                                                : KVSystemColor::secondaryLabel,
                                      line);
        changeText->setObjectName("docker-cache-change-text");
        changeText->setTabularDigits(true);
        lineLayout->addWidget(changeText);
        if (reclaimable) {
            auto* note = meta(q(DockerCardTexts::reclaimableNote(true)).trimmed(), line);
            note->setObjectName("docker-cache-reclaimable");
            lineLayout->addWidget(note);
        }
        cacheLayout->addWidget(line);
    }
    cacheLayout->addStretch(1);
    auto* cacheCard = kvCard(cache, 24, 20, false);
    cacheCard->setObjectName("docker-cache-card");
    layout->addWidget(cacheCard, 1);
    return row;
}

// n columns need 270n + 14(n - 1) points, so one gap is added before dividing by 284. A page 1200
// wide has 980 - 48 = 932, and 946 / 284 gives 3; one 800 wide has 752, and 766 / 284 gives 2.
// Very narrow pages would come to 0, which the outer std::max raises to 1, so placeLanes() can
// divide by the result.
int DockerPage::laneColumns() const
{
    const int available = std::min(std::max(width(), 0), 980) - 48;
    return std::max(1, std::min(3, (available + 14) / (270 + 14)));
}

void DockerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lanes flow into as many columns as fit.
    if (laneGrid_ && laneColumns() != shownColumns_) placeLanes();
    // Runs whether or not the number of columns changed, since the cards stack at a width of their
    // own that follows from their contents.
    fitCards();
}

void DockerPage::fitCards()
{
    // Resize events also arrive before the first cards exist and in states that have none.
    if (!cards_) return;
    auto* row = static_cast<QBoxLayout*>(cards_->layout());
    // The cards are found by the object names that cards() gives them. If the names differ, the
    // function returns and the cards are never stacked.
    const auto* usage = cards_->findChild<QWidget*>("docker-usage-card");
    const auto* cache = cards_->findChild<QWidget*>("docker-cache-card");
    if (!usage || !cache) return;
    // Side by side while the column holds both at their least width, else one above the other.
    const int column = std::min(std::max(width(), 0), 980) - 48;
    // With least widths of 400 and 450 and the spacing of 18, the cards need 868. A page 980 wide
    // leaves 932 and keeps them side by side; one 900 wide leaves 852 and stacks them.
    const bool stack = usage->minimumSizeHint().width() + row->spacing() + cache->minimumSizeHint().width() > column;
    if (stack == stackedCards_) return;
    stackedCards_ = stack;
    row->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Works out the bar's texts from the ticked rows of both kinds. The bar is enabled only if its
// texts allow it and the content is showing.
void DockerPage::updateBar()
{
    const auto safe = lanes_.selected(deselected_);
    const auto volumes = lanes_.selectedVolumes(tickedVolumes_);
    const auto bar = PageTexts::bar(safe, volumes, reliefRunning_, layersInCache());
    bar_->setCount(q(bar.count));
    bar_->setNote(q(bar.note));
    bar_->setTitle(q(bar.title));
    bar_->setActionEnabled(bar.isEnabled && state() == PageTexts::State::content);
}

// Without an inventory this is 0, so the callers need no check of their own.
std::uint64_t DockerPage::layersInCache() const { return inventory_ ? inventory_->buildCache.imageLayerBytes : 0; }

// Opens the confirmation and removes nothing itself; the request goes out when the destructive
// button is clicked.
void DockerPage::clean()
{
    const auto safe = lanes_.selected(deselected_);
    const auto volumes = lanes_.selectedVolumes(tickedVolumes_);
    // The conditions are tested here again, so the method does nothing if it is reached while the
    // action is not allowed, such as during a relief run.
    if (!PageTexts::bar(safe, volumes, reliefRunning_).isEnabled || state() != PageTexts::State::content) return;
    // Nothing of Docker's goes to the Trash: every removal is asked once, and the default keeps all.
    const auto dialog = volumes.empty() ? PageTexts::removalDialog(safe, layersInCache()) : PageTexts::volumeDialog(volumes);
    // The previous dialog is removed first, so the page has one confirmation at a time.
    delete confirm_;
    // Image and volume names are Docker's: the dialog's texts are plain, never markup.
    confirm_ = new KVAlert(q(dialog.title), this);
    confirm_->setObjectName(volumes.empty() ? "docker-confirmation" : "docker-volume-confirmation");
    confirm_->setInformativeText(q(dialog.message));
    confirm_->addButton(QString::fromUtf8(PageTexts::volumeCancel), KVAlert::Role::cancel)->setObjectName("docker-volume-cancel");
    auto* remove = confirm_->addButton(q(dialog.confirm), KVAlert::Role::destructive);
    remove->setObjectName("docker-volume-remove");
    connect(remove, &QAbstractButton::clicked, this, [this] {
        send(lanes_.selected(deselected_), lanes_.selectedVolumes(tickedVolumes_));
    });
    // open() returns without waiting for the answer, so the work after a yes belongs in the click
    // handler above.
    confirm_->open();
}

// Turns the ticked rows into the lists and flags of one request and emits it. The removal is up to
// whoever receives the signal.
void DockerPage::send(const std::vector<Row>& safe, const std::vector<Row>& volumes)
{
    const auto request = PageTexts::cleanRequest(safe, volumes);
    emit cleanUpDockerRequested(request.imageIDs, request.buildCache, request.volumeNames, request.cacheOfRemovedImages);
}

} // namespace korvane::desktop
