/*
 * Restyles widgets on top of Qt's Fusion style. The virtual methods pick an element, cast its
 * option to the type that element carries and pass it to a free drawing function; what no case
 * takes falls through to Fusion. Geometry is asked back through proxy(), so the rectangles that
 * are painted and the ones that are clicked come from the same methods. The option's state flags
 * choose fills, inks and focus rings. What painting alone can't give is attached in polish: hover
 * tracking, translucent menus, Return on buttons, the repainting of busy bars and scrolling to the
 * keyboard focus.
 */
#include "Views/DesignSystem/KVStyle.hpp"

#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVKeyboard.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace korvane::desktop {

namespace {

constexpr qreal toolButtonRadius = 6;
constexpr qreal checkBoxRadius = 4;
// Read by both pixelMetric and drawCheckBox, so the room laid out for the box and the box painted
// in it change together.
constexpr int checkBoxSide = 16;
// Room before a check box's box for the focus ring drawn round it, which its widget would cut.
constexpr int checkBoxRingRoom = 4;
constexpr qreal fieldRadius = 6;
constexpr int fieldTextInset = 5;
constexpr qreal menuRadius = 8;
constexpr qreal menuItemRadius = 5;
// The menu item's leading column (check mark or icon) and the room kept after its text.
constexpr int menuLeading = 30;
constexpr int menuTrailing = 24;
// Kept free in the width of every menu item, with or without a submenu, so shortcuts line up at
// one right edge.
constexpr int menuArrowColumn = 18;
// Where a combo box's own text starts, to line its popup's text up with it.
constexpr int comboTextInset = 8;
// A scroll bar as wide as this stays easy to grab though its handle is drawn thinner.
constexpr int scrollBarExtent = 12;
constexpr int scrollBarSliderMinimum = 28;
// The track's outer radius; the raised tab sits 2 pixels inside it and uses a radius 2 smaller,
// which keeps the two curves parallel.
constexpr qreal segmentRadius = 7;

bool prominent(const QWidget* widget)
{
    // A null widget or one without the property counts as not prominent, since an unset QVariant
    // converts to false.
    return widget && widget->property(KVStyle::prominentProperty).toBool();
}

// Rings only where the keyboard put the focus, as the desktop does.
bool ringed(QStyle::State state)
{
    return (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
}

// Half the shorter side makes the ends semicircles: an 80 by 22 button gets a radius of 11.
qreal capsuleRadius(const QRectF& rect) { return std::min(rect.width(), rect.height()) / 2; }

bool darkScheme() { return KVTheme::shared().colorScheme() == KVColorScheme::dark; }

QColor composed(const QColor& top, const QColor& bottom)
{
    // Ordinary source-over blending for an opaque bottom colour, and the result is opaque too. A
    // top channel of 1.0 at alpha 0.07 over 0.12 gives 0.07 + 0.12 * 0.93 = 0.18.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// A text field's or combo box's fill: the control colour in light; in dark a faint lift of what is
// behind, since dark's control grey would read as a stock bar.
QColor fieldFill(QStyle::State state)
{
    const bool enabled = state & QStyle::State_Enabled;
    if (darkScheme()) return kvColor(KVSystemColor::label, enabled ? 0.06 : 0.03);
    return kvColor(KVSystemColor::control, enabled ? 1.0 : 0.5);
}

// The surface a menu or popup is raised on: white in light, a step above the window in dark.
QColor menuSurface()
{
    // Blended into one opaque colour here instead of painted as a translucent fill, because a
    // popup has its own window and would otherwise let through what lies under it.
    if (darkScheme()) return composed(kvColor(KVSystemColor::label, 0.07), kvColor(KVSystemColor::windowBackground));
    return kvColor(KVSystemColor::control);
}

// Rounded popups need a compositor to show the window behind their corners; Wayland always has one.
bool roundedPopups() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

qreal buttonRadius(const QRectF& rect, const QWidget* widget)
{
    // A view may set its own corner radius through the property. It is capped at the capsule's, so
    // on an 80 by 22 button a value of 6 stays 6 and a value of 30 becomes 11; without the
    // property the button is a full capsule.
    const QVariant radius = widget ? widget->property(KVStyle::cornerRadiusProperty) : QVariant();
    return radius.isValid() ? std::min(radius.toReal(), capsuleRadius(rect)) : capsuleRadius(rect);
}

// The faint fill a plain control sits on, stronger while hovered and pressed.
QColor plainFill(QStyle::State state)
{
    // The order of these tests is the precedence. Disabled comes first, so a checked or hovered
    // control that is disabled stays at the faintest fill, and pressed comes before hovered
    // because a pressed control normally has the mouse over it as well.
    if (!(state & QStyle::State_Enabled)) return kvColor(KVSystemColor::label, 0.04);
    if (state & (QStyle::State_Sunken | QStyle::State_On)) return kvColor(KVSystemColor::label, 0.16);
    if (state & QStyle::State_MouseOver) return kvColor(KVSystemColor::label, 0.11);
    return kvColor(KVSystemColor::label, 0.08);
}

void drawPushButton(const QStyle* style, const QStyleOptionButton& button, QPainter* painter, const QWidget* widget)
{
    // Paints in layers: the panel, the label, the menu arrow, then the focus ring on top. The
    // painter's state is restored after the panel, so the label is drawn with the caller's own
    // settings.
    const bool enabled = button.state & QStyle::State_Enabled;
    const bool accent = prominent(widget);
    const QRectF bounds(button.rect);
    const qreal radius = buttonRadius(bounds, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kvRoundedRect(bounds, radius);
    if (accent) {
        QColor fill = enabled ? kvColor(KVColor::accent) : kvColor(KVSystemColor::fill);
        // darker(115) divides the colour's HSV value by 1.15, so a value of 230 becomes 200.
        if (button.state & QStyle::State_Sunken) fill = fill.darker(115);
        painter->fillPath(shape, fill);
    } else if (!(button.features & QStyleOptionButton::Flat) || (button.state & (QStyle::State_Sunken | QStyle::State_MouseOver))) {
        // A flat button gets here only while pressed or hovered; at rest it is just its label.
        painter->fillPath(shape, plainFill(button.state));
    }
    painter->restore();

    // The caller's option is const and its palette must stay as it was, so the text colour is
    // changed on a copy. The menu arrow takes the same palette below and so matches the text.
    QStyleOptionButton label = button;
    // Plain buttons take their text from the palette, which a view may have tinted.
    if (accent) {
        const QColor text = enabled ? kvInkOn(kvColor(KVColor::accent)) : kvColor(KVSystemColor::tertiaryLabel);
        label.palette.setColor(QPalette::ButtonText, text);
        label.palette.setColor(QPalette::WindowText, text);
    }
    // The label is confined to the contents rectangle the style reports for the original button,
    // not to the whole capsule.
    label.rect = style->subElementRect(QStyle::SE_PushButtonContents, &button, widget);
    style->drawControl(QStyle::CE_PushButtonLabel, &label, painter, widget);

    if (button.features & QStyleOptionButton::HasMenu) {
        const int side = style->pixelMetric(QStyle::PM_MenuButtonIndicator, &button, widget);
        // Copying into the base type keeps the state, direction, rectangle and palette and drops
        // the button's own fields, which an arrow primitive has no use for.
        QStyleOption arrow = button;
        // The arrow is centred vertically and stands 6 pixels in from the right edge's coordinate.
        // For a button from x = 0 to 99 and a side of 12 it starts at 99 - 12 - 6 = 81.
        arrow.rect = QRect(button.rect.right() - side - 6, button.rect.center().y() - side / 2, side, side);
        arrow.palette = label.palette;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    // The last argument is true only where the panel really is filled with the accent. A disabled
    // prominent button has the neutral fill, so it takes the ordinary ring.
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
    // An auto-raise button shows no panel at rest, while any other button has one in every state.
    // Being checked counts even when disabled; plainFill then picks its faintest shade.
    if (active || hovered || !autoRaise) painter->fillPath(kvRoundedRect(bounds, toolButtonRadius), plainFill(state));
    painter->restore();
    if (ringed(state)) kvDrawFocusRing(*painter, bounds, toolButtonRadius);
}

void drawCheckBox(const QStyleOption& option, QPainter* painter)
{
    const bool enabled = option.state & QStyle::State_Enabled;
    // A partly checked box counts as checked here, so it shares the accent fill and the ring for
    // filled boxes; only the mark differs further down.
    const bool checked = option.state & (QStyle::State_On | QStyle::State_NoChange);
    // The box shrinks with a small rectangle and never grows past checkBoxSide: 20 by 12 gives a
    // side of 12. The marks are fractions of this side, so they scale along.
    const qreal side = std::min<qreal>(checkBoxSide, std::min(option.rect.width(), option.rect.height()));
    const QRectF box(option.rect.center().x() - side / 2 + 0.5, option.rect.center().y() - side / 2 + 0.5, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal opacity = enabled ? 1.0 : 0.45;
    if (checked) {
        QColor fill = kvColor(KVColor::accent, opacity);
        if (option.state & QStyle::State_Sunken) fill = fill.darker(115);
        painter->fillPath(kvRoundedRect(box, checkBoxRadius), fill);
        QColor ink = kvInkOn(kvColor(KVColor::accent));
        if (!enabled) ink.setAlphaF(0.7f);
        QPen mark(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        // The partly checked state is a dash in the middle. With a side of 16 it leaves 4.48
        // pixels at each end and is 7.04 long.
        if (option.state & QStyle::State_NoChange) {
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()), QPointF(box.right() - side * 0.28, box.center().y()));
        } else {
            // The tick's three corners run from its left end through the low point to the upper
            // right. With a side of 16 they lie at (4.16, 8.32), (6.88, 11.04) and (11.84, 5.28)
            // from the box's corner.
            const QPointF points[] = {{box.left() + side * 0.26, box.top() + side * 0.52},
                                      {box.left() + side * 0.43, box.top() + side * 0.69},
                                      {box.left() + side * 0.74, box.top() + side * 0.33}};
            painter->drawPolyline(points, 3);
        }
    } else {
        // Disabled, an outline on a faint fill: dark's control grey, dimmed, read as a stock grey box.
        const QColor fill = enabled ? kvColor(KVSystemColor::control) : kvColor(KVSystemColor::label, 0.05);
        painter->fillPath(kvRoundedRect(box, checkBoxRadius), fill);
        // The pressed tint is translucent and lies over the fill, so it has to come after it.
        if (option.state & QStyle::State_Sunken) painter->fillPath(kvRoundedRect(box, checkBoxRadius), kvColor(KVSystemColor::label, 0.12));
        painter->setPen(QPen(kvColor(KVSystemColor::label, enabled ? 0.35 : 0.25), 1));
        painter->setBrush(Qt::NoBrush);
        // A pen 1 pixel wide straddles its path, so the path goes half a pixel in to keep the line
        // inside the box. The radius shrinks by the same half to follow the fill's corner.
        painter->drawPath(kvRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), checkBoxRadius - 0.5));
    }
    painter->restore();
    if (!ringed(option.state)) return;
    // On the accent a ring of the accent would vanish into the box: a line of the window's colour
    // inside its edge, as on a filled button.
    if (checked && enabled) kvDrawFocusRing(*painter, box, checkBoxRadius, true);
    else kvDrawFocusRing(*painter, box.adjusted(-3, -3, 3, 3), checkBoxRadius + 3);
}

void drawHeaderSection(const QStyleOption& option, QPainter* painter, bool last)
{
    const QRect rect = option.rect;
    painter->save();
    // The opaque ground comes first: the tints for pressed and hovered are translucent and would
    // build up over an earlier paint without it.
    painter->fillRect(rect, option.palette.color(QPalette::Base));
    if (option.state & QStyle::State_Sunken) painter->fillRect(rect, kvColor(KVSystemColor::label, 0.06));
    else if ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled))
        painter->fillRect(rect, kvColor(KVSystemColor::label, 0.03));
    const QColor line = kvColor(KVSystemColor::separator);
    // This line spans the full width of the section, so neighbouring sections and the empty area
    // after them join into one unbroken rule.
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), line);
    // The divider stops 5 pixels short at the top and bottom, so a header 24 high gets one of 14.
    // Below a height of 10 the max keeps it from turning negative. The last section has no
    // neighbour and gets none.
    if (!last) painter->fillRect(QRect(rect.right(), rect.top() + 5, 1, std::max(0, rect.height() - 10)), line);
    painter->restore();
}

