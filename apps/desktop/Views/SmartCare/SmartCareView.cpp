/*
 * Draws the Smart Care page from one state value: the watch card, two tiles, the weekly chart, the
 * Autopilot rules and the noticed insights. The constructor builds the fixed frame once; after
 * that setState stores a new state and runs rebuild, which remakes a part when its key changes and
 * otherwise updates it in place. Clicks don't alter the state here: they leave as signals, and the
 * page follows when the next state arrives. The view itself keeps the hovered week, shared by
 * chart and readout, and whether the two bottom cards are stacked.
 */
#include "Views/SmartCare/SmartCareView.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVDot.hpp"
#include "Views/DesignSystem/KVLayout.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVKeyedRows.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/StatTile.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

using P = SmartCarePresentation;

QString us(const char* text) { return QString::fromUtf8(text); }

KVText* text(const QString& value, const QFont& font, const KVDynamicColor& color, const QString& name = {})
{
    auto* label = new KVText(value, font, color);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// The six-hour ring of the watch card, the shield in its centre.
class WatchRing : public QWidget {
public:
    // Called on every rebuild while the ring is shown, so an unchanged fraction returns before it
    // costs a repaint.
    void setFraction(double fraction)
    {
        if (fraction == fraction_) return;
        fraction_ = fraction;
        update();
    }

    explicit WatchRing(double fraction) : fraction_(fraction)
    {
        setFixedSize(72, 72);
        setObjectName(QStringLiteral("smart-care-ring"));
        auto* shield = new KVSymbolView(QStringLiteral("checkmark.shield.fill"), KVKindColor::free, 26, this);
        // Centres the 26-pixel symbol in the 72-pixel square: (72 - 26) / 2 = 23. Change the three
        // numbers together.
        shield->move(23, 23);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 6 wide and drawn centred on the ellipse, so an inset of 3 keeps its outer
        // half inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(kvColor(KVKindColor::free, 0.18), 6, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(ring);
        // At zero the pale track stands alone; the round-capped arc is left out altogether.
        if (fraction_ <= 0) return;
        painter.setPen(QPen(kvColor(KVKindColor::free), 6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise.
        // So 90 * 16 starts at the top and the minus sign runs clockwise: a fraction of 0.25 gives
        // a span of -1440, which ends at three o'clock.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction_ * 360 * 16));
    }

private:
    double fraction_;
};

// The caller picks the highlight colour, so the same highlighted flag can read as good news on the
// month tile and as danger on the disk tile. Without the flag the value goes back to the label
// colour, which undoes an earlier highlight.
void setTile(StatTile* tile, const P::Tile& values, const KVDynamicColor& highlight)
{
    tile->setLabel(q(values.label));
    tile->setValue(q(values.value));
    tile->setFootnote(q(values.footnote));
    tile->setColor(values.isHighlighted ? highlight : KVSystemColor::label);
}

// One Autopilot rule: its tile, title and detail, and its switch. The setting owns the value: a
// click asks for the other value and the switch shows the rule's until the rule comes back.
class RuleRow final : public QWidget {
public:
    // Takes just the name, symbol and colour from the rule. The title, detail and switch stay
    // blank until set() runs, so a new row needs that call before it is shown.
    RuleRow(const P::Rule& rule, std::function<void(int rule, bool isOn)> change) : change_(std::move(change))
    {
        setObjectName(q("autopilot-rule-" + rule.name));
        auto* rowLayout = hbox(this, 12, {0, 10, 0, 10});
        tile_ = new IconTile(q(rule.symbol), rule.color, 28);
        rowLayout->addWidget(tile_);
        auto* texts = new QWidget();
        auto* textLayout = vbox(texts, 2);
        // Half the page wide in the smallest window: the rule's texts wrap there, never cut.
        title_ = text({}, KVType::bodyMedium(), KVSystemColor::label, QStringLiteral("autopilot-rule-title"));
        title_->setWordWrap(true);
        textLayout->addWidget(title_);
        detail_ = text({}, KVType::meta(), KVSystemColor::secondaryLabel, QStringLiteral("autopilot-rule-detail"));
        detail_->setTabularDigits(true);
        detail_->setWordWrap(true);
        textLayout->addWidget(detail_);
        rowLayout->addWidget(texts, 1);
        rowLayout->addSpacing(8);
        toggle_ = new QCheckBox();
        toggle_->setObjectName(QStringLiteral("autopilot-switch"));
        connect(toggle_, &QCheckBox::clicked, this, [this] {
            // The check box has already flipped itself when clicked arrives, so it is put back
            // first. The order matters: if change_ leads straight to a new state, set() shows the
            // new value, and a reset after it would overwrite that with the old one.
            toggle_->setChecked(isOn_);
            change_(id_, !isOn_);
        });
        rowLayout->addWidget(toggle_);
    }

    // Keeps the id and value for the click handler, which asks for the opposite of isOn_. Setting
    // the check box from code emits no clicked signal, so following the state never sends a
    // request back.
    void set(const P::Rule& rule)
    {
        id_ = static_cast<int>(rule.id);
        isOn_ = rule.isOn;
        tile_->setSymbol(q(rule.symbol));
        tile_->setColor(rule.color);
        title_->setText(q(rule.title));
        detail_->setText(q(rule.detail));
        toggle_->setAccessibleName(q(rule.title));
        toggle_->setChecked(rule.isOn);
        toggle_->setEnabled(rule.isEnabled);
    }

private:
    std::function<void(int, bool)> change_;
    int id_ = 0;
    bool isOn_ = false;
    IconTile* tile_;
    KVText* title_;
    KVText* detail_;
    QCheckBox* toggle_;
};

} // namespace

RecoveredWeeksChart::RecoveredWeeksChart(std::vector<CareRecovery::Week> weeks, QLocale locale, QWidget* parent)
    : QWidget(parent), weeks_(std::move(weeks)), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("smart-care-weeks-chart"));
    setMinimumHeight(170);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // select nothing.
    setMouseTracking(true);
    setAccessibleName(us(P::weeksTitle));
}

