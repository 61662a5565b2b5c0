#include "Views/DesignSystem/IconTile.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

IconTile::IconTile(const QString& symbol, const KVDynamicColor& color, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color)
{
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    // The row that holds the tile carries the words.
    setAccessibleName(QString());
    kvFollowTheme(this);
}

void IconTile::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void IconTile::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

void IconTile::paint(QPainter& painter, const QRectF& rect, const QString& symbol, const KVDynamicColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(rect.width(), rect.height());
    const QPainterPath shape = kvRoundedRect(rect, 0.26 * size);
    kvDrawShadow(painter, shape, kvColor(color, 0.25), 1.5, QPointF(0, 0.5));
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, kvColor(color, 0.92));
    gradient.setColorAt(1, kvColor(color));
    painter.fillPath(shape, gradient);
    const qreal glyph = 0.5 * size;
    kvDrawSymbol(painter, QRectF(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph), symbol,
                 Qt::white);
    painter.restore();
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), symbol_, color_);
}

} // namespace korvane::desktop
