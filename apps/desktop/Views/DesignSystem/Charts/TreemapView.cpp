/*
 * Turns a list of numbers into rectangles for a caller's painting callback, with cells() and the
 * static paint() both recomputing the layout from values, size and spacing, so hit testing and
 * drawing agree as long as those three match.
 */
#include "Views/DesignSystem/Charts/TreemapView.hpp"

#include <QPainter>

namespace korvane::desktop {

TreemapView::TreemapView(std::vector<double> values, qreal spacing, Cell cell, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), spacing_(spacing), cell_(std::move(cell))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TreemapView::setValues(std::vector<double> values)
{
    values_ = std::move(values);
    update();
}

std::vector<charts::TreemapCell> TreemapView::cells() const
{
    return charts::TreemapLayout::cells(values_, {static_cast<double>(width()), static_cast<double>(height())},
                                        spacing_);
}

void TreemapView::paint(QPainter& painter, QSizeF size, const std::vector<double>& values, qreal spacing,
                        const Cell& cell)
{
    // An empty std::function would throw when called, so without a callback nothing is painted.
    if (!cell) return;
    for (const auto& drawn : charts::TreemapLayout::cells(values, {size.width(), size.height()}, spacing)) {
        // Saved and restored around each item, which undoes the translation and whatever pen, clip
        // or transform the callback sets.
        painter.save();
        painter.translate(drawn.rect.x, drawn.rect.y);
        cell(painter, drawn.index, QSizeF(drawn.rect.width, drawn.rect.height));
        painter.restore();
    }
}

QSize TreemapView::sizeHint() const
{
    return QSize(400, 300);
}

void TreemapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, size(), values_, spacing_, cell_);
}

} // namespace korvane::desktop
