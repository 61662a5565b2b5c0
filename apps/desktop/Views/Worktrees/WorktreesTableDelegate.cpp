/*
 * Draws the cells of the worktree table by hand, on top of a background from the application
 * style. Each entry point maps its proxy index back to the source model and asks there for a
 * section or a row; an index from another model falls back to the standard behaviour. Tooltips
 * repeat the text widths used in painting to find out which texts were cut. The offsets are shared
 * by convention with the table's column measuring, so the two have to change together.
 */
#include "Views/Worktrees/WorktreesTableDelegate.hpp"

#include "Models/KVColor.hpp"
#include "Models/ProjectStateDisplay.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/Worktrees/WorktreesProxyModel.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace korvane::desktop {

namespace {

// Writes the mapped index to `source` and returns the model that understands it. On null the
// caller must not use `source`: without the proxy it stays as passed in, here an invalid index.
const WorktreesTableModel* tableModel(const QModelIndex& index, QModelIndex& source)
{
    const auto* proxy = qobject_cast<const WorktreesProxyModel*>(index.model());
    if (!proxy) return nullptr;
    source = proxy->mapToSource(index);
    return qobject_cast<const WorktreesTableModel*>(proxy->sourceModel());
}

// Whether `text` in `font` needs more than `width`, so painting it cuts it.
bool cut(const QString& text, const QFont& font, qreal width)
{
    // Eliding with the same function and mode as the painting returns the text unchanged exactly
    // when it fits, so the tooltip and the drawn cell agree.
    return kvElided(text, font, width, Qt::ElideMiddle) != text;
}

} // namespace

void WorktreesTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QModelIndex source;
    const auto* model = tableModel(index, source);
    if (!model) return QStyledItemDelegate::paint(painter, option, index);

    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // With text and icon emptied, the style draws just the background and the selection; the
    // content follows below. Leaving them in would paint the text twice.
    base.text.clear();
    base.icon = {};
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    // Matched by a restore() on each way out below, including the early returns; a missing one
    // would leak pen and font into the next cell.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(6, 0, -6, 0);
    const QColor primary = kvColor(KVSystemColor::label);
    const QColor secondary = kvColor(KVSystemColor::secondaryLabel);
    const QFont body = KVType::body();

    if (const auto* section = model->section(source)) {
        qreal x = box.left();
        kvDrawSymbol(*painter, QRectF(x, box.center().y() - 7, 14, 14), section->isLocal ? "folder" : "shippingbox", secondary);
        // The symbol's 14 points plus a gap of 8, the same 22 that branch cells use.
        x += 22;
        QFont bold = body;
        bold.setWeight(QFont::DemiBold);
        painter->setFont(bold);
        painter->setPen(primary);
        const QString title = q(section->title);
        const qreal titleWidth = QFontMetricsF(bold).horizontalAdvance(title);
        painter->drawText(QRectF(x, box.top(), titleWidth + 1, box.height()), Qt::AlignVCenter, title);
        x += titleWidth + 8;
        painter->setFont(body);
        painter->setPen(secondary);
        // Counts the rows held by the section itself, not the ones the proxy currently shows.
        painter->drawText(QRectF(x, box.top(), 60, box.height()), Qt::AlignVCenter, QString::number(section->rows.size()));
        const auto bytes = source.data(WorktreesTableModel::SectionBytesRole).toULongLong();
        // A section with nothing to reclaim shows no figure instead of a zero.
        if (bytes > 0) {
            painter->setPen(kvColor(KVColor::accent));
            painter->drawText(box, Qt::AlignVCenter | Qt::AlignRight, SizeLabel::text(bytes, SizeLabel::Role::reclaimable));
        }
        painter->restore();
        return;
    }

    // Sections returned above, so this is expected to be a row; without one only the background
    // remains.
    const auto* row = model->row(source);
    if (!row) {
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    // Over the selection fill, the palette's highlighted text colour replaces both the primary and
    // the secondary one, as neither is chosen for that background.
    const QColor text = selected ? option.palette.highlightedText().color() : primary;
    const QColor quiet = selected ? option.palette.highlightedText().color() : secondary;
    painter->setFont(body);
    switch (static_cast<WorktreeColumn>(index.column())) {
    case WorktreeColumn::branch: {
        kvDrawSymbol(*painter, QRectF(box.left(), box.center().y() - 7, 14, 14),
                     row->isGitWorktree ? "arrow.triangle.branch" : "folder", quiet);
        const QRectF textBox = box.adjusted(22, 0, 0, 0);
        painter->setPen(text);
        if (model->showsRepositoryInBranch()) {
            // Two lines share the cell, each half its height less 3. In a cell 40 high the name
            // runs from 3 to 20 and the repository from 20 to 37, leaving 3 points free at the top
            // and bottom.
            const QRectF top(textBox.left(), textBox.top() + 3, textBox.width(), textBox.height() / 2 - 3);
            const QRectF bottom(textBox.left(), textBox.center().y(), textBox.width(), textBox.height() / 2 - 3);
            painter->drawText(top, Qt::AlignVCenter, kvElided(q(row->branchName), body, top.width(), Qt::ElideMiddle));
            const QFont sub = KVType::meta();
            painter->setFont(sub);
            painter->setPen(quiet);
            painter->drawText(bottom, Qt::AlignVCenter, kvElided(q(row->repositoryName), sub, bottom.width(), Qt::ElideMiddle));
        } else {
            painter->drawText(textBox, Qt::AlignVCenter, kvElided(q(row->branchName), body, textBox.width(), Qt::ElideMiddle));
        }
        break;
    }
    case WorktreeColumn::status: {
        const auto look = badge(row->state);
        // The tints would vanish on the selection's accent fill.
        const QColor tint = selected ? text : kvColor(look.tint);
        qreal x = box.left();
        kvDrawSymbol(*painter, QRectF(x, box.center().y() - 7, 14, 14), q(look.systemImage), tint);
        x += 18;
        if (!WorktreesTableLayout::statusSymbolsOnly(model->density())) {
            // The qualified name is required: the local `title` is already in scope in its own
            // initializer and hides the function.
            const QString title = q(korvane::desktop::title(row->state));
            painter->setPen(tint);
            const qreal width = QFontMetricsF(body).horizontalAdvance(title);
            painter->drawText(QRectF(x, box.top(), width + 1, box.height()), Qt::AlignVCenter, title);
            // Each part moves x on by its own width, so badges follow directly after the symbol
            // when no title is drawn. neededWidth in the table adds up the same steps of 18 and 8.
            x += width + 8;
        }
        for (const auto& safety : row->badges()) {
            kvDrawSymbol(*painter, QRectF(x, box.center().y() - 7, 14, 14), q(safety.systemImage), selected ? text : kvColor(safety.tint));
            x += 18;
        }
        break;
    }
    case WorktreeColumn::recoverable: {
        QFont medium = body;
        medium.setWeight(QFont::Medium);
        painter->setFont(medium);
        // The accent colour marks rows that have something to give back; zero stays quiet.
        painter->setPen(selected ? text : (row->reclaimableBytes > 0 ? kvColor(KVColor::accent) : secondary));
        painter->drawText(box, Qt::AlignVCenter | Qt::AlignRight, index.data().toString());
        break;
    }
    // The plain text columns. Their display text comes from the model and is elided in the middle,
    // so both its start and its end stay readable.
    default:
        painter->setPen(quiet);
        painter->drawText(box, Qt::AlignVCenter | (WorktreesTableLayout::isTrailing(static_cast<WorktreeColumn>(index.column()))
                                                       ? Qt::AlignRight
                                                       : Qt::AlignLeft),
                          kvElided(index.data().toString(), body, box.width(), Qt::ElideMiddle));
        break;
    }
    painter->restore();
}

