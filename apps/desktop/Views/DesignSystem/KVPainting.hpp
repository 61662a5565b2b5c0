#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

// Drawing helpers shared by the design-system widgets.
namespace korvane::desktop {

QPainterPath kvRoundedRect(const QRectF& rect, qreal radius);
QPainterPath kvCapsule(const QRectF& rect);

// A soft shadow of `shape` in `color`, blurred by `radius` and moved by `offset`.
void kvDrawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset);

// The icon that stands for a symbol name of the design (see assets/symbols.tsv),
// fitted into `box` in `color`. Nothing is drawn for a name without an icon.
void kvDrawSymbol(QPainter& painter, const QRectF& box, const QString& systemImage, const QColor& color);
bool kvHasSymbol(const QString& systemImage);

// Repaints `widget` whenever the appearance or an accessibility setting changes.
void kvFollowTheme(QWidget* widget);

// Text elided to `width`, or returned whole when it fits.
QString kvElided(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode = Qt::ElideRight);

} // namespace korvane::desktop
