#pragma once

#include "korvane/charts/TreemapLayout.hpp"

#include <QSizeF>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;

namespace korvane::desktop {

// A squarified treemap of the caller's items in whatever space the widget is given. It
// draws nothing of its own: for each item whose cell, inset by half the spacing, is more
// than 1 point each way, it asks the caller's `cell` to paint the item into that size.
// Selection, hover and menus belong to the caller, which finds cells with `cells()`.
class TreemapView : public QWidget {
    Q_OBJECT

public:
    // Paints item `index` (into the values, the caller's order) in a cell of `size`; the
    // painter's origin is the cell's top-left corner.
    using Cell = std::function<void(QPainter& painter, std::size_t index, QSizeF size)>;

    TreemapView(std::vector<double> values, qreal spacing, Cell cell, QWidget* parent = nullptr);

    // `value` gives each item's size (in use: bytes on disk).
    template <typename Items, typename Value>
    void setItems(const Items& items, Value value)
    {
        std::vector<double> values;
        values.reserve(std::size(items));
        for (const auto& item : items) values.push_back(static_cast<double>(value(item)));
        setValues(std::move(values));
    }

    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }

    // The drawn cells in the widget's current size, in item order.
    std::vector<charts::TreemapCell> cells() const;

    // What the widget paints, onto any painter and size.
    static void paint(QPainter& painter, QSizeF size, const std::vector<double>& values, qreal spacing,
                      const Cell& cell);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
    qreal spacing_;
    Cell cell_;
};

} // namespace korvane::desktop
