/*
 * Draws dated values as a smooth line over a fading fill, and reports the date under the pointer.
 * Painting and pointer handling both use scale(), so the rule is drawn with the same mapping that
 * picked its date. Pointer moves and leaving go through select(), which emits the signal;
 * setSelection() stores and repaints silently.
 */
#include "Views/DesignSystem/Charts/Sparkline.hpp"

#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal lineWidth = 2;

} // namespace

Sparkline::Sparkline(std::vector<charts::TrendPoint> points, KVDynamicColor color, qreal height, bool selectable,
                     QWidget* parent)
    : QWidget(parent), points_(std::move(points)), color_(color), height_(height), selectable_(selectable)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(selectable_);
    kvFollowTheme(this);
}

void Sparkline::setPoints(std::vector<charts::TrendPoint> points)
{
    points_ = std::move(points);
    update();
}

void Sparkline::setSelection(std::optional<records::Date> selection)
{
    selection_ = selection;
    update();
}

// At a height of 40 the plot runs from 1 to 39, leaving room for half of the 2 pixel stroke.
charts::SparklineScale Sparkline::scale() const
{
    // Half the line's width inside the top and bottom, so the extremes are not cut.
    const QRectF plot = QRectF(rect()).adjusted(0, lineWidth / 2, 0, -lineWidth / 2);
    return charts::SparklineScale::of(points_, fromQt(plot));
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const charts::SparklineScale s = scale();

    if (points_.size() >= 2) {
        std::vector<charts::Point> line;
        for (const auto& point : points_) line.push_back({s.x(point.date), s.y(point.value)});
        const QPainterPath curve = curvePath(line);

        QPainterPath area = curve;
        // Drops from the curve's end to the widget's bottom edge and returns below its start, so
        // the fill also covers the margin that scale() leaves.
        area.lineTo(line.back().x, height());
        area.lineTo(line.front().x, height());
        area.closeSubpath();
        QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
        fill.setColorAt(0, kvColor(color_, 0.3));
        fill.setColorAt(1, kvColor(color_, 0));
        painter.fillPath(area, fill);
        // Stroked after the fill, so that the line lies on top of it.
        painter.strokePath(curve, QPen(kvColor(color_), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    }

    // setSelection() stores a date even when the line is not selectable, hence the extra test.
    if (selectable_ && selection_) {
        const qreal x = s.x(*selection_);
        painter.setPen(QPen(kvColor(KVSystemColor::label, 0.25), 1));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

void Sparkline::select(std::optional<records::Date> date)
{
    // Moves within one date change nothing and emit nothing.
    if (!selectable_ || date == selection_) return;
    selection_ = date;
    update();
    emit selectionChanged(selection_);
}

void Sparkline::mouseMoveEvent(QMouseEvent* event)
{
    if (selectable_ && !points_.empty()) {
        const charts::SparklineScale s = scale();
        // During a drag the pointer can be outside the widget: at a width of 160, -5 counts as 0
        // and 170 as 160.
        select(s.dateAt(std::clamp<qreal>(event->position().x(), 0, width())));
    }
    QWidget::mouseMoveEvent(event);
}

void Sparkline::leaveEvent(QEvent* event)
{
    select(std::nullopt);
    QWidget::leaveEvent(event);
}

QSize Sparkline::sizeHint() const
{
    return QSize(160, static_cast<int>(std::ceil(height_)));
}

QSize Sparkline::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(height_)));
}

} // namespace korvane::desktop