// A rounded field with a hairline edge, and the focus ring when the keyboard put the focus there.
void drawField(const QStyleOption& option, QPainter* painter, bool hovered = false)
{
    // Half a pixel in on each side, the 1 pixel outline falls on whole pixels: a field 100 by 24
    // gets a path of 99 by 23 whose stroke fills the outermost row without spilling over.
    const QRectF bounds = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kvRoundedRect(bounds, fieldRadius);
    painter->fillPath(shape, fieldFill(option.state));
    // Only drawComboBox passes this; line edits keep the default and do not react to the mouse.
    if (hovered) painter->fillPath(shape, kvColor(KVSystemColor::label, 0.04));
    painter->setPen(QPen(kvColor(KVSystemColor::separator), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
    painter->restore();
    if (ringed(option.state)) kvDrawFocusRing(*painter, QRectF(option.rect), fieldRadius);
}

void drawChevron(QPainter* painter, const QRectF& box, bool down, const QColor& color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = box.center();
    // The size follows the shorter side. In a box 12 wide and 20 high, h is 2.64, so a downward
    // chevron reaches 4.2 pixels to each side of the centre and 2.1 above and below it. When
    // `down` is false the same shape is turned to point right.
    const qreal h = std::min(box.width(), box.height()) * 0.22;
    if (down) {
        const QPointF points[] = {{c.x() - h * 1.6, c.y() - h * 0.8}, {c.x(), c.y() + h * 0.8}, {c.x() + h * 1.6, c.y() - h * 0.8}};
        painter->drawPolyline(points, 3);
    } else {
        const QPointF points[] = {{c.x() - h * 0.8, c.y() - h * 1.6}, {c.x() + h * 0.8, c.y()}, {c.x() - h * 0.8, c.y() + h * 1.6}};
        painter->drawPolyline(points, 3);
    }
    painter->restore();
}

// Geometry of a scroll bar with no arrow buttons: the handle travels the whole length.
QRect scrollBarPart(const QStyle* style, const QStyleOptionSlider& bar, QStyle::SubControl part, const QWidget* widget)
{
    const QRect r = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // With nothing to scroll the handle fills the bar, which leaves the page areas before and
    // after it empty.
    int handle = length;
    if (bar.maximum != bar.minimum) {
        // Computed in 64 bits, since the distance between two int limits, or the page step times
        // the length, can exceed an int.
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        // The handle's share of the bar is the visible page's share of the whole content. A range
        // of 0 to 300 with a page of 100 on a bar 200 long gives 100 * 200 / 400 = 50.
        handle = static_cast<int>(qint64(bar.pageStep) * length / (range + bar.pageStep));
        // A page of 10 in that range would give a handle of 6, so it is raised to the style's
        // minimum. The minimum is itself cut to the bar's length, because clamp requires its lower
        // bound not to exceed its upper one.
        const int least = std::min(length, style->pixelMetric(QStyle::PM_ScrollBarSliderMin, &bar, widget));
        handle = std::clamp(handle, least, length);
    }
    // The position is scaled to the travel left over by the handle, not to the full length. With
    // the handle of 50 on a bar of 200, position 150 of 300 starts at 75, and the far end stops at
    // 150.
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    // Turns a span along the bar into a rectangle across its full thickness. A horizontal bar is
    // mirrored in a right-to-left layout; a vertical one has no direction to mirror.
    const auto along = [&](int from, int size) {
        const QRect part = horizontal ? QRect(r.left() + from, r.top(), size, r.height()) : QRect(r.left(), r.top() + from, r.width(), size);
        return horizontal ? QStyle::visualRect(bar.direction, r, part) : part;
    };
    // The page areas and the slider tile the groove without a gap: in the example 0 to 75, 75 to
    // 125 and 125 to 200. Arrow buttons fall to the default and get an empty rectangle, so they
    // can be neither seen nor clicked.
    switch (part) {
    case QStyle::SC_ScrollBarGroove: return r;
    case QStyle::SC_ScrollBarSlider: return along(start, handle);
    case QStyle::SC_ScrollBarSubPage: return along(0, start);
    case QStyle::SC_ScrollBarAddPage: return along(start + handle, length - start - handle);
    default: return {};
    }
}

// What shows behind a scroll bar of an item view: the view's own background, so the bar sits in it.
QColor scrollBarGround(const QWidget* widget)
{
    // Qt puts a scroll area's bars into a container widget whose parent is the area, hence the two
    // steps up. A bar used on its own, or a viewport that doesn't fill its background, yields an
    // invalid colour, which the caller takes as nothing to paint.
    const QWidget* container = widget ? widget->parentWidget() : nullptr;
    const auto* area = container ? qobject_cast<const QAbstractScrollArea*>(container->parentWidget()) : nullptr;
    if (!area || !area->viewport() || !area->viewport()->autoFillBackground()) return {};
    return area->viewport()->palette().color(area->viewport()->backgroundRole());
}

void drawScrollBar(const QStyle* style, const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget)
{
    const QColor ground = scrollBarGround(widget);
    if (ground.isValid()) painter->fillRect(bar.rect, ground);
    const bool hovered = (bar.state & QStyle::State_MouseOver) && (bar.state & QStyle::State_Enabled);
    if (hovered) painter->fillRect(bar.rect, kvColor(KVSystemColor::label, 0.03));
    // A bar with nothing to scroll shows its ground and no handle.
    if (bar.maximum == bar.minimum) return;
    // Pressing the groove beside the handle also sets the sunken state, so the active part is
    // checked too; only a held handle darkens.
    const bool pressed = (bar.activeSubControls & QStyle::SC_ScrollBarSlider) && (bar.state & QStyle::State_Sunken);
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRectF handle(scrollBarPart(style, bar, QStyle::SC_ScrollBarSlider, widget));
    // Only the drawing changes thickness; the rectangle used for grabbing stays as it was. On a
    // bar 12 wide the handle has 3 pixels free on each side, and 2 once hovered or pressed.
    const qreal thickness = hovered || pressed ? 8 : 6;
    const qreal across = ((horizontal ? handle.height() : handle.width()) - thickness) / 2;
    const QRectF shape = horizontal ? handle.adjusted(2, across, -2, -across) : handle.adjusted(across, 2, -across, -2);
    qreal opacity = 0.28;
    if (!(bar.state & QStyle::State_Enabled)) opacity = 0.12;
    else if (pressed) opacity = 0.55;
    else if (hovered) opacity = 0.42;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(kvCapsule(shape), kvColor(KVSystemColor::label, opacity));
    painter->restore();
}

// The splitter's handle keeps its width to grab by; only the hairline down its middle shows.
void drawSplitterHandle(const QStyleOption& option, QPainter* painter)
{
    const QRect r = option.rect;
    const QColor line = kvColor(KVSystemColor::separator);
    // The horizontal state means the panes lie side by side, so the line between them is vertical.
    if (option.state & QStyle::State_Horizontal) painter->fillRect(QRect(r.left() + r.width() / 2, r.top(), 1, r.height()), line);
    else painter->fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width(), 1), line);
}

