/*
 * Shows a single symbol at a fixed size, keeping the colour as a token that is resolved at each
 * paint.
 */
#include "Views/DesignSystem/KVSymbolView.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

#include <cmath>

namespace korvane::desktop {

KVSymbolView::KVSymbolView(const QString& systemImage, const KVDynamicColor& color, qreal side, QWidget* parent)
    : QWidget(parent), systemImage_(systemImage), color_(color)
{
    // Rounds to whole pixels, so 12.5 becomes 13; setSymbol never changes this size, which is why
    // it only repaints.
    const int pixels = static_cast<int>(std::lround(side));
    setFixedSize(pixels, pixels);
    kvFollowTheme(this);
}

void KVSymbolView::setSymbol(const QString& systemImage, const KVDynamicColor& color)
{
    systemImage_ = systemImage;
    color_ = color;
    update();
}

void KVSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    kvDrawSymbol(painter, QRectF(rect()), systemImage_, kvColor(color_));
}

} // namespace korvane::desktop
