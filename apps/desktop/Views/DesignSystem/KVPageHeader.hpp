#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace korvane::desktop {

// A page's bar of controls above its column. The controls keep to the column's width, wherever the
// column sits: centred on a wide window, beside an inspector, another view's column when the page
// switches. Without a column they keep to the bar's own width.
class KVPageHeader final : public QWidget {
public:
    explicit KVPageHeader(QWidget* parent = nullptr);

    // Where the controls go, left to right.
    QHBoxLayout* row() const { return rowLayout_; }
    // `inset` inside the column's edges (and the bar's top and bottom).
    void followColumn(QWidget* column, QMargins inset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QPointer<QWidget> column_;
    QMargins inset_;
};

} // namespace korvane::desktop
