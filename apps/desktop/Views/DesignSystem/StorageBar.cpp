/*
 * Draws a proportional bar of coloured segments and, if wanted, a legend that reacts to clicks and
 * hovering. setSegments keeps the full list but derives visible_ from it, and painting, layout and
 * hit testing work on visible_ alone. segmentRects and legendRects return one rectangle per
 * visible segment in the same order, so an index into the rectangles is also an index into
 * visible_. Painting, height calculation and mouse lookup all take legend positions from
 * legendRects, which keeps the clickable areas on the drawn items.
 */
#include "Views/DesignSystem/StorageBar.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal legendSpacing = 12;
constexpr qreal rowItemSpacing = 16;
constexpr qreal columnItemSpacing = 4;
constexpr qreal itemSpacing = 6;
constexpr qreal dotSide = 8;
constexpr qreal minimumSegmentWidth = 2;
constexpr qreal segmentGap = 2;
// Room below a bar without legend for its shadow.
constexpr qreal shadowRoom = 5;

QFont legendFont()
{
    return kvSystemFont(KVTextStyle::subheadline);
}

QString sizeText(std::uint64_t bytes)
{
    return QString::fromStdString(byteText(bytes));
}

} // namespace

StorageBar::StorageBar(std::vector<StorageSegment> segments, qreal height, bool showsLegend,
                       std::function<void(const StorageSegment&)> onSelect, QWidget* parent)
    : QWidget(parent), barHeight_(height), showsLegend_(showsLegend), onSelect_(std::move(onSelect))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    kvFollowTheme(this);
    setSegments(std::move(segments));
}

// visible_ must be rebuilt before contentChanged, which composes the accessible value from it. An
// empty list, or one with only zero-byte segments, leaves visible_ empty and the bar is drawn as a
// plain track.
void StorageBar::setSegments(std::vector<StorageSegment> segments)
{
    segments_ = std::move(segments);
    visible_ = visibleSegments(segments_);
    contentChanged();
}