// Moves within one column give the same date and stop here, so listeners hear of a change once per
// column, not once per pixel.
void RecoveredWeeksChart::setSelected(std::optional<records::Date> selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    update();
    emit selectedChanged();
}

// Shared by painting and hit testing, so the pointer picks the column it is over. The 56 on the
// right holds a gap of 6 and labels 50 wide. At the minimum height of 170 the plot runs from 8 to
// 126, the week labels from 130 to 146 and the legend from 154 to 170.
QRectF RecoveredWeeksChart::plotRect() const
{
    // Room for the legend and week labels below, the value labels on the trailing side.
    // The top label is centred on the top line: half a line of room above it.
    return QRectF(0, 8, width() - 56, height() - 52);
}

// Scales to the tallest whole column, manual and Autopilot bytes added, because the two are drawn
// stacked. Scaling to the larger series alone could let a column run past the top line.
SmartCarePresentation::WeekAxis RecoveredWeeksChart::axis() const
{
    double most = 0;
    for (const auto& week : weeks_) most = std::max(most, static_cast<double>(week.manualBytes + week.autopilotBytes));
    return P::weekAxis(most, locale_);
}

void RecoveredWeeksChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const auto scale = axis();
    const double top = scale.topBytes;
    painter.setFont(KVType::caption());
    // Grid and value labels on the trailing side.
    for (int i = 0; i <= 4; ++i) {
        // Five lines from bottom to top, each with the axis label of the same index, so the axis
        // must supply at least five labels. In a plot from 8 to 126, i = 2 lies at 126 - 118 * 2 /
        // 4 = 67.
        const double y = plot.bottom() - plot.height() * i / 4;
        painter.setPen(QPen(kvColor(KVSystemColor::label, 0.06), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        painter.drawText(QRectF(plot.right() + 6, y - 8, 50, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         q(scale.labels[static_cast<std::size_t>(i)]));
    }
    const auto shown = P::shownWeek(weeks_, selected_);
    // Each week gets an equal share of the width. mouseMoveEvent divides the plot the same way, so
    // the two must change together.
    const double slot = weeks_.empty() ? 0 : plot.width() / static_cast<double>(weeks_.size());
    for (std::size_t i = 0; i < weeks_.size(); ++i) {
        const auto& week = weeks_[i];
        // Leaves 3 pixels free on either side, so neighbouring columns stand 6 apart.
        const QRectF column(plot.left() + slot * static_cast<double>(i) + 3, plot.top(), slot - 6, plot.height());
        const double manual = static_cast<double>(week.manualBytes) / top * plot.height();
        const double autopilot = static_cast<double>(week.autopilotBytes) / top * plot.height();
        // Columns fade only while a week is selected, and then all but the shown one. With no
        // selection every column keeps full strength, even though the readout may still describe a
        // week.
        const qreal opacity = selected_ && shown != i ? 0.45 : 1.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(KVColor::accent, opacity));
        painter.drawRect(QRectF(column.left(), plot.bottom() - manual, column.width(), manual));
        painter.setBrush(kvColor(KVKindColor::free, opacity));
        // Starts where the manual bar ends, so the height of both together is the week's total.
        // With a top of 100, 30 manual and 20 Autopilot bytes fill the lower 30 percent and the
        // next 20.
        painter.drawRect(QRectF(column.left(), plot.bottom() - manual - autopilot, column.width(), autopilot));
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        // The label's box reaches 6 pixels past the bar on both sides, as a day's text can be
        // wider than a narrow column.
        painter.drawText(QRectF(column.left() - 6, plot.bottom() + 4, column.width() + 12, 16), Qt::AlignHCenter | Qt::AlignTop,
                         q(P::weekDay(week.start, locale_)));
    }
    // Legend.
    qreal x = 0;
    const qreal y = height() - 16;
    for (const auto& [label, color] : {std::pair{P::manualSeries, &KVColor::accent}, std::pair{P::autopilotSeries, &KVKindColor::free}}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(*color));
        painter.drawEllipse(QRectF(x, y + 4, 8, 8));
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        const QString name = us(label);
        painter.drawText(QPointF(x + 12, y + 12), name);
        // Steps past the dot and its gap (12), the measured name and 16 of space, so the second
        // entry follows the first whatever the length of its text.
        x += 12 + painter.fontMetrics().horizontalAdvance(name) + 16;
    }
}

