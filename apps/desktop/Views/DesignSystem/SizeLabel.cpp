/*
 * Shows one byte count as rolling text whose wording and colour follow from the count and its
 * role. The constructor and setBytes hand the wording to a child numeric text, which paintEvent
 * later asks to draw with the colour of the moment. Wording, colour and size hint are derived from
 * bytes_ and role_ on demand, so a new count has to be stored before the figure, the accessible
 * text and the geometry are refreshed.
 */
#include "Views/DesignSystem/SizeLabel.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

#include <cmath>

namespace korvane::desktop {

SizeLabel::SizeLabel(std::uint64_t bytes, Role role, QWidget* parent)
    : QWidget(parent), bytes_(bytes), role_(role), foreground_(KVSystemColor::label), figure_(new KVNumericText(this))
{
    figure_->setText(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
    described();
}

QString SizeLabel::text(std::uint64_t bytes, Role role)
{
    if (bytes == 0 && role == Role::reclaimable) return QStringLiteral("\u2014");
    return QString::fromStdString(byteText(bytes));
}

QString SizeLabel::text() const
{
    return text(bytes_, role_);
}

KVDynamicColor SizeLabel::color() const
{
    return role_ == Role::reclaimable && bytes_ > 0 ? KVColor::accent : foreground_;
}

void SizeLabel::setBytes(std::uint64_t bytes)
{
    if (bytes == bytes_) return;
    // Compared before bytes_ is overwritten: going from 500 to 300 rolls down, from 300 to 500 up.
    // An equal count has already returned, so it starts no roll.
    const auto direction = bytes > bytes_ ? KVNumericText::Direction::up : KVNumericText::Direction::down;
    bytes_ = bytes;
    figure_->setText(text(), direction, KVMotion::snappy);
    described();
    updateGeometry();
}

void SizeLabel::setForeground(const KVDynamicColor& color)
{
    foreground_ = color;
    update();
}

// Zero reclaimable bytes show only a dash, which says little when read aloud, so that case gets
// words instead.
void SizeLabel::described()
{
    const bool nothing = bytes_ == 0 && role_ == Role::reclaimable;
    kvSetAccessible(this, QAccessible::StaticText, nothing ? QStringLiteral("Nothing to reclaim") : text());
}

QSize SizeLabel::sizeHint() const
{
    return QSize(static_cast<int>(std::ceil(KVNumericText::width(text(), font()))),
                 static_cast<int>(std::ceil(KVNumericText::height(font()))));
}

void SizeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    figure_->paint(painter, QRectF(rect()), font(), kvColor(color()), Qt::AlignRight);
}

} // namespace korvane::desktop
