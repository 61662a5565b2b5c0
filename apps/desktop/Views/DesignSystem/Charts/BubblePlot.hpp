#pragma once

#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"
#include "Models/KVColor.hpp"
#include "korvane/charts/BubbleLayout.hpp"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace korvane::desktop {

// One bubble: `x` an age in days, `y` a size in bytes. `detail` holds the tooltip's
// lines, the first its title; an empty list shows no tooltip.
struct BubblePoint {
    QString id;
    double x = 0;
    double y = 0;
    KVDynamicColor color;
    bool isSelected = false;
    QString label;
    QStringList detail;

    bool operator==(const BubblePoint&) const = default;
};

// A scatter of bubbles: age on a square-root axis, size upward, each bubble's area growing
// with its size, and an optional shaded zone from a given age. Pointing hovers the nearest
// bubble within 40 points and shows its tooltip; a click near a bubble calls `onToggle`.
// From the keyboard the plot is one Tab stop: the arrows, Home and End move a ring among the
// bubbles from left to right (showing the tooltip as a pointer would), Space or Return does
// what a click does. The plot owns no selection: the caller marks selected bubbles in the data.
class BubblePlot : public QWidget, public ChartAccessibleElements {
    Q_OBJECT

public:
    BubblePlot(std::vector<BubblePoint> points, std::optional<double> zoneStart, QString zoneLabel, qreal height,
               std::function<void(const QString&)> onToggle, QWidget* parent = nullptr);

    void setPoints(std::vector<BubblePoint> points);
    const std::vector<BubblePoint>& points() const { return points_; }

    // The caller's side of the hovered identifier: set without a signal.
    const std::optional<QString>& hovered() const { return hovered_; }
    void setHovered(std::optional<QString> hovered);

    charts::BubbleDomain domain() const;
    charts::BubbleScale scale() const;
    // How far inside the plot area every bubble's centre can come to its edges.
    static qreal bubbleInset();
    // The identifier of the bubble strictly within 40 points of `location`, if any.
    std::optional<QString> nearest(QPointF location) const;
    // Where the hovered bubble's tooltip is drawn; empty when none is shown.
    QRectF tooltipRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The bubble the keyboard is on, if any.
    const std::optional<QString>& current() const { return current_; }

    std::vector<ChartElement> accessibleElements() const override;
    void pressAccessibleElement(std::size_t index) override;

signals:
    void hoveredChanged(const std::optional<QString>& hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::vector<charts::BubbleValue> values() const;
    QRectF plotRect() const;
    const BubblePoint* hoveredPoint() const;
    QSizeF tooltipSize(const QStringList& lines) const;
    void paintTooltip(QPainter& painter, const QRectF& box, const QStringList& lines) const;
    void hover(std::optional<QString> hovered);
    // The points' indices from left to right, the order the keyboard walks.
    std::vector<std::size_t> keyboardOrder() const;
    std::optional<QRectF> circleOf(const BubblePoint& point) const;
    void press(const QString& id);

    std::vector<BubblePoint> points_;
    std::optional<double> zoneStart_;
    QString zoneLabel_;
    qreal height_;
    std::function<void(const QString&)> onToggle_;
    std::optional<QString> hovered_;
    std::optional<QString> current_;
};

} // namespace korvane::desktop