// Declared ahead because drawMenuPanel calls it for popups that are not menus.
void drawMenuFrame(const QStyleOption& option, QPainter* painter, const QWidget* widget);

void drawMenuPanel(const QStyleOption& option, QPainter* painter, const QWidget* widget)
{
    painter->save();
    const bool rounded = widget && widget->testAttribute(Qt::WA_TranslucentBackground);
    if (rounded) {
        // Source mode replaces the pixels instead of blending, the only way painting a transparent
        // colour clears them. Without it the corners outside the rounded shape would keep whatever
        // the popup's buffer held. Normal blending returns before the shape is drawn, as its
        // smooth edge needs it.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(option.rect, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = kvRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), menuRadius);
        painter->fillPath(shape, menuSurface());
        painter->setPen(QPen(kvColor(KVSystemColor::separator), 1));
        painter->drawPath(shape);
    } else {
        // Without a translucent window the corners can't show what is behind them, so the panel is
        // a plain rectangle.
        painter->fillRect(option.rect, menuSurface());
    }
    painter->restore();
    // A combo box's popup is no menu and gets no menu frame of its own.
    if (!qobject_cast<const QMenu*>(widget)) drawMenuFrame(option, painter, widget);
}

void drawMenuFrame(const QStyleOption& option, QPainter* painter, const QWidget* widget)
{
    // A translucent popup already has its rounded outline from drawMenuPanel; a rectangle here
    // would draw square corners around it.
    if (widget && widget->testAttribute(Qt::WA_TranslucentBackground)) return;
    painter->save();
    painter->setPen(darkScheme() ? kvColor(KVSystemColor::label, 0.16) : kvColor(KVSystemColor::separator));
    painter->setBrush(Qt::NoBrush);
    // drawRect with a 1 pixel pen covers one pixel more than the rectangle's width and height, so
    // both are reduced by one to keep the right and bottom edges in view.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

int mnemonicFlags(const QStyle* style, const QStyleOption* option, const QWidget* widget)
{
    // Either flag takes the ampersand out of a title like "&File"; they differ in whether the F is
    // underlined.
    return style->styleHint(QStyle::SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
}

void drawMenuItem(const QStyle* style, const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget)
{
    const QRect r = item.rect;
    // A combo box's list view paints its own ground under the choices; they sit on the menu's surface.
    const bool choice = qobject_cast<const QComboBox*>(widget);
    if (choice) painter->fillRect(r, menuSurface());
    // Separators and empty areas return before the painter's state is saved, so they owe no
    // restore.
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(QRect(r.left() + 10, r.top() + r.height() / 2, std::max(0, r.width() - 20), 1), kvColor(KVSystemColor::separator));
        return;
    }
    if (item.menuItemType == QStyleOptionMenuItem::EmptyArea || item.menuItemType == QStyleOptionMenuItem::Margin) return;
    const bool enabled = item.state & QStyle::State_Enabled;
    // A disabled item can still be the current one when the arrow keys pass over it; it then gets
    // no highlight, and its ink stays the dimmed one.
    const bool selected = enabled && (item.state & QStyle::State_Selected);
    const QColor accent = kvColor(KVColor::accent);
    painter->save();
    if (selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(kvRoundedRect(QRectF(r).adjusted(5, 0, -5, 0), menuItemRadius), accent);
    }
    const QColor ink = !enabled ? kvColor(KVSystemColor::tertiaryLabel) : selected ? kvInkOn(accent) : kvColor(KVSystemColor::label);
    // The ink for the shortcut and the submenu arrow. It is softer than the title's at rest, but
    // on the accent highlight it must switch to the same contrasting ink.
    const QColor quiet = !enabled ? ink : selected ? kvInkOn(accent) : kvColor(KVSystemColor::secondaryLabel);

    // The column runs from 8 to 24 pixels, which leaves 6 before the text starts at menuLeading.
    const QRect leading(r.left() + 8, r.top(), 16, r.height());
    // The check mark and the icon share one column, so a checked item shows its mark in place of
    // its icon.
    if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(leading).center();
        const QPointF points[] = {{c.x() - 4.5, c.y()}, {c.x() - 1.5, c.y() + 3}, {c.x() + 4.5, c.y() - 3.5}};
        painter->drawPolyline(points, 3);
    } else if (!item.icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Selected : QIcon::Normal;
        // Trims the column to a height of 16 about its middle: an item 24 high loses 4 pixels at
        // the top and 4 at the bottom.
        item.icon.paint(painter, leading.adjusted(0, (leading.height() - 16) / 2, 0, -(leading.height() - 16) / 2), Qt::AlignCenter, mode);
    }

    QString text = item.text;
    QString shortcut;
    // Qt passes a title and its shortcut as one string parted by a tab: "Copy\tCtrl+C" splits into
    // "Copy" and "Ctrl+C". The shortcut is taken first because the next line cuts the text it
    // comes from.
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    QFont font = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    painter->setFont(font);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | mnemonicFlags(style, &item, widget);
    // A combo box's choices have no submenus and only the popup's width to share.
    const QRect textArea = r.adjusted(menuLeading, 0, choice ? -10 : -menuArrowColumn, 0);
    painter->setPen(ink);
    painter->drawText(textArea, flags | Qt::AlignLeft, text);
    if (!shortcut.isEmpty()) {
        painter->setPen(quiet);
        // Without a mnemonic flag an ampersand is drawn as it stands, so a shortcut that contains
        // one is shown whole.
        painter->drawText(textArea, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        drawChevron(painter, QRectF(r.right() - menuArrowColumn, r.top(), 12, r.height()), false, quiet);
    painter->restore();
}

void drawMenuBarItem(const QStyle* style, const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget)
{
    // Repaints the bar's ground under each title, which wipes the highlight when the item is no
    // longer active and gives the translucent one a clean base.
    painter->fillRect(item.rect, item.palette.color(QPalette::Window));
    if (item.menuItemType != QStyleOptionMenuItem::Normal) return;
    const bool enabled = item.state & QStyle::State_Enabled;
    const bool active = enabled && (item.state & (QStyle::State_Selected | QStyle::State_Sunken));
    painter->save();
    if (active) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(kvRoundedRect(QRectF(item.rect).adjusted(1, 2, -1, -2), menuItemRadius),
                          kvColor(KVSystemColor::label, (item.state & QStyle::State_Sunken) ? 0.14 : 0.09));
    }
    painter->setPen(enabled ? kvColor(KVSystemColor::label) : kvColor(KVSystemColor::tertiaryLabel));
    painter->setFont(item.font);
    painter->drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine | mnemonicFlags(style, &item, widget), item.text);
    painter->restore();
}

