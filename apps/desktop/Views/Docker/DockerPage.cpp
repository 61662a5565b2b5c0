#include "Views/Docker/DockerPage.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/Charts/TrendChart.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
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
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DockerInventory;
using Lane = DockerLaneTexts::Lane;
using Row = DockerLanes::Row;
using PageTexts = DockerPageTexts;

namespace {

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    kvFollowTheme(line, [line] {
        line->setStyleSheet(QString("background:%1;").arg(kvColor(KVSystemColor::separator, 0.6).name(QColor::HexArgb)));
    });
    return line;
}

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
    layout->addWidget(widget);
    return holder;
}

QFont nameFont(bool monospaced)
{
    if (!monospaced) return KVType::bodyMedium();
    QFont font = kvPathFont();
    font.setWeight(QFont::Medium);
    return font;
}

// A capsule of the status colour at 16 % behind its title.
class StatusCapsule : public QWidget {
public:
    StatusCapsule(const QString& title, const KVDynamicColor& color, QWidget* parent)
        : QWidget(parent), title_(title), color_(color)
    {
        setObjectName("docker-status");
        setAccessibleName(title);
        const QFontMetrics metrics(KVType::caption());
        setFixedSize(metrics.horizontalAdvance(title) + 16, metrics.height() + 4);
    }
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(color_, 0.16));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(kvColor(color_));
        painter.setFont(KVType::caption());
        painter.drawText(rect(), Qt::AlignCenter, title_);
    }

private:
    QString title_;
    KVDynamicColor color_;
};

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

DockerRow::DockerRow(const std::string& id, const QString& name, const QString& detail, std::uint64_t bytes,
                     bool monospaced, Box box, bool isTicked, QWidget* parent)
    : QWidget(parent), id_(id), ticked_(isTicked)
{
    setObjectName(q("docker-row-" + id));
    setAccessibleName(name);
    setToolTip(name);
    setMinimumHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    if (box != Box::none) {
        check_ = new QCheckBox(this);
        check_->setObjectName("docker-tick");
        check_->setChecked(box == Box::enabled && isTicked);
        check_->setEnabled(box == Box::enabled);
        check_->setAccessibleName("Select " + name);
        connect(check_, &QCheckBox::clicked, this, [this] {
            check_->setChecked(ticked_);
            emit tickRequested(id_, !ticked_);
        });
        row->addWidget(check_);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    // Docker's names and statuses are outside text: KVText draws them as they are.
    auto* title = new KVText(name, nameFont(monospaced), KVSystemColor::label, this);
    title->setObjectName("docker-row-name");
    title->setElideMode(Qt::ElideMiddle);
    // Cut to fit, the whole name (every tag of an image) is still a hover away.
    title->setToolTip(name);
    texts->addWidget(title);
    auto* under = new KVText(detail, KVType::meta(), KVSystemColor::secondaryLabel, this);
    under->setElideMode(Qt::ElideRight);
    texts->addWidget(under);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* size = new KVText(q(byteText(bytes)), KVType::bodyMedium(), KVSystemColor::label, this);
    size->setObjectName("docker-row-size");
    size->setTabularDigits(true);
    size->setAlignment(Qt::AlignRight);
    size->setMinimumWidth(70);
    row->addWidget(size);
}

void DockerRow::setStatus(const QString& title, const KVDynamicColor& color)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->count() - 1, new StatusCapsule(title, color, this));
}

void DockerRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The row label is the checkbox's label: a click on it ticks too.
    if (event->button() == Qt::LeftButton && check_ && check_->isEnabled()) check_->click();
    QWidget::mouseReleaseEvent(event);
}

// ---- Lanes

