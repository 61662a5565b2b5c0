/*
 * Turns a fresh list of rows into small edits of the stored one, and answers a view's questions
 * from that stored list. Each structural edit is wrapped in its begin and end calls, so attached
 * views can follow their indexes through it. Reads go through the bounds-checked row lookup, which
 * yields null for a row out of range. A tick travels the other way: it leaves as a signal, and the
 * stored rows stay as they are until new ones are set.
 */
#include "Views/DesignSystem/KVRowModel.hpp"

#include <QSize>

#include <algorithm>
#include <set>

namespace korvane::desktop {

// With a, b, c, d stored and d, a, x wanted, b and c go as one run, d moves from 1 to 0, a stays
// and x is inserted at 2.
void KVRowModel::setRows(std::vector<KVRowItem> rows)
{
    std::set<std::string> wanted;
    for (const auto& row : rows) wanted.insert(row.id);
    // Walking from the back keeps the positions still to be checked unchanged by an erase.
    for (int last = static_cast<int>(rows_.size()) - 1; last >= 0;) {
        if (wanted.contains(rows_[static_cast<std::size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Before each step, positions below i already match the wanted order, so a search for a
    // misplaced row can start at i.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i);
        if (i >= rows_.size() || rows_[i].id != rows[i].id) {
            const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(i, rows_.size())), rows_.end(),
                                            [&](const KVRowItem& row) { return row.id == rows[i].id; });
            if (found == rows_.end()) {
                beginInsertRows({}, at, at);
                rows_.insert(rows_.begin() + at, std::move(rows[i]));
                endInsertRows();
                // The wanted row has been moved from, so it must not reach the comparison below.
                continue;
            }
            const int from = static_cast<int>(found - rows_.begin());
            beginMoveRows({}, from, from, {}, at);
            // The row is always found after its target, so erasing it first does not shift the
            // target position.
            KVRowItem moved = std::move(*found);
            rows_.erase(found);
            rows_.insert(rows_.begin() + at, std::move(moved));
            endMoveRows();
        }
        if (!(rows_[i] == rows[i])) {
            rows_[i] = std::move(rows[i]);
            emit dataChanged(index(at), index(at));
        }
    }
    // Two rows under one id: the later one is shown once.
    if (rows_.size() > rows.size()) {
        beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(rows_.size()) - 1);
        rows_.resize(rows.size());
        endRemoveRows();
    }
}

const KVRowItem* KVRowModel::item(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

// An unknown id becomes -1, which the row lookup turns into null.
const KVRowItem* KVRowModel::item(const std::string& id) const { return item(indexOf(id)); }

int KVRowModel::indexOf(const std::string& id) const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const KVRowItem& row) { return row.id == id; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int KVRowModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, which keeps the list flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant KVRowModel::data(const QModelIndex& index, int role) const
{
    const auto* row = item(index.row());
    if (!row || index.column() != 0) return {};
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case Qt::AccessibleTextRole: return row->accessibleName.isEmpty() ? row->title : row->accessibleName;
    case Qt::AccessibleDescriptionRole: return row->accessibleDescription;
    case Qt::ToolTipRole: return row->toolTip.isEmpty() ? QVariant() : QVariant(row->toolTip);
    case Qt::CheckStateRole:
        if (row->tick == KVRowItem::Tick::on) return Qt::Checked;
        if (row->tick == KVRowItem::Tick::off || row->tick == KVRowItem::Tick::locked) return Qt::Unchecked;
        // An empty value, unlike Unchecked, means the row has no check state.
        return {};
    case Qt::SizeHintRole: return QSize(0, row->height);
    default: return {};
    }
}

bool KVRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const auto* row = item(index.row());
    if (!row || role != Qt::CheckStateRole || !row->isTickable()) return false;
    const bool ticked = value.toInt() == Qt::Checked;
    if (ticked != (row->tick == KVRowItem::Tick::on)) emit tickRequested(row->id, ticked);
    // The rows change when the owner of the ticks answers.
    return false;
}

Qt::ItemFlags KVRowModel::flags(const QModelIndex& index) const
{
    const auto* row = item(index.row());
    if (!row) return Qt::NoItemFlags;
    if (row->kind == KVRowItem::Kind::header) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row->isTickable()) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

} // namespace korvane::desktop
