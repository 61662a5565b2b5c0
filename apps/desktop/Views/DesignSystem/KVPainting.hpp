#pragma once

#include "Models/KVColor.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QPainterPath>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QPainter;
class QWidget;

// Drawing helpers shared by the design-system widgets.
namespace korvane::desktop {

// The text colour for a label on `fill`: white, or a near-black where white reads poorly, as on
// the light accents of the dark schemes (white on the dark accent is under 3:1).
QColor kvInkOn(const QColor& fill);

// An icon drawn when it is shown, so a switch of appearance reaches it; its pixmaps are painted the same way.
class KVPaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
};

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

// Runs `apply` now and again on every change of appearance, for as long as `context` lives:
// for colours a widget keeps (style sheets, pixmaps) rather than reads at paint time.
void kvFollowTheme(QObject* context, const std::function<void()>& apply);

// Gives `widget`'s `role` the colour of `token`, resolved again on every change of appearance.
// Calling it again for the same role replaces the token.
void kvSetColor(QWidget* widget, const KVDynamicColor& token, QPalette::ColorRole role = QPalette::WindowText);

// A symbol of the design (see kvDrawSymbol) as an icon drawn in `token` when it is painted,
// so it follows the appearance; `inset` is the share of each side left empty. Like an icon of
// `side` × `side` pixels, it is never shown larger than that.
QIcon kvSymbolIcon(const QString& systemImage, const KVDynamicColor& token = KVSystemColor::label, qreal inset = 0,
                   int side = 32);

// The keyboard focus ring of a control whose outline is `bounds` rounded by `radius`:
// the accent colour just inside the edge, or a light ring inside it on an accent fill.
void kvDrawFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, bool onAccent = false);
// Whether `widget` shows that ring: it has the focus and the keyboard moved it there, as the
// desktop shows focus (a click on a button does not ring it).
bool kvShowsFocusRing(const QWidget* widget);

// Text elided to `width`, or returned whole when it fits.
QString kvElided(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode = Qt::ElideRight);
// A tooltip that gives back each text painted cut (`whole`, each whole), one a line, before its own.
QString kvWithWholeTexts(const QString& toolTip, const QStringList& whole);

} // namespace korvane::desktop
