/*
 * Paints the parts as rounded ring sectors around an optional child widget, and selects the part
 * under a press or drag. The mouse handlers turn the pointer into a running total of the parts'
 * values and pass it to setRawAngle(), which finds the part, starts the animation and emits the
 * signal. sectors() gives the layout for the current selection, while shownLooks() supplies the
 * moving outer radius and opacity that paintEvent() puts on top. The caller's setters stop the
 * animation, so their changes show at once.
 */
#include "Views/DesignSystem/Charts/RingChart.hpp"

#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/KVMotion.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::desktop {

namespace {

using charts::RingLayout::angularInset;

// Sector angles are radians clockwise from the top: a quarter turn, π/2, is 90 degrees here, which
// qtAngle() maps to 0, three o'clock.
constexpr double degreesPerRadian = 180 / std::numbers::pi;

// Qt measures arcs in degrees counter-clockwise from three o'clock.
double qtAngle(double clockwiseFromTop) { return 90 - clockwiseFromTop * degreesPerRadian; }

// Goes clockwise along the outer arc, in to the inner radius, and back along the inner arc. The
// sweeps have opposite signs because Qt counts counter-clockwise as positive.
QPainterPath outlinePath(const charts::SectorOutline& outline, QPointF center)
{
    const auto at = [&](double radius, double angle) {
        return toQt(charts::RingLayout::pointAt(fromQt(center), radius, angle));
    };
    const auto box = [&](double radius) {
        return QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    };
    QPainterPath path;
    path.moveTo(at(outline.outerRadius, outline.outerStart));
    path.arcTo(box(outline.outerRadius), qtAngle(outline.outerStart),
               -(outline.outerEnd - outline.outerStart) * degreesPerRadian);
    path.lineTo(at(outline.innerRadius, outline.innerEnd));
    // When the inner angles meet, the inner edge is a single point, which the line above has
    // already reached.
    if (outline.innerEnd > outline.innerStart) {
        path.arcTo(box(outline.innerRadius), qtAngle(outline.innerEnd),
                   (outline.innerEnd - outline.innerStart) * degreesPerRadian);
    }
    path.closeSubpath();
    return path;
}

} // namespace

RingChart::RingChart(std::vector<ChartPart> parts, double thickness, QWidget* center, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), thickness_(thickness)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    kvFollowTheme(this);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // A child, so whatever still moves below a window can be found.
    animation_.setParent(this);
    connect(&animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setCenter(center);
    contentChanged();
}

void RingChart::setParts(std::vector<ChartPart> parts)
{
    parts_ = std::move(parts);
    // A stopped animation counts as finished, so the new parts appear in their final look.
    animation_.stop();
    contentChanged();
}

void RingChart::setSelection(std::optional<QString> selection)
{
    animation_.stop();
    selection_ = std::move(selection);
    contentChanged();
}

void RingChart::contentChanged()
{
    // No name of its own: the parts are spoken through accessibleElements().
    kvSetChartAccessible(this, QAccessible::Chart, {});
    kvChartElementsChanged(this);
    update();
}

void RingChart::setCenter(QWidget* center)
{
    // center_ is a QPointer, so a widget that was deleted elsewhere reads as null here.
    if (center_) center_->removeEventFilter(this);
    center_ = center;
    if (center_) {
        center_->setParent(this);
        center_->installEventFilter(this);
        // Changing the parent hides a widget, so it has to be shown again.
        center_->show();
        placeCenter();
    }
}

// Gives the centre its size hint, cut to the ring widget's size, around the middle: in a 200 by
// 200 widget, a hint of 80 by 40 lands at (60, 80).
void RingChart::placeCenter()
{
    if (!center_) return;
    const QSize size = center_->sizeHint().boundedTo(this->size());
    const QPointF middle = ringCenter();
    center_->setGeometry(static_cast<int>(std::lround(middle.x() - size.width() / 2.0)),
                         static_cast<int>(std::lround(middle.y() - size.height() / 2.0)), size.width(),
                         size.height());
}

// A layout request means that the centre's size hint may have changed, so it is placed afresh. The
// event is only observed and still reaches the centre.
bool RingChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == center_ && event->type() == QEvent::LayoutRequest) placeCenter();
    return QWidget::eventFilter(watched, event);
}

void RingChart::resizeEvent(QResizeEvent* event)
{
    placeCenter();
    QWidget::resizeEvent(event);
}

QPointF RingChart::ringCenter() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

qreal RingChart::radius() const
{
    return std::min(width(), height()) / 2.0;
}

std::vector<charts::RingSector> RingChart::sectors() const
{
    const auto values = partValues(parts_);
    return charts::RingLayout::sectors(values, partSelection(parts_, selection_), thickness_, radius());
}

// One look for each part, indexed like parts_. Sectors can be fewer, so they find their look
// through sector.index.
std::vector<RingChart::Look> RingChart::targetLooks() const
{
    const auto selection = partSelection(parts_, selection_);
    std::vector<Look> looks(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i)
        looks[i] = {charts::RingLayout::outerRatio(selection.selects(i)), selection.dims(i) ? 0.5 : 1.0};
    return looks;
}

