/*
 * Draws the application's mark in a fixed square. paintEvent() uses the image when it could be
 * loaded and otherwise paints a substitute from the theme's accent, which is why the widget
 * follows the theme.
 */
#include "Views/DesignSystem/KorvaneMark.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

KorvaneMark::KorvaneMark(qreal size, QWidget* parent) : QWidget(parent)
{
    // Rounds to whole pixels: 24.5 becomes 25.
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    kvFollowTheme(this);
}

const std::optional<QImage>& KorvaneMark::image()
{
    // The lambda runs on the first call only. A failed load is remembered too, so a file added
    // later is not picked up until the next start.
    static const std::optional<QImage> loaded = []() -> std::optional<QImage> {
        QImage image(kvResourceFolder() + QStringLiteral("/KorvaneIcon.png"));
        if (image.isNull()) return std::nullopt;
        return image;
    }();
    return loaded;
}

void KorvaneMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    const qreal size = std::min(bounds.width(), bounds.height());
    if (const auto& mark = image()) {
        // Fits the whole image without distortion and centres it: 200 × 100 in a 50-pixel square
        // becomes 50 × 25, with 12.5 free above and below.
        QSizeF fitted = QSizeF(mark->size()).scaled(bounds.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *mark);
        return;
    }
    // The accent's gradient form: a touch lighter at the top.
    const QColor accent = kvColor(KVColor::accent);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, accent.lighter(112));
    gradient.setColorAt(1, accent);
    // Radius and glyph scale with the side: at 50 pixels the corners are 12 and the symbol 23.
    painter.fillPath(kvRoundedRect(bounds, 0.24 * size), gradient);
    const qreal glyph = 0.46 * size;
    kvDrawSymbol(painter, QRectF(bounds.center().x() - glyph / 2, bounds.center().y() - glyph / 2, glyph, glyph),
                 QStringLiteral("arrow.triangle.branch"), Qt::white);
}

} // namespace korvane::desktop