// A tab bar reads as the design's segmented picker: one faint track, the current tab raised on it.
void drawTabShape(const QStyleOptionTab& tab, QPainter* painter)
{
    // Each tab is painted on its own, so each draws its slice of the shared track. Only the outer
    // end of the first and the last tab is rounded.
    const QRectF r(tab.rect);
    const bool first = tab.position == QStyleOptionTab::Beginning || tab.position == QStyleOptionTab::OnlyOneTab;
    const bool last = tab.position == QStyleOptionTab::End || tab.position == QStyleOptionTab::OnlyOneTab;
    const bool leftToRight = tab.direction != Qt::RightToLeft;
    // In a right-to-left layout the first tab stands at the right, so the rounded ends change
    // sides.
    const bool roundLeft = leftToRight ? first : last;
    const bool roundRight = leftToRight ? last : first;
    // On an inner side the track is extended 14 pixels past the tab and the clip cuts it off, so
    // the rounding falls outside and the edge is straight. A middle tab from 100 to 180 draws a
    // track from 86 to 194 and shows just its own 80 pixels.
    const QRectF track = r.adjusted(roundLeft ? 0 : -2 * segmentRadius, 0, roundRight ? 0 : 2 * segmentRadius, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(r);
    painter->fillPath(kvRoundedRect(track, segmentRadius), kvColor(KVSystemColor::fill));
    // The clip was needed for the overlong track alone; the segment lies within the tab by its own
    // margins.
    painter->setClipping(false);
    const QRectF segment = r.adjusted(2, 2, -2, -2);
    if (tab.state & QStyle::State_Selected) {
        const QPainterPath shape = kvRoundedRect(segment, segmentRadius - 2);
        kvDrawShadow(*painter, shape, QColor(0, 0, 0, 40), 1, QPointF(0, 0.5));
        painter->fillPath(shape, kvColor(KVSystemColor::control));
    } else if ((tab.state & QStyle::State_MouseOver) && (tab.state & QStyle::State_Enabled)) {
        painter->fillPath(kvRoundedRect(segment, segmentRadius - 2), kvColor(KVSystemColor::label, 0.05));
    }
    painter->restore();
    if (ringed(tab.state)) kvDrawFocusRing(*painter, segment, segmentRadius - 2);
}

void drawComboBox(const QStyle* style, const QStyleOptionComboBox& combo, QPainter* painter, const QWidget* widget)
{
    const bool hovered = (combo.state & QStyle::State_MouseOver) && (combo.state & QStyle::State_Enabled);
    // Draws the focus ring as well, so there is none to add here.
    drawField(combo, painter, hovered);
    // Asked of the style rather than worked out, so the chevron stays where the arrow part is laid
    // out, on the left in a right-to-left layout.
    const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, widget);
    const QColor color = (combo.state & QStyle::State_Enabled) ? kvColor(KVSystemColor::secondaryLabel) : kvColor(KVSystemColor::tertiaryLabel);
    drawChevron(painter, QRectF(arrow).adjusted(2, 2, -4, -2), true, color);
}

