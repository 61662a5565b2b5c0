/*
 * Paints rounded, theme-coloured surfaces and holds a content widget inside them. The card's
 * layout keeps one shape once content has been set: the content first, if there is one, then a
 * stretch item last, and the methods that share spare height rely on that order. The drawing
 * itself is a static function, so the card's own paint event and other widgets go through the same
 * code. The section body is a simpler relative with fixed margins and radius.
 */
#include "Views/DesignSystem/KVCard.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::desktop {

KVCard::KVCard(QWidget* content, qreal radius, qreal padding, bool accented, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), radius_(radius), padding_(padding), accented_(accented)
{
    layout_->setSpacing(0);
    setPadding(padding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (content) setContent(content);
    kvFollowTheme(this);
}

void KVCard::setContent(QWidget* content)
{
    if (content_) {
        layout_->removeWidget(content_);
        // Deletion waits for the event loop, so content can be replaced from a handler still
        // running inside it.
        content_->deleteLater();
    }
    while (layout_->count() > 0) delete layout_->takeAt(0);
    content_ = content;
    if (content_) layout_->addWidget(content_, fillsHeight_ ? 1 : 0);
    // The trailing spacer takes the spare height and keeps the content at the top; when the
    // content fills the height the two stretch factors swap, 1 and 0 instead of 0 and 1.
    layout_->addStretch(fillsHeight_ ? 0 : 1);
}

void KVCard::setContentFillsHeight(bool fills)
{
    fillsHeight_ = fills;
    // The last item is the spacer and gets the opposite factor to the content. A card that has
    // never been given content has an empty layout, so last is -1 and nothing is touched; the
    // stored flag then applies in setContent.
    const int last = layout_->count() - 1;
    for (int index = 0; index < last; ++index) layout_->setStretch(index, fills ? 1 : 0);
    if (last >= 0) layout_->setStretch(last, fills ? 0 : 1);
}

void KVCard::setPadding(qreal padding)
{
    padding_ = padding;
    const int margin = static_cast<int>(std::lround(padding));
    layout_->setContentsMargins(margin, margin, margin, margin);
}

void KVCard::paint(QPainter& painter, const QRectF& rect, qreal radius, bool accented)
{
    // The painter may belong to another widget, so its pen, brush and render hint are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kvRoundedRect(rect, radius);
    if (accented) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, kvColor(KVColor::accent, 0.32));
        gradient.setColorAt(1, kvColor(KVColor::accent, 0.12));
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, kvColor(KVSystemColor::quaternaryFill));
    }
    // Stroked inside the edge: half a point in from it.
    QPen border(accented ? kvColor(KVColor::accent, 0.35) : kvColor(KVSystemColor::label, 0.07), 1);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // A 100 by 60 card of radius 20 strokes a 99 by 59 path of radius 19.5, which keeps the
    // corners concentric with the fill. Radii under 0.5 stop at 0 rather than going negative.
    painter.drawPath(kvRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
    painter.restore();
}

void KVCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), radius_, accented_);
}

KVCard* kvCard(QWidget* content, qreal radius, qreal padding, bool accented)
{
    return new KVCard(content, radius, padding, accented);
}

KVSectionBody::KVSectionBody(QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    if (content) layout->addWidget(content);
    kvFollowTheme(this);
}

void KVSectionBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(kvRoundedRect(bounds, 8), kvColor(KVSystemColor::quaternaryFill));
    painter.setPen(QPen(kvColor(KVSystemColor::separator), 1));
    painter.drawPath(kvRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
}

} // namespace korvane::desktop
