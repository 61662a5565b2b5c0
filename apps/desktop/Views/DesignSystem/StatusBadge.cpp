/*
 * Draws a symbol followed by a title, either inside a tinted capsule or inline in the widget's own
 * font. The constructors for a project state and a safety badge translate their input into plain
 * title, tint, symbol and detail and delegate to the first one, which sets up the spoken text,
 * tooltip and fixed size. The detail is never painted. sizeHint and paintEvent share labelFont and
 * the same icon formula, and must keep doing so for the title to fit.
 */
#include "Views/DesignSystem/StatusBadge.hpp"

#include "Models/ProjectStateDisplay.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal iconSpacing = 4;
constexpr qreal capsuleHorizontalPadding = 8;
constexpr qreal capsuleVerticalPadding = 3;
// The small symbol scale: a little below the text's height.
constexpr qreal iconScale = 0.8;

} // namespace

StatusBadge::StatusBadge(const QString& title, const KVDynamicColor& tint, const QString& systemImage,
                         const std::optional<QString>& detail, Style style, QWidget* parent)
    : QWidget(parent), title_(title), tint_(tint), systemImage_(systemImage), detail_(detail), style_(style)
{
    const QString spoken = detail_.value_or(title_);
    kvSetAccessible(this, QAccessible::StaticText, spoken);
    setToolTip(spoken);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

// The title function is qualified because the member title() would otherwise hide it. No detail is
// passed, so the title itself becomes the spoken text and tooltip.
StatusBadge::StatusBadge(records::ProjectState state, Style style, QWidget* parent)
    : StatusBadge(q(desktop::title(state)), badge(state).tint, q(badge(state).systemImage), std::nullopt, style,
                  parent)
{
}

StatusBadge::StatusBadge(const SafetyBadge& badge, Style style, QWidget* parent)
    : StatusBadge(q(badge.title), badge.tint, q(badge.systemImage), q(badge.detail), style, parent)
{
}

QFont StatusBadge::labelFont() const
{
    return style_ == Style::capsule ? kvSystemFont(KVTextStyle::subheadline, QFont::Medium) : font();
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Rounded to a whole size: a text height of 17 gives 13.6, so a 14 wide icon. paintEvent
    // repeats this formula.
    const qreal icon = std::round(metrics.height() * iconScale);
    qreal width = icon + iconSpacing + metrics.horizontalAdvance(title_);
    qreal height = metrics.height();
    if (style_ == Style::capsule) {
        width += 2 * capsuleHorizontalPadding;
        height += 2 * capsuleVerticalPadding;
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF bounds(rect());
    const QColor tint = kvColor(tint_);
    if (style_ == Style::capsule) {
        painter.fillPath(kvCapsule(bounds), kvColor(tint_, 0.14));
        if (KVTheme::shared().increasedContrast()) {
            painter.setPen(QPen(tint, 1));
            // A pen 1 wide straddles its path, so the outline is inset by 0.5 to keep the whole
            // stroke within the widget.
            painter.drawPath(kvCapsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
        }
        // From here on bounds is the content area. The inline style skips this and uses the full
        // widget rectangle, matching sizeHint, which adds padding only for the capsule.
        bounds.adjust(capsuleHorizontalPadding, capsuleVerticalPadding, -capsuleHorizontalPadding,
                      -capsuleVerticalPadding);
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal icon = std::round(metrics.height() * iconScale);
    kvDrawSymbol(painter, QRectF(bounds.left(), bounds.center().y() - icon / 2, icon, icon), systemImage_, tint);
    painter.setFont(font);
    // Inline, only the symbol carries the tint and the title uses the normal label colour.
    painter.setPen(style_ == Style::capsule ? tint : kvColor(KVSystemColor::label));
    const QRectF titleRect = bounds.adjusted(icon + iconSpacing, 0, 0, 0);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title_);
}

} // namespace korvane::desktop