// A busy bar's accent segment slides across its track once in this time.
constexpr qint64 busySweepMs = 1400;

QElapsedTimer& busyClock()
{
    // One clock for all busy bars, started the first time one is painted, so bars shown together
    // slide in step whenever each of them appeared.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock;
}

// A bar is a capsule track in the label colour with the accent over the part done; a busy one shows
// a sliding accent segment, or a still one in the middle under Reduce Motion.
void drawProgressBar(const QStyleOptionProgressBar& bar, QPainter* painter)
{
    const QRectF track(bar.rect);
    const qreal radius = capsuleRadius(track);
    const bool enabled = bar.state & QStyle::State_Enabled;
    const QColor accent = kvColor(KVColor::accent, enabled ? 1.0 : 0.45);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath trackShape = kvRoundedRect(track, radius);
    painter->fillPath(trackShape, kvColor(KVSystemColor::label, 0.1));
    // The segment starts and ends its run outside the track, so the clip makes it slip in and out
    // at the rounded ends.
    painter->setClipPath(trackShape);
    // Equal limits are Qt's sign for a bar that is busy without a known end. Taking them here also
    // keeps the other branch from dividing by zero.
    if (bar.minimum == bar.maximum) {
        const qreal segment = track.width() * 0.3;
        qreal left = track.center().x() - segment / 2;
        if (!KVTheme::shared().reduceMotion()) {
            const qreal phase = qreal(busyClock().elapsed() % busySweepMs) / busySweepMs;
            // Runs from just off the left edge to just off the right one. On a track 200 wide the
            // segment is 60, so its left edge goes from -60 to 200; at 700 ms the phase is 0.5 and
            // it stands at 70.
            left = track.left() - segment + phase * (track.width() + segment);
        }
        painter->fillPath(kvRoundedRect(QRectF(left, track.top(), segment, track.height()), radius), accent);
    } else {
        // Subtracted as floating point, because two distant int limits could overflow.
        const qreal span = qreal(bar.maximum) - bar.minimum;
        // A bar that has been reset reports a progress below its minimum; the clamp turns that
        // into 0, and nothing is filled.
        const qreal done = std::clamp((qreal(bar.progress) - bar.minimum) / span, 0.0, 1.0);
        if (done > 0) {
            // Never narrower than the bar is high, so the first bit of progress is a round dot. On
            // a bar 200 by 6, 1 percent would be 2 pixels and is drawn as 6.
            const qreal width = std::max(track.height(), track.width() * done);
            const QRectF fill = bar.invertedAppearance ? QRectF(track.right() - width, track.top(), width, track.height())
                                                       : QRectF(track.left(), track.top(), width, track.height());
            painter->fillPath(kvRoundedRect(fill, radius), accent);
        }
    }
    painter->restore();
}

