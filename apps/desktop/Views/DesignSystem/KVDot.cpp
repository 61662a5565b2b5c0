/*
 * Paints an antialiased ellipse over a fixed square widget, which makes it a circle, and looks up
 * its colour again on each paint.
 */
#include "Views/DesignSystem/KVDot.hpp"

#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

namespace korvane::desktop {

KVDot::KVDot(const KVDynamicColor& color, int side, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(side, side);
}

void KVDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kvColor(color_));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace korvane::desktop
