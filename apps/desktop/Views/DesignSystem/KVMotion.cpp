/*
 * Turns animation presets into durations and easing for Qt. A spring has no duration of its own,
 * so settlingTime derives one from its response and damping, and value maps a fraction of that
 * time to a position on the spring. easingCurve wraps the same calculation for QVariantAnimation,
 * and kvAnimation swaps in the reduced preset first when Reduce Motion is on.
 */
#include "Views/DesignSystem/KVMotion.hpp"

#include "Views/DesignSystem/KVTheme.hpp"

#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace korvane::desktop {

namespace {

constexpr double settleTolerance = 0.001;

double angularFrequency(const KVAnimation& spring)
{
    // The response is the undamped period in seconds: 0.4 gives about 15.7 radians per second.
    return 2 * std::numbers::pi / spring.response;
}

// Where a spring released at 0 and pulled towards 1 is `t` seconds later.
double springPosition(const KVAnimation& spring, double t)
{
    const double omega = angularFrequency(spring);
    const double zeta = spring.dampingFraction;
    // Critical damping has its own formula, since the one below would divide by a damped frequency
    // of zero; ratios above 1 are treated as 1.
    if (zeta >= 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

double settlingTime(const KVAnimation& spring)
{
    const double omega = angularFrequency(spring);
    const double zeta = spring.dampingFraction;
    // The time at which the envelope e^(−ζωt) falls to the tolerance. For a response of 0.24 and
    // damping of 0.85, ζω is about 22.3, which gives 0.31 seconds.
    if (zeta < 1) return std::log(1 / settleTolerance) / (zeta * omega);
    // (1 + ωt)·e^(−ωt) falls below the tolerance; step until it does.
    double t = 0;
    while ((1 + omega * t) * std::exp(-omega * t) > settleTolerance) t += 0.001;
    return t;
}

// QEasingCurve takes a plain function, so each spring preset gets its own.
template <const KVAnimation& Spring>
qreal springEasing(qreal progress)
{
    return Spring.value(progress);
}

} // namespace

int KVAnimation::durationMilliseconds() const
{
    const double seconds = curve == Curve::spring ? settlingTime(*this) : duration;
    return static_cast<int>(std::lround(seconds * 1000));
}

double KVAnimation::value(double fraction) const
{
    if (fraction <= 0) return 0;
    // At the settling time the spring is only within the tolerance of its target, so the end is
    // pinned to exactly 1.
    if (fraction >= 1) return 1;
    switch (curve) {
    case Curve::spring: return springPosition(*this, fraction * settlingTime(*this));
    case Curve::easeOut: return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(fraction);
    case Curve::easeInOut: return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(fraction);
    }
    return fraction;
}

QEasingCurve KVAnimation::easingCurve() const
{
    if (curve == Curve::easeOut) return QEasingCurve(QEasingCurve::OutCubic);
    if (curve == Curve::easeInOut) return QEasingCurve(QEasingCurve::InOutCubic);
    QEasingCurve easing;
    // The preset is matched by value, because a plain function cannot carry the spring's numbers.
    // A spring equal to none of these four gets an ease-out curve but keeps its own settling time
    // as duration.
    if (*this == KVMotion::snappy) easing.setCustomType(&springEasing<KVMotion::snappy>);
    else if (*this == KVMotion::smooth) easing.setCustomType(&springEasing<KVMotion::smooth>);
    else if (*this == KVMotion::hero) easing.setCustomType(&springEasing<KVMotion::hero>);
    else if (*this == KVMotion::celebrate) easing.setCustomType(&springEasing<KVMotion::celebrate>);
    else easing = QEasingCurve(QEasingCurve::OutCubic);
    return easing;
}

void KVAnimation::configure(QVariantAnimation& animation) const
{
    animation.setDuration(durationMilliseconds());
    animation.setEasingCurve(easingCurve());
}

const KVAnimation& kvEffectiveAnimation(const KVAnimation& animation)
{
    // The result can be a reference to the argument, so it must not outlive a temporary passed in.
    return KVTheme::shared().reduceMotion() ? KVMotion::reduced : animation;
}

void kvAnimation(QVariantAnimation& animation, const KVAnimation& preset)
{
    kvEffectiveAnimation(preset).configure(animation);
}

} // namespace korvane::desktop
