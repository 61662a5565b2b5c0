#pragma once

#include "Models/KVColor.hpp"
#include "korvane/charts/TrendLayout.hpp"

#include <QWidget>

#include <optional>
#include <vector>

namespace korvane::desktop {

// The trend chart's minimal form: a filled line without axes whose values span its full
// height. With a selection (`selectable`), pointing at it writes the date under the
// pointer through `selectionChanged` (nothing when the pointer leaves) and a rule marks
// the selected date.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    Sparkline(std::vector<charts::TrendPoint> points, KVDynamicColor color, qreal height, bool selectable = false,
              QWidget* parent = nullptr);

    void setPoints(std::vector<charts::TrendPoint> points);

    // The caller's side of the selection; without `selectable` there is none to show.
    const std::optional<records::Date>& selection() const { return selection_; }
    void setSelection(std::optional<records::Date> selection);

    charts::SparklineScale scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(const std::optional<records::Date>& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void select(std::optional<records::Date> date);

    std::vector<charts::TrendPoint> points_;
    KVDynamicColor color_;
    qreal height_;
    bool selectable_;
    std::optional<records::Date> selection_;
};

} // namespace korvane::desktop
