#pragma once

#include "Models/KVColor.hpp"

#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace korvane::desktop {

// A square symbol tile: a rounded square in a gradient of `color`, the symbol in white.
class IconTile : public QWidget {
    Q_OBJECT

public:
    IconTile(const QString& symbol, const KVDynamicColor& color, qreal size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setColor(const KVDynamicColor& color);

    // The tile in `rect` (a square), for widgets that paint rows themselves.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const KVDynamicColor& color);
    // The tile as an icon of `side` × `side` pixels for item views, drawn in the theme's colours
    // each time it is painted.
    static QIcon icon(const QString& symbol, const KVDynamicColor& color, int side);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    KVDynamicColor color_;
};

} // namespace korvane::desktop