void RecoveredWeeksChart::mouseMoveEvent(QMouseEvent* event)
{
    const QRectF plot = plotRect();
    // Outside the plot, over the value labels or the legend for instance, the selection is
    // cleared. The empty check also protects the division and the size() - 1 below, which would
    // wrap around for no weeks.
    if (weeks_.empty() || !plot.contains(event->position())) {
        setSelected(std::nullopt);
        return;
    }
    // With 8 weeks on a plot 400 wide a column takes 50, so 120 from the left gives index 2. The
    // plot's right edge still counts as inside and would give 8, hence the cap at the last index,
    // 7.
    const auto index = std::min(weeks_.size() - 1, static_cast<std::size_t>((event->position().x() - plot.left()) /
                                                                          (plot.width() / static_cast<double>(weeks_.size()))));
    // 302,400 seconds are three and a half days. The selection is thus a moment in the middle of
    // the week, well away from the boundary it shares with the week before.
    setSelected(weeks_[index].start.addingTimeInterval(302'400));
}

void RecoveredWeeksChart::leaveEvent(QEvent*) { setSelected(std::nullopt); }

SmartCareView::SmartCareView(CareCalendar calendar, QLocale locale, QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("smart-care"));
    auto* page = new QWidget();
    layout_ = vbox(page, 0);
    auto* scroll = kvScrollArea();
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    // The page background shows through; setWidget would fill it.
    page->setAutoFillBackground(false);
    vbox(this, 0)->addWidget(new KVPageBackground(scroll));
    // build must come first, since rebuild fills the parts it creates without testing for them,
    // and layout_ must exist before either because build adds the content to it.
    build();
    rebuild();
}

void SmartCareView::setState(SmartCareState state)
{
    state_ = std::move(state);
    rebuild();
}

void SmartCareView::build()
{
    auto* column = new QWidget();
    // fitBottom works with this maximum and with the side margins of 24 on the next line; a change
    // here has to be made there too.
    column->setMaximumWidth(980);
    auto* stack = vbox(column, 20, {24, 8, 24, 48});

    auto* top = new QWidget();
    auto* topLayout = hbox(top, 14);
    watch_ = new KVKeyedPart();
    watch_->setMinimumWidth(280);
    topLayout->addWidget(watch_, 1);
    // Both tiles start blank and live as long as the page; rebuild gives them their values through
    // setTile.
    month_ = new StatTile({}, {}, {}, KVSystemColor::label);
    month_->setObjectName(QStringLiteral("smart-care-month"));
    topLayout->addWidget(month_, 0, Qt::AlignVCenter);
    disk_ = new StatTile({}, {}, {}, KVSystemColor::label);
    disk_->setObjectName(QStringLiteral("smart-care-disk"));
    topLayout->addWidget(disk_, 0, Qt::AlignVCenter);
    stack->addWidget(top);
    weeks_ = new KVKeyedPart();
    stack->addWidget(weeks_);
    auto* bottom = new QWidget();
    bottom->setObjectName(QStringLiteral("smart-care-bottom"));
    auto* bottomLayout = hbox(bottom, 14);
    bottom_ = bottom;
    bottomLayout->addWidget(autopilotCard(), 1, Qt::AlignTop);
    noticed_ = new KVKeyedPart();
    bottomLayout->addWidget(noticed_, 1, Qt::AlignTop);
    stack->addWidget(bottom);
    stack->addStretch(1);

    content_ = new QWidget();
    auto* centring = hbox(content_, 0);
    // The column takes the whole width until it reaches its maximum; the space beyond that goes to
    // the two stretches in equal parts, which centres it.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    layout_->addWidget(content_);
}

void SmartCareView::rebuild()
{
    // Each part keeps its widgets while what it shows stays; what changes with the clock is set in place.
    watch_->show(state_.smartScan, [this] { return watchCard(); });
    // Both are null while scanning is off. The cast holds because watchCard assigns nothing but a
    // WatchRing to watchRing_.
    if (watchRing_ && watchStatus_) {
        static_cast<WatchRing*>(watchRing_)->setFraction(P::ringFraction(state_.nextSmartScanAt, state_.now));
        watchStatus_->setText(q(P::watchStatus(state_.isMeasuring, state_.nextSmartScanAt, state_.now)));
    }
    setTile(month_, P::monthTile(state_.month), KVKindColor::free);
    setTile(disk_, P::diskTile(state_.volume, state_.free), KVKindColor::danger);

    // Keyed by the weeks, since the chart receives them when it is made. A state with the same
    // weeks leaves the chart, and any hover on it, alone.
    weeks_->show(state_.weeks, [this] { return weeksCard(); });
    refreshReadout();

    const auto rules = P::rules(state_.rules, state_.now, calendar_, locale_);
    std::vector<std::string> names;
    for (const auto& rule : rules) names.push_back(rule.name);
    // Rows are matched by rule name, so a switch keeps its widget, and with it the keyboard focus,
    // while its texts and value are refreshed from the rule at the same index.
    rules_->syncRows(
        names,
        [&](const std::string& name) {
            // Dereferenced without a check: the name comes from the list just filled from these
            // same rules.
            const auto rule = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.name == name; });
            return new RuleRow(*rule, [this](int id, bool isOn) { emit ruleChangeRequested(id, isOn); });
        },
        [&](QWidget* row, std::size_t i) { static_cast<RuleRow*>(row)->set(rules[i]); });
    const auto pause = P::pauseLine(state_.pausedUntil, state_.now, locale_);
    // The line's text is the key, so new wording makes a new line and no pause leaves none. The
    // maker holds its own copy of the text.
    pause_->show(pause, [this, pause]() -> QWidget* { return pause ? pauseLine(*pause) : nullptr; });
    // isLooking belongs to the key because the placeholder's title depends on it even when the
    // insights are unchanged.
    noticed_->show(std::pair{state_.insights, state_.isLooking}, [this] { return noticedCard(); });
    // Comes last because it measures the insight rows, which the call above may just have
    // replaced.
    fitBottom();
}

