#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <vector>

class QWidget;

namespace korvane::desktop {

// One element a chart paints that assistive technology reads on its own: a sector, a
// segment, a bubble, a marker.
struct ChartElement {
    QString name;
    QString value;
    QRectF rect; // in the chart widget's coordinates
    QAccessible::Role role = QAccessible::Graphic;
    bool pressable = false;
    bool focused = false;
    bool selected = false;

    bool operator==(const ChartElement&) const = default;
};

// Implemented by a chart widget whose painted elements are accessible children.
class ChartAccessibleElements {
public:
    virtual ~ChartAccessibleElements() = default;
    virtual std::vector<ChartElement> accessibleElements() const = 0;
    virtual void pressAccessibleElement(std::size_t) {}
};

// Makes `widget` (which implements ChartAccessibleElements) an accessible chart with the
// given role and name whose children are its elements.
void kvSetChartAccessible(QWidget* widget, QAccessible::Role role, const QString& name);

// Tells assistive technology that the chart's elements changed, or that one took the focus.
void kvChartElementsChanged(QWidget* widget);
void kvChartElementFocused(QWidget* widget, std::size_t index);

} // namespace korvane::desktop
