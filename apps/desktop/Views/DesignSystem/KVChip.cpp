/*
 * Draws a capsule with an optional colour dot before its title, and reports clicks without
 * changing its own state. A click reaches the stored action through the clicked signal, while the
 * checked state, which decides how strong the fill is, moves only when code sets it. Measuring and
 * painting share the same constants and font, so a change to one must be matched in the other or
 * the title no longer fits.
 */
#include "Views/DesignSystem/KVChip.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal chipHeight = 26;
constexpr qreal dotSide = 8;
constexpr qreal spacing = 6;

} // namespace

KVChip::KVChip(const QString& title, const std::optional<KVDynamicColor>& color, bool isOn,
               std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), color_(color), action_(std::move(action))
{
    setText(title);
    // Checkable so assistive technologies read the chip as selected while it is on.
    setCheckable(true);
    setChecked(isOn);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The empty nextCheckState keeps a click from flipping the chip, so the action sees the state
    // from before the click. An empty action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    kvFollowTheme(this);
}

void KVChip::setColor(const std::optional<KVDynamicColor>& color)
{
    color_ = color;
    // Gaining or losing the dot changes the width by 14, the dot's 8 and the gap's 6, so the
    // parent layout has to measure again.
    updateGeometry();
    update();
}

QSize KVChip::sizeHint() const
{
    // A title 41.3 wide gives 61.3, or 75.3 with a dot, rounded up to 76 so the text is not cut.
    qreal width = 2 * horizontalPadding + QFontMetricsF(KVType::meta()).horizontalAdvance(text());
    if (color_) width += dotSide + spacing;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(chipHeight));
}

bool KVChip::hitButton(const QPoint& position) const
{
    // Clicks in the corners outside the rounded ends do not count.
    return kvCapsule(QRectF(rect())).contains(QPointF(position));
}

void KVChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(kvCapsule(bounds), kvColor(KVSystemColor::label, isOn() ? 0.16 : 0.05));

    qreal x = bounds.left() + horizontalPadding;
    if (color_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(*color_));
        painter.drawEllipse(QRectF(x, bounds.center().y() - dotSide / 2, dotSide, dotSide));
        x += dotSide + spacing;
    }
    painter.setFont(KVType::meta());
    painter.setPen(kvColor(KVSystemColor::label));
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - horizontalPadding - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, bounds, std::min(bounds.width(), bounds.height()) / 2);
}

} // namespace korvane::desktop
