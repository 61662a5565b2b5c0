/*
 * Shows a disk map as an outline with a name, a share bar and a size on each row. The constructor
 * sets up the view, builds the whole tree through the recursive add, and only then connects the
 * signals, so restoring open folders while building reports nothing. Each item carries its path
 * and share as item data, which the delegate, the handlers and itemForPath read back later.
 * Opening or closing a row by mouse or keyboard ends in the same two handlers, which resize the
 * widget and emit expandedChanged.
 */
#include "Views/MyComputer/SpaceMapTree.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/KVColor.hpp"
#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Presentation/MyComputerPresentation.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/MyComputer/ViewSupport.hpp"

#include <QFileIconProvider>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>


namespace korvane::desktop {

namespace {

// The share bar: a faint track with the accent fill, never thinner than 2 points.
class ShareDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const double fraction = index.data(SpaceMapTree::fractionRole).toDouble();
        const QRectF bar(option.rect.left() + 4, option.rect.center().y() - 2.5, 110, 5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kvColor(KVSystemColor::label, 0.08));
        painter->drawRoundedRect(bar, 2.5, 2.5);
        painter->setBrush(kvColor(KVColor::accent, 0.75));
        // The fill scales with the 110-point track: a fraction of 0.5 gives 55 points, while 0.01
        // would give 1.1 and is raised to 2.
        painter->drawRoundedRect(QRectF(bar.left(), bar.top(), std::max(2.0, bar.width() * fraction), bar.height()), 2.5, 2.5);
        painter->restore();
    }
    // The width is the 110-point bar with 4 points either side; the height matches the hint add
    // gives the name column.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {118, 28}; }
};

// A root's tile, in the theme's colours whenever the row is painted.
QIcon rootIcon(const std::string& symbol) { return IconTile::icon(q(symbol), KVKindColor::system, 22); }

QIcon folderIcon()
{
    // Looked up on the first call and then shared by every folder row, so a large map asks the
    // icon provider once.
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

} // namespace

SpaceMapTree::SpaceMapTree(const devdata::DiskMap& map, const std::string& home, const std::set<std::string>& expanded,
                           QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName("mycomputer-space-map-tree");
    setColumnCount(3);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(18);
    setIconSize(QSize(22, 22));
    setFrameShape(QFrame::NoFrame);
    // The card behind draws the fill.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QTreeWidget { background: transparent; }");
    setFont(KVType::body());
    // The view does not take ownership of a delegate; passing this as parent is what frees it.
    setItemDelegateForColumn(shareColumn, new ShareDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    // One ring round the current row, not one per column.
    setAllColumnsShowFocus(true);
    setAccessibleName(q(std::string(MyComputer::mapTitle)));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(shareColumn, QHeaderView::Fixed);
    header()->setSectionResizeMode(sizeColumn, QHeaderView::Fixed);
    header()->resizeSection(shareColumn, 122);
    header()->resizeSection(sizeColumn, 90);
    // Roots are measured against the whole map's total, deeper rows against their direct parent.
    for (const auto& root : map.roots) add(nullptr, root, map.totalBytes(), 0, home, expanded);
    // The size colour is stored on the items, so a theme change has to write it again. The share
    // bars pick their colours while painting and need only the repaint.
    kvFollowTheme(this, [this] {
        for (QTreeWidgetItemIterator it(this); *it; ++it) (*it)->setForeground(sizeColumn, kvColor(KVSystemColor::secondaryLabel));
        viewport()->update();
    });

    const auto fit = [this] {
        // The outline grows with what is open, so the page scrolls rather than the tree.
        int rows = 0;
        // The iterator also visits rows inside closed folders, and a folder can stay expanded
        // under a collapsed one. A row therefore counts only if every ancestor is open.
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (!(*it)->parent() || (*it)->parent()->isExpanded()) {
                bool shown = true;
                for (auto* up = (*it)->parent(); up; up = up->parent()) shown = shown && up->isExpanded();
                rows += shown ? 1 : 0;
            }
        // One open root with three closed children is 4 rows, so 128 points. The vertical scroll
        // bar is off, so this height must cover every open row.
        setFixedHeight(rows * 30 + 8);
    };
    connect(this, &QTreeWidget::itemExpanded, this, [this, fit](QTreeWidgetItem* item) {
        fit();
        emit expandedChanged(item->data(nameColumn, pathRole).toString(), true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this, fit](QTreeWidgetItem* item) {
        fit();
        emit expandedChanged(item->data(nameColumn, pathRole).toString(), false);
    });
    connect(this, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    });
    // The position arrives in viewport coordinates, hence the mapping through viewport(). A click
    // below the last row finds no item and opens nothing.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (auto* item = itemAt(position)) menuFor(item)->popup(viewport()->mapToGlobal(position));
    });
    fit();
}

// Adds one row and, depth first, everything beneath it. A null parent makes a top-level row;
// node.bytes is handed down as the children's parentBytes.
void SpaceMapTree::add(QTreeWidgetItem* parent, const devdata::DiskMapNode& node, std::uint64_t parentBytes, int depth,
                       const std::string& home, const std::set<std::string>& expanded)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(nameColumn, q(MyComputer::mapRowName(node, depth, home)));
    item->setToolTip(nameColumn, q(node.path));
    item->setIcon(nameColumn, depth == 0 ? rootIcon(MyComputer::mapRootSymbol(node)) : folderIcon());
    item->setData(nameColumn, pathRole, q(node.path));
    item->setData(shareColumn, fractionRole, MyComputer::shareFraction(node.bytes, parentBytes));
    item->setText(sizeColumn, q(byteText(node.bytes)));
    item->setTextAlignment(sizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setSizeHint(nameColumn, {0, 28});
    for (const auto& child : node.children) add(item, child, node.bytes, depth + 1, home, expanded);
    if (expanded.count(node.path)) item->setExpanded(true);
}

void SpaceMapTree::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, so it is masked out before testing for
    // a plain key press.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        if (auto* item = currentItem(); item && item->childCount() > 0) item->setExpanded(!item->isExpanded());
        // These keys stop here even on a row without children; all others keep the tree's own
        // navigation.
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Returns the first match in tree order, closed folders included, or null when no row has that
// path. The iterator accepts only a non-const tree, hence the cast.
QTreeWidgetItem* SpaceMapTree::itemForPath(const QString& path) const
{
    for (QTreeWidgetItemIterator it(const_cast<SpaceMapTree*>(this)); *it; ++it)
        if ((*it)->data(nameColumn, pathRole).toString() == path) return *it;
    return nullptr;
}

// The caller shows the menu with popup, which returns at once, so the menu deletes itself on
// closing. The actions hold a copy of the path and do not depend on the item still existing.
QMenu* SpaceMapTree::menuFor(QTreeWidgetItem* item)
{
    const QString path = item->data(nameColumn, pathRole).toString();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(q(std::string(platform_words::showInFileManager)), this, [this, path] { emit revealRequested(path); });
    menu->addAction("Copy Path", this, [this, path] { emit copyRequested(path); });
    return menu;
}

} // namespace korvane::desktop