// Works from size hints and font metrics, not from the widths the rows have now, so the answer
// doesn't swing with the arrangement that fitBottom chooses from it. With no insight rows the
// padding alone is returned.
int SmartCareView::noticedNeed() const
{
    // What the widest insight row needs to show its title on at most two lines, its detail on one
    // and its size and buttons whole, with the card's padding around it.
    int widest = 0;
    if (!bottom_) return widest;
    for (const auto* entry : bottom_->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^insight-")),
                                                           Qt::FindChildrenRecursively)) {
        const auto* row = qobject_cast<const QBoxLayout*>(entry->layout());
        // The name pattern also matches parts inside a row, such as insight-size and
        // insight-action. Only the row itself has the texts widget as a direct child, so the
        // others drop out here.
        if (!row || !entry->findChild<QWidget*>(QStringLiteral("insight-texts"), Qt::FindDirectChildrenOnly)) continue;
        int need = 0;
        for (int i = 0; i < row->count(); ++i) {
            auto* item = row->itemAt(i);
            if (item->widget() && item->widget()->objectName() == QStringLiteral("insight-texts")) {
                const auto* title = item->widget()->findChild<QLabel*>();
                const auto* detail = item->widget()->findChild<KVText*>(QStringLiteral("insight-detail"));
                const int titleWidth = title ? QFontMetrics(title->font()).horizontalAdvance(title->text()) : 0;
                // Two lines hold a title as long as half of it and the word that doesn't fit at the break.
                need += std::max(detail ? detail->sizeHint().width() : 0, titleWidth / 2 + 48);
            } else {
                need += item->sizeHint().width();
            }
            // Added after every item, the last one too, so the sum leans to the wide side by one
            // gap. A title 300 wide needs 300 / 2 + 48 = 198, and a detail 180 wide doesn't raise
            // that.
            need += row->spacing();
        }
        widest = std::max(widest, need);
    }
    // 18 on each side is the figure noticedCard passes to kvCard; keep the two equal.
    return widest + 2 * 18;
}

