#pragma once

#include <QEasingCurve>

class QVariantAnimation;

namespace korvane::desktop {

// One animation preset: a spring given by response and damping fraction, or a timed curve.
struct KVAnimation {
    enum class Curve { spring, easeOut, easeInOut };

    Curve curve = Curve::easeInOut;
    double response = 0;        // spring: the period of the undamped spring, seconds
    double dampingFraction = 1; // spring: 1 settles without overshoot, less overshoots
    double duration = 0;        // timed curves, seconds

    // How long the animation runs: a spring runs until it has settled within 0.1 %.
    int durationMilliseconds() const;
    QEasingCurve easingCurve() const;

    // Progress at `fraction` of the duration; a spring reaches exactly 1 at the end.
    double value(double fraction) const;

    // Sets the duration and easing of `animation` to this preset.
    void configure(QVariantAnimation& animation) const;

    bool operator==(const KVAnimation&) const = default;
};

namespace KVMotion {

inline constexpr KVAnimation snappy{KVAnimation::Curve::spring, 0.24, 0.85, 0};
inline constexpr KVAnimation smooth{KVAnimation::Curve::spring, 0.4, 1.0, 0};
inline constexpr KVAnimation stream{KVAnimation::Curve::easeOut, 0, 1, 0.3};
inline constexpr KVAnimation hero{KVAnimation::Curve::spring, 0.9, 0.88, 0};
inline constexpr KVAnimation celebrate{KVAnimation::Curve::spring, 0.6, 0.62, 0};
inline constexpr KVAnimation reduced{KVAnimation::Curve::easeInOut, 0, 1, 0.15};

} // namespace KVMotion

// The preset to use for an animated value change: `KVMotion::reduced` while Reduce Motion is on.
const KVAnimation& kvEffectiveAnimation(const KVAnimation& animation);

// Configures `animation` with `preset`, or with the reduced one under Reduce Motion.
void kvAnimation(QVariantAnimation& animation, const KVAnimation& preset);

} // namespace korvane::desktop
