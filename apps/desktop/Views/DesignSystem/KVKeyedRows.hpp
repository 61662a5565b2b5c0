#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The rows of a layout of their own, kept by id: a row that stays keeps its widget, and with it
// the keyboard focus and whatever a screen reader holds of it. Only the rows that came are built
// and only those that went are removed; every row's content is set again on each update.
class KVKeyedRows {
public:
    // `separator`, when given, builds what stands between two rows (a divider).
    explicit KVKeyedRows(QBoxLayout* layout, std::function<QWidget*()> separator = {});

    // `make` builds the row of an id that came (unparented or under the layout's widget);
    // `update` sets the content of the row at each position, new and kept alike.
    void sync(const std::vector<std::string>& ids, const std::function<QWidget*(const std::string& id)>& make,
              const std::function<void(QWidget* row, std::size_t index)>& update);

    QWidget* row(const std::string& id) const;
    std::vector<QWidget*> rows() const;
    std::size_t size() const { return rows_.size(); }

private:
    QBoxLayout* layout_;
    std::function<QWidget*()> separator_;
    std::vector<std::pair<std::string, QWidget*>> rows_;
    std::vector<QWidget*> separators_;
};

} // namespace korvane::desktop
