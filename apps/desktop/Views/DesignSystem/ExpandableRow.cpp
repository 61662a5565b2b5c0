/*
 * Shows a clickable summary line and, below it, a detail widget made on demand. The header sizes
 * and paints itself from the same constants and fonts, so sizeHint() and paintEvent() must be
 * changed together. A click reaches toggle(), which flips the state first, then turns the chevron
 * and calls showDetail() or hideDetail(). Each opening calls the factory again, so a detail that
 * has to remember something must keep it elsewhere. The fades belong to the detail they animate,
 * the chevron animation to the row.
 */
#include "Views/DesignSystem/ExpandableRow.hpp"

#include "Presentation/SpokenText.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVMotion.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal tileSize = 26;
constexpr qreal spacing = 12;
constexpr qreal verticalPadding = 8;
constexpr qreal minimumGap = 8;
constexpr qreal chevronSide = 12;
// Equals tileSize plus spacing, 26 + 12, so the detail lines up with the title's left edge; change
// it along with them.
constexpr int detailIndent = 38;

const QString showsHint = QStringLiteral("Shows what this covered");
const QString hidesHint = QStringLiteral("Hides the details");

} // namespace

ExpandableRowHeader::ExpandableRowHeader(const QString& title, const std::optional<QString>& subtitle,
                                         const QString& value, const KVDynamicColor& color, const QString& symbol,
                                         QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle), value_(value), color_(color), symbol_(symbol)
{
    setText(title);
    // A row without a value or subtitle says its title alone, with no comma hanging after it.
    setAccessibleName(QString::fromStdString(
        spokenText({title.toStdString(), subtitle_.value_or(QString()).toStdString(), value_.toStdString()})));
    setAccessibleDescription(showsHint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

void ExpandableRowHeader::setChevronAngle(qreal degrees)
{
    chevronAngle_ = degrees;
    update();
}

QSize ExpandableRowHeader::sizeHint() const
{
    const QFontMetricsF title(KVType::bodyMedium());
    qreal textHeight = title.height();
    qreal textWidth = title.horizontalAdvance(text());
    if (subtitle_) {
        const QFontMetricsF meta(KVType::meta());
        textHeight += 2 + meta.height();
        textWidth = std::max(textWidth, meta.horizontalAdvance(*subtitle_));
    }
    // With 150 points of text and a 60-point value this is 26 + 12 + 150 + 12 + 60 + 12 + 12 =
    // 284. paintEvent keeps a gap of just 8 before the value, so at this width the text has 154
    // points and is not elided.
    const qreal width = tileSize + spacing + textWidth + std::max(minimumGap, spacing) +
                        KVNumericText::width(value_, KVType::bodyMedium()) + spacing + chevronSide;
    // A 17-point title alone is shorter than the tile, so the row is 26 + 16 = 42 high; with a
    // 14-point subtitle the text takes 33 and the row 49.
    const qreal height = std::max(tileSize, textHeight) + 2 * verticalPadding;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

bool ExpandableRowHeader::hitButton(const QPoint& position) const
{
    // The whole row is clickable, not only what is drawn.
    return rect().contains(position);
}

void ExpandableRowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0, verticalPadding, 0, -verticalPadding);
    const qreal middle = bounds.center().y();

    IconTile::paint(painter, QRectF(bounds.left(), middle - tileSize / 2, tileSize, tileSize), symbol_, color_);

    // Trailing end first: the chevron, then the figure before it.
    const QRectF chevron(bounds.right() - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    painter.save();
    // Moving the origin to the chevron's centre makes it turn in place; positive angles turn
    // clockwise, so at 90 it points down.
    painter.translate(chevron.center());
    painter.rotate(chevronAngle_);
    kvDrawSymbol(painter, QRectF(-chevronSide / 2, -chevronSide / 2, chevronSide, chevronSide),
                 QStringLiteral("chevron.right"), kvColor(KVSystemColor::tertiaryLabel));
    painter.restore();

    const QFont valueFont = KVType::bodyMedium();
    const qreal valueWidth = KVNumericText::width(value_, valueFont);
    const QRectF valueRect(chevron.left() - spacing - valueWidth, bounds.top(), valueWidth, bounds.height());
    KVNumericText::paintStatic(painter, valueRect, value_, valueFont, kvColor(KVSystemColor::label), Qt::AlignLeft);

    const qreal textLeft = bounds.left() + tileSize + spacing;
    // The text gets what the tile and the value leave, down to 0 in a narrow row, and is elided to
    // fit; the value keeps its full width.
    const qreal textWidth = std::max<qreal>(0, valueRect.left() - minimumGap - textLeft);
    const QFont titleFont = KVType::bodyMedium();
    const QFontMetricsF titleMetrics(titleFont);
    qreal textHeight = titleMetrics.height();
    const QFont metaFont = KVType::meta();
    if (subtitle_) textHeight += 2 + QFontMetricsF(metaFont).height();
    // Without a subtitle the title is centred on the tile.
    qreal y = middle - textHeight / 2;
    painter.setFont(titleFont);
    painter.setPen(kvColor(KVSystemColor::label));
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     kvElided(text(), titleFont, textWidth));
    if (subtitle_) {
        y += titleMetrics.height() + 2;
        painter.setFont(metaFont);
        painter.setPen(kvColor(KVSystemColor::secondaryLabel));
        painter.drawText(QRectF(textLeft, y, textWidth, QFontMetricsF(metaFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, kvElided(*subtitle_, metaFont, textWidth));
    }
    if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, QRectF(rect()), 8);
}

ExpandableRow::ExpandableRow(const QString& title, const std::optional<QString>& subtitle, const QString& value,
                             const KVDynamicColor& color, const QString& symbol, std::function<QWidget*()> detail,
                             QWidget* parent)
    : QWidget(parent), header_(new ExpandableRowHeader(title, subtitle, value, color, symbol, this)),
      makeDetail_(std::move(detail)), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(header_);
    connect(header_, &QAbstractButton::clicked, this, &ExpandableRow::toggle);
    // A child, so whatever still moves below a window can be found.
    chevron_.setParent(this);
    connect(&chevron_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& angle) { header_->setChevronAngle(angle.toReal()); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ExpandableRow::toggle()
{
    expanded_ = !expanded_;
    header_->setAccessibleDescription(expanded_ ? hidesHint : showsHint);
    // This transaction keeps the snappy spring under Reduce Motion too.
    chevron_.stop();
    KVMotion::snappy.configure(chevron_);
    // Starts from the angle now shown, so a click in mid-turn reverses from there: at 40 degrees
    // it runs from 40 to 0 and does not jump to 90 first.
    chevron_.setStartValue(header_->chevronAngle());
    chevron_.setEndValue(expanded_ ? 90.0 : 0.0);
    chevron_.start();
    if (expanded_) showDetail();
    else hideDetail();
}

void ExpandableRow::showDetail()
{
    // toggle() gets here with detail_ already cleared by hideDetail(), so this is a guard that
    // keeps a single current detail.
    if (detail_) {
        detail_->deleteLater();
        detail_ = nullptr;
    }
    // With no factory, or one that returns null, the row still counts as expanded and its chevron
    // turns, but detail() stays null.
    if (!makeDetail_) return;
    QWidget* content = makeDetail_();
    if (!content) return;
    detail_ = new QWidget(this);
    auto* inset = new QVBoxLayout(detail_);
    inset->setContentsMargins(detailIndent, 0, 0, 8);
    inset->addWidget(content);
    detail_->setFont(KVType::meta());
    auto* opacity = new QGraphicsOpacityEffect(detail_);
    // Made transparent before it joins the layout, so it does not flash at full opacity ahead of
    // the fade.
    opacity->setOpacity(0);
    detail_->setGraphicsEffect(opacity);
    layout_->addWidget(detail_);
    auto* fade = new QPropertyAnimation(opacity, "opacity", detail_);
    KVMotion::snappy.configure(*fade);
    // No start value is set, so the fade begins at the current opacity, which is 0 here.
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ExpandableRow::hideDetail()
{
    if (!detail_) return;
    QWidget* leaving = detail_;
    // Cleared at once, so detail() reports nothing while the old widget fades, and a quick reopen
    // builds a new one.
    detail_ = nullptr;
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(leaving->graphicsEffect());
    if (!opacity) {
        leaving->deleteLater();
        return;
    }
    auto* fade = new QPropertyAnimation(opacity, "opacity", leaving);
    KVMotion::snappy.configure(*fade);
    fade->setEndValue(0.0);
    // The fading widget stays in the layout until it is deleted, so the row keeps its height
    // through the fade and shrinks afterwards.
    connect(fade, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace korvane::desktop
