#pragma once

#include <QLayout>
#include <QList>

namespace korvane::desktop {

// Items side by side in their own widths, running onto the next line when the width runs out: a row
// of chips that wraps in a narrow window instead of widening the page. With a column width, a grid
// of as many columns of at least that width as fit, items leading-aligned in their cells.
class KVFlowLayout final : public QLayout {
public:
    explicit KVFlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~KVFlowLayout() override;

    void setMinimumColumnWidth(int width) { minimumColumn_ = width; invalidate(); }
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measuring unless `apply`) and gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minimumColumn_ = 0;
};

} // namespace korvane::desktop
