/*
 * Paints one symbol, with an optional faint disc behind it, and opens a menu on click if one is
 * set. The constructor wires clicked to openMenu, so pointer and keyboard activation take the same
 * path. Colours are resolved inside paintEvent, so setColor only has to request a repaint.
 */
#include "Views/DesignSystem/KVSymbolButton.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane::desktop {

KVSymbolButton::KVSymbolButton(const QString& systemImage, qreal side, bool circled, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage), side_(side), circled_(circled)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, true);
    connect(this, &QAbstractButton::clicked, this, &KVSymbolButton::openMenu);
    kvFollowTheme(this);
}

void KVSymbolButton::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

// Keeps a plain pointer and takes no ownership, so the menu must outlive the button or be replaced
// with null first.
void KVSymbolButton::setMenu(QMenu* menu) { menu_ = menu; }

void KVSymbolButton::openMenu()
{
    if (!menu_) return;
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

QSize KVSymbolButton::sizeHint() const
{
    const int pixels = static_cast<int>(std::lround(side_));
    return QSize(pixels, pixels);
}

bool KVSymbolButton::hitButton(const QPoint& position) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(QPointF(position));
}

void KVSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF bounds((width() - side) / 2, (height() - side) / 2, side, side);
    const bool enabled = isEnabled();
    // Opacity of the disc: a circled button has 0.08 at rest, 0.13 hovered and 0.18 pressed; a
    // bare one has 0, 0.08 and 0.10. Disabled buttons keep the resting value.
    qreal fill = circled_ ? 0.08 : 0;
    if (enabled && isDown()) fill += 0.10;
    else if (enabled && underMouse()) fill += circled_ ? 0.05 : 0.08;
    if (fill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(KVSystemColor::label, fill));
        painter.drawEllipse(bounds);
    }
    // A circled symbol sits small in its circle; a bare one fills its square.
    const qreal inset = circled_ ? side * 0.3 : 0;
    // With side 20, a circled symbol gets an inset of 6 and is drawn 8 wide.
    kvDrawSymbol(painter, bounds.adjusted(inset, inset, -inset, -inset), systemImage_,
                 kvColor(enabled ? color_ : KVSystemColor::tertiaryLabel));
    if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, bounds, side / 2);
}

} // namespace korvane::desktop