void SmartCareView::fitBottom()
{
    if (!bottom_) return;
    auto* row = static_cast<QBoxLayout*>(bottom_->layout());
    // Side by side while the Noticed card keeps room for its rows, else the cards one above the other.
    const int column = std::min(std::max(width(), 0), 980) - 48;
    // Each card gets half of what the gap leaves. For a need of 450, a view 900 wide gives a
    // column of 852 and halves of 419, so the cards stack; at 1200 the column is capped at 932,
    // the halves are 459 and they stand side by side.
    const bool stack = (column - row->spacing()) / 2 < noticedNeed();
    // Runs on every resize and every rebuild, so the layout's direction is touched only when the
    // answer changes.
    if (stack == stackedBottom_) return;
    stackedBottom_ = stack;
    row->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void SmartCareView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width has changed but the state hasn't, so this fits the cards again without a rebuild.
    fitBottom();
}

QWidget* SmartCareView::watchCard()
{
    auto* body = new QWidget();
    auto* layout = hbox(body, 16);
    // Cleared before either branch: the off state has no ring or status line, and rebuild would
    // otherwise go on updating those of the card being replaced.
    watchRing_ = nullptr;
    watchStatus_ = nullptr;
    if (state_.smartScan) {
        auto* ring = new WatchRing(P::ringFraction(state_.nextSmartScanAt, state_.now));
        watchRing_ = ring;
        layout->addWidget(ring);
        auto* texts = new QWidget();
        auto* textLayout = vbox(texts, 4);
        // Beside the two tiles in the smallest window the card is narrow: its texts wrap, never cut.
        auto* title = text(us(P::watchingTitle), KVType::section(), KVSystemColor::label, QStringLiteral("smart-care-watch-title"));
        title->setWordWrap(true);
        textLayout->addWidget(title);
        auto* status = text(q(P::watchStatus(state_.isMeasuring, state_.nextSmartScanAt, state_.now)), KVType::meta(),
                            KVSystemColor::secondaryLabel, QStringLiteral("smart-care-watch-status"));
        status->setTabularDigits(true);
        status->setWordWrap(true);
        textLayout->addWidget(status);
        watchStatus_ = status;
        layout->addWidget(texts, 1, Qt::AlignVCenter);
    } else {
        auto* mark = new QWidget();
        // As large as the ring, so the texts begin at the same place in both states. The symbol of
        // 30 is centred by (72 - 30) / 2 = 21.
        mark->setFixedSize(72, 72);
        auto* shield = new KVSymbolView(QStringLiteral("shield.slash"), KVSystemColor::secondaryLabel, 30, mark);
        shield->move(21, 21);
        layout->addWidget(mark);
        auto* texts = new QWidget();
        auto* textLayout = vbox(texts, 6);
        textLayout->addWidget(text(us(P::offTitle), KVType::section(), KVSystemColor::label));
        textLayout->addWidget(text(us(P::offDetail), KVType::meta(), KVSystemColor::secondaryLabel));
        // Only asks. The card changes to the ring once a state with smartScan set arrives.
        auto* turnOn = new KVButton(us(P::turnOnTitle), KVButton::Style::prominent,
                                    [this] { emit turnOnSmartScanRequested(); });
        turnOn->setObjectName(QStringLiteral("smart-care-turn-on"));
        turnOn->setAccessibleName(us(P::turnOnTitle));
        textLayout->addWidget(turnOn, 0, Qt::AlignLeft);
        layout->addWidget(texts, 0, Qt::AlignVCenter);
    }
    // The texts of the on state take the room first (their stretch), so they wrap only when they must.
    layout->addStretch(0);
    auto* card = kvCard(body, 24, 18, state_.smartScan);
    card->setObjectName(QStringLiteral("smart-care-watch"));
    return card;
}