// Repaints a busy bar while it shows, as the sliding segment needs.
class BusyBarTicker final : public QObject {
public:
    // The ticker is the bar's child and is destroyed with it, so the plain pointer it keeps is
    // valid for as long as the timer can fire.
    explicit BusyBarTicker(QProgressBar* bar) : QObject(bar), bar_(bar)
    {
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // Checked at each tick, so a bar that turns busy or stops being so, or a change of
            // Reduce Motion, takes effect without telling the ticker. Other bars cost a tick but
            // no repaint.
            if (bar_->minimum() == bar_->maximum() && !KVTheme::shared().reduceMotion()) bar_->update();
        });
        bar->installEventFilter(this);
        // A bar that is already on screen when it is polished will send no Show event, so its
        // timer starts here.
        if (bar->isVisible()) timer_.start();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) timer_.start();
        else if (event->type() == QEvent::Hide) timer_.stop();
        // The ticker only listens; returning true would keep the bar from its own events.
        return false;
    }

private:
    QProgressBar* bar_;
    QTimer timer_;
};

} // namespace

// The proxy style takes ownership of the Fusion style made here. Naming it, instead of taking the
// platform's default, matters because the drawing code counts on Fusion for what it leaves out.
KVStyle::KVStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

namespace {

// Return presses the buttons that do not take it themselves, in one place for all of them.
class ReturnPressesButton final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // The helper's answer becomes the filter's: true means the key was used and the button
        // doesn't see it, false lets it go on as usual.
        return button && kvPressOnReturn(button, static_cast<QKeyEvent*>(event));
    }
};

