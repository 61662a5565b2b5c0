/*
 * Paints a white symbol on a rounded, tinted tile. The static paint() holds all the drawing: the
 * widget calls it with its own bounds, and TileIconEngine calls it with a square cut from the
 * icon's rectangle, so both look alike. Corner radius and symbol size scale with the shorter side,
 * while the shadow keeps a fixed size.
 */
#include "Views/DesignSystem/IconTile.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

class TileIconEngine final : public KVPaintedIconEngine {
public:
    TileIconEngine(const QString& symbol, const KVDynamicColor& color, int side) : symbol_(symbol), color_(color), side_(side) {}

    // Caps each dimension at side_: with a side of 26, a request for 64 by 64 gets 26 by 26, while
    // 16 by 16 stays as asked.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size.boundedTo(QSize(side_, side_)); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(side_, side_)}; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const qreal side = std::min(rect.width(), rect.height());
        // Centres the square in a wider or taller rectangle: 40 by 26 gives a side of 26 and a
        // left offset of 7.
        const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        IconTile::paint(*painter, square, symbol_, color_);
    }

    QIconEngine* clone() const override { return new TileIconEngine(*this); }
    QString key() const override { return QStringLiteral("KVTileIconEngine"); }

private:
    QString symbol_;
    KVDynamicColor color_;
    int side_;
};

} // namespace

QIcon IconTile::icon(const QString& symbol, const KVDynamicColor& color, int side)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TileIconEngine(symbol, color, side));
}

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
    // Callers such as ExpandableRowHeader go on drawing with the same painter, so its state is put
    // back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(rect.width(), rect.height());
    const QPainterPath shape = kvRoundedRect(rect, 0.26 * size);
    // The shadow goes first so that the fill lies over it. For a 26-point tile the corner radius
    // is 6.76 and the symbol's box 13.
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
