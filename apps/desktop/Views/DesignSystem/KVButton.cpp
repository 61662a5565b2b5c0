/*
 * Draws and sizes a capsule button in three styles on top of QAbstractButton, which supplies the
 * click logic. The style picks the font, the height and the colours, and the size hint is measured
 * from the title in that font, so changes to font, style or padding ask the layout for a new size
 * while a change of colour only repaints. Clicks from mouse or keyboard end in the clicked signal,
 * which runs the stored action.
 */
#include "Views/DesignSystem/KVButton.hpp"

#include "Views/DesignSystem/KVKeyboard.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

constexpr qreal prominentHeight = 30;
constexpr qreal borderedHeight = 24;
constexpr qreal bezelPadding = 12;
constexpr qreal borderlessPadding = 4;

} // namespace

namespace {

QFont labelFont(KVButton::Style style)
{
    return style == KVButton::Style::prominent ? kvSystemFont(KVTextStyle::body, QFont::Medium)
                                               : kvSystemFont(KVTextStyle::body);
}

} // namespace

KVButton::KVButton(const QString& title, Style style, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), style_(style), action_(std::move(action)), font_(labelFont(style))
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button without an action is skipped here.
        // This connection is the first one made, so the action runs before handlers connected
        // later by the caller.
        if (action_) action_();
    });
    kvFollowTheme(this);
}

void KVButton::setLabelPadding(qreal padding)
{
    // Added on each side, on top of the style's own padding.
    labelPadding_ = padding;
    updateGeometry();
}

void KVButton::setLabelFont(const QFont& font)
{
    font_ = font;
    updateGeometry();
    update();
}

void KVButton::setStyle(Style style)
{
    style_ = style;
    // The style's own font replaces one given by setLabelFont, so a custom font has to be set
    // after the style.
    font_ = labelFont(style);
    updateGeometry();
    update();
}

void KVButton::setDestructive(bool destructive)
{
    destructive_ = destructive;
    update();
}

QSize KVButton::sizeHint() const
{
    const qreal padding = style_ == Style::borderless ? borderlessPadding : bezelPadding;
    // A prominent title 50.3 wide with a label padding of 8 needs 50.3 + 2 * (12 + 8) = 90.3,
    // rounded up to 91 so the text is not cut, by 30 high.
    const qreal width = KVNumericText::width(text(), font_) + 2 * (padding + labelPadding_);
    const qreal height = style_ == Style::prominent ? prominentHeight : borderedHeight;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(height));
}

bool KVButton::hitButton(const QPoint& position) const
{
    // The same shape that is painted, so a press in the corners outside the capsule does not
    // count.
    return kvCapsule(QRectF(rect())).contains(QPointF(position));
}

void KVButton::changeEvent(QEvent* event)
{
    // The colours depend on the enabled state, so the button has to be painted again when it
    // changes.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

void KVButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = kvCapsule(bounds);
    const bool enabled = isEnabled();
    QColor textColor;
    if (style_ == Style::prominent) {
        QColor fill = enabled ? kvColor(destructive_ ? KVColor::danger : KVColor::accent) : kvColor(KVSystemColor::fill);
        if (isDown()) fill = fill.darker(115);
        painter.fillPath(shape, fill);
        // Chosen from the fill after it was darkened for a press, so the ink suits the colour
        // really behind it.
        textColor = enabled ? kvInkOn(fill) : kvColor(KVSystemColor::tertiaryLabel);
    } else if (style_ == Style::borderless) {
        if (isDown()) painter.fillPath(shape, kvColor(KVSystemColor::label, 0.08));
        // Disabled is tested before destructive, so a disabled destructive button is grey like the
        // others.
        textColor = kvColor(!enabled ? KVSystemColor::tertiaryLabel : destructive_ ? KVColor::danger : KVColor::accent);
    } else {
        painter.fillPath(shape, kvColor(KVSystemColor::label, isDown() ? 0.16 : 0.08));
        textColor = kvColor(!enabled ? KVSystemColor::tertiaryLabel : destructive_ ? KVColor::danger : KVSystemColor::label);
    }
    KVNumericText::paintStatic(painter, bounds, text(), font_, textColor, Qt::AlignHCenter);
    if (kvShowsFocusRing(this))
        kvDrawFocusRing(painter, bounds, std::min(bounds.width(), bounds.height()) / 2,
                        style_ == Style::prominent && enabled);
}

void KVButton::keyPressEvent(QKeyEvent* event)
{
    // The focused button gets Return before the window around it does; keys not taken here, such
    // as Space, keep QAbstractButton's handling.
    if (kvPressOnReturn(this, event)) return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace korvane::desktop
