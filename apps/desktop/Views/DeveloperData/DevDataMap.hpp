#pragma once

#include <QWidget>

#include "Presentation/DevDataTexts.hpp"
#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

class QPainter;

namespace korvane::desktop {

class TreemapView;

using TargetIDs = std::set<std::string>;

// Every measured location as a treemap cell sized by its bytes on disk and filled with its
// category's colour. A click on a cleanable cell asks for its tick to flip; the menu and the
// "Show Details" action ask for the inspector. From the keyboard the map is one Tab stop: the
// arrows, Home and End move a ring among the cells from the largest down, Space or Return does
// what a click does, the menu key opens the cell's menu.
class DevDataMap : public QWidget, public ChartAccessibleElements {
    Q_OBJECT

public:
    explicit DevDataMap(QWidget* parent = nullptr);

    void setMeasurements(std::vector<devdata::DevDataMeasurement> measurements);
    void setSelection(TargetIDs ticked);
    // The cells in their drawing order (largest first), with their rectangles in this widget.
    const std::vector<devdata::DevDataMeasurement>& cells() const { return cells_; }
    std::optional<QRectF> cellRect(const std::string& id) const;
    // The cell the keyboard is on, if any.
    const std::optional<std::string>& current() const { return current_; }
    // Paints one cell; public so that a test can check a face's pixels.
    static void paintCell(QPainter& painter, const devdata::DevDataMeasurement& measurement, QSizeF size,
                          bool isSelected);

    // Each drawn cell, read by its spoken label; a cleanable one is a button that flips its tick.
    std::vector<ChartElement> accessibleElements() const override;
    void pressAccessibleElement(std::size_t index) override;

signals:
    void toggleRequested(const std::string& id);
    void showDetailsRequested(const std::string& id);
    void showInFileManagerRequested(const std::string& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<std::size_t> cellAt(QPointF position) const;
    void describe();
    void press(const devdata::DevDataMeasurement& measurement);
    void showMenu(const std::string& id, QPoint globalPosition);
    // Where the keyboard is among the drawn cells, in their order.
    std::optional<std::size_t> currentDrawn() const;

    std::vector<devdata::DevDataMeasurement> cells_;
    TargetIDs ticked_;
    std::optional<std::string> current_;
    TreemapView* treemap_;
};

// The key under the map: one swatch per category present, and the striped note.
class DevDataLegend : public QWidget {
    Q_OBJECT

public:
    explicit DevDataLegend(QWidget* parent = nullptr);
    void setMeasurements(const std::vector<devdata::DevDataMeasurement>& measurements);
    QStringList entries() const;

private:
    QStringList entries_;
};

} // namespace korvane::desktop
