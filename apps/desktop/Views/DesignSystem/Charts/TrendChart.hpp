#pragma once

#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"
#include "Models/KVColor.hpp"
#include "korvane/charts/TrendLayout.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace korvane::desktop {

// A measured history as a filled line by day, optionally continued by a dashed forecast,
// with a warning threshold, labelled markers, a value axis on the right and a date axis.
// While the pointer is over it, it writes a read-out of the point nearest the pointer's
// date ("Mar 4 · 12.5 GB") through `hoverLabelChanged`, and clears it when the pointer leaves.
class TrendChart : public QWidget, public ChartAccessibleElements {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;

    // `format` turns a value into text; left empty it is the byte text ("0 KB" for 0 or less).
    TrendChart(std::vector<charts::TrendPoint> points, std::vector<charts::TrendPoint> forecast,
               std::vector<charts::TrendMarker> markers, std::optional<double> threshold, KVDynamicColor color,
               qreal height, Format format = {}, bool showsDates = true, QWidget* parent = nullptr);

    void setSeries(std::vector<charts::TrendPoint> points, std::vector<charts::TrendPoint> forecast,
                   std::vector<charts::TrendMarker> markers, std::optional<double> threshold);

    const std::optional<records::Date>& hoveredDate() const { return hoveredDate_; }
    const std::optional<QString>& hoverLabel() const { return hoverLabel_; }

    // The plot and its scales at the widget's current size; none while nothing is dated.
    std::optional<charts::TrendScale> scale() const;
    QRectF plotRect() const;
    QString valueText(double value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::vector<ChartElement> accessibleElements() const override;

signals:
    void hoverLabelChanged(const std::optional<QString>& label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    charts::AxisTicks valueAxis() const;
    qreal valueAxisWidth(const charts::AxisTicks& axis) const;
    qreal dateAxisHeight() const;
    void setHoveredDate(std::optional<records::Date> date);

    std::vector<charts::TrendPoint> points_;
    std::vector<charts::TrendPoint> forecast_;
    std::vector<charts::TrendMarker> markers_;
    std::optional<double> threshold_;
    KVDynamicColor color_;
    qreal height_;
    Format format_;
    bool showsDates_;
    std::optional<records::Date> hoveredDate_;
    std::optional<QString> hoverLabel_;
};

} // namespace korvane::desktop
