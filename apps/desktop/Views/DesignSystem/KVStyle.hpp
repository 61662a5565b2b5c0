#pragma once

#include <QProxyStyle>

namespace korvane::desktop {

// The application's style: Fusion for what the design does not draw, and the design's own look for the
// standard controls a page shows beside its design-system widgets (push and tool buttons, table headers,
// check boxes, focus rings), in colours read from the theme at paint time.
// Push buttons are capsules; one with the property `kvProminent` set to true is filled with the accent
// colour, and `kvCornerRadius` rounds one less than a capsule.
class KVStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr const char* prominentProperty = "kvProminent";
    static constexpr const char* cornerRadiusProperty = "kvCornerRadius";

    KVStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace korvane::desktop
