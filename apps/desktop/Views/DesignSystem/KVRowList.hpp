#pragma once

#include "Views/DesignSystem/KVRowModel.hpp"

#include <QAccessible>
#include <QListView>
#include <QStyledItemDelegate>

#include <map>

namespace korvane::desktop {

// How one list looks around its rows.
struct KVRowListLook {
    // Left and right inset of a row's content.
    int inset = 16;
    int spacing = 10;
    // A hairline above the first row too (a list under a card's header).
    bool dividerAboveFirst = false;
    // Each run of rows between headers on a faint rounded fill.
    bool groupFill = false;
    KVDynamicColor highlight = KVColor::accent;
    qreal highlightOpacity = 0.12;
    // A click anywhere on a row is a click on its box (the row is the box's label).
    bool rowClickTicks = false;
    // A hairline between the rows of a group.
    bool dividers = true;
};

// Where a row's parts lie, shared by painting and hit testing.
struct KVRowGeometry {
    QRectF tick;
    QRectF symbol;
    QRectF texts;
    QRectF status;
    QRectF split;
    QRectF size;
    // The caption's column under the size: wider than the size where its line, the detail's, has room.
    QRectF caption;
    // Where the detail's line ends: before the caption when the caption reaches into it.
    qreal detailRight = 0;
    QRectF action;
    QRectF chevron;
};

// Paints a KVRowModel's rows in the design's look; colours are read at paint time.
class KVRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit KVRowDelegate(KVRowListLook look, QObject* parent = nullptr);

    KVRowGeometry geometry(const KVRowItem& row, const QRect& rect) const;
    // The title, detail and caption, each whole, that `rect` is too narrow to show uncut.
    QStringList cutTexts(const KVRowItem& row, const QRect& rect) const;
    // The narrowest row that still shows its box, its parts and a readable start of its name.
    int minimumWidth(const KVRowItem& row) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    KVRowListLook look_;
};

// A list of painted rows that is as tall as its rows (the page scrolls, not the list). Arrows
// move the selection, Space ticks the row's box, Return presses the row's button (or does what
// a click on the row does), the menu key opens the row's menu. A screen reader gets the same:
// a row's toggle ticks it, its press chooses it, and its button is an action of its own.
class KVRowList : public QListView {
    Q_OBJECT

public:
    explicit KVRowList(KVRowListLook look = {}, QWidget* parent = nullptr);
    ~KVRowList() override;

    void setRows(std::vector<KVRowItem> rows);
    const std::vector<KVRowItem>& rows() const { return model_->rows(); }
    const KVRowItem* item(const std::string& id) const { return model_->item(id); }
    KVRowModel* rowModel() const { return model_; }
    // The row the keyboard is on, without telling anyone (the page's own selection came back).
    void setCurrentID(const std::optional<std::string>& id);
    std::optional<std::string> currentID() const;

    // Where a row and its parts are, in the viewport's coordinates (tests click there).
    QRect rowRect(const std::string& id) const;
    QRect tickRect(const std::string& id) const;
    QRect actionRect(const std::string& id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tickRequested(const std::string& id, bool ticked);
    void actionRequested(const std::string& id);
    // A click on the row, or Return on a row without a button.
    void rowClicked(const std::string& id);
    // The user moved the selection to this row (arrows or a click).
    void currentRowChanged(const std::string& id);
    void menuRequested(const std::string& id, const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class KVRowListAccessible;
    friend class KVRowAccessible;

    void fitHeight();
    void press(const KVRowItem& row);
    void toggle(const KVRowItem& row);
    // What a click on the row's texts does: the row becomes the chosen one.
    void choose(const KVRowItem& row);
    // The accessible rows handed out, by row id; a row that goes takes its element with it.
    QAccessible::Id accessibleRow(const std::string& id) const;
    void forgetAccessibleRows(bool all);
    void openMenu(const QModelIndex& index);

    KVRowListLook look_;
    KVRowModel* model_;
    KVRowDelegate* delegate_;
    bool applying_ = false;
    int height_ = 0;
    bool menuByKeyboard_ = false;
    mutable std::map<std::string, QAccessible::Id> accessibleRows_;
};

} // namespace korvane::desktop
