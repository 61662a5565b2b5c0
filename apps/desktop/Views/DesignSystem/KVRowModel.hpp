#pragma once

#include "Models/KVColor.hpp"

#include <QAbstractListModel>
#include <QFont>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// One row of a painted list, as plain values: a page builds the rows it shows, and the model
// compares them by id with the ones on screen.
struct KVRowItem {
    enum class Kind { row, header };
    // `blank` keeps the box's column empty; `locked` is an empty box that cannot be ticked.
    enum class Tick { none, blank, off, on, locked };
    struct Split {
        // The parts' widths in points, as the page's rule gives them; a second of 0 is not drawn.
        double first = 0;
        double second = 0;
        KVDynamicColor color = KVSystemColor::secondaryLabel;
        KVDynamicColor secondColor = KVSystemColor::secondaryLabel;
        int width = 120;
        bool operator==(const Split&) const = default;
    };

    std::string id;
    Kind kind = Kind::row;
    Tick tick = Tick::none;
    QString tickName;
    QString tickHelp;
    QString symbol;
    KVDynamicColor symbolColor = KVSystemColor::secondaryLabel;
    int symbolSize = 0;
    bool symbolTile = false;
    QString title;
    QFont titleFont;
    KVDynamicColor titleColor = KVSystemColor::label;
    Qt::TextElideMode titleElide = Qt::ElideRight;
    QString detail;
    // The detail's backticks mark commands: shown in the code font, without the marks.
    bool detailMarksCommands = false;
    QFont detailFont;
    KVDynamicColor detailColor = KVSystemColor::secondaryLabel;
    QString status;
    KVDynamicColor statusColor = KVSystemColor::secondaryLabel;
    std::optional<Split> split;
    QString size;
    QFont sizeFont;
    KVDynamicColor sizeColor = KVSystemColor::label;
    int sizeWidth = 70;
    QString caption;
    // The caption's backticks mark commands, as the detail's do.
    bool captionMarksCommands = false;
    QString action;
    QString actionName;
    QString actionHelp;
    bool actionEnabled = true;
    int actionWidth = 0;
    QString accessibleName;
    QString accessibleDescription;
    QString toolTip;
    bool highlighted = false;
    int height = 48;
    // How far the row's content sits in from the list's inset (a row under a group's row).
    int indent = 0;
    // A row that opens and closes the rows under it: a chevron at the trailing edge, turned down when open.
    std::optional<bool> expanded;

    bool isTickable() const { return tick == Tick::off || tick == Tick::on; }
    bool operator==(const KVRowItem&) const = default;
};

// The rows of one painted list. A new list of rows is applied as removals, moves, insertions
// and changes by id, never as a reset, so the view keeps its scroll, selection and focus.
// A tick asked for (a click, a key, an accessible toggle) is only reported: the owner of the
// ticks answers with new rows.
class KVRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<KVRowItem> rows);
    const std::vector<KVRowItem>& rows() const { return rows_; }
    const KVRowItem* item(int row) const;
    const KVRowItem* item(const std::string& id) const;
    int indexOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void tickRequested(const std::string& id, bool ticked);

private:
    std::vector<KVRowItem> rows_;
};

} // namespace korvane::desktop
