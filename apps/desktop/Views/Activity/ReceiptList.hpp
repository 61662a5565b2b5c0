#pragma once

#include "Presentation/ActivityPresentation.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

namespace korvane::desktop {

// One line of the Activity list: a day's title or a receipt's row.
struct ReceiptListEntry {
    // The receipt's id, or "day:" and the day's title for a title line.
    std::string key;
    bool isDay = false;
    // The day's title, or the receipt's own title.
    std::string title;
    std::string detail;
    std::string time;
    StatusLook look;
    bool operator==(const ReceiptListEntry&) const = default;
};

// The day titles and receipt rows of the Activity page. A new list is applied as the moves,
// removals, inserts and changes that lead to it, matched by key, so the view keeps its scroll,
// selection and current row across every change of the receipts.
class ReceiptListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { KeyRole = Qt::UserRole + 1, IsDayRole, DetailRole, TimeRole, SymbolRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<ReceiptListEntry> entries);
    const std::vector<ReceiptListEntry>& entries() const { return entries_; }
    QModelIndex indexOf(const std::string& key) const;
    const ReceiptListEntry* entry(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int position(const std::string& key, int from) const;

    std::vector<ReceiptListEntry> entries_;
};

// Paints a receipt's row (status icon, title, detail line, time of day) or a day's title.
class ReceiptRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list itself: arrows step over the day titles, Return opens the current receipt, the menu key
// and Shift+F10 open its menu where the row is.
class ReceiptListView : public QListView {
    Q_OBJECT

public:
    explicit ReceiptListView(QWidget* parent = nullptr);

    // The receipt of the current row, empty when the current row is none or a day's title.
    QString currentReceiptID() const;

signals:
    void openRequested(const QString& receiptID);
    void menuRequested(const QString& receiptID, const QPoint& globalPosition);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isRow(const QModelIndex& index) const;
    QModelIndex step(QModelIndex from, int direction) const;
};

} // namespace korvane::desktop
