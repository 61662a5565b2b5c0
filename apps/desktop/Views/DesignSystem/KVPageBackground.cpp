/*
 * Fills the page with the window colour and lays a radial accent glow over it, with the content in
 * a layout without margins on top. The glow's strength is read from the shared theme at each
 * paint.
 */
#include "Views/DesignSystem/KVPageBackground.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

constexpr qreal glowRadius = 700;

} // namespace

KVPageBackground::KVPageBackground(QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    kvFollowTheme(this);
}

qreal KVPageBackground::glowOpacity()
{
    const KVTheme& theme = KVTheme::shared();
    // Checked before the colour scheme, so reduced transparency removes the glow in dark and light
    // alike.
    if (theme.reduceTransparency()) return 0;
    return theme.colorScheme() == KVColorScheme::dark ? 0.16 : 0.07;
}

void KVPageBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kvColor(KVSystemColor::windowBackground));
    const qreal opacity = glowOpacity();
    if (opacity <= 0) return;
    // On a page 1,000 wide the centre is at x = 700 on the top edge, so only the lower half of the
    // circle can show.
    QRadialGradient glow(QPointF(0.7 * width(), 0), glowRadius);
    glow.setColorAt(0, kvColor(KVColor::accent, opacity));
    // Fades to the same accent at zero opacity; beyond the radius this last stop carries on,
    // leaving the background as it is.
    glow.setColorAt(1, kvColor(KVColor::accent, 0));
    painter.fillRect(rect(), glow);
}

} // namespace korvane::desktop
