/*
 * Draws a dated series and lets the pointer read it. No geometry is stored: valueAxis() picks the
 * ticks, their label widths set the right edge in plotRect(), and scale() joins both with the
 * range of days. Painting, hovering and accessibility each ask scale() afresh, so they agree on
 * positions for the current size and data. A pointer move becomes a date, which setHoveredDate()
 * turns into a vertical rule on the chart and a text for listeners. New data enters through
 * setSeries(), which the constructor uses too.
 */
#include "Views/DesignSystem/Charts/TrendChart.hpp"

#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::desktop {

namespace {

using charts::TrendPoint;

constexpr qreal lineWidth = 2.5;
constexpr qreal forecastWidth = 2;
constexpr qreal axisGap = 6;
// A marker's symbol covers 90 square points.
const qreal markerDiameter = 2 * std::sqrt(90 / std::numbers::pi);

QColor primary(qreal opacity) { return kvColor(KVSystemColor::label, opacity); }

// A dash pattern in points, for a pen of `width` (Qt counts dashes in pen widths).
QPen dashedPen(const QColor& color, qreal width, qreal on, qreal off)
{
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap);
    // For the forecast, 6 on and 5 off at width 2 become 3 and 2.5 pen widths.
    pen.setDashPattern({on / width, off / width});
    return pen;
}

} // namespace

TrendChart::TrendChart(std::vector<TrendPoint> points, std::vector<TrendPoint> forecast,
                       std::vector<charts::TrendMarker> markers, std::optional<double> threshold,
                       KVDynamicColor color, qreal height, Format format, bool showsDates, QWidget* parent)
    : QWidget(parent), color_(color), height_(height), format_(std::move(format)), showsDates_(showsDates)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    // Without tracking, move events would arrive only while a button is held, and plain hovering
    // would show nothing.
    setMouseTracking(true);
    kvFollowTheme(this);
    kvSetChartAccessible(this, QAccessible::Chart, {});
    setSeries(std::move(points), std::move(forecast), std::move(markers), threshold);
}

void TrendChart::setSeries(std::vector<TrendPoint> points, std::vector<TrendPoint> forecast,
                           std::vector<charts::TrendMarker> markers, std::optional<double> threshold)
{
    points_ = std::move(points);
    forecast_ = std::move(forecast);
    markers_ = std::move(markers);
    threshold_ = threshold;
    kvChartElementsChanged(this);
    update();
}

QString TrendChart::valueText(double value) const
{
    return format_ ? format_(value) : chartByteText(value);
}

qreal TrendChart::dateAxisHeight() const
{
    // The 4 is the gap that paintEvent leaves between the plot's bottom and the date labels, so
    // the two must change together.
    return showsDates_ ? QFontMetricsF(axisFont()).height() + 4 : 0;
}

charts::AxisTicks TrendChart::valueAxis() const
{
    // Half a label of room above and below keeps the end labels whole.
    const qreal room = QFontMetricsF(axisFont()).height();
    // Worked out from the height alone, because plotRect() needs the label widths of this very
    // axis and calling it here would recurse without end. At height 200 with 14-point labels and
    // dates shown, 200 - 18 - 14 leaves 168.
    const qreal plotHeight = std::max<qreal>(0, height() - dateAxisHeight() - room);
    return charts::TrendLayout::valueAxis(points_, forecast_, markers_, threshold_,
                                          charts::desiredTickCount(plotHeight));
}

qreal TrendChart::valueAxisWidth(const charts::AxisTicks& axis) const
{
    const QFontMetricsF metrics(axisFont());
    qreal widest = 0;
    for (const double tick : axis.values) widest = std::max(widest, metrics.horizontalAdvance(valueText(tick)));
    // The widest label decides the margin, so a longer text format narrows the plot: 40.2 rounds
    // up to 41, and the gap of 6 makes it 47.
    return std::ceil(widest) + axisGap;
}

QRectF TrendChart::plotRect() const
{
    const qreal halfLabel = QFontMetricsF(axisFont()).height() / 2;
    const qreal bottom = showsDates_ ? height() - dateAxisHeight() : height() - halfLabel;
    const qreal right = width() - valueAxisWidth(valueAxis());
    // The max calls keep the rectangle from turning inside out in a tiny widget; the clamp in
    // mouseMoveEvent needs left not to exceed right. At 320 by 200 with 14-point labels, a
    // 47-point value axis and dates shown, the plot runs from (0, 7) to (273, 182).
    return QRectF(QPointF(0, halfLabel), QPointF(std::max<qreal>(0, right), std::max(halfLabel, bottom)));
}

std::optional<charts::TrendScale> TrendChart::scale() const
{
    const auto days = charts::TrendLayout::dayRange(points_, forecast_, markers_);
    if (!days) return std::nullopt;
    return charts::TrendScale{fromQt(plotRect()), days->first, days->second, valueAxis()};
}

void TrendChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const charts::AxisTicks axis = valueAxis();
    const QRectF plot = plotRect();
    // Only y() is used from this scale, so its days stay empty; that lets the grid and the
    // threshold be drawn even when nothing is dated.
    const charts::TrendScale values{fromQt(plot), {}, {}, axis};

    // Value axis: grid lines across the plot and labels on the right.
    const qreal labelHeight = QFontMetricsF(axisFont()).height();
    for (const double tick : axis.values) {
        const qreal y = values.y(tick);
        painter.setPen(QPen(primary(0.06), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (std::isfinite(tick)) {
            drawAxisLabel(painter, QRectF(plot.right() + axisGap, y - labelHeight / 2, width(), labelHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, valueText(tick));
        }
    }

    const auto dated = scale();
    if (dated) {
        const auto at = [&](records::Date date, double value) { return charts::Point{dated->x(date), dated->y(value)}; };

        if (showsDates_) {
            const QFontMetricsF metrics(axisFont());
            for (const records::Date tick : charts::TrendLayout::dateTicks(dated->firstDay, dated->lastDay)) {
                const QString text = monthDayText(tick);
                // With the plot's right edge at 273 and a 40-point label, a day at x 270 would
                // start its label at 250 and is moved back to 233. The inner max keeps the clamp's
                // upper bound from falling below its lower one.
                const qreal textWidth = metrics.horizontalAdvance(text);
                // Centred under its day, but kept inside the plot's width.
                const qreal left = std::clamp(dated->x(tick) - textWidth / 2, 0.0,
                                              std::max<qreal>(0, plot.right() - textWidth));
                drawAxisLabel(painter, QRectF(left, plot.bottom() + 4, textWidth, labelHeight),
                              Qt::AlignLeft | Qt::AlignTop, text);
            }
        }

        if (points_.size() >= 2) {
            std::vector<charts::Point> line;
            for (const TrendPoint& point : points_) line.push_back(at(point.date, point.value));
            const QPainterPath curve = curvePath(line);
            const qreal baseline = dated->y(0);

            // A copy is closed down to the level of value 0 while the curve itself stays open, so
            // the stroke below follows only the data and not the sides of the fill.
            QPainterPath area = curve;
            area.lineTo(line.back().x, baseline);
            area.lineTo(line.front().x, baseline);
            area.closeSubpath();
            QLinearGradient fill(QPointF(0, plot.top()), QPointF(0, baseline));
            fill.setColorAt(0, kvColor(color_, 0.35));
            fill.setColorAt(1, kvColor(color_, 0));
            painter.fillPath(area, fill);

            QPen pen(kvColor(color_), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
            painter.strokePath(curve, pen);
        }

        if (forecast_.size() >= 2) {
            QPainterPath path;
            for (std::size_t i = 0; i < forecast_.size(); ++i) {
                const QPointF p = toQt(at(forecast_[i].date, forecast_[i].value));
                if (i == 0) path.moveTo(p);
                else path.lineTo(p);
            }
            painter.strokePath(path, dashedPen(kvColor(KVKindColor::warning), forecastWidth, 6, 5));
        }
    }

    if (threshold_) {
        const qreal y = values.y(*threshold_);
        painter.setPen(dashedPen(kvColor(KVKindColor::danger, 0.5), 1, 4, 4));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    if (dated) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(KVColor::accent));
        for (const charts::TrendMarker& marker : markers_) {
            const QPointF center(dated->x(marker.date), dated->y(marker.value));
            painter.drawEllipse(center, markerDiameter / 2, markerDiameter / 2);
        }
        if (hoveredDate_) {
            const qreal x = dated->x(*hoveredDate_);
            painter.setPen(QPen(primary(0.25), 1));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
}

void TrendChart::setHoveredDate(std::optional<records::Date> date)
{
    // Pointer moves that stay on the same date end here, without a repaint or a signal.
    if (date == hoveredDate_) return;
    hoveredDate_ = date;
    std::optional<QString> label;
    if (hoveredDate_) {
        if (const auto chosen = charts::TrendLayout::hoveredPoint(points_, forecast_, *hoveredDate_)) {
            label = QString::fromStdString(charts::TrendLayout::hoverText(monthDayText(chosen->date).toStdString(),
                                                                          valueText(chosen->value).toStdString()));
        }
    }
    // The repaint does not depend on the label, because the vertical rule moves with the date even
    // when both dates give the same text or none.
    update();
    if (label != hoverLabel_) {
        // Stored before the signal, so a slot that reads hoverLabel() gets the new text.
        hoverLabel_ = label;
        emit hoverLabelChanged(hoverLabel_);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const auto dated = scale();
    if (!dated) return QWidget::mouseMoveEvent(event);
    const QRectF plot = toQt(dated->plot);
    // Beside the plot, over the value labels, the pointer counts as being at the nearer edge, so
    // the end dates stay reachable: with the plot ending at 273, a pointer at 300 reads as 273.
    const qreal x = std::clamp(event->position().x(), plot.left(), plot.right());
    setHoveredDate(dated->dateAt(x));
}

void TrendChart::leaveEvent(QEvent* event)
{
    setHoveredDate(std::nullopt);
    QWidget::leaveEvent(event);
}

QSize TrendChart::sizeHint() const
{
    return QSize(320, static_cast<int>(std::ceil(height_)));
}

QSize TrendChart::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(height_)));
}

// Offers the markers as elements, not the points or the forecast, with the same centre and
// diameter that paintEvent draws, so each rectangle encloses its circle. Without a scale, a marker
// keeps its name and gets a null rectangle.
std::vector<ChartElement> TrendChart::accessibleElements() const
{
    std::vector<ChartElement> elements;
    const auto dated = scale();
    for (const charts::TrendMarker& marker : markers_) {
        QRectF rect;
        if (dated) {
            const QPointF center(dated->x(marker.date), dated->y(marker.value));
            rect = QRectF(center.x() - markerDiameter / 2, center.y() - markerDiameter / 2, markerDiameter,
                          markerDiameter);
        }
        ChartElement element;
        element.name = QString::fromStdString(marker.label);
        element.rect = rect;
        elements.push_back(element);
    }
    return elements;
}

} // namespace korvane::desktop
