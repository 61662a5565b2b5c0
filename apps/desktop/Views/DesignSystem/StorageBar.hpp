#pragma once

#include "Models/KVColor.hpp"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvane::desktop {

struct StorageSegment {
    QString id;
    QString label;
    std::uint64_t bytes = 0;
    KVDynamicColor color;
    bool isSelectable = false;

    bool operator==(const StorageSegment&) const = default;
};

// A horizontal bar of coloured segments in proportion to their bytes, with an optional
// legend whose selectable entries call `onSelect`. Zero-byte segments appear nowhere.
class StorageBar : public QWidget {
    Q_OBJECT

public:
    StorageBar(std::vector<StorageSegment> segments, qreal height, bool showsLegend,
               std::function<void(const StorageSegment&)> onSelect = {}, QWidget* parent = nullptr);

    void setSegments(std::vector<StorageSegment> segments);
    const std::vector<StorageSegment>& segments() const { return segments_; }

    // The segments that are drawn, in order, and their rectangles in a bar of `width`:
    // 2 points apart when there are several, each at least 2 points wide (the bar clips
    // what runs past its end).
    static std::vector<StorageSegment> visibleSegments(const std::vector<StorageSegment>& segments);
    static std::vector<QRectF> segmentRects(const std::vector<StorageSegment>& visible, qreal width, qreal height);

    // Legend entries: where each visible segment's item lies in a widget of `width`.
    std::vector<QRectF> legendRects(int width) const;
    // The text of an item's hover help; empty when the item does not react to clicks.
    QString legendHelp(const StorageSegment& segment) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void contentChanged();
    QSizeF legendItemSize(const StorageSegment& segment) const;
    int legendIndexAt(QPointF position) const;

    std::vector<StorageSegment> segments_;
    std::vector<StorageSegment> visible_;
    qreal barHeight_;
    bool showsLegend_;
    std::function<void(const StorageSegment&)> onSelect_;
};

} // namespace korvane::desktop