DockerLaneCard::DockerLaneCard(Lane lane, const std::vector<Row>& rows, bool showsAll, const DockerIDSet& deselected,
                               const DockerIDSet& tickedVolumes, QWidget* parent)
    : QWidget(parent), lane_(lane)
{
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
    header->setAccessibleName(q(config.title + ". " + config.detail));
    column->addWidget(header);

    if (rows.empty()) {
        column->addWidget(divider(this));
        auto* empty = meta(q(config.empty), this);
        empty->setObjectName("docker-lane-empty");
        column->addWidget(inset(empty, 16, 12, this));
    }
    const std::size_t shown = showsAll ? rows.size() : std::min(rows.size(), DockerLaneTexts::limit);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& r = rows[i];
        column->addWidget(divider(this));
        DockerRow::Box box = lane == Lane::kept ? DockerRow::Box::none : DockerRow::Box::enabled;
        const bool ticked = lane == Lane::safe ? !deselected.contains(r.id) : tickedVolumes.contains(r.id);
        auto* row = new DockerRow(r.id, q(r.name), q(r.detail), r.bytes, DockerLaneTexts::isMonospaced(lane, r), box,
                                  ticked, this);
        if (lane == Lane::check && row->checkBox()) row->checkBox()->setAccessibleDescription(DockerLaneTexts::volumeHint);
        connect(row, &DockerRow::tickRequested, this, &DockerLaneCard::tickRequested);
        column->addWidget(row);
        rows_.push_back(row);
    }
    if (auto title = DockerLaneTexts::showAllTitle(rows.size(), showsAll)) {
        column->addWidget(divider(this));
        auto* holder = new QWidget(this);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(16, 10, 16, 10);
        showAll_ = new KVButton(q(*title), KVButton::Style::bordered, [this] { emit showAllToggled(); }, holder);
        showAll_->setObjectName("docker-lane-show-all");
        showAll_->setLabelFont(KVType::meta());
        holderLayout->addWidget(showAll_);
        holderLayout->addStretch(1);
        column->addWidget(holder);
    }
    if (config.footer) {
        column->addWidget(divider(this));
        auto* footer = meta(q(*config.footer), this);
        footer->setObjectName("docker-lane-footer");
        column->addWidget(inset(footer, 16, 10, this));
    }
    column->addStretch(1);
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
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
}

// ---- Page

DockerPage::DockerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("docker-page");
    setAccessibleName("Docker");
    auto* main = new QWidget();
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    auto* toolbar = new QWidget(main);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(24, 12, 24, 0);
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

void DockerPage::setInventory(std::optional<DockerInventory> inventory, std::optional<bool> isAvailable, bool isLoading)
{
    inventory_ = std::move(inventory);
    isAvailable_ = isAvailable;
    isLoading_ = isLoading;
    rebuild();
}

void DockerPage::setEngineNote(std::optional<std::string> note)
{
    engineNote_ = std::move(note);
    rebuild();
}

void DockerPage::setTicks(DockerIDSet deselected, DockerIDSet tickedVolumes)
{
    if (deselected == deselected_ && tickedVolumes == tickedVolumes_) return;
    deselected_ = std::move(deselected);
    tickedVolumes_ = std::move(tickedVolumes);
    rebuild();
}

void DockerPage::setCacheHistory(std::vector<charts::TrendPoint> points)
{
    cache_ = std::move(points);
    rebuild();
}

void DockerPage::setReliefRunning(bool running)
{
    reliefRunning_ = running;
    updateBar();
}

void DockerPage::setNow(records::Date now)
{
    now_ = now;
    rebuild();
}

void DockerPage::setCalendar(ActivityCalendar calendar)
{
    calendar_ = std::move(calendar);
    rebuild();
}

void DockerPage::setShowsEveryItem(bool shows)
{
    if (!inventory_) return;
    showsEveryItem_ = shows;
    // The lanes come back collapsed after the list.
    expanded_ = {};
    forgetScroll();
    rebuild();
}

// Another view of the page opens at its top.
void DockerPage::forgetScroll()
{
    pendingScroll_.reset();
    if (auto* shown = qobject_cast<QScrollArea*>(content_)) shown->verticalScrollBar()->setValue(0);
}

void DockerPage::setTab(DockerEveryItem::Tab tab)
{
    tab_ = tab;
    forgetScroll();
    rebuild();
}

void DockerPage::tick(const std::string& id, bool ticked, bool isVolume)
{
    if (isVolume) emit tickedVolumesRequested(withTick(tickedVolumes_, id, ticked));
    else emit deselectedRequested(withTick(deselected_, id, !ticked));
}