// Called after a rebuild, when the card is made and when the hover moves, as the text depends on
// both the weeks and the selection. With no week to show it is emptied, so no old figure stays
// behind.
void SmartCareView::refreshReadout()
{
    if (!readout_) return;
    const auto shown = P::shownWeek(state_.weeks, selectedWeek_);
    readout_->setText(shown ? q(P::weekReadout(state_.weeks[*shown], locale_)) : QString());
}

QWidget* SmartCareView::weeksCard()
{
    auto* body = new QWidget();
    auto* layout = vbox(body, 14);
    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 8);
    headerLayout->addWidget(text(us(P::weeksTitle), KVType::section(), KVSystemColor::label));
    headerLayout->addStretch(1);
    readout_ = text({}, KVType::meta(), KVSystemColor::secondaryLabel, QStringLiteral("smart-care-week-readout"));
    readout_->setTabularDigits(true);
    headerLayout->addWidget(readout_);
    layout->addWidget(header);
    refreshReadout();
    if (!P::hasRecovery(state_.weeks)) {
        auto* empty = text(us(P::noRecovery), KVType::meta(), KVSystemColor::secondaryLabel,
                           QStringLiteral("smart-care-no-recovery"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setMinimumHeight(80);
        layout->addWidget(empty);
    } else {
        auto* chart = new RecoveredWeeksChart(state_.weeks, locale_);
        // Hands a new chart the selection the view remembers, so the dimmed columns and the
        // readout agree. It is set before the connection below, so restoring it doesn't come back
        // as a change.
        chart->setSelected(selectedWeek_);
        connect(chart, &RecoveredWeeksChart::selectedChanged, this, [this, chart] {
            selectedWeek_ = chart->selected();
            refreshReadout();
        });
        layout->addWidget(chart);
    }
    auto* card = kvCard(body, 20, 18, false);
    card->setObjectName(QStringLiteral("smart-care-weeks"));
    return card;
}

// Called once, from build, and not remade later as the keyed cards are. It leaves rules_ and
// pause_ empty for rebuild to fill, so both must be created here.
QWidget* SmartCareView::autopilotCard()
{
    auto* body = new QWidget();
    auto* layout = vbox(body, 10);
    layout->addWidget(text(us(P::autopilotTitle), KVType::section(), KVSystemColor::label));
    rules_ = new KVList();
    layout->addWidget(rules_);
    pause_ = new KVKeyedPart();
    layout->addWidget(pause_);
    auto* footer = text(us(P::autopilotFooter), KVType::caption(), KVSystemColor::secondaryLabel);
    footer->setWordWrap(true);
    layout->addWidget(footer);
    auto* card = kvCard(body, 20, 18, false);
    card->setObjectName(QStringLiteral("smart-care-autopilot"));
    return card;
}

QWidget* SmartCareView::pauseLine(const std::string& pause)
{
    auto* line = new QWidget();
    line->setObjectName(QStringLiteral("autopilot-pause"));
    auto* lineLayout = hbox(line, 6);
    lineLayout->addWidget(new KVSymbolView(QStringLiteral("pause.circle"), KVSystemColor::label, 13));
    lineLayout->addWidget(text(q(pause), KVType::meta(), KVSystemColor::label));
    lineLayout->addStretch(1);
    // Sends the request and leaves the line in place; it goes when a later state yields no pause
    // line.
    auto* resume = new KVButton(us(P::resumeTitle), KVButton::Style::borderless, [this] { emit resumeAutopilotRequested(); });
    resume->setObjectName(QStringLiteral("autopilot-resume"));
    resume->setAccessibleName(us(P::resumeTitle));
    lineLayout->addWidget(resume);
    return line;
}

QWidget* SmartCareView::noticedCard()
{
    auto* body = new QWidget();
    auto* layout = vbox(body, 10);
    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 6);
    headerLayout->addWidget(text(us(P::noticedTitle), KVType::section(), KVSystemColor::label));
    if (const auto count = P::noticedCount(state_.insights.size())) {
        auto* label = text(q(*count), KVType::section(), KVSystemColor::secondaryLabel, QStringLiteral("noticed-count"));
        label->setTabularDigits(true);
        headerLayout->addWidget(label);
    }
    headerLayout->addStretch(1);
    layout->addWidget(header);
    if (state_.insights.empty()) {
        auto* placeholder = new QWidget();
        placeholder->setObjectName(QStringLiteral("noticed-placeholder"));
        placeholder->setMinimumHeight(160);
        auto* placeLayout = vbox(placeholder, 6);
        placeLayout->addStretch(1);
        placeLayout->addWidget(new KVSymbolView(QStringLiteral("checkmark.circle"), KVKindColor::free, 26), 0,
                               Qt::AlignHCenter);
        const auto title = P::placeholderTitle(state_.isLooking);
        placeLayout->addWidget(text(q(title), KVType::bodyMedium(), KVSystemColor::label), 0, Qt::AlignHCenter);
        placeLayout->addWidget(text(us(P::placeholderDetail), KVType::meta(), KVSystemColor::secondaryLabel), 0,
                               Qt::AlignHCenter);
        placeLayout->addStretch(1);
        placeholder->setAccessibleName(q(title) + QStringLiteral(", ") + us(P::placeholderDetail));
        layout->addWidget(placeholder);
    } else {
        auto* list = new KVList();
        for (const auto& insight : state_.insights) {
            auto* entry = new QWidget();
            // The prefix is what noticedNeed searches for, and the texts widget below must stay a
            // direct child under its own name. Renaming either would drop the row from the width
            // calculation.
            entry->setObjectName(q("insight-" + insight.id));
            auto* rowLayout = hbox(entry, 12, {0, 10, 0, 10});
            rowLayout->addWidget(new KVDot(P::kindColor(insight.kind), 8));
            auto* texts = new QWidget();
            texts->setObjectName(QStringLiteral("insight-texts"));
            auto* textLayout = vbox(texts, 2);
            auto* title = new PlainLabel(q(insight.title), KVType::bodyMedium(), KVSystemColor::label);
            title->setWordWrap(true);
            // Room for two lines and 2 pixels to spare, matching the two lines noticedNeed allows
            // for a title.
            title->setMaximumHeight(QFontMetrics(KVType::bodyMedium()).lineSpacing() * 2 + 2);
            textLayout->addWidget(title);
            auto* detail = new KVText(q(insight.detail), KVType::meta(), KVSystemColor::secondaryLabel);
            detail->setObjectName(QStringLiteral("insight-detail"));
            detail->setElideMode(Qt::ElideRight);
            // Backticks mark commands in the detail; the tooltip below shows the text without
            // them.
            detail->setMarksCommands(true);
            // Cut to one line, the whole of it is a hover away.
            detail->setToolTip(q(insight.detail).remove(QLatin1Char('`')));
            textLayout->addWidget(detail);
            rowLayout->addWidget(texts, 1);
            rowLayout->addSpacing(8);
            if (!insight.size.empty()) {
                auto* size = text(q(insight.size), KVType::bodyMedium(), KVSystemColor::label, QStringLiteral("insight-size"));
                size->setTabularDigits(true);
                // A figure cut short says nothing: it keeps its whole width.
                size->setMinimumWidth(size->sizeHint().width());
                rowLayout->addWidget(size);
            }
            auto* action = new KVButton(q(insight.actionTitle),
                                        P::isProminent(insight.kind) ? KVButton::Style::prominent : KVButton::Style::bordered,
                                        [this, id = insight.id] { emit insightActionRequested(q(id)); });
            action->setObjectName(QStringLiteral("insight-action"));
            action->setAccessibleName(q(insight.actionTitle));
            rowLayout->addWidget(action);
            auto* hide = new QToolButton();
            hide->setAutoRaise(true);
            hide->setIcon(symbolIcon(QStringLiteral("xmark"), 12));
            connect(hide, &QToolButton::clicked, this, [this, id = insight.id] { emit insightDismissRequested(q(id)); });
            hide->setObjectName(QStringLiteral("insight-hide"));
            hide->setToolTip(us(P::hideHelp));
            hide->setAccessibleName(q(P::dismissLabel(insight.title)));
            rowLayout->addWidget(hide);
            list->addRow(entry);
        }
        layout->addWidget(list);
    }
    // Takes up spare height, so the header and rows stay together at the top of the card.
    layout->addStretch(1);
    auto* card = kvCard(body, 20, 18, false);
    card->setObjectName(QStringLiteral("smart-care-noticed"));
    return card;
}

} // namespace korvane::desktop
