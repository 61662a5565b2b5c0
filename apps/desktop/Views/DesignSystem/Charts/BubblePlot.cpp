/*
 * Draws a scatter of bubbles and turns pointer, keyboard and accessibility input into two pieces
 * of state: the hovered identifier and the keyboard's current one. No geometry is stored. Each
 * call derives it from the points, through the value domain and the plot rectangle to a scale, and
 * painting, hit testing, the tooltip and the accessible rectangles go through that same scale, so
 * they agree on where a bubble is. Clicks, Space or Return and accessible presses meet in one
 * press step that calls the caller's callback. Both identifiers are matched against the points by
 * id, so they survive a reordered set of points.
 */
#include "Views/DesignSystem/Charts/BubblePlot.hpp"

#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal axisGap = 6;
constexpr qreal zoneLabelPadding = 6;
constexpr qreal tooltipDistance = 8;
constexpr qreal tooltipHorizontalPadding = 10;
constexpr qreal tooltipVerticalPadding = 8;
constexpr qreal tooltipLineSpacing = 2;
constexpr qreal tooltipRadius = 10;
// Half of this width also enters bubbleInset(), so the two have to change together.
constexpr qreal selectedBorder = 2;

// Measuring and painting both take their fonts from here; a different font in one of them would
// make the text miss the box computed for it.
QFont tooltipFont(bool title)
{
    QFont font = KVType::meta();
    if (title) font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

BubblePlot::BubblePlot(std::vector<BubblePoint> points, std::optional<double> zoneStart, QString zoneLabel,
                       qreal height, std::function<void(const QString&)> onToggle, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), zoneStart_(zoneStart), zoneLabel_(std::move(zoneLabel)),
      height_(height), onToggle_(std::move(onToggle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up, as in both size hints, so a fractional height such as 180.5 gives 181 pixels and
    // cuts nothing.
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    // Without tracking, Qt sends move events only while a button is held, and pointing alone would
    // not hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    kvFollowTheme(this);
    kvSetChartAccessible(this, QAccessible::Chart, {});
}

void BubblePlot::setPoints(std::vector<BubblePoint> points)
{
    points_ = std::move(points);
    // The keyboard stays on its bubble through a new set of points, as long as it is there.
    if (current_ && std::none_of(points_.begin(), points_.end(), [&](const BubblePoint& p) { return p.id == *current_; }))
        current_.reset();
    // Sent after the points are replaced, because assistive technology may answer by reading the
    // elements again.
    kvChartElementsChanged(this);
    update();
}

// Bypasses hover(), which would emit hoveredChanged back to the caller that is setting the value.
void BubblePlot::setHovered(std::optional<QString> hovered)
{
    hovered_ = std::move(hovered);
    update();
}

// Keeps the order of points_, so an index that the layout returns for these values is also an
// index into points_.
std::vector<charts::BubbleValue> BubblePlot::values() const
{
    std::vector<charts::BubbleValue> values;
    values.reserve(points_.size());
    for (const BubblePoint& point : points_) values.push_back({point.x, point.y});
    return values;
}

charts::BubbleDomain BubblePlot::domain() const
{
    const auto v = values();
    return charts::BubbleLayout::domain(v, zoneStart_);
}

// Bubbles are kept one largest radius inside the plot on every side (the scale's inset),
// so one at age 0 stays off the size labels and the largest one at the top is not cut.
qreal BubblePlot::bubbleInset() { return std::ceil(charts::BubbleLayout::largestRadius() + selectedBorder / 2); }

// The left edge depends on the widest size label, the labels on the axis ticks, and the ticks on a
// scale. The circle is broken by building a throwaway scale of width 1 with the real height and
// using only its y axis. Calling the member scale() here instead would recurse without end, as it
// asks for this rectangle.
QRectF BubblePlot::plotRect() const
{
    const QFontMetricsF metrics(axisFont());
    const qreal labelHeight = metrics.height();
    // Size labels are centred on their grid lines, so the one at the top edge needs half its
    // height above the plot.
    const qreal top = labelHeight / 2;
    // The 4 is the gap that paintEvent leaves above the age labels. With labels 14 high in a
    // widget 200 high, the plot runs from 7 to 182. In a very low widget it shrinks to zero height
    // but never turns negative.
    const qreal bottom = std::max(top, height() - labelHeight - 4);
    const auto v = values();
    // The label column is as wide as the widest size label of the axis.
    const charts::AxisTicks axis = charts::BubbleLayout::scale(v, domain(), {0, 0, 1, bottom - top}, bubbleInset()).y;
    qreal widest = 0;
    for (const double tick : axis.values) widest = std::max(widest, metrics.horizontalAdvance(chartByteText(tick)));
    const qreal left = std::ceil(widest) + axisGap;
    // A widget narrower than its label column gets a plot of zero width, not a negative one.
    return QRectF(QPointF(left, top), QPointF(std::max<qreal>(left, width()), bottom));
}

charts::BubbleScale BubblePlot::scale() const
{
    const auto v = values();
    return charts::BubbleLayout::scale(v, domain(), fromQt(plotRect()), bubbleInset());
}

std::optional<QString> BubblePlot::nearest(QPointF location) const
{
    const auto v = values();
    const auto index = charts::BubbleLayout::nearest(scale(), v, fromQt(location));
    if (!index) return std::nullopt;
    return points_[*index].id;
}

// Gives null for an identifier that is no longer among the points, so a stale hover shows no
// tooltip.
const BubblePoint* BubblePlot::hoveredPoint() const
{
    if (!hovered_) return nullptr;
    for (const BubblePoint& point : points_) {
        if (point.id == *hovered_) return &point;
    }
    return nullptr;
}

// The first line is measured in the title font and the spacing is added only between lines. Three
// lines of height 15 give 45 + 2 * 2 = 49, and with the padding a box 65 high.
QSizeF BubblePlot::tooltipSize(const QStringList& lines) const
{
    qreal widest = 0;
    qreal tall = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QFont font = tooltipFont(i == 0);
        widest = std::max(widest, KVNumericText::width(lines[i], font));
        tall += KVNumericText::height(font) + (i > 0 ? tooltipLineSpacing : 0);
    }
    return QSizeF(std::ceil(widest) + 2 * tooltipHorizontalPadding, std::ceil(tall) + 2 * tooltipVerticalPadding);
}

QRectF BubblePlot::tooltipRect() const
{
    const BubblePoint* point = hoveredPoint();
    if (!point || point->detail.isEmpty()) return {};
    // A point that the scale can't place has no tooltip, just as paintEvent draws no bubble for
    // it.
    const auto center = scale().position({point->x, point->y});
    if (!center) return {};
    const QSizeF size = tooltipSize(point->detail);
    const double radius = charts::BubbleLayout::diameter(point->y, domain().yMax) / 2;
    // Centred above the bubble at first. With the centre at y 60, a radius of 20 and a box 50
    // high, the top would be 60 - 20 - 8 - 50 = -18, so the next step moves it below, to 60 + 20 +
    // 8 = 88.
    QRectF box(QPointF(center->x - size.width() / 2, center->y - radius - tooltipDistance - size.height()), size);
    // No room above a bubble near the top: below it, so that it never hides the bubble or its focus ring.
    if (box.top() < 0) box.moveTop(center->y + radius + tooltipDistance);
    // Kept inside the chart, as far as it fits.
    box.moveLeft(std::clamp(box.left(), 0.0, std::max<qreal>(0, width() - box.width())));
    // This can pull a box that was moved below back up over its bubble when the chart is low. The
    // inner maximum keeps the clamp's range valid for a box taller than the chart, which then
    // starts at 0.
    box.moveTop(std::clamp(box.top(), 0.0, std::max<qreal>(0, height() - box.height())));
    return box;
}

void BubblePlot::paintTooltip(QPainter& painter, const QRectF& box, const QStringList& lines) const
{
    const QPainterPath shape = kvRoundedRect(box, tooltipRadius);
    painter.fillPath(shape, kvColor(KVSystemColor::barMaterial));
    painter.setPen(QPen(kvColor(KVSystemColor::label, 0.12), 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the 1 wide outline stays within the filled shape; the
    // radius shrinks by the same half to keep the corners parallel.
    painter.drawPath(kvRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tooltipRadius - 0.5));

    qreal y = box.top() + tooltipVerticalPadding;
    for (int i = 0; i < lines.size(); ++i) {
        const QFont font = tooltipFont(i == 0);
        const qreal lineHeight = KVNumericText::height(font);
        const QColor color = kvColor(i == 0 ? KVSystemColor::label : KVSystemColor::secondaryLabel);
        KVNumericText::paintStatic(painter, QRectF(box.left() + tooltipHorizontalPadding, y,
                                                   box.width() - 2 * tooltipHorizontalPadding, lineHeight),
                                   lines[i], font, color, Qt::AlignLeft);
        y += lineHeight + tooltipLineSpacing;
    }
}

// The order of drawing is the stacking order: grid and labels, zone, bubbles, focus ring, and last
// the tooltip, which has to cover everything else.
void BubblePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const charts::BubbleScale s = scale();
    const charts::BubbleDomain d = domain();
    const QRectF plot = toQt(s.plot);
    const qreal labelHeight = QFontMetricsF(axisFont()).height();
    const QColor grid = kvColor(KVSystemColor::label, 0.06);

    for (const double tick : s.y.values) {
        const auto y = s.yPosition(tick);
        if (!y) continue;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), *y), QPointF(plot.right(), *y));
        // The label box ends axisGap before the plot and is right-aligned, which fits the column
        // that plotRect() reserved for the widest label.
        drawAxisLabel(painter, QRectF(0, *y - labelHeight / 2, plot.left() - axisGap, labelHeight),
                      Qt::AlignRight | Qt::AlignVCenter, chartByteText(tick));
    }
    const QFontMetricsF metrics(axisFont());
    for (const double mark : charts::BubbleLayout::xMarks(d)) {
        const auto x = s.xPosition(mark);
        if (!x) continue;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));
        if (const auto label = charts::BubbleLayout::xMarkLabel(mark)) {
            const QString text = QString::fromStdString(*label);
            const qreal textWidth = metrics.horizontalAdvance(text);
            // Centred under the mark, then kept between the plot's left edge and the widget's
            // right edge. With the plot starting at 50, a widget 300 wide and a text 30 wide, a
            // mark at 295 would start its label at 280 and is moved to 270.
            const qreal left = std::clamp(*x - textWidth / 2, plot.left(), std::max(plot.left(), width() - textWidth));
            drawAxisLabel(painter, QRectF(left, plot.bottom() + 4, textWidth, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                          text);
        }
    }

    if (zoneStart_) {
        if (const auto from = s.xPosition(*zoneStart_)) {
            const QRectF zone(QPointF(*from, plot.top()), QPointF(plot.right(), plot.bottom()));
            painter.fillRect(zone, kvColor(KVColor::accent, 0.08));
            painter.setFont(KVType::caption());
            painter.setPen(kvColor(KVSystemColor::secondaryLabel));
            // The label height fits here because the axis font is the same caption font. A zone
            // label wider than the remaining space runs on, since clipping is off.
            const QRectF caption(zone.left() + zoneLabelPadding, zone.top() + zoneLabelPadding,
                                 std::max<qreal>(0, width() - zone.left() - zoneLabelPadding), labelHeight);
            painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, zoneLabel_);
        }
    }

    // Drawn in the order of the data, so where bubbles overlap the later point lies on top.
    for (const BubblePoint& point : points_) {
        const auto center = s.position({point.x, point.y});
        if (!center) continue;
        // The diameter is relative to the domain's largest size, so it has to use the same yMax as
        // circleOf() and tooltipRect().
        const double radius = charts::BubbleLayout::diameter(point.y, d.yMax) / 2;
        const QRectF circle(center->x - radius, center->y - radius, 2 * radius, 2 * radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(point.color, point.isSelected ? 0.9 : 0.4));
        painter.drawEllipse(circle);
        if (point.isSelected) {
            // The white border lies inside the circle's edge.
            const qreal inset = selectedBorder / 2;
            painter.setPen(QPen(Qt::white, selectedBorder));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
    }

    if (current_ && kvShowsFocusRing(this)) {
        for (const BubblePoint& point : points_) {
            if (point.id != *current_) continue;
            if (const auto circle = circleOf(point)) {
                // Around the bubble, clear of its selected border.
                const QRectF ring = circle->adjusted(-4, -4, 4, 4);
                kvDrawFocusRing(painter, ring, ring.width() / 2);
            }
        }
    }

    if (const BubblePoint* point = hoveredPoint(); point && !point->detail.isEmpty()) {
        const QRectF box = tooltipRect();
        if (!box.isEmpty()) paintTooltip(painter, box, point->detail);
    }
}