void DockerPage::rebuild()
{
    laneCards_.clear();
    itemRows_.clear();
    // A tick rebuilds the page; the new page opens where the user was reading, not at the top.
    // Two rebuilds in a row keep the place the first one is still on its way back to.
    int scrolledTo = pendingScroll_.value_or(0);
    if (auto* shown = qobject_cast<QScrollArea*>(content_); shown && !pendingScroll_)
        scrolledTo = shown->verticalScrollBar()->value();
    pendingScroll_.reset();
    if (content_) {
        body_->removeWidget(content_);
        retire(content_);
        content_ = nullptr;
    }
    lanes_ = inventory_ ? DockerLanes(*inventory_, now_) : DockerLanes();
    everyItem_->setText(q(PageTexts::everyItemTitle(showsEveryItem_)));
    everyItem_->setToolTip(q(PageTexts::everyItemHelp(showsEveryItem_)));
    everyItem_->setEnabled(inventory_.has_value());
    refresh_->setEnabled(!isLoading_);

    switch (state()) {
    case PageTexts::State::empty:
        content_ = new KVEmptyState(PageTexts::emptyTitle, "shippingbox", QString(PageTexts::emptyDetail), std::nullopt, {});
        content_->setObjectName("docker-empty");
        break;
    case PageTexts::State::notRunning:
        content_ = new KVEmptyState(PageTexts::notRunningTitle, "shippingbox", q(PageTexts::notRunningDetail(engineNote_)),
                                    QString("Try Again"), [this] { emit refreshRequested(); });
        content_->setObjectName("docker-not-running");
        break;
    case PageTexts::State::asking: {
        auto* asking = new QWidget();
        auto* layout = new QVBoxLayout(asking);
        layout->addStretch(1);
        auto* spinner = new QProgressBar(asking);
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
    case PageTexts::State::content: {
        auto* scroll = new QScrollArea();
        scroll->setObjectName("docker-content");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* centre = new QWidget();
        auto* centreLayout = new QHBoxLayout(centre);
        centreLayout->setContentsMargins(0, 0, 0, 0);
        auto* column = new QWidget(centre);
        column->setMaximumWidth(980);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(24, 24, 24, 24);
        columnLayout->setSpacing(18);
        if (showsEveryItem_) {
            columnLayout->addWidget(everyItemList());
        } else {
            columnLayout->addWidget(cards());
            columnLayout->addWidget(laneGrid());
        }
        columnLayout->addStretch(1);
        centreLayout->addWidget(column, 1);
        scroll->setWidget(centre);
        // Set after setWidget, which turns it on: the page background shows through.
        centre->setAutoFillBackground(false);
        content_ = scroll;
        if (scrolledTo > 0) {
            // The range is known only once the new column is laid out.
            pendingScroll_ = scrolledTo;
            auto* bar = scroll->verticalScrollBar();
            auto restore = std::make_shared<QMetaObject::Connection>();
            *restore = connect(bar, &QScrollBar::rangeChanged, bar, [this, bar, scrolledTo, restore](int, int maximum) {
                bar->setValue(std::min(scrolledTo, maximum));
                if (maximum < scrolledTo) return;
                pendingScroll_.reset();
                QObject::disconnect(*restore);
            });
        }
        break;
    }
    }
    body_->addWidget(content_);
    barHolder_->setVisible(state() == PageTexts::State::content);
    updateBar();
}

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
        auto* value = new KVText(q(byteText(texts[i].bytes)), KVFont::lexend(20, QFont::Bold),
                                 i == 0 ? KVSystemColor::label : colors[i], entry);
        value->setTabularDigits(true);
        entryLayout->addWidget(value);
        entry->setAccessibleName(q(texts[i].label + " " + byteText(texts[i].bytes)));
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
    const bool reclaimable = std::any_of(lanes_.safe.begin(), lanes_.safe.end(),
                                         [](const Row& r) { return r.kind == DockerLanes::Kind::buildCache; });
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

QWidget* DockerPage::laneGrid()
{
    auto* grid = new QWidget();
    grid->setObjectName("docker-lanes");
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    const std::array<std::pair<Lane, const std::vector<Row>*>, 3> lanes{
        {{Lane::safe, &lanes_.safe}, {Lane::check, &lanes_.check}, {Lane::kept, &lanes_.kept}}};
    // As many 270-point columns as the page's 980-point column holds.
    const int columns = laneColumns();
    shownColumns_ = columns;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const auto lane = lanes[i].first;
        auto* card = new DockerLaneCard(lane, *lanes[i].second, expanded_[i], deselected_, tickedVolumes_, grid);
        connect(card, &DockerLaneCard::tickRequested, this,
                [this, lane](const std::string& id, bool ticked) { tick(id, ticked, lane == Lane::check); });
        connect(card, &DockerLaneCard::showAllToggled, this, [this, i] {
            expanded_[i] = !expanded_[i];
            rebuild();
        });
        layout->addWidget(card, static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
        laneCards_.push_back(card);
    }
    for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
    return grid;
}

QWidget* DockerPage::everyItemList()
{
    auto* box = new QWidget();
    box->setObjectName("docker-every-item-list");
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    QStringList titles;
    int current = 0;
    for (std::size_t i = 0; i < DockerEveryItem::allTabs.size(); ++i) {
        titles << q(DockerEveryItemTexts::tabTitle(DockerEveryItem::allTabs[i]));
        if (DockerEveryItem::allTabs[i] == tab_) current = static_cast<int>(i);
    }
    // The design's capsule segmented control, at its natural size.
    auto* picker = new KVSegmentedPicker(titles, current, box);
    picker->setObjectName("docker-tabs");
    picker->setAccessibleName("Show");
    for (std::size_t i = 0; i < DockerEveryItem::allTabs.size(); ++i)
        picker->segment(static_cast<int>(i))->setObjectName(q("docker-tab-" + std::string(rawValue(DockerEveryItem::allTabs[i]))));
    connect(picker, &KVSegmentedPicker::currentChanged, this,
            [this](int index) { setTab(DockerEveryItem::allTabs[static_cast<std::size_t>(index)]); });
    layout->addWidget(picker, 0, Qt::AlignLeft);

    auto* entries = new QWidget();
    auto* entryLayout = new QVBoxLayout(entries);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(0);
    const auto items = DockerEveryItem::items(tab_, *inventory_, lanes_);
    if (items.empty()) {
        auto* nothing = meta(DockerEveryItemTexts::nothingHere, entries);
        nothing->setObjectName("docker-nothing-here");
        entryLayout->addWidget(inset(nothing, 16, 14, entries));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (i > 0) entryLayout->addWidget(divider(entries));
        const auto box = item.tick == DockerEveryItem::Tick::locked ? DockerRow::Box::locked : DockerRow::Box::enabled;
        auto* row = new DockerRow(item.id, q(item.name), q(item.detail), item.bytes, item.monospaced, box,
                                  DockerEveryItemTexts::isTicked(item, deselected_, tickedVolumes_), entries);
        row->setMinimumHeight(52);
        row->setStatus(q(DockerEveryItemTexts::statusTitle(item.status)), statusColor(item.status));
        if (item.tick == DockerEveryItem::Tick::locked) row->checkBox()->setToolTip(DockerEveryItemTexts::lockedHelp);
        if (item.tick == DockerEveryItem::Tick::volume)
            row->checkBox()->setAccessibleDescription(DockerLaneTexts::volumeHint);
        const bool isVolume = item.tick == DockerEveryItem::Tick::volume;
        connect(row, &DockerRow::tickRequested, this,
                [this, isVolume](const std::string& id, bool ticked) { tick(id, ticked, isVolume); });
        entryLayout->addWidget(row);
        itemRows_.push_back(row);
    }
    auto* card = kvCard(entries, 20, 0, false);
    card->setObjectName("docker-every-item-card");
    layout->addWidget(card);
    auto* note = meta(DockerEveryItemTexts::note, box);
    note->setObjectName("docker-every-item-note");
    layout->addWidget(note);
    return box;
}

int DockerPage::laneColumns() const
{
    const int available = std::min(std::max(width(), 0), 980) - 48;
    return std::max(1, std::min(3, (available + 14) / (270 + 14)));
}

void DockerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lanes flow into as many columns as fit.
    if (!laneCards_.empty() && laneColumns() != shownColumns_) rebuild();
}

