#include "Views/DesignSystem/KVText.hpp"

#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

KVText::KVText(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
    kvFollowTheme(this);
}

void KVText::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void KVText::setTabularDigits(bool tabular)
{
    tabular_ = tabular;
    updateGeometry();
    update();
}

void KVText::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

void KVText::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

QSize KVText::sizeHint() const
{
    const qreal width = tabular_ ? KVNumericText::width(text_, font_) : QFontMetricsF(font_).horizontalAdvance(text_);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(QFontMetricsF(font_).height())));
}

QSize KVText::minimumSizeHint() const
{
    if (elideMode_ == Qt::ElideNone) return sizeHint();
    return QSize(0, sizeHint().height());
}

void KVText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    const QColor color = kvColor(color_);
    if (tabular_ && KVNumericText::width(text_, font_) <= bounds.width()) {
        KVNumericText::paintStatic(painter, bounds, text_, font_, color, Qt::AlignLeft);
        return;
    }
    painter.setFont(font_);
    painter.setPen(color);
    const QString shown = elideMode_ == Qt::ElideNone ? text_ : kvElided(text_, font_, bounds.width(), elideMode_);
    painter.drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace korvane::desktop
