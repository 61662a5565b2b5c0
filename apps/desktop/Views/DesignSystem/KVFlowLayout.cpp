/*
 * Places items from left to right and wraps them, either at their own widths or in equal columns
 * once a minimum column width is set. One routine does both the measuring and the placing, so the
 * height promised for a width agrees with the geometry applied later. Empty items, such as hidden
 * widgets, take no space or column in any of the calculations.
 */
#include "Views/DesignSystem/KVFlowLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace korvane::desktop {

KVFlowLayout::KVFlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

KVFlowLayout::~KVFlowLayout()
{
    while (auto* item = takeAt(0)) delete item;
}

void KVFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* KVFlowLayout::takeAt(int index)
{
    // Returning null past the end is also what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int KVFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize KVFlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else can go onto lines of its own.
    QSize size;
    for (const auto* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const auto margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize KVFlowLayout::sizeHint() const
{
    // Everything on one line, when there is room for it.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const auto* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    // Gaps lie only between shown items: three of width 50 with spacing 8 need 150 + 16 = 166.
    // With none shown the count stays at 0 instead of -1.
    width += std::max(0, shown - 1) * spacing();
    const auto margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void KVFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int KVFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const auto area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    if (minimumColumn_ > 0) {
        // Adding one spacing to the width makes up for the last column having no gap after it.
        // Width 300, minimum 90 and spacing 8 give 308 / 98 = 3 columns, and cells of (300 - 16) /
        // 3 = 94. An area narrower than the minimum still gets one column.
        const int columns = std::max(1, (area.width() + spacing()) / (minimumColumn_ + spacing()));
        const int cell = std::max(0, (area.width() - (columns - 1) * spacing()) / columns);
        int index = 0;
        for (auto* item : items_) {
            if (item->isEmpty()) continue;
            if (index > 0 && index % columns == 0) {
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            const QSize size = item->sizeHint().boundedTo(QSize(cell, QWIDGETSIZE_MAX));
            if (apply) item->setGeometry(QRect(QPoint(area.x() + (index % columns) * (cell + spacing()), y), size));
            lineHeight = std::max(lineHeight, size.height());
            ++index;
        }
        return y + lineHeight - rect.y() + contentsMargins().bottom();
    }
    for (auto* item : items_) {
        if (item->isEmpty()) continue;
        // Capped to the area's width, so an item alone on its line fits.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // QRect's right() is x + width - 1, hence the + 1. In a width of 100 with spacing 8, two
        // items of 46 end exactly at 100 and share a line; a second one of 47 wraps.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        lineHeight = std::max(lineHeight, size.height());
    }
    const auto margins = contentsMargins();
    // Since y began below the top margin, subtracting rect.y() counts that margin, and only the
    // bottom one is left to add.
    return y + lineHeight - rect.y() + margins.bottom();
}

} // namespace korvane::desktop
