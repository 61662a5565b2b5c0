/*
 * Lays the parts out side by side, clips them to a capsule, and turns clicks, keys and screen
 * reader presses into toggling one selected part. Painting, hit testing, focus and accessibility
 * all ask segments(), which recomputes the layout from the parts, the selection and the current
 * width. User input ends in toggle(), the one place that starts the fade and emits the signal. The
 * caller's setters stop the fade instead and go through contentChanged(), so their result shows at
 * once.
 */
#include "Views/DesignSystem/Charts/ProportionBar.hpp"

#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/KVMotion.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

ProportionBar::ProportionBar(std::vector<ChartPart> parts, qreal height, bool selectable, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), height_(height), selectable_(selectable)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up so that a fractional bar fits: a height of 7.5 gives an 8 pixel widget, and
    // barRect() then starts at 0.25.
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    if (selectable_) setFocusPolicy(Qt::StrongFocus);
    kvFollowTheme(this);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    // A child, so whatever still moves below a window can be found.
    fade_.setParent(this);
    connect(&fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    contentChanged();
}

void ProportionBar::setParts(std::vector<ChartPart> parts)
{
    parts_ = std::move(parts);
    // A stopped fade counts as progress 1, so old start opacities are not blended into the new
    // parts even when their number is the same.
    fade_.stop();
    // Keeps the keyboard's place in range: place 4 becomes 2 when three parts remain. The empty
    // case is separate because size() - 1 would wrap round.
    focused_ = std::min(focused_, parts_.empty() ? 0 : parts_.size() - 1);
    contentChanged();
}

void ProportionBar::setSpokenName(const QString& name)
{
    spokenName_ = name;
    contentChanged();
}

void ProportionBar::setSelection(std::optional<QString> selection)
{
    fade_.stop();
    selection_ = std::move(selection);
    contentChanged();
}

void ProportionBar::contentChanged()
{
    if (selectable_) {
        kvSetChartAccessible(this, QAccessible::Chart, spokenName_);
    } else {
        // Not selectable: one element that reads every part in turn.
        QStringList labels;
        for (const ChartPart& part : parts_) labels << part.label + QStringLiteral(", ") + chartByteText(part.value);
        kvSetChartAccessible(this, QAccessible::Chart, labels.join(QStringLiteral(", ")));
    }
    kvChartElementsChanged(this);
    update();
}

QRectF ProportionBar::barRect() const
{
    return QRectF(0, (height() - height_) / 2, width(), height_);
}

std::vector<charts::BarSegment> ProportionBar::segments() const
{
    const auto values = partValues(parts_);
    return charts::ProportionBarLayout::segments(values, width(), selectable_, partSelection(parts_, selection_));
}

std::vector<double> ProportionBar::targetOpacities() const
{
    std::vector<double> opacities;
    for (const auto& segment : segments()) opacities.push_back(segment.opacity);
    return opacities;
}

// Blends from the opacities held when the fade began to those of the current selection. Going from
// 0.4 to 1.0, half way shows 0.7, and an overshoot to 1.1 gives 1.06, which is cut to 1.
std::vector<double> ProportionBar::shownOpacities() const
{
    std::vector<double> shown = targetOpacities();
    // Before the first toggle, or after the number of segments changed, there is no start value
    // for each segment, so the targets are shown as they are.
    if (fadeFrom_.size() != shown.size()) return shown;
    const double progress = animationProgress(fade_);
    // A spring overshoots; opacity cannot.
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = std::clamp(fadeFrom_[i] + (shown[i] - fadeFrom_[i]) * progress, 0.0, 1.0);
    return shown;
}

QSize ProportionBar::sizeHint() const
{
    return QSize(240, static_cast<int>(std::ceil(height_)));
}

QSize ProportionBar::minimumSizeHint() const
{
    return QSize(0, static_cast<int>(std::ceil(height_)));
}

void ProportionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // The clip makes the round ends; the segments themselves are plain rectangles.
    painter.setClipPath(kvCapsule(bar));
    const auto laidOut = segments();
    const auto opacities = shownOpacities();
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        const auto& segment = laidOut[i];
        // Written as a negation so that a NaN width is skipped as well as zero or less.
        if (!(segment.width > 0)) continue;
        painter.fillRect(QRectF(bar.left() + segment.x, bar.top(), segment.width, bar.height()),
                         kvColor(parts_[segment.index].color, opacities[i]));
    }
    painter.setClipping(false);

    if (selectable_ && showsFocus_ && hasFocus() && focused_ < laidOut.size()) {
        // Inside the segment: the bar has no room around it.
        const auto& segment = laidOut[focused_];
        const QRectF ring = QRectF(bar.left() + segment.x, bar.top(), segment.width, bar.height()).intersected(bar);
        painter.setClipPath(kvCapsule(bar));
        kvDrawFocusRing(painter, ring, 3);
    }
}

