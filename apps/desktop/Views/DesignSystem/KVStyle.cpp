#include "Views/DesignSystem/KVStyle.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace korvane::desktop {

namespace {

constexpr qreal toolButtonRadius = 6;
constexpr qreal checkBoxRadius = 4;
constexpr int checkBoxSide = 16;

bool prominent(const QWidget* widget)
{
    return widget && widget->property(KVStyle::prominentProperty).toBool();
}

// Rings only where the keyboard put the focus, as the desktop does.
bool ringed(QStyle::State state)
{
    return (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
}

qreal capsuleRadius(const QRectF& rect) { return std::min(rect.width(), rect.height()) / 2; }

qreal buttonRadius(const QRectF& rect, const QWidget* widget)
{
    const QVariant radius = widget ? widget->property(KVStyle::cornerRadiusProperty) : QVariant();
    return radius.isValid() ? std::min(radius.toReal(), capsuleRadius(rect)) : capsuleRadius(rect);
}

// The faint fill a plain control sits on, stronger while hovered and pressed.
QColor plainFill(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled)) return kvColor(KVSystemColor::label, 0.04);
    if (state & (QStyle::State_Sunken | QStyle::State_On)) return kvColor(KVSystemColor::label, 0.16);
    if (state & QStyle::State_MouseOver) return kvColor(KVSystemColor::label, 0.11);
    return kvColor(KVSystemColor::label, 0.08);
}

void drawPushButton(const QStyle* style, const QStyleOptionButton& button, QPainter* painter, const QWidget* widget)
{
    const bool enabled = button.state & QStyle::State_Enabled;
    const bool accent = prominent(widget);
    const QRectF bounds(button.rect);
    const qreal radius = buttonRadius(bounds, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kvRoundedRect(bounds, radius);
    if (accent) {
        QColor fill = enabled ? kvColor(KVColor::accent) : kvColor(KVSystemColor::fill);
        if (button.state & QStyle::State_Sunken) fill = fill.darker(115);
        painter->fillPath(shape, fill);
    } else if (!(button.features & QStyleOptionButton::Flat) || (button.state & (QStyle::State_Sunken | QStyle::State_MouseOver))) {
        painter->fillPath(shape, plainFill(button.state));
    }
    painter->restore();

    QStyleOptionButton label = button;
    // Plain buttons take their text from the palette, which a view may have tinted.
    if (accent) {
        const QColor text = enabled ? kvInkOn(kvColor(KVColor::accent)) : kvColor(KVSystemColor::tertiaryLabel);
        label.palette.setColor(QPalette::ButtonText, text);
        label.palette.setColor(QPalette::WindowText, text);
    }
    label.rect = style->subElementRect(QStyle::SE_PushButtonContents, &button, widget);
    style->drawControl(QStyle::CE_PushButtonLabel, &label, painter, widget);

    if (button.features & QStyleOptionButton::HasMenu) {
        const int side = style->pixelMetric(QStyle::PM_MenuButtonIndicator, &button, widget);
        QStyleOption arrow = button;
        arrow.rect = QRect(button.rect.right() - side - 6, button.rect.center().y() - side / 2, side, side);
        arrow.palette = label.palette;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    if (ringed(button.state)) kvDrawFocusRing(*painter, bounds, radius, accent && enabled);
}

void drawToolPanel(const QStyleOptionToolButton& tool, QPainter* painter)
{
    const QStyle::State state = tool.state;
    const bool autoRaise = state & QStyle::State_AutoRaise;
    const bool active = state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = (state & QStyle::State_MouseOver) && (state & QStyle::State_Enabled);
    const QRectF bounds(tool.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (active || hovered || !autoRaise) painter->fillPath(kvRoundedRect(bounds, toolButtonRadius), plainFill(state));
    painter->restore();
    if (ringed(state)) kvDrawFocusRing(*painter, bounds, toolButtonRadius);
}

void drawCheckBox(const QStyleOption& option, QPainter* painter)
{
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool checked = option.state & (QStyle::State_On | QStyle::State_NoChange);
    const qreal side = std::min<qreal>(checkBoxSide, std::min(option.rect.width(), option.rect.height()));
    const QRectF box(option.rect.center().x() - side / 2 + 0.5, option.rect.center().y() - side / 2 + 0.5, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal opacity = enabled ? 1.0 : 0.45;
    if (checked) {
        QColor fill = kvColor(KVColor::accent, opacity);
        if (option.state & QStyle::State_Sunken) fill = fill.darker(115);
        painter->fillPath(kvRoundedRect(box, checkBoxRadius), fill);
        QPen mark(QColor(255, 255, 255, enabled ? 255 : 170), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        if (option.state & QStyle::State_NoChange) {
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()), QPointF(box.right() - side * 0.28, box.center().y()));
        } else {
            const QPointF points[] = {{box.left() + side * 0.26, box.top() + side * 0.52},
                                      {box.left() + side * 0.43, box.top() + side * 0.69},
                                      {box.left() + side * 0.74, box.top() + side * 0.33}};
            painter->drawPolyline(points, 3);
        }
    } else {
        painter->fillPath(kvRoundedRect(box, checkBoxRadius), kvColor(KVSystemColor::control, opacity));
        if (option.state & QStyle::State_Sunken) painter->fillPath(kvRoundedRect(box, checkBoxRadius), kvColor(KVSystemColor::label, 0.12));
        painter->setPen(QPen(kvColor(KVSystemColor::label, enabled ? 0.35 : 0.16), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(kvRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), checkBoxRadius - 0.5));
    }
    painter->restore();
    if (ringed(option.state)) kvDrawFocusRing(*painter, box.adjusted(-3, -3, 3, 3), checkBoxRadius + 3);
}

void drawHeaderSection(const QStyleOption& option, QPainter* painter, bool last)
{
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, option.palette.color(QPalette::Base));
    if (option.state & QStyle::State_Sunken) painter->fillRect(rect, kvColor(KVSystemColor::label, 0.06));
    else if ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled))
        painter->fillRect(rect, kvColor(KVSystemColor::label, 0.03));
    const QColor line = kvColor(KVSystemColor::separator);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), line);
    if (!last) painter->fillRect(QRect(rect.right(), rect.top() + 5, 1, std::max(0, rect.height() - 10)), line);
    painter->restore();
}

} // namespace

