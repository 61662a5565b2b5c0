/*
 * Paints two small fixed-size text labels: a capsule with a leading dot, and a plain rounded tag.
 * In both, the constructor routes its text through setText, which stores it, renews the accessible
 * name and requests layout and repaint, so first and later texts are handled alike. Each sizeHint
 * uses the same font and spacings as its paintEvent, which does not elide, so the two must change
 * together.
 */
#include "Views/DesignSystem/StatusPill.hpp"

#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal pillPadding = 10;
constexpr qreal pillHeight = 26;
constexpr qreal pillDot = 7;
constexpr qreal pillSpacing = 6;

// Used for both measuring and painting; a different weight in either place would make the text's
// width disagree with the pill's.
QFont pillFont()
{
    QFont font = KVType::meta();
    font.setWeight(QFont::Medium);
    return font;
}

constexpr qreal tagHorizontalPadding = 8;
constexpr qreal tagVerticalPadding = 2;
constexpr qreal tagRadius = 8;

} // namespace

StatusPill::StatusPill(const QString& text, const KVDynamicColor& color, QWidget* parent)
    : QWidget(parent), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
    setText(text);
}

void StatusPill::setText(const QString& text)
{
    text_ = text;
    kvSetAccessible(this, QAccessible::StaticText, text_);
    updateGeometry();
    update();
}

// The width depends on the text alone, so a new colour needs no layout pass.
void StatusPill::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

QSize StatusPill::sizeHint() const
{
    // Everything but the text takes 2 * 10 + 7 + 6 = 33, so text 40.2 wide gives 73.2, rounded up
    // to 74. The height is fixed and does not follow the font.
    const qreal width = 2 * pillPadding + pillDot + pillSpacing + QFontMetricsF(pillFont()).horizontalAdvance(text_);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(pillHeight));
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QColor color = kvColor(color_);
    painter.fillPath(kvCapsule(bounds), kvColor(color_, 0.14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal x = bounds.left() + pillPadding;
    painter.drawEllipse(QRectF(x, bounds.center().y() - pillDot / 2, pillDot, pillDot));
    painter.setFont(pillFont());
    painter.setPen(color);
    // The text starts at 10 + 7 + 6 = 23 from the left and its rectangle stops 10 short of the
    // right edge, which leaves the width measured in sizeHint.
    const qreal textX = x + pillDot + pillSpacing;
    painter.drawText(QRectF(textX, bounds.top(), bounds.right() - pillPadding - textX, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text_);
}

KVTag::KVTag(const QString& text, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
    setText(text);
}

void KVTag::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

// Unlike the pill, the tag's height follows its font: the caption height plus 2 above and below.
QSize KVTag::sizeHint() const
{
    const QFontMetricsF metrics(KVType::caption());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * tagHorizontalPadding)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * tagVerticalPadding)));
}

void KVTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(kvRoundedRect(bounds, tagRadius), kvColor(KVSystemColor::label, 0.08));
    painter.setFont(KVType::caption());
    painter.setPen(kvColor(KVSystemColor::secondaryLabel));
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

} // namespace korvane::desktop
