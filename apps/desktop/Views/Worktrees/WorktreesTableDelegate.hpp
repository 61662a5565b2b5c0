#pragma once

#include <QStyledItemDelegate>

namespace korvane::desktop {

// Paints the worktree table's cells: branch with its symbol (and repository under it when no
// column names it), status badge or symbol with the safety badges, sizes, and section headers.
class WorktreesTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell's tooltip: the model's, with the whole of each text the cell cuts in front of it.
    QString toolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace korvane::desktop
