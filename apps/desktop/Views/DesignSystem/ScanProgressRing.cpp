/*
 * Draws scan progress as a ring: an arc that grows from the top when the fraction is known, and a
 * turning arc when it is not. setFraction() moves between the two and animates from one known
 * fraction to another. fraction_ is the real value, used for the accessible text and the mode,
 * while shownFraction_ is what the animation has reached and what gets painted. A timer only
 * requests repaints; the angle comes from the clock.
 */
#include "Views/DesignSystem/ScanProgressRing.hpp"

#include "Models/DisplayFunctions.hpp"

#include "Views/DesignSystem/KVAccessible.hpp"
#include "Views/DesignSystem/KVMotion.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

// The turning arc covers 0.22 × 360 = 79.2 degrees.
constexpr double arcLength = 0.22;
constexpr double turnSeconds = 1.6;
constexpr double minimumFraction = 0.02;

// Degrees clockwise from 3 o'clock: one turn every 1.6 s at constant speed.
qreal arcRotation(double secondsSinceReferenceDate)
{
    // At 2.0 s the remainder is 0.4, a quarter of a turn, so 90 degrees. No angle is stored, so a
    // late frame does not slow the turning.
    return std::fmod(secondsSinceReferenceDate, turnSeconds) / turnSeconds * 360.0;
}

} // namespace

ScanProgressRing::ScanProgressRing(std::optional<double> fraction, qreal size, qreal lineWidth, QWidget* parent)
    : QWidget(parent), fraction_(fraction), shownFraction_(fraction.value_or(0)), lineWidth_(lineWidth)
{
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // A child, so whatever still moves below a window can be found.
    progress_.setParent(this);
    connect(&progress_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownFraction_ = value.toDouble();
        update();
    });
    // Reduced motion may have been switched, so the timer is reconsidered as well as the colours.
    connect(&KVTheme::shared(), &KVTheme::changed, this, [this] {
        updateSpinning();
        update();
    });
    kvSetAccessible(this, QAccessible::ProgressBar, QStringLiteral("Scan progress"), progressValue(fraction_));
}

QString ScanProgressRing::progressValue(std::optional<double> fraction)
{
    if (!fraction) return QStringLiteral("In progress");
    // Cuts instead of rounding, so 0.999 reads as 99 percent and 100 appears only at completion.
    return QStringLiteral("%1 percent").arg(static_cast<long long>(std::trunc(*fraction * 100)));
}

void ScanProgressRing::setFraction(std::optional<double> fraction)
{
    const std::optional<double> previous = fraction_;
    fraction_ = fraction;
    // A running animation would otherwise go on writing its old values into shownFraction_.
    progress_.stop();
    if (previous && fraction && *previous != *fraction) {
        kvAnimation(progress_, KVMotion::smooth);
        // Starts from what is on screen, not from the previous target, so an update in
        // mid-animation causes no jump.
        progress_.setStartValue(shownFraction_);
        progress_.setEndValue(*fraction);
        progress_.start();
    } else {
        // With no known fraction on one side there is nothing to animate between, so the value is
        // set at once.
        shownFraction_ = fraction.value_or(0);
    }
    kvSetAccessible(this, QAccessible::ProgressBar, QStringLiteral("Scan progress"), progressValue(fraction_));
    updateSpinning();
    update();
}

bool ScanProgressRing::spins() const
{
    return !fraction_ && !KVTheme::shared().reduceMotion();
}

void ScanProgressRing::updateSpinning()
{
    // Needs both conditions, so a hidden ring requests no frames; showEvent() starts them again.
    if (spins() && isVisible()) frames_.start();
    else frames_.stop();
}

void ScanProgressRing::showEvent(QShowEvent* event)
{
    updateSpinning();
    QWidget::showEvent(event);
}

void ScanProgressRing::hideEvent(QHideEvent* event)
{
    frames_.stop();
    QWidget::hideEvent(event);
}

void ScanProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half its width is taken off each side to keep the stroke
    // inside the widget.
    const qreal inset = lineWidth_ / 2;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);

    QPen track(kvColor(KVSystemColor::secondaryFill), lineWidth_, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);

    QPen arc(kvColor(KVColor::accent), lineWidth_, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise from 3 o'clock in sixteenths of a degree.
    auto drawClockwise = [&](qreal startDegrees, qreal spanDegrees) {
        // Negated because Qt's positive angles run anticlockwise: a quarter from the top has start
        // 1440 and span -1440.
        painter.drawArc(circle, static_cast<int>(std::lround(-startDegrees * 16)),
                        static_cast<int>(std::lround(-spanDegrees * 16)));
    };
    if (fraction_) {
        // The minimum keeps an arc of 7.2 degrees visible at zero. It affects the drawing only,
        // not the accessible text.
        drawClockwise(-90, std::max(shownFraction_, minimumFraction) * 360);
    } else {
        // With reduced motion the arc stands still, starting at the top.
        const qreal rotation = spins() ? arcRotation(records::Date::now().secondsSinceReferenceDate) : -90;
        drawClockwise(rotation, arcLength * 360);
    }
}

} // namespace korvane::desktop