void StorageBar::contentChanged()
{
    QStringList entries;
    for (const auto& segment : visible_) entries << segment.label + QLatin1Char(' ') + sizeText(segment.bytes);
    kvSetAccessible(this, QAccessible::Graphic, QStringLiteral("Storage"), entries.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

std::vector<StorageSegment> StorageBar::visibleSegments(const std::vector<StorageSegment>& segments)
{
    std::vector<StorageSegment> visible;
    for (const auto& segment : segments)
        if (segment.bytes > 0) visible.push_back(segment);
    return visible;
}

// Shares out the width left after the gaps. With width 100 and segments of 1 and 999 bytes, 98 is
// available: the first share of 0.098 is raised to 2, the second is 97.902. They lie at 0 to 2 and
// 4 to 101.902, so the total may exceed the width and the caller has to clip.
std::vector<QRectF> StorageBar::segmentRects(const std::vector<StorageSegment>& visible, qreal width, qreal height)
{
    std::vector<QRectF> rects;
    // Summing in floating point avoids the wraparound that adding large 64-bit counts as integers
    // could cause.
    long double total = 0;
    for (const auto& segment : visible) total += static_cast<long double>(segment.bytes);
    // Guards the division by total below, since this static method can also be called with
    // segments that are all zero bytes. The early return also keeps size() - 1 from wrapping on an
    // empty list.
    if (visible.empty() || total == 0) return rects;
    const qreal gap = visible.size() >= 2 ? segmentGap : 0;
    // Gaps wider than the bar would make this negative; at 0 each segment falls back to the
    // minimum width.
    const qreal available = std::max<qreal>(0, width - static_cast<qreal>(visible.size() - 1) * gap);
    qreal x = 0;
    for (const auto& segment : visible) {
        const auto share = static_cast<qreal>(static_cast<long double>(available) *
                                              static_cast<long double>(segment.bytes) / total);
        const qreal segmentWidth = std::max(minimumSegmentWidth, share);
        rects.emplace_back(x, 0, segmentWidth, height);
        x += segmentWidth + gap;
    }
    return rects;
}

// The width is the dot, the label and the size text with a spacing of 6 between neighbours.
// paintEvent places the parts at the same offsets.
QSizeF StorageBar::legendItemSize(const StorageSegment& segment) const
{
    const QFontMetricsF metrics(legendFont());
    const qreal width = dotSide + itemSpacing + metrics.horizontalAdvance(segment.label) + itemSpacing +
                        KVNumericText::width(sizeText(segment.bytes), legendFont());
    return QSizeF(std::ceil(width), std::ceil(metrics.height()));
}

// Measures all items as one row first. Two items 100 and 120 wide need 100 + 16 + 120 = 236, so a
// width of 240 keeps them side by side while 200 stacks them with 4 between. The choice holds for
// the whole legend; it never wraps into several rows.
std::vector<QRectF> StorageBar::legendRects(int width) const
{
    std::vector<QRectF> rects;
    if (!showsLegend_) return rects;
    const qreal top = barHeight_ + legendSpacing;
    qreal rowWidth = 0;
    for (std::size_t i = 0; i < visible_.size(); ++i)
        rowWidth += legendItemSize(visible_[i]).width() + (i > 0 ? rowItemSpacing : 0);
    // A single row when it fits, otherwise a column.
    const bool row = rowWidth <= width;
    qreal x = 0;
    qreal y = top;
    for (const auto& segment : visible_) {
        const QSizeF size = legendItemSize(segment);
        rects.emplace_back(QPointF(x, y), size);
        if (row) x += size.width() + rowItemSpacing;
        else y += size.height() + columnItemSpacing;
    }
    return rects;
}

// Text is returned only for items that a click would act on: a handler is set and the segment is
// selectable. A label "Stale" gives "Show stale worktrees".
QString StorageBar::legendHelp(const StorageSegment& segment) const
{
    if (!onSelect_ || !segment.isSelectable) return {};
    return QStringLiteral("Show ") + segment.label.toLower() + QStringLiteral(" worktrees");
}

// Without a legend a 10 high bar asks for 15, leaving room for the shadow. With one, the lowest
// item decides, and the spacing below the bar is reserved even when there are no items.
int StorageBar::heightForWidth(int width) const
{
    if (!showsLegend_) return static_cast<int>(std::ceil(barHeight_ + shadowRoom));
    qreal bottom = barHeight_ + legendSpacing;
    for (const auto& rect : legendRects(width)) bottom = std::max(bottom, rect.bottom());
    return static_cast<int>(std::ceil(bottom));
}

QSize StorageBar::sizeHint() const
{
    const int width = 240;
    return QSize(width, heightForWidth(width));
}

QSize StorageBar::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(barHeight_)));
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), barHeight_);
    const QPainterPath capsule = kvCapsule(bar);
    const auto rects = segmentRects(visible_, bar.width(), bar.height());
    if (rects.empty()) {
        painter.fillPath(capsule, kvColor(KVSystemColor::tertiaryFill));
    } else {
        kvDrawShadow(painter, capsule, QColor(0, 0, 0, 46), 3, QPointF(0, 1.5));
        // The clip and the additive composition mode below apply only to the bar; restore()
        // removes both before the legend is drawn. The shadow is painted before the clip is set,
        // as it falls outside the capsule.
        painter.save();
        // Rounds the outer ends of the square segments and cuts off whatever the minimum widths
        // push past the bar's end.
        painter.setClipPath(capsule);
        for (std::size_t i = 0; i < rects.size(); ++i) painter.fillRect(rects[i], kvColor(visible_[i].color));
        QLinearGradient highlight(bar.topLeft(), bar.bottomLeft());
        highlight.setColorAt(0, QColor(255, 255, 255, 71));
        highlight.setColorAt(0.5, QColor(255, 255, 255, 10));
        highlight.setColorAt(1, QColor(255, 255, 255, 0));
        // Adds the white highlight to the colours beneath, so the segments brighten towards the
        // top and stay unchanged at the bottom edge.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillRect(bar, highlight);
        painter.restore();
    }

    const auto legend = legendRects(width());
    const QFont font = legendFont();
    const QFontMetricsF metrics(font);
    for (std::size_t i = 0; i < legend.size(); ++i) {
        const auto& segment = visible_[i];
        const QRectF item = legend[i];
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(segment.color));
        painter.drawEllipse(QRectF(item.left(), item.center().y() - dotSide / 2, dotSide, dotSide));
        painter.setFont(font);
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        const qreal labelX = item.left() + dotSide + itemSpacing;
        const qreal labelWidth = metrics.horizontalAdvance(segment.label);
        painter.drawText(QRectF(labelX, item.top(), labelWidth + 1, item.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         segment.label);
        const QRectF sizeRect(labelX + labelWidth + itemSpacing, item.top(), item.right() - labelX - labelWidth,
                              item.height());
        KVNumericText::paintStatic(painter, sizeRect, sizeText(segment.bytes), font, kvColor(KVSystemColor::label),
                                   Qt::AlignLeft);
    }
}

// Returns -1 when the position is on no item, including on the bar itself and when there is no
// legend. Callers must check this before indexing visible_.
int StorageBar::legendIndexAt(QPointF position) const
{
    const auto legend = legendRects(width());
    for (std::size_t i = 0; i < legend.size(); ++i)
        if (legend[i].contains(position)) return static_cast<int>(i);
    return -1;
}

void StorageBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = legendIndexAt(event->position());
    if (index >= 0 && event->button() == Qt::LeftButton) {
        // Copied rather than referenced, so the segment stays valid if the handler calls
        // setSegments and replaces visible_.
        const StorageSegment segment = visible_[static_cast<std::size_t>(index)];
        if (onSelect_ && segment.isSelectable) {
            onSelect_(segment);
            return;
        }
    }
    // Releases that select nothing go to the base class, which ignores them so that a parent
    // widget can handle them.
    QWidget::mouseReleaseEvent(event);
}

bool StorageBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = legendIndexAt(help->pos());
        const QString text = index >= 0 ? legendHelp(visible_[static_cast<std::size_t>(index)]) : QString();
        // An empty text hides a tooltip left over from another item, for example when the pointer
        // has moved onto the bar.
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace korvane::desktop
