/*
 * Draws a horizontal line by filling a widget fixed at one unit high and free to widen, using the
 * separator colour at the opacity given on construction.
 */
#include "Views/DesignSystem/KVDivider.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

namespace korvane::desktop {

KVDivider::KVDivider(qreal opacity, QWidget* parent) : QWidget(parent), opacity_(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

void KVDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kvColor(KVSystemColor::separator, opacity_));
}

} // namespace korvane::desktop