std::optional<std::size_t> ProportionBar::segmentAt(QPointF position) const
{
    const QRectF bar = barRect();
    // The bottom edge is exclusive, as the widget can be slightly taller than the bar.
    if (position.y() < bar.top() || position.y() >= bar.bottom()) return std::nullopt;
    const auto laidOut = segments();
    return charts::ProportionBarLayout::segmentAt(laidOut, position.x() - bar.left(), bar.width());
}

void ProportionBar::toggle(std::size_t index)
{
    if (!selectable_ || index >= parts_.size()) return;
    // Must come before the selection changes, since the targets are worked out from it. Taking the
    // shown values, not the targets, lets a toggle in the middle of a fade go on without a jump.
    fadeFrom_ = shownOpacities();
    const QString& id = parts_[index].id;
    // An empty selection equals no id, so the first toggle takes the other branch and selects.
    if (selection_ == id) selection_.reset();
    else selection_ = id;
    kvAnimation(fade_, KVMotion::snappy);
    fade_.start();
    update();
    // Last, so that a handler reading selection() gets the new value.
    emit selectionChanged(selection_);
}

void ProportionBar::mousePressEvent(QMouseEvent* event)
{
    // Forgets an earlier press, so that a press of another button cannot complete it.
    pressed_.reset();
    showsFocus_ = false;
    if (selectable_ && event->button() == Qt::LeftButton) pressed_ = segmentAt(event->position());
    QWidget::mousePressEvent(event);
}

// pressed_ is tested before the comparison because a release off the bar also gives an empty
// index, and two empty values would compare equal.
void ProportionBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A button: the click counts where it started and ended on the same segment.
    if (pressed_ && event->button() == Qt::LeftButton && segmentAt(event->position()) == pressed_) {
        // Arrow keys go on from the segment that was clicked.
        focused_ = *pressed_;
        toggle(*pressed_);
    }
    pressed_.reset();
    QWidget::mouseReleaseEvent(event);
}

// The arrows stop at the ends without wrapping but still consume the key; keys without a meaning
// here go to the base class.
void ProportionBar::keyPressEvent(QKeyEvent* event)
{
    if (!selectable_ || parts_.empty()) return QWidget::keyPressEvent(event);
    showsFocus_ = true;
    switch (event->key()) {
    case Qt::Key_Left:
        if (focused_ > 0) --focused_;
        break;
    case Qt::Key_Right:
        if (focused_ + 1 < parts_.size()) ++focused_;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toggle(focused_);
        // toggle() repaints, and the keyboard's place has not moved, so the notice below is not
        // needed.
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
    kvChartElementFocused(this, focused_);
    update();
}

// With three parts, Tab goes from place 0 to 1 to 2, and the next Tab leaves through the base
// class. Shift+Tab does the same in reverse, leaving from 0. Returning true tells Qt that focus
// has been dealt with here.
bool ProportionBar::focusNextPrevChild(bool next)
{
    // Tab walks the segments, each a button of its own, before leaving the bar.
    if (selectable_ && hasFocus()) {
        showsFocus_ = true;
        if (next && focused_ + 1 < parts_.size()) {
            ++focused_;
        } else if (!next && focused_ > 0) {
            --focused_;
        } else {
            return QWidget::focusNextPrevChild(next);
        }
        kvChartElementFocused(this, focused_);
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool ProportionBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto index = selectable_ ? segmentAt(help->pos()) : std::nullopt;
        if (index) QToolTip::showText(help->globalPos(), parts_[*index].label, this);
        else QToolTip::hideText();
        // Handled in both cases, so QWidget's own tooltip handling does not run.
        return true;
    }
    return QWidget::event(event);
}

void ProportionBar::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    showsFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    // Entering at the end that Tab comes from lets focusNextPrevChild() walk the whole bar in
    // either direction. Other reasons keep the former place.
    if (reason == Qt::TabFocusReason) focused_ = 0;
    if (reason == Qt::BacktabFocusReason && !parts_.empty()) focused_ = parts_.size() - 1;
    update();
    QWidget::focusInEvent(event);
}

void ProportionBar::focusOutEvent(QFocusEvent* event)
{
    // paintEvent() draws the ring only with focus, so losing it needs a repaint.
    update();
    QWidget::focusOutEvent(event);
}

std::vector<ChartElement> ProportionBar::accessibleElements() const
{
    // Without selection the parts are already spoken in the widget's own name, set in
    // contentChanged().
    if (!selectable_) return {};
    std::vector<ChartElement> elements;
    const QRectF bar = barRect();
    for (const auto& segment : segments()) {
        const ChartPart& part = parts_[segment.index];
        ChartElement element;
        element.name = part.label + QStringLiteral(", ") + chartByteText(part.value);
        element.rect = QRectF(bar.left() + segment.x, bar.top(), segment.width, bar.height()).intersected(bar);
        element.role = QAccessible::Button;
        element.pressable = true;
        // Marks the keyboard's place within the bar, whether or not the widget itself has focus.
        element.focused = segment.index == focused_;
        element.selected = selection_ == part.id;
        elements.push_back(element);
    }
    return elements;
}

void ProportionBar::pressAccessibleElement(std::size_t index)
{
    focused_ = index;
    toggle(index);
}

} // namespace korvane::desktop