// A control the keyboard moves to is scrolled into view in every window: Qt scrolls an area only
// while the focus moves within it, not when Tab comes in from outside (a sheet's footer, a tab bar).
class KeyboardFocusInView final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn) return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only Tab and Shift+Tab scroll. A click lands on something already in view, and moving
        // the content under the mouse would disturb it.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
        if (auto* widget = qobject_cast<QWidget*>(watched)) kvScrollIntoView(widget);
        return false;
    }
};

KeyboardFocusInView& keyboardFocusInView()
{
    // A single instance, because removing an event filter needs the very object that was
    // installed.
    static KeyboardFocusInView filter;
    return filter;
}

} // namespace

void KVStyle::polish(QApplication* application)
{
    QProxyStyle::polish(application);
    // Installed on the application, the filter sees the events of every widget in every window,
    // including those created later. That is a lot of traffic, which is why it first tests for the
    // event type.
    application->installEventFilter(&keyboardFocusInView());
}

void KVStyle::unpolish(QApplication* application)
{
    // Undoes polish in the reverse order.
    application->removeEventFilter(&keyboardFocusInView());
    QProxyStyle::unpolish(application);
}

void KVStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // With this attribute Qt repaints a widget when the mouse enters or leaves it and reports
    // State_MouseOver. The hover fills above depend on both.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QHeaderView*>(widget) || qobject_cast<QScrollBar*>(widget) ||
        qobject_cast<QTabBar*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    // Translucency has to be set before the native window exists, so a menu that already has one
    // is left square. drawMenuPanel and drawMenuFrame read this attribute to decide which shape to
    // draw.
    if (qobject_cast<QMenu*>(widget) && roundedPopups() && !widget->testAttribute(Qt::WA_WState_Created))
        widget->setAttribute(Qt::WA_TranslucentBackground, true);
    if (auto* bar = qobject_cast<QProgressBar*>(widget); bar && !bar->findChild<BusyBarTicker*>(QString(), Qt::FindDirectChildrenOnly))
        new BusyBarTicker(bar);
    // Check boxes and radio buttons are toggled by Space alone; a design button does it itself.
    if (qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QCheckBox*>(widget) && !qobject_cast<QRadioButton*>(widget) &&
        !qobject_cast<KVButton*>(widget)) {
        // One filter without state serves all buttons. polish can run again for the same widget,
        // so the filter is taken off before it is put on and is there just once.
        static ReturnPressesButton filter;
        widget->removeEventFilter(&filter);
        widget->installEventFilter(&filter);
    }
}

