/*
 * Lays out and paints a card with a label row, a large figure and an optional footnote that wraps
 * to the tile's width. The figure's text lives only in the child numeric text, and value() reads
 * it back from there. Setters that change text go through contentChanged, which rebuilds the
 * accessible sentence and asks for a new layout and repaint. The size methods and paintEvent add
 * up the same paddings, spacings and font heights separately, so a change to one stack of rows
 * must be made in the others too.
 */
#include "Views/DesignSystem/StatTile.hpp"

#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal padding = 16;
constexpr qreal radius = 20;
constexpr qreal rowSpacing = 6;
constexpr qreal dotSide = 8;

} // namespace

StatTile::StatTile(const QString& label, const QString& value, const std::optional<QString>& footnote,
                   const KVDynamicColor& color, const std::optional<KVDynamicColor>& dot, QWidget* parent)
    : QWidget(parent), label_(label), footnote_(footnote), color_(color), dot_(dot), value_(new KVNumericText(this))
{
    // The figure must be set before contentChanged runs, because the accessible sentence reads it
    // back from value_. No direction is passed here, unlike in setValue.
    value_->setText(value);
    // The footnote wraps in a narrow tile, so the tile grows in height for its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    kvFollowTheme(this);
    contentChanged();
}

QString StatTile::value() const
{
    return value_->text();
}

void StatTile::setLabel(const QString& label)
{
    label_ = label;
    contentChanged();
}

void StatTile::setValue(const QString& value)
{
    value_->setText(value, KVNumericText::Direction::up, KVMotion::snappy);
    contentChanged();
}

void StatTile::setFootnote(const std::optional<QString>& footnote)
{
    footnote_ = footnote;
    contentChanged();
}

// Colour affects neither the size nor the spoken text, so a repaint is enough and contentChanged
// is not needed.
void StatTile::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

// Joins the parts with commas, so label "Caches", value "3 GB" and footnote "2 projects" are
// spoken as "Caches, 3 GB, 2 projects". Without a footnote the sentence ends after the value.
void StatTile::contentChanged()
{
    QString spoken = label_ + QStringLiteral(", ") + value_->text();
    if (footnote_) spoken += QStringLiteral(", ") + *footnote_;
    kvSetAccessible(this, QAccessible::StaticText, spoken);
    updateGeometry();
    update();
}

// The preferred size keeps the footnote on one line, so its full advance can decide the width.
// Wrapping is accounted for only in heightForWidth.
QSize StatTile::sizeHint() const
{
    const QFontMetricsF meta(KVType::meta());
    qreal width = meta.horizontalAdvance(label_) + (dot_ ? dotSide + rowSpacing : 0);
    width = std::max(width, KVNumericText::width(value_->text(), KVType::stat()));
    qreal height = meta.height() + rowSpacing + KVNumericText::height(KVType::stat());
    if (footnote_) {
        const QFontMetricsF caption(KVType::caption());
        width = std::max(width, caption.horizontalAdvance(*footnote_));
        height += rowSpacing + caption.height();
    }
    return QSize(static_cast<int>(std::ceil(width + 2 * padding)), static_cast<int>(std::ceil(height + 2 * padding)));
}

// The width may shrink to 2 * 16 + 8 = 40, the padding plus the dot; paintEvent then elides the
// label and the footnote wraps.
QSize StatTile::minimumSizeHint() const
{
    return QSize(static_cast<int>(2 * padding + dotSide), sizeHint().height());
}

// Measures with a practically unlimited height, so only the width forces line breaks. The width is
// kept at 1 or more because a tile narrower than its padding gives a negative content width.
qreal StatTile::footnoteHeight(qreal width) const
{
    if (!footnote_) return 0;
    const QFontMetricsF caption(KVType::caption());
    return caption.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 100000), Qt::TextWordWrap, *footnote_).height();
}

int StatTile::heightForWidth(int width) const
{
    const qreal content = width - 2 * padding;
    qreal height = QFontMetricsF(KVType::meta()).height() + rowSpacing + KVNumericText::height(KVType::stat());
    // The larger of the two heights is used, so a footnote that is present but empty still
    // reserves one caption line.
    if (footnote_) height += rowSpacing + std::max(QFontMetricsF(KVType::caption()).height(), footnoteHeight(content));
    return static_cast<int>(std::ceil(height + 2 * padding));
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KVCard::paint(painter, QRectF(rect()), radius, false);

    const QRectF content = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QFont meta = KVType::meta();
    const qreal labelHeight = QFontMetricsF(meta).height();
    qreal x = content.left();
    if (dot_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvColor(*dot_));
        // Centres the dot on the label's line: with a label height of 16 it starts (16 - 8) / 2 =
        // 4 below the content's top.
        painter.drawEllipse(QRectF(x, content.top() + (labelHeight - dotSide) / 2, dotSide, dotSide));
        x += dotSide + rowSpacing;
    }
    painter.setFont(meta);
    painter.setPen(kvColor(KVSystemColor::secondaryLabel));
    const QRectF labelRect(x, content.top(), content.right() - x, labelHeight);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, kvElided(label_, meta, labelRect.width()));

    const QFont stat = KVType::stat();
    const qreal valueTop = content.top() + labelHeight + rowSpacing;
    const QRectF valueRect(content.left(), valueTop, content.width(), KVNumericText::height(stat));
    value_->paint(painter, valueRect, stat, kvColor(color_), Qt::AlignLeft);

    if (footnote_) {
        const QFont caption = KVType::caption();
        // The footnote takes the height left under the figure. The tile must therefore get the
        // height from heightForWidth for all wrapped lines to fit.
        const QRectF footnoteRect(content.left(), valueRect.bottom() + rowSpacing, content.width(),
                                  content.bottom() - valueRect.bottom() - rowSpacing);
        painter.setFont(caption);
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        painter.drawText(footnoteRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *footnote_);
    }
}

} // namespace korvane::desktop
