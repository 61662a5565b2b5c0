#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <functional>
#include <any>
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

// A place on a page whose content is built from what it shows (the key, any value that compares):
// shown again with an equal key it keeps its widgets, and with them the focus and what a screen
// reader holds; with another key its content is built anew in the same place. `build` may give
// nothing: the place is then empty.
class KVKeyedPart : public QWidget {
public:
    explicit KVKeyedPart(QWidget* parent = nullptr);

    // Whether it built.
    template <class Key>
    bool show(const Key& key, const std::function<QWidget*()>& build)
    {
        if (const auto* shown = std::any_cast<Key>(&key_); shown && *shown == key) return false;
        key_ = key;
        replace(build());
        return true;
    }
    QWidget* content() const { return content_; }

private:
    void replace(QWidget* content);

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::any key_;
};

} // namespace korvane::desktop