std::vector<RingChart::Look> RingChart::shownLooks() const
{
    std::vector<Look> shown = targetLooks();
    // Without a start look for each part, as before the first gesture, the targets are shown
    // directly.
    if (animateFrom_.size() != shown.size()) return shown;
    const double progress = animationProgress(animation_);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Not clamped, so the radius follows the spring: from 0.8 to 1.0, a progress of 1.1 gives
        // 1.02.
        shown[i].outerRatio = animateFrom_[i].outerRatio + (shown[i].outerRatio - animateFrom_[i].outerRatio) * progress;
        // A spring overshoots; opacity cannot.
        shown[i].opacity = std::clamp(
            animateFrom_[i].opacity + (shown[i].opacity - animateFrom_[i].opacity) * progress, 0.0, 1.0);
    }
    return shown;
}

// With a corner of 4, a ring from 60 to 100 shrinks to 64 to 96, and a stroke 8 wide reaches 4 to
// each side, back to 60 and 100. The sides are drawn in by the same 4 on top of half the gap, so
// the gap survives the growth.
QPainterPath RingChart::sectorPath(const charts::RingSector& sector, QPointF center)
{
    const double halfGap = angularInset / 2;
    // Rounded corners: the outline shrunk by the corner radius, then grown back with round joins.
    for (double corner = charts::RingLayout::cornerRadius; corner >= 0.5; corner /= 2) {
        charts::RingSector shrunk = sector;
        // A sector that reaches the centre has no inner edge to round, so its inner radius stays
        // 0.
        shrunk.innerRadius = sector.innerRadius > 0 ? sector.innerRadius + corner : 0;
        shrunk.outerRadius = sector.outerRadius - corner;
        const auto outline = charts::RingLayout::outline(shrunk, halfGap + corner);
        // Too narrow for this corner: the loop tries again with half of it, down to 0.5.
        if (!outline) continue;
        const QPainterPath core = outlinePath(*outline, center);
        QPainterPathStroker stroker;
        stroker.setWidth(2 * corner);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        return core.united(stroker.createStroke(core)).simplified();
    }
    // No rounding fitted, so the corners stay sharp; the path is empty if even the plain sector
    // has no outline.
    const auto outline = charts::RingLayout::outline(sector, halfGap);
    return outline ? outlinePath(*outline, center) : QPainterPath();
}

void RingChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF middle = ringCenter();
    const double r = radius();
    const auto looks = shownLooks();
    // Taken by value because the outer radius is replaced by the animated one.
    for (charts::RingSector sector : sectors()) {
        const Look& look = looks[sector.index];
        sector.outerRadius = look.outerRatio * r;
        painter.setBrush(kvColor(parts_[sector.index].color, look.opacity));
        painter.drawPath(sectorPath(sector, middle));
    }
}

// A value starts or continues a gesture and an empty one ends it. The early returns keep a drag
// within one part from restarting the animation or repeating the signal.
void RingChart::setRawAngle(std::optional<double> rawAngle)
{
    if (rawAngle == rawAngle_) return;
    rawAngle_ = rawAngle;
    // Ending the gesture keeps the last selection.
    if (!rawAngle_) return;
    const auto values = partValues(parts_);
    const auto index = charts::RingLayout::partAt(values, *rawAngle_);
    if (!index || selection_ == parts_[*index].id) return;
    // Must be read before the selection changes, as the looks depend on it. A drag that crosses
    // into another part during the animation then goes on from what is on screen.
    animateFrom_ = shownLooks();
    selection_ = parts_[*index].id;
    // The ring's own spring, also under Reduce Motion.
    KVMotion::snappy.configure(animation_);
    animation_.start();
    update();
    emit selectionChanged(selection_);
}

// The total is summed from plotted values, not raw ones, so that the result is on the scale
// partAt() searches.
double RingChart::angleAt(QPointF position) const
{
    double total = 0;
    for (const ChartPart& part : parts_) total += charts::RingLayout::plottedValue(part.value);
    return charts::RingLayout::angleValue(fromQt(position), fromQt(ringCenter()), total);
}

void RingChart::mousePressEvent(QMouseEvent* event)
{
    const charts::Point pointer = fromQt(event->position());
    if (event->button() == Qt::LeftButton &&
        charts::RingLayout::isOnRing(pointer, fromQt(ringCenter()), radius(), thickness_)) {
        setRawAngle(angleAt(event->position()));
        // Skips the base class, which would ignore the press and let it pass to the parent.
        return;
    }
    QWidget::mousePressEvent(event);
}

// Only the angle counts once a press has begun on the ring, so a drag may wander off it and still
// select. A press elsewhere leaves rawAngle_ empty, and its moves select nothing.
void RingChart::mouseMoveEvent(QMouseEvent* event)
{
    if (rawAngle_ && (event->buttons() & Qt::LeftButton)) {
        setRawAngle(angleAt(event->position()));
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RingChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) setRawAngle(std::nullopt);
    QWidget::mouseReleaseEvent(event);
}

QSize RingChart::sizeHint() const
{
    return QSize(200, 200);
}

std::vector<ChartElement> RingChart::accessibleElements() const
{
    std::vector<ChartElement> elements;
    const QPointF middle = ringCenter();
    const auto laidOut = sectors();
    // Every part is an element, also one too small to draw; its value reads as drawn.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        QRectF rect;
        for (const auto& sector : laidOut) {
            // Sectors are matched by part index; a part without a sector keeps an empty rectangle.
            if (sector.index == i) rect = sectorPath(sector, middle).boundingRect();
        }
        ChartElement element;
        element.name = parts_[i].label;
        element.value = chartByteText(charts::RingLayout::plottedValue(parts_[i].value));
        element.rect = rect;
        element.selected = selection_ == parts_[i].id;
        elements.push_back(element);
    }
    return elements;
}

} // namespace korvane::desktop
