#pragma once

#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"
#include "Views/DesignSystem/Charts/ChartPart.hpp"
#include "korvane/charts/RingLayout.hpp"

#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvane::desktop {

// The parts of a whole as a ring with a caller's view in its centre. Pressing on the
// ring (and dragging round it) selects the part under the pointer; the selected part
// stands out to the full radius and the others are drawn at half opacity.
class RingChart : public QWidget, public ChartAccessibleElements {
    Q_OBJECT

public:
    // `thickness`: the width of the ring of unselected parts, as a fraction of the radius.
    // `center` (may be null) becomes a child, centred on the ring.
    RingChart(std::vector<ChartPart> parts, double thickness, QWidget* center = nullptr, QWidget* parent = nullptr);

    void setParts(std::vector<ChartPart> parts);
    const std::vector<ChartPart>& parts() const { return parts_; }

    // The caller's side of the selection: set without animation and without a signal.
    const std::optional<QString>& selection() const { return selection_; }
    void setSelection(std::optional<QString> selection);

    // The running total the pointer selects while it is pressed on the ring.
    std::optional<double> rawAngle() const { return rawAngle_; }

    QWidget* center() const { return center_; }
    void setCenter(QWidget* center);

    // The ring's centre and radius: a square fitted into the widget.
    QPointF ringCenter() const;
    qreal radius() const;
    std::vector<charts::RingSector> sectors() const;
    // A sector's painted shape: the angular inset between neighbours and rounded corners.
    static QPainterPath sectorPath(const charts::RingSector& sector, QPointF center);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

    std::vector<ChartElement> accessibleElements() const override;

signals:
    // The ring selected a part (it never clears the selection).
    void selectionChanged(const std::optional<QString>& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Look {
        double outerRatio = charts::RingLayout::unselectedOuterRatio;
        double opacity = 1;
    };

    double angleAt(QPointF position) const;
    void setRawAngle(std::optional<double> rawAngle);
    std::vector<Look> targetLooks() const;
    std::vector<Look> shownLooks() const;
    void placeCenter();
    void contentChanged();

    std::vector<ChartPart> parts_;
    double thickness_;
    std::optional<QString> selection_;
    std::optional<double> rawAngle_;
    QPointer<QWidget> center_;
    std::vector<Look> animateFrom_;
    QVariantAnimation animation_;
};

} // namespace korvane::desktop
