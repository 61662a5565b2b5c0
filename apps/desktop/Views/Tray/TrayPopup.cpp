/*
 * Builds the tray icon and its popup from a TrayState and turns clicks into signals, without
 * starting any work itself. TrayExtra receives each state, redraws the icon and tooltip at once,
 * and hands the state to the popup or holds it until showPopup. TrayPopup doesn't update widgets
 * one by one: setState stores the state and rebuild replaces the content widget as a whole. What
 * has to outlive a rebuild, such as the hovered date, therefore lives in members of the popup.
 * Times are judged against the state's own `now`, so the texts move on only when a new state
 * arrives.
 */
#include "Views/Tray/TrayPopup.hpp"

#include "Models/QtText.hpp"
#include "Presentation/SmartCarePresentation.hpp"
#include "Views/DesignSystem/KVDot.hpp"
#include "Views/DesignSystem/KVLayout.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/Charts/Sparkline.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVDivider.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvane::desktop {

namespace {

using P = TrayPresentation;

QString us(const char* text) { return QString::fromUtf8(text); }

// Maps a tone to its palette colour. A tone without a case of its own gets the normal label colour
// from the return after the switch.
const KVDynamicColor& toneColor(P::Tone tone)
{
    switch (tone) {
    case P::Tone::accent: return KVColor::accent;
    case P::Tone::free: return KVKindColor::free;
    case P::Tone::secondary: return KVSystemColor::secondaryLabel;
    case P::Tone::danger: return KVKindColor::danger;
    case P::Tone::warning: return KVKindColor::warning;
    }
    return KVSystemColor::label;
}

// Makes a popup button whose accessible name is its title. A caller that needs a fuller spoken
// name sets it afterwards, as the insight and Autopilot buttons do.
KVButton* button(const std::string& title, KVButton::Style style, const QString& name, std::function<void()> action)
{
    auto* result = new KVButton(q(title), style, std::move(action));
    result->setObjectName(name);
    result->setAccessibleName(q(title));
    return result;
}

// A figure keeps to its width: it shrinks, down to `least` of its size, before it is cut.
QFont fitted(QFont font, const QString& text, qreal width, qreal least)
{
    // Text that fits, the empty string included, returns before the division below. Otherwise the
    // font shrinks by width / natural: 80 wide in a width of 66 gives 0.825, while 110 wide would
    // need 0.6 and stops at a `least` of 0.7. Such a text is still too wide, so callers elide as
    // well.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width) return font;
    const qreal scale = std::max(least, width / natural);
    // A QFont is sized either in pixels or in points, and pixelSize() is -1 for one set in points.
    // The pixel branch cuts to a whole number, so 17 px at 0.825 becomes 14, and it never goes
    // below 1, as Qt rejects a pixel size of zero.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// The tinted background behind the insight row. It keeps the dynamic colour and resolves it in
// paintEvent, so each repaint uses the colour that holds at that moment.
class InsightBox : public QWidget {
public:
    explicit InsightBox(const KVDynamicColor& color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(color_, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    KVDynamicColor color_;
};

} // namespace

// Both fractions are worked out once, here; a changed disk reading needs a new ring, which every
// rebuild of the popup creates. The figure and its caption are child widgets laid over the middle,
// and paintEvent draws only the ring around them.
FreeRing::FreeRing(const VolumeStorage& storage, std::uint64_t readyBytes, const KVDynamicColor& color, QWidget* parent)
    : QWidget(parent), used_(P::usedFraction(storage)), ready_(P::readyFraction(storage, readyBytes)), color_(color)
{
    setFixedSize(92, 92);
    setObjectName(QStringLiteral("menu-bar-ring"));
    setAccessibleName(QStringLiteral("Disk"));
    setAccessibleDescription(q(P::ringAccessibleValue(storage)));
    auto* layout = vbox(this, 0, {12, 0, 12, 0});
    layout->addStretch(1);
    const QString figure = q(byteText(storage.availableBytes));
    // The side margins of 12 leave 68 of the 92 for text, and the figure is fitted to 66 of these.
    // If it is still too wide at 70 % of its size, the elide mode below cuts it.
    auto* free = new KVText(figure, fitted(KVFont::lexend(17, QFont::Bold), figure, 66, 0.7), KVSystemColor::label);
    free->setTabularDigits(true);
    free->setAlignment(Qt::AlignCenter);
    free->setElideMode(Qt::ElideRight);
    layout->addWidget(free);
    auto* caption = new KVText(QStringLiteral("free"), KVType::caption(), KVSystemColor::secondaryLabel);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    layout->addStretch(1);
}

void FreeRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 9 wide and centred on its path, so insetting by half of that, 4.5, keeps the
    // outer edge of the stroke inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    // Takes fractions of the full circle, clockwise from the top. Qt counts in sixteenths of a
    // degree, counter-clockwise from three o'clock, hence the start at 90 * 16 and the negative
    // span. From 0.5 to 0.75 gives a start of 1440 - 2880 = -1440 and a span of -1440: six o'clock
    // to nine o'clock. The flat caps keep neighbouring arcs from running over each other.
    auto arc = [&](const QColor& color, double from, double to) {
        // An empty part draws nothing, for example the ready arc when no bytes are ready.
        if (to <= from) return;
        painter.setPen(QPen(color, 9, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawArc(ring, static_cast<int>(90 * 16 - from * 360 * 16), -static_cast<int>((to - from) * 360 * 16));
    };
    painter.setPen(QPen(kvColor(KVSystemColor::label, 0.08), 9, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // The three arcs share their borders and together close the circle. With 0.75 used and 0.25 of
    // the disk ready, the grey arc runs from 0 to 0.5, the accent arc from 0.5 to 0.75 and the
    // free arc from 0.75 to 1.
    arc(kvColor(KVSystemColor::label, 0.28), 0, used_ - ready_);
    arc(kvColor(KVColor::accent), used_ - ready_, used_);
    arc(kvColor(color_), used_, 1);
}

// QAbstractButton supplies the click, the pressed state and the enabled state, but no look;
// paintEvent draws the whole tile. The text is set on the button too, because paintEvent reads it
// back through text().
QuickAction::QuickAction(const TrayPresentation::Tile& tile, QWidget* parent)
    : QAbstractButton(parent), symbol_(q(tile.symbol))
{
    setText(q(tile.title));
    setToolTip(q(tile.help));
    setAccessibleName(q(tile.title));
    setMinimumHeight(58);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void QuickAction::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it, so a disabled tile fades as a whole:
    // fill, symbol and title.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kvColor(KVSystemColor::label, isDown() ? 0.12 : 0.07));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    const QIcon icon = symbolIcon(symbol_, 16);
    // Within the height of 58 the symbol takes 12 to 28 and the title 34 to 50. These fixed
    // offsets have to change together with the minimum height and the size hint.
    icon.paint(&painter, QRect(width() / 2 - 8, 12, 16, 16));
    painter.setPen(kvColor(KVSystemColor::label));
    // A long title shrinks, down to 80 %, before it is cut.
    const QFont font = fitted(KVType::caption(), text(), width() - 8, 0.8);
    painter.setFont(font);
    // The painter already has the fitted font, so its metrics measure the title at the size it is
    // drawn in. Eliding matters only when the title is still too wide at the 80 % floor.
    painter.drawText(QRect(4, 34, width() - 8, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
}

// A Qt::Popup window closes by itself on a click outside it. The width is fixed and the height
// follows the content, and the first rebuild draws the default state, so there is something to
// show before setState is called.
TrayPopup::TrayPopup(CareCalendar calendar, QLocale locale, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), calendar_(std::move(calendar)), locale_(std::move(locale))
{
    setObjectName(QStringLiteral("menu-bar-popup"));
    setFixedWidth(360);
    setAutoFillBackground(true);
    layout_ = vbox(this, 0);
    rebuild();
}

void TrayPopup::setState(TrayState state)
{
    state_ = std::move(state);
    rebuild();
}

// Writes the day and value of the point that shownPoint picks from week_ and the hovered date, or
// clears the text when it picks none. It needs week_ and state_ to be current; sparkline() fills
// week_ before calling it, and the chart calls it again when its selection changes.
void TrayPopup::refreshSparklineHeader()
{
    if (!sparklineReadout_) return;
    const auto shown = P::shownPoint(week_, hovered_);
    sparklineReadout_->setText(shown ? q(P::pointDay(week_[*shown], state_.now, calendar_, locale_) + " · " +
                                          P::pointValue(week_[*shown].value))
                                     : QString());
}

QWidget* TrayPopup::sparkline()
{
    // The points are kept in a member because the header is refreshed later, on hovering, long
    // after this method has returned.
    week_ = P::lastWeek(state_.free, state_.now, calendar_);
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("menu-bar-sparkline"));
    auto* layout = vbox(box, 6);
    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 8);
    headerLayout->addWidget(new KVText(us(P::sparklineTitle), KVType::meta(), KVSystemColor::secondaryLabel));
    headerLayout->addStretch(1);
    sparklineReadout_ = new KVText({}, KVType::meta(), KVSystemColor::label);
    sparklineReadout_->setObjectName(QStringLiteral("menu-bar-sparkline-readout"));
    sparklineReadout_->setTabularDigits(true);
    headerLayout->addWidget(sparklineReadout_);
    layout->addWidget(header);
    refreshSparklineHeader();
    // A line needs at least two points; with none or one, a text takes the place of the chart. The
    // readout above has been refreshed either way.
    if (week_.size() < 2) {
        auto* collecting = new KVText(us(P::collectingHistory), KVType::caption(), KVSystemColor::secondaryLabel);
        collecting->setObjectName(QStringLiteral("menu-bar-collecting"));
        collecting->setMinimumHeight(44);
        layout->addWidget(collecting);
    } else {
        auto* chart = new Sparkline(week_, KVKindColor::free, 44, true);
        chart->setObjectName(QStringLiteral("menu-bar-sparkline-chart"));
        chart->setAccessibleName(us(P::sparklineLabel));
        chart->setAccessibleDescription(q(P::sparklineSummary(week_)));
        // Gives the new chart the date hovered before the rebuild. It is set before the connection
        // is made, so nothing the chart may emit here reaches the handler below.
        chart->setSelection(hovered_);
        // Hovering changes only the member and the readout. A rebuild here would replace the chart
        // while the pointer is on it.
        connect(chart, &Sparkline::selectionChanged, this, [this](const std::optional<records::Date>& date) {
            hovered_ = date;
            refreshSparklineHeader();
        });
        layout->addWidget(chart);
    }
    return box;
}

// Replaces the whole content with widgets made from state_. The handlers capture `this` and look
// state_ up when clicked, or carry a copy of the value they need, never a reference into the
// state, since the next setState overwrites it.
void TrayPopup::rebuild()
{
    // The readout belongs to the old content and goes with it, so the pointer is cleared first;
    // refreshSparklineHeader does nothing while it is null.
    sparklineReadout_ = nullptr;
    if (content_) {
        // A button of the old content may be the one whose click got here.
        layout_->removeWidget(content_);
        // Hidden before it loses its parent, because a widget without a parent is a window of its
        // own. deleteLater waits for the event loop, so a click handler still running in the old
        // content can return to a living button.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget();
    auto* stack = vbox(content_, 14, {16, 16, 16, 16});
    const auto& s = state_;

    // Header.
    auto* header = new QWidget();
    auto* headerLayout = hbox(header, 8);
    headerLayout->addWidget(new KorvaneMark(22));
    headerLayout->addWidget(new KVText(us(P::appName), KVType::title(), KVSystemColor::label));
    headerLayout->addStretch(1);
    if (s.scanStatus) {
        auto* ring = new ScanProgressRing(ScanToolbarControl::ringFraction(s.scanStatus->phase), 14, 2);
        ring->setObjectName(QStringLiteral("menu-bar-scan-ring"));
        ring->setToolTip(q(s.scanStatus->detail));
        headerLayout->addWidget(ring);
    }
    stack->addWidget(header);

    // Hero.
    if (!s.storage) {
        auto* checking = new KVText(us(P::checkingDisk), KVType::meta(), KVSystemColor::secondaryLabel);
        checking->setObjectName(QStringLiteral("menu-bar-checking"));
        stack->addWidget(checking);
    } else {
        auto* hero = new QWidget();
        auto* heroLayout = hbox(hero, 14);
        heroLayout->addWidget(new FreeRing(*s.storage, s.readyBytes, P::ringColor(s.level)));
        auto* figures = new QWidget();
        auto* figureLayout = vbox(figures, 6);
        for (const auto& figure : P::figures(s.readyBytes, *s.storage, s.isMeasured, s.isMeasuring, s.burnRate, s.free)) {
            auto* line = new QWidget();
            line->setObjectName(q("menu-bar-figure-" + figure.label));
            auto* lineLayout = hbox(line, 8);
            lineLayout->addWidget(new KVText(q(figure.label), KVType::body(), KVSystemColor::secondaryLabel));
            lineLayout->addStretch(1);
            QFont bold = KVType::body();
            bold.setWeight(QFont::Bold);
            auto* value = new KVText(q(figure.value), bold, toneColor(figure.tone));
            value->setObjectName(QStringLiteral("menu-bar-figure-value"));
            value->setTabularDigits(true);
            lineLayout->addWidget(value);
            line->setAccessibleName(q(figure.label + " " + figure.value));
            figureLayout->addWidget(line);
        }
        heroLayout->addWidget(figures, 1, Qt::AlignVCenter);
        stack->addWidget(hero);
    }

    stack->addWidget(sparkline());

    // Primary buttons.
    const auto buttons = P::buttons(s.readyBytes, s.isMeasured, s.level);
    for (std::size_t i = 0; i < buttons.shown.size(); ++i) {
        const auto style = i == 0 ? KVButton::Style::prominent : KVButton::Style::bordered;
        // Each case has to set `b`: it is used without a check after the switch, so a new Primary
        // value needs its own case here.
        KVButton* b = nullptr;
        switch (buttons.shown[i]) {
        case P::Primary::cleanUp:
            b = button(P::cleanUpTitle(s.readyBytes), style, QStringLiteral("menu-bar-clean-up"), [this] {
                // Checked again at the click, against the current state, in addition to the button
                // being disabled while busy.
                if (state_.isBusy) return;
                // The signal carries its own list, so a receiver that calls setState in the middle
                // of the signal doesn't change the ids it is working with.
                QStringList ids;
                for (const auto& id : state_.readyItemIDs) ids << q(id);
                emit cleanUpRequested(ids);
            });
            b->setToolTip(us(P::cleanUpHelp));
            b->setEnabled(!s.isBusy);
            break;
        case P::Primary::freeSpace:
            b = button(P::freeSpaceTitle(s.reliefSuggestions), style, QStringLiteral("menu-bar-free-space"),
                       [this] { emit freeSpaceRequested(); });
            break;
        case P::Primary::measure:
            b = button(P::measureTitle(s.isMeasuring), style, QStringLiteral("menu-bar-measure"),
                       [this] { emit measureRequested(); });
            b->setEnabled(!s.isMeasuring);
            break;
        }
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stack->addWidget(b);
    }

    // Quick actions.
    auto* quick = new QWidget();
    auto* quickLayout = hbox(quick, 8);
    auto* open = new QuickAction(P::openTile());
    open->setObjectName(QStringLiteral("menu-bar-quick-open"));
    connect(open, &QAbstractButton::clicked, this, &TrayPopup::openRequested);
    auto* again = new QuickAction(P::measureTile(s.isMeasuring));
    again->setObjectName(QStringLiteral("menu-bar-quick-measure"));
    again->setEnabled(!s.isMeasuring);
    connect(again, &QAbstractButton::clicked, this, &TrayPopup::measureRequested);
    // The tile's title and its handler share this one value, so a click asks for what the tile
    // says, even if the pause has run out since the popup was built. While paused it emits false,
    // otherwise true.
    const bool paused = P::isPaused(s.autopilot.pausedUntil, s.now);
    auto* pause = new QuickAction(P::pauseTile(paused));
    pause->setObjectName(QStringLiteral("menu-bar-quick-pause"));
    connect(pause, &QAbstractButton::clicked, this, [this, paused] { emit pauseRequested(!paused); });
    for (auto* tile : {open, again, pause}) quickLayout->addWidget(tile, 1);
    stack->addWidget(quick);

    // Insight.
    if (const auto index = P::shownInsight(s.insights)) {
        const auto& insight = s.insights[*index];
        auto* box = new InsightBox(SmartCarePresentation::kindColor(insight.kind));
        box->setObjectName(QStringLiteral("menu-bar-insight"));
        auto* boxLayout = hbox(box, 10, {12, 10, 12, 10});
        boxLayout->addWidget(new KVDot(SmartCarePresentation::kindColor(insight.kind), 8));
        auto* texts = new QWidget();
        auto* textLayout = vbox(texts, 1);
        auto* title = new PlainLabel(q(insight.title), KVType::meta(), KVSystemColor::label);
        title->setWordWrap(true);
        textLayout->addWidget(title);
        if (!insight.size.empty()) {
            auto* size = new KVText(q(insight.size), KVType::caption(), KVSystemColor::secondaryLabel);
            size->setTabularDigits(true);
            textLayout->addWidget(size);
        }
        boxLayout->addWidget(texts, 1);
        // The id is copied into the handler, because `insight` refers into state_ and the next
        // setState replaces it.
        auto* see = button(P::seeTitle, KVButton::Style::borderless, QStringLiteral("menu-bar-insight-see"),
                           [this, id = insight.id] { emit insightRequested(q(id)); });
        // Replaces the name set by button(), since the bare title doesn't tell a screen reader
        // which insight the button belongs to.
        see->setAccessibleName(q(std::string(P::seeTitle) + ": " + insight.title));
        boxLayout->addWidget(see);
        stack->addWidget(box);
    }

    // Autopilot line.
    const auto status = P::autopilotStatus(s.autopilot, s.now, calendar_, locale_);
    auto* autopilot = new QWidget();
    auto* autopilotLayout = vbox(autopilot, 2);
    auto* statusRow = new QWidget();
    auto* statusLayout = hbox(statusRow, 8);
    statusLayout->addWidget(new KVDot(status ? KVKindColor::free : KVSystemColor::secondaryLabel, 7));
    auto* statusText = new KVText(q(P::autopilotLine(status)), KVType::meta(), KVSystemColor::secondaryLabel);
    statusText->setObjectName(QStringLiteral("menu-bar-autopilot"));
    statusText->setTabularDigits(true);
    statusLayout->addWidget(statusText, 1);
    auto* autopilotButton = button(P::autopilotButton(status.has_value()), KVButton::Style::borderless,
                                   QStringLiteral("menu-bar-autopilot-open"), [this] { emit smartCareRequested(); });
    autopilotButton->setAccessibleName(q(P::autopilotButtonLabel(status.has_value())));
    statusLayout->addWidget(autopilotButton);
    autopilotLayout->addWidget(statusRow);
    if (s.lastAutoPrune) {
        // Two conditions have to hold: a prune was recorded, and lastPruneLine returns a text for
        // it at this `now`.
        if (const auto line = P::lastPruneLine(s.lastAutoPrune->first, s.lastAutoPrune->second, s.now)) {
            auto* prune = new KVText(q(*line), KVType::caption(), KVSystemColor::secondaryLabel);
            prune->setObjectName(QStringLiteral("menu-bar-last-prune"));
            // The dot is 7 wide and the row's spacing is 8, so 15 on the left puts this line under
            // the status text rather than under the dot.
            prune->setContentsMargins(15, 0, 0, 0);
            autopilotLayout->addWidget(prune);
        }
    }
    stack->addWidget(autopilot);

    // Worktrees line.
    if (s.showsWorktrees) {
        auto* line = new QWidget();
        line->setObjectName(QStringLiteral("menu-bar-worktrees"));
        auto* lineLayout = hbox(line, 8);
        // Until a projects folder is chosen there is nothing to scan, so the row holds only the
        // prompt and no scan button.
        if (!s.hasProjectsFolder) {
            lineLayout->addWidget(new KVText(us(P::chooseProjects), KVType::meta(), KVSystemColor::secondaryLabel), 1);
        } else {
            auto* text = new KVText(q(P::worktreesLine(s.worktreeBytes, s.isScanning, s.lastScannedAt, s.now)),
                                    KVType::meta(), KVSystemColor::secondaryLabel);
            text->setTabularDigits(true);
            lineLayout->addWidget(text, 1);
            auto* scan = button(P::scanTitle(s.isScanning), KVButton::Style::borderless, QStringLiteral("menu-bar-scan"),
                                [this] { emit scanRequested(); });
            scan->setEnabled(!s.isScanning);
            lineLayout->addWidget(scan);
        }
        stack->addWidget(line);
    }

    stack->addWidget(new KVDivider());
    auto* footer = new QWidget();
    auto* footerLayout = hbox(footer, 8);
    footerLayout->addWidget(button(P::settingsTitle, KVButton::Style::borderless, QStringLiteral("menu-bar-settings"),
                                   [this] { emit settingsRequested(); }));
    footerLayout->addStretch(1);
    footerLayout->addWidget(
        button(P::quitTitle, KVButton::Style::borderless, QStringLiteral("menu-bar-quit"), [this] { emit quitRequested(); }));
    stack->addWidget(footer);
    layout_->addWidget(content_);
    // The new content may be taller or shorter than the old, so the window takes its height from
    // it again; a popup that is open resizes in place.
    adjustSize();
}

// The popup is created without a parent, as a plain QObject can't own a widget, so the destructor
// deletes it. The tray icon is a child of this object and goes with it. Until the first setState
// the icon shows the picture for an unknown disk.
TrayExtra::TrayExtra(CareCalendar calendar, QLocale locale, QObject* parent)
    : QObject(parent), popup_(new TrayPopup(std::move(calendar), std::move(locale))), tray_(new QSystemTrayIcon(this))
{
    tray_->setIcon(iconFor(P::icon(std::nullopt, advisor::DiskLevel::ok, false)));
    tray_->setToolTip(us(P::appName));
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Both a plain click and a context click open the popup, so the icon needs no menu of its
        // own; double and middle clicks are ignored.
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
        const QRect around = tray_->geometry();
        // Some desktops don't report where the icon is. The geometry is then invalid, and the
        // popup opens at the pointer instead.
        showPopup(around.isValid() ? around.bottomLeft() : QCursor::pos());
    });
    // Without a tray host the icon is never shown, yet setState and showPopup work the same.
    if (isAvailable()) tray_->show();
}

TrayExtra::~TrayExtra() { delete popup_; }

void TrayExtra::setState(const TrayState& state)
{
    const auto look = P::icon(state.storage, state.level, state.pinsFreeSpace);
    tray_->setIcon(iconFor(look));
    tray_->setToolTip(q(P::tooltip(state.storage, state.level, state.pinsFreeSpace, state.readyBytes)));
    if (popup_->isVisible()) {
        // A state still held from earlier is older than this one and would replace it at the next
        // showPopup.
        pending_.reset();
        popup_->setState(state);
    } else {
        // Only the latest state is kept, and hidden widgets aren't rebuilt for each update. Until
        // showPopup applies it, popup()->state() still returns the previous one.
        pending_ = state;
    }
}

void TrayExtra::showPopup(QPoint anchor)
{
    // Applied before the size is read, because the new content can change the height. The exchange
    // empties pending_, so the same state isn't built again at the next opening.
    if (pending_) popup_->setState(*std::exchange(pending_, std::nullopt));
    popup_->adjustSize();
    QRect frame(anchor, popup_->size());
    // If no screen contains the anchor, the primary one is used; if there is none at all, the
    // popup stays at the anchor.
    if (const auto* screen = QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor)
                                                               : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919 a popup 360 wide may start at 1919 - 360 = 1559 at most, so an
        // anchor at 1800 moves there. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp doesn't allow; a popup larger than the area then lines up
        // with its left or top edge.
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    popup_->move(frame.topLeft());
    popup_->show();
    popup_->raise();
    popup_->activateWindow();
}

QIcon TrayExtra::iconFor(const TrayPresentation::Icon& look)
{
    QIcon icon;
    // Each size is drawn afresh instead of scaling one picture, and the icon holds them all, so
    // the desktop can take the one nearest to its tray.
    for (const int side : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        symbolIcon(q(look.symbol), side).paint(&painter, QRect(0, 0, side, side));
        if (look.badge) {
            // The badge sits in the lower right corner and grows with the side. At 16 the radius
            // is 3.52, the centre 11.98 and the white outline 1 wide, so its outer edge ends at
            // 11.98 + 3.52 + 0.5 = 16.
            const qreal r = side * 0.22;
            painter.setPen(QPen(Qt::white, side / 16.0));
            painter.setBrush(kvColor(*look.badge));
            painter.drawEllipse(QPointF(side - r - 0.5, side - r - 0.5), r, r);
        }
        // Painting is finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace korvane::desktop