namespace {

// A plain button's capsule, the look of both its panel and its bevel.
void fillPlainCapsule(const QStyleOptionButton& button, QPainter* painter)
{
    // This has only the option to go by, so the radius is the full capsule; the property for
    // another radius is read in drawPushButton, which has the widget.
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
    // A case that returns has drawn the element completely. One that breaks, because the option
    // has another type or the widget is not one it handles, leaves the element to Fusion at the
    // end.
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
        // qstyleoption_cast gives null when the option is of another type, so an unexpected caller
        // falls back to Fusion instead of being misread.
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            drawToolPanel(*tool, painter);
            return;
        }
        break;
    case PE_IndicatorCheckBox:
        drawCheckBox(*option, painter);
        return;
    case PE_PanelLineEdit:
        // A frameless editor (inside a view or a combo box) keeps the plain fill of its host.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0) {
            drawField(*frame, painter);
            return;
        }
        break;
    case PE_Frame:
        // The page's card frames an item view already.
        if (qobject_cast<const QAbstractItemView*>(widget)) return;
        // A text area (a log, a message) shows where the keyboard is as a field does.
        if (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)) {
            // Fusion's frame goes first and the ring over it. The base class is called by name:
            // going through proxy() would come back to this case without end.
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            if (ringed(option->state)) kvDrawFocusRing(*painter, QRectF(option->rect), fieldRadius);
            return;
        }
        break;
    case PE_PanelMenu:
        drawMenuPanel(*option, painter, widget);
        return;
    case PE_FrameMenu:
        drawMenuFrame(*option, painter, widget);
        return;
    case PE_PanelMenuBar:
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        return;
    case PE_FrameTabBarBase:
    case PE_FrameTabWidget:
        // The tabs bring their own track, so the line under a tab bar and the frame round a tab
        // widget's page are left out.
        return;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KVStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const
{
    switch (element) {
    case CE_ProgressBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
            drawProgressBar(*bar, painter);
            return;
        }
        break;
    case CE_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // proxy() rather than `this`, so that a style wrapped around this one is asked for the
            // rectangles and the label too.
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
            // Only a focused box is put together here. Without focus the whole control goes to
            // Fusion, which comes back to drawPrimitive for the box itself.
            if (box->state & State_HasFocus) {
                QStyleOptionButton indicator = *box;
                indicator.rect = proxy()->subElementRect(SE_CheckBoxIndicator, box, widget);
                drawCheckBox(indicator, painter);
                // Cleared after the indicator has been drawn with it: the box gets its ring, and
                // the label is drawn without a focus frame.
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
            // The section at the far end, or the only one, has no divider after it.
            const bool last = header->position == QStyleOptionHeader::End || header->position == QStyleOptionHeader::OnlyOneSection;
            drawHeaderSection(*header, painter, last);
            return;
        }
        break;
    case CE_HeaderEmptyArea:
        // Passing true leaves out the divider, so only the ground and the bottom line continue
        // past the last section.
        drawHeaderSection(*option, painter, true);
        return;
    case CE_Splitter:
        drawSplitterHandle(*option, painter);
        return;
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            drawMenuItem(proxy(), *item, painter, widget);
            return;
        }
        break;
    case CE_MenuEmptyArea:
    case CE_MenuHMargin:
    case CE_MenuVMargin:
        // The menu's panel has already painted these areas.
        return;
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            drawMenuBarItem(proxy(), *item, painter, widget);
            return;
        }
        break;
    case CE_MenuBarEmptyArea:
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        return;
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            drawTabShape(*tab, painter);
            return;
        }
        break;
    case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            // The segment carries the ring; the label draws none of its own.
            QStyleOptionTab copy = *tab;
            copy.state &= ~State_HasFocus;
            copy.palette.setColor(QPalette::WindowText, kvColor((tab->state & State_Enabled) ? KVSystemColor::label : KVSystemColor::tertiaryLabel));
            // Fusion lays out and draws the text from the altered copy. Calling it through proxy()
            // would enter this case again and never end.
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    case CE_HeaderLabel:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            // Header titles take the quieter label colour whatever the view's palette says, and
            // the change stays in the copy.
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
            // drawToolPanel has already shown these states. Left in, they would make Fusion paint
            // a second panel or a focus frame over it; with auto-raise set and none of them
            // present it draws just the contents.
            rest.state &= ~(State_Raised | State_Sunken | State_On | State_MouseOver | State_HasFocus);
            rest.state |= State_AutoRaise;
            rest.activeSubControls = SC_None;
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
            return;
        }
    }
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawScrollBar(proxy(), *bar, painter, widget);
            return;
        }
    }
    if (control == CC_ComboBox) {
        // An editable combo box fails this test and keeps Fusion's drawing, with its line edit
        // inside.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->editable) {
            drawComboBox(proxy(), *combo, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int KVStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    // Must stay the side drawCheckBox uses, or the box would float in its place or be shrunk to
    // fit.
    case PM_IndicatorHeight: return checkBoxSide;
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return scrollBarSliderMinimum;
    case PM_MenuVMargin: return 5;
    // Menu items span the panel's full width because drawMenuItem sets its highlight 5 pixels in
    // from each side by itself.
    case PM_MenuHMargin: return 0;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuBarItemSpacing: return 2;
    case PM_TabBarTabShiftVertical:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarBaseOverlap:
    // With no shift and no base the current tab stays level with the others, as one continuous
    // track requires.
    case PM_TabBarBaseHeight: return 0;
    case PM_DefaultFrameWidth:
        // Goes with drawPrimitive, which paints no frame for item views; a width here would leave
        // an empty border round their content.
        if (qobject_cast<const QAbstractItemView*>(widget)) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

// Scroll bars use the same function for painting and for hit testing, so the handle is grabbed
// where it is seen. For a combo box the popup's left edge moves out by 30 - 8 = 22 pixels: its
// item text, which starts 30 in, then begins 8 pixels into the box, just where the box's own text
// does.
QRect KVStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                              const QWidget* widget) const
{
    if (control == CC_ScrollBar)
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) return scrollBarPart(proxy(), *bar, subControl, widget);
    // The choices open over the box with their text where the box shows it, the check column before it.
    if (control == CC_ComboBox && subControl == SC_ComboBoxListBoxPopup)
        return QProxyStyle::subControlRect(control, option, subControl, widget).adjusted(-(menuLeading - comboTextInset), 0, 0, 0);
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect KVStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // Fusion's rectangle is already mirrored in a right-to-left layout, so it is turned back,
    // moved by 4 and mirrored again. The room thus opens on the side where the box stands: in a
    // check box 100 wide, an indicator at 84 to 99 on the right moves to 80 to 95.
    if ((element == SE_CheckBoxIndicator || element == SE_CheckBoxContents || element == SE_CheckBoxFocusRect ||
         element == SE_CheckBoxClickRect) &&
        qobject_cast<const QCheckBox*>(widget))
        return QStyle::visualRect(option->direction, option->rect,
                                  QStyle::visualRect(option->direction, option->rect, rect).translated(checkBoxRingRoom, 0));
    // Text clear of the field's rounded ends; a frameless editor keeps its host's margins.
    if (element == SE_LineEditContents)
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0)
            rect.adjust(fieldTextInset, 0, -fieldTextInset, 0);
    return rect;
}

QSize KVStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    // Adds the width that subElementRect shifts the box and its label by; without it the end of
    // the label would be cut.
    if (type == CT_CheckBox && qobject_cast<const QCheckBox*>(widget))
        return QProxyStyle::sizeFromContents(type, option, size, widget) + QSize(checkBoxRingRoom, 0);
    // The width adds up the columns drawMenuItem lays out, so 100 pixels of text make 30 + 100 +
    // 24 + 18 = 172. For the height, a font 17 high gives 25, while one 14 high would give 22 and
    // is raised to 24.
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // An odd height puts the hairline in the exact middle, with 4 pixels above and 4
            // below.
            if (item->menuItemType == QStyleOptionMenuItem::Separator) return QSize(size.width(), 9);
            // The height from the font, not from `size`: a combo box passes its whole item rectangle.
            return QSize(menuLeading + size.width() + menuTrailing + menuArrowColumn, std::max(item->fontMetrics.height() + 8, 24));
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int KVStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    switch (hint) {
    // A combo box opens a menu of its choices, drawn as the menus are.
    case SH_ComboBox_Popup: return 1;
    case SH_TabBar_Alignment: return Qt::AlignCenter;
    // The popup's outline comes from drawMenuPanel, so its container must not add a frame of its
    // own.
    case SH_ComboBox_PopupFrameStyle: return QFrame::NoFrame;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

} // namespace korvane::desktop
