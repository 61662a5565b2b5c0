#pragma once

#include <QProxyStyle>

namespace korvane::desktop {

// The application's style: Fusion for what the design does not draw, and the design's own look for the
// standard controls a page shows beside its design-system widgets (push and tool buttons, table headers,
// check boxes, focus rings, scroll bars, splitter handles, the menu bar and menus, tab bars, text fields,
// combo boxes and item-view frames), in colours read from the theme at paint time, so a switch of
// appearance needs only a repaint.
// Push buttons are capsules; one with the property `kvProminent` set to true is filled with the accent
// colour, and `kvCornerRadius` rounds one less than a capsule.
class KVStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr const char* prominentProperty = "kvProminent";
    static constexpr const char* cornerRadiusProperty = "kvCornerRadius";

    KVStyle();

    void polish(QWidget* widget) override;
    void polish(QApplication* application) override;
    void unpolish(QApplication* application) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace korvane::desktop