// The early return keeps pointer moves around one bubble from repainting and signalling each time.
// The member is set before the signal, so a receiver that reads hovered() gets the new value.
void BubblePlot::hover(std::optional<QString> hovered)
{
    if (hovered == hovered_) return;
    hovered_ = std::move(hovered);
    update();
    emit hoveredChanged(hovered_);
}

void BubblePlot::mouseMoveEvent(QMouseEvent* event)
{
    hover(nearest(event->position()));
    QWidget::mouseMoveEvent(event);
}

void BubblePlot::leaveEvent(QEvent* event)
{
    hover(std::nullopt);
    QWidget::leaveEvent(event);
}

// Acts where the button is released, through the same lookup as hovering; a release with no bubble
// near enough changes nothing.
void BubblePlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const auto id = nearest(event->position())) press(*id);
    }
    QWidget::mouseReleaseEvent(event);
}

std::optional<QRectF> BubblePlot::circleOf(const BubblePoint& point) const
{
    const auto center = scale().position({point.x, point.y});
    if (!center) return std::nullopt;
    const double radius = charts::BubbleLayout::diameter(point.y, domain().yMax) / 2;
    return QRectF(center->x - radius, center->y - radius, 2 * radius, 2 * radius);
}

// Sorts indices and leaves points_ alone, because the index also names the accessible element.
// Points with (x, y) of (30, 5), (10, 2) and (10, 9) give the order 2, 1, 0. Equal points keep the
// order of the data.
std::vector<std::size_t> BubblePlot::keyboardOrder() const
{
    std::vector<std::size_t> order(points_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Left to right; of bubbles at one age, the larger first.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        if (points_[a].x != points_[b].x) return points_[a].x < points_[b].x;
        return points_[a].y > points_[b].y;
    });
    return order;
}