// Heights are fixed by kind: 30 for a section, 40 for a row that shows its repository under the
// branch, 28 otherwise. When showsRepositoryInBranch() changes, the row height changes with it.
QSize WorktreesTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QModelIndex source;
    const auto* model = tableModel(index, source);
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const int height = model->section(source) ? 30 : (model->showsRepositoryInBranch() ? 40 : 28);
    return {QFontMetrics(KVType::body()).horizontalAdvance(index.data().toString()) + 24, height};
}

// Sections and indexes of other models get just the model's tooltip. For rows, the texts that
// don't fit are collected and joined with it.
QString WorktreesTableDelegate::toolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QModelIndex source;
    const auto* model = tableModel(index, source);
    const QString own = index.data(Qt::ToolTipRole).toString();
    const WorktreeRow* row = model ? model->row(source) : nullptr;
    if (!row) return own;
    // The same boxes the painting uses.
    const qreal width = option.rect.width() - 12.0;
    QStringList whole;
    const auto column = static_cast<WorktreeColumn>(index.column());
    if (column == WorktreeColumn::branch) {
        // The symbol's 22 points come off first. In a cell 200 wide the content box is 188 and the
        // branch text has 166, so a name needing 170 is listed whole.
        if (cut(q(row->branchName), KVType::body(), width - 22)) whole << q(row->branchName);
        if (model->showsRepositoryInBranch() && cut(q(row->repositoryName), KVType::meta(), width - 22))
            whole << q(row->repositoryName);
    } else if (column == WorktreeColumn::repository || column == WorktreeColumn::lastActivity || column == WorktreeColumn::size) {
        if (cut(index.data().toString(), KVType::body(), width)) whole << index.data().toString();
    }
    return kvWithWholeTexts(own, whole);
}

// Handles tooltip events itself and leaves other help events, such as What's This, to the base
// class.
bool WorktreesTableDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = toolTip(option, index);
    // An empty text has to hide the tip explicitly, or the one from the previous cell could
    // linger.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPos(), text, view, option.rect);
    return true;
}

} // namespace korvane::desktop