void DockerPage::updateBar()
{
    const auto safe = lanes_.selected(deselected_);
    const auto volumes = lanes_.selectedVolumes(tickedVolumes_);
    const auto bar = PageTexts::bar(safe, volumes, reliefRunning_);
    bar_->setCount(q(bar.count));
    bar_->setNote(q(bar.note));
    bar_->setTitle(q(bar.title));
    bar_->setActionEnabled(bar.isEnabled && state() == PageTexts::State::content);
}

void DockerPage::clean()
{
    const auto safe = lanes_.selected(deselected_);
    const auto volumes = lanes_.selectedVolumes(tickedVolumes_);
    if (!PageTexts::bar(safe, volumes, reliefRunning_).isEnabled || state() != PageTexts::State::content) return;
    if (volumes.empty()) {
        send(safe, {});
        return;
    }
    const auto dialog = PageTexts::volumeDialog(volumes);
    delete confirm_;
    // Volume names are Docker's: the whole message is plain text.
    confirm_ = new QMessageBox(QMessageBox::Warning, q(dialog.title), QString(), QMessageBox::Cancel, this);
    confirm_->setObjectName("docker-volume-confirmation");
    confirm_->setTextFormat(Qt::PlainText);
    confirm_->setText(q(dialog.title + "\n\n" + dialog.message));
    auto* remove = confirm_->addButton(q(dialog.confirm), QMessageBox::DestructiveRole);
    remove->setObjectName("docker-volume-remove");
    connect(remove, &QPushButton::clicked, this, [this] {
        send(lanes_.selected(deselected_), lanes_.selectedVolumes(tickedVolumes_));
    });
    confirm_->setWindowModality(Qt::WindowModal);
    confirm_->open();
}

void DockerPage::send(const std::vector<Row>& safe, const std::vector<Row>& volumes)
{
    const auto request = PageTexts::cleanRequest(safe, volumes);
    emit cleanUpDockerRequested(request.imageIDs, request.buildCache, request.volumeNames);
}

} // namespace korvane::desktop