// The current bubble is set before the callback runs, since the callback may replace the points
// and setPoints() then checks current_ against them.
void BubblePlot::press(const QString& id)
{
    current_ = id;
    update();
    // The caller decides what toggling means, also for a selected bubble.
    if (onToggle_) onToggle_(id);
}

void BubblePlot::keyPressEvent(QKeyEvent* event)
{
    const auto order = keyboardOrder();
    // The keypad flag is let through because macOS sets it on the arrow keys as well. Other
    // modifiers go to the base class, which passes the event on to the parent.
    if (order.empty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::keyPressEvent(event);
    // A position in the sorted order, not an index into points_; it stays at the leftmost bubble
    // when there is no current one.
    std::size_t at = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (current_ && points_[order[i]].id == *current_) at = i;
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        press(points_[order[at]].id);
        return;
    }
    // At either end the step gives the same position again, so the key is still consumed and does
    // not reach the parent.
    const auto next = chartKeyStep(key, at, order.size());
    if (!next) return QWidget::keyPressEvent(event);
    current_ = points_[order[*next]].id;
    // The keyboard shows what the pointer would.
    hover(current_);
    // Takes the index into points_, which is the order of accessibleElements(). With the order 2,
    // 1, 0, a step from position 0 to 1 reports element 1, and a step on to position 2 reports
    // element 0.
    kvChartElementFocused(this, order[*next]);
    update();
}

