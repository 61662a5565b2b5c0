#include "Views/DesignSystem/KVKeyedRows.hpp"

#include <algorithm>
#include <map>

namespace korvane::desktop {

namespace {

// Later, not now: the click that asked for the update may still be running inside the row.
void retire(QWidget* widget)
{
    widget->hide();
    widget->deleteLater();
}

} // namespace

KVKeyedRows::KVKeyedRows(QBoxLayout* layout, std::function<QWidget*()> separator)
    : layout_(layout), separator_(std::move(separator))
{
}

void KVKeyedRows::sync(const std::vector<std::string>& ids, const std::function<QWidget*(const std::string& id)>& make,
                       const std::function<void(QWidget* row, std::size_t index)>& update)
{
    std::map<std::string, QWidget*> kept;
    for (const auto& [id, widget] : rows_) kept.emplace(id, widget);
    std::vector<std::pair<std::string, QWidget*>> next;
    next.reserve(ids.size());
    for (const auto& id : ids) {
        if (auto found = kept.find(id); found != kept.end()) {
            next.emplace_back(id, found->second);
            kept.erase(found);
        } else if (std::none_of(next.begin(), next.end(), [&](const auto& entry) { return entry.first == id; })) {
            next.emplace_back(id, make(id));
        }
    }
    for (const auto& [id, widget] : kept) retire(widget);

    const std::size_t wanted = separator_ && !next.empty() ? next.size() - 1 : 0;
    while (separators_.size() > wanted) {
        retire(separators_.back());
        separators_.pop_back();
    }
    while (separators_.size() < wanted) separators_.push_back(separator_());

    // The layout holds only these rows: taken out and put back in order, no widget is re-parented or deleted.
    while (auto* item = layout_->takeAt(0)) delete item;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i > 0 && i - 1 < separators_.size()) layout_->addWidget(separators_[i - 1]);
        layout_->addWidget(next[i].second);
    }
    rows_ = std::move(next);
    for (std::size_t i = 0; i < rows_.size(); ++i) update(rows_[i].second, i);
}

QWidget* KVKeyedRows::row(const std::string& id) const
{
    for (const auto& [key, widget] : rows_)
        if (key == id) return widget;
    return nullptr;
}

std::vector<QWidget*> KVKeyedRows::rows() const
{
    std::vector<QWidget*> widgets;
    widgets.reserve(rows_.size());
    for (const auto& entry : rows_) widgets.push_back(entry.second);
    return widgets;
}

KVKeyedPart::KVKeyedPart(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void KVKeyedPart::replace(QWidget* content)
{
    if (content_) {
        // Out of the page at once, so it is no longer found there; deleted once a click inside it returns.
        layout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout_->addWidget(content_);
}

} // namespace korvane::desktop
