#include "Views/DesignSystem/KVText.hpp"

#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

// Wide enough for a short sentence before a layout gives the text its width.
constexpr int preferredWrapWidth = 320;

} // namespace

KVText::KVText(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color)
{
    setAccessibleName(text_);
    kvFollowTheme(this);
    changed();
}

void KVText::changed()
{
    QSizePolicy policy(QSizePolicy::Preferred, wrap_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap_);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void KVText::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text_);
    changed();
}

void KVText::setTabularDigits(bool tabular)
{
    tabular_ = tabular;
    changed();
}

void KVText::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    changed();
}

void KVText::setWordWrap(bool wrap)
{
    wrap_ = wrap;
    changed();
}

void KVText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void KVText::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

void KVText::setTextFont(const QFont& font)
{
    font_ = font;
    changed();
}

QSize KVText::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    const qreal width = tabular_ ? KVNumericText::width(text_, font_) : metrics.horizontalAdvance(text_);
    if (wrap_) {
        const int wrapWidth = std::min(preferredWrapWidth, static_cast<int>(std::ceil(width)));
        return QSize(wrapWidth, heightForWidth(wrapWidth));
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

QSize KVText::minimumSizeHint() const
{
    if (wrap_) return QSize(0, static_cast<int>(std::ceil(QFontMetricsF(font_).height())));
    if (elideMode_ == Qt::ElideNone) return sizeHint();
    return QSize(0, sizeHint().height());
}

int KVText::heightForWidth(int width) const
{
    if (!wrap_) return -1;
    const QRectF bounds = QFontMetricsF(font_).boundingRect(QRectF(0, 0, std::max(1, width), 100000),
                                                            Qt::TextWordWrap | alignment_, text_);
    return static_cast<int>(std::ceil(bounds.height()));
}

QString KVText::shownText() const
{
    if (wrap_ || elideMode_ == Qt::ElideNone) return text_;
    if (tabular_ && KVNumericText::width(text_, font_) <= width()) return text_;
    return kvElided(text_, font_, width(), elideMode_);
}

void KVText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    const QColor color = kvColor(color_);
    if (wrap_) {
        painter.setFont(font_);
        painter.setPen(color);
        painter.drawText(bounds, Qt::TextWordWrap | alignment_ | Qt::AlignTop, text_);
        return;
    }
    if (tabular_ && KVNumericText::width(text_, font_) <= bounds.width()) {
        KVNumericText::paintStatic(painter, bounds, text_, font_, color, alignment_);
        return;
    }
    painter.setFont(font_);
    painter.setPen(color);
    const QString shown = elideMode_ == Qt::ElideNone ? text_ : kvElided(text_, font_, bounds.width(), elideMode_);
    painter.drawText(bounds, alignment_ | Qt::AlignVCenter, shown);
}

KVText* kvPath(const QString& path, QWidget* parent)
{
    auto* text = new KVText(path, kvPathFont(), KVSystemColor::label, parent);
    text->setElideMode(Qt::ElideMiddle);
    text->setToolTip(path);
    return text;
}

} // namespace korvane::desktop