void BubblePlot::focusInEvent(QFocusEvent* event)
{
    if (!current_) {
        const auto order = keyboardOrder();
        if (!order.empty()) current_ = points_[order.front()].id;
    }
    // Only focus that came from the keyboard shows the tooltip; after a click, hovering stays with
    // the pointer.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) hover(current_);
    update();
    QWidget::focusInEvent(event);
}

void BubblePlot::focusOutEvent(QFocusEvent* event)
{
    // While the pointer is over the plot the hover belongs to it and outlives the loss of focus.
    if (!underMouse()) hover(std::nullopt);
    update();
    QWidget::focusOutEvent(event);
}

QSize BubblePlot::sizeHint() const
{
    return QSize(480, static_cast<int>(std::ceil(height_)));
}

QSize BubblePlot::minimumSizeHint() const
{
    // No minimum width, so a layout may squeeze the chart freely.
    return QSize(0, static_cast<int>(std::ceil(height_)));
}

// Element i describes points_[i], and pressAccessibleElement() relies on that order. A point
// without a place on the scale keeps its element, with an empty rectangle, so the later indices
// don't shift.
std::vector<ChartElement> BubblePlot::accessibleElements() const
{
    std::vector<ChartElement> elements;
    for (const BubblePoint& point : points_) {
        ChartElement element;
        element.name = point.label;
        element.rect = circleOf(point).value_or(QRectF());
        // A bubble is a button: pressing it does what a click does.
        element.role = QAccessible::Button;
        element.pressable = true;
        // Marks the keyboard's bubble even while the plot lacks focus; the accessible interface
        // adds the check for the widget's own focus.
        element.focused = current_ == point.id;
        element.selected = point.isSelected;
        elements.push_back(element);
    }
    return elements;
}

void BubblePlot::pressAccessibleElement(std::size_t index)
{
    // An accessibility client may still hold an index from a longer set of points, so one out of
    // range does nothing.
    if (index < points_.size()) press(points_[index].id);
}

} // namespace korvane::desktop
