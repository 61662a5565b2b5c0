#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane::desktop {

// A rounded container that stacks rows with hairline dividers between them. Rows bring
// their own vertical padding; the list pads each by 14 points left and right.
class KVKeyedRows;

class KVList : public QWidget {
    Q_OBJECT

public:
    explicit KVList(const std::vector<QWidget*>& rows = {}, QWidget* parent = nullptr);

    ~KVList() override;

    void addRow(QWidget* row);
    // The rows kept by id (see KVKeyedRows): `make` builds the row of an id that came, `update` sets
    // each row's content. Not mixed with addRow.
    void syncRows(const std::vector<std::string>& ids, const std::function<QWidget*(const std::string& id)>& make,
                  const std::function<void(QWidget* row, std::size_t index)>& update);
    // Removes and deletes every row.
    void clear();
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int dividerCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    std::vector<QWidget*> rows_;
    std::unique_ptr<KVKeyedRows> keyed_;
};

} // namespace korvane::desktop