KVStyle::KVStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KVStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QHeaderView*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

namespace {

// A plain button's capsule, the look of both its panel and its bevel.
void fillPlainCapsule(const QStyleOptionButton& button, QPainter* painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF rect(button.rect);
    painter->fillPath(kvRoundedRect(rect, capsuleRadius(rect)), plainFill(button.state));
    painter->restore();
}

} // namespace

void KVStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // As Fusion: item views and labels show the ring only once the keyboard moved the focus.
        if (option->state & State_KeyboardFocusChange) kvDrawFocusRing(*painter, QRectF(option->rect), 4);
        return;
    case PE_PanelButtonCommand:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            fillPlainCapsule(*button, painter);
            return;
        }
        break;
    case PE_PanelButtonTool:
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            drawToolPanel(*tool, painter);
            return;
        }
        break;
    case PE_IndicatorCheckBox:
        drawCheckBox(*option, painter);
        return;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KVStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const
{
    switch (element) {
    case CE_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            drawPushButton(proxy(), *button, painter, widget);
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            fillPlainCapsule(*button, painter);
            return;
        }
        break;
    case CE_CheckBox:
        if (const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The ring goes round the box, not the label.
            QStyleOptionButton copy = *box;
            if (box->state & State_HasFocus) {
                QStyleOptionButton indicator = *box;
                indicator.rect = proxy()->subElementRect(SE_CheckBoxIndicator, box, widget);
                drawCheckBox(indicator, painter);
                copy.state &= ~State_HasFocus;
                QStyleOptionButton label = copy;
                label.rect = proxy()->subElementRect(SE_CheckBoxContents, box, widget);
                proxy()->drawControl(CE_CheckBoxLabel, &label, painter, widget);
                return;
            }
        }
        break;
    case CE_HeaderSection:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            const bool last = header->position == QStyleOptionHeader::End || header->position == QStyleOptionHeader::OnlyOneSection;
            drawHeaderSection(*header, painter, last);
            return;
        }
        break;
    case CE_HeaderEmptyArea:
        drawHeaderSection(*option, painter, true);
        return;
    case CE_HeaderLabel:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            QStyleOptionHeader copy = *header;
            copy.palette.setColor(QPalette::ButtonText, kvColor(KVSystemColor::secondaryLabel));
            copy.palette.setColor(QPalette::WindowText, kvColor(KVSystemColor::secondaryLabel));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KVStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (control == CC_ToolButton) {
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            drawToolPanel(*tool, painter);
            // The rest (icon, title, menu arrow) as Fusion draws it on no panel of its own.
            QStyleOptionToolButton rest = *tool;
            rest.state &= ~(State_Raised | State_Sunken | State_On | State_MouseOver | State_HasFocus);
            rest.state |= State_AutoRaise;
            rest.activeSubControls = SC_None;
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int KVStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return checkBoxSide;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace korvane::desktop
