#pragma once

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace korvane::desktop {

// A rounded container that stacks rows with hairline dividers between them. Rows bring
// their own vertical padding; the list pads each by 14 points left and right.
class KVList : public QWidget {
    Q_OBJECT

public:
    explicit KVList(const std::vector<QWidget*>& rows = {}, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    // Removes and deletes every row.
    void clear();
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int dividerCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    std::vector<QWidget*> rows_;
};

} // namespace korvane::desktop
