/*
 * Shows rows of mixed parts (tick, symbol, texts, status, split bar, size, button, chevron) in a
 * list as tall as its rows, leaving scrolling to the page around it. KVRowDelegate::geometry
 * places the parts, and painting, hit testing and tooltips all ask it, so they agree. The list
 * changes no row itself: ticks, clicks, button presses and menus go out as signals, and new rows
 * come in through setRows. While applying_ is set, changes made by the program neither resize the
 * list nor pass for the user's moves. Screen readers reach rows by id through interfaces the list
 * keeps.
 */
#include "Views/DesignSystem/KVRowList.hpp"

#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QApplication>
#include <QPointer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korvane::desktop {

namespace {

constexpr qreal tickSide = 18;
constexpr qreal actionHeight = 22;
constexpr qreal rowRadius = 8;
constexpr qreal groupRadius = 14;
constexpr qreal chevronSide = 12;
constexpr qreal minSplit = 32;
// A name cut shorter than this no longer says which row it is.
constexpr qreal minimumName = 96;

QFont actionFont() { return kvSystemFont(KVTextStyle::body); }

qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// A row without an item counts as a header, which lets paint ask about the row after the last one
// and end the group there.
bool isHeader(const KVRowModel* model, int row)
{
    const auto* item = model->item(row);
    return !item || item->kind == KVRowItem::Kind::header;
}

} // namespace

KVRowDelegate::KVRowDelegate(KVRowListLook look, QObject* parent) : QStyledItemDelegate(parent), look_(look) {}

// Works inwards from both edges: tick and symbol from the left; chevron, button, size, split bar
// and status from the right; the texts get what is left between. A part the row lacks keeps a null
// rectangle. minimumWidth adds up the same parts, so a new part or a changed gap belongs in both.
KVRowGeometry KVRowDelegate::geometry(const KVRowItem& row, const QRect& rect) const
{
    KVRowGeometry g;
    const QRectF r = QRectF(rect).adjusted(look_.inset, 0, -look_.inset, 0);
    const qreal middle = r.center().y();
    qreal left = r.left() + row.indent;
    qreal right = r.right();
    if (row.expanded) {
        g.chevron = QRectF(right - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
        right -= chevronSide + look_.spacing;
    }
    if (row.tick != KVRowItem::Tick::none) {
        g.tick = QRectF(left, middle - tickSide / 2, tickSide, tickSide);
        left += tickSide + look_.spacing;
    }
    if (row.symbolSize > 0) {
        g.symbol = QRectF(left, middle - row.symbolSize / 2.0, row.symbolSize, row.symbolSize);
        left += row.symbolSize + look_.spacing;
    }
    if (!row.action.isEmpty()) {
        const qreal natural = textWidth(row.action, actionFont()) + 24;
        // The button is drawn at its natural width but holds the whole column, so what stands left
        // of it can line up from row to row: a 60 wide button in a 90 wide column ends at the
        // right edge and leaves 30 empty before it.
        const qreal column = std::max<qreal>(row.actionWidth, natural);
        g.action = QRectF(right - natural, middle - actionHeight / 2, natural, actionHeight);
        right -= column + look_.spacing;
    }
    // The name keeps its room: a long caption, then the split bar, give way to it; the caption is cut short when painted, the bar drawn to scale.
    const bool sized = !row.size.isEmpty() || !row.caption.isEmpty();
    const qreal figure = std::max(static_cast<qreal>(row.sizeWidth), KVNumericText::width(row.size, row.sizeFont));
    const qreal caption = row.captionMarksCommands ? kvMarkedLineWidth(row.caption, KVType::caption())
                                                   : textWidth(row.caption, KVType::caption());
    // A caption shares its line with the detail, not with the name: with nothing in the middle of the
    // row, the name's line gives the size only its figure's column and the caption takes its room on
    // the detail's line.
    const bool captionOnDetailLine = !row.caption.isEmpty() && !row.split && row.status.isEmpty() && !row.size.isEmpty();
    qreal sizeWidth = captionOnDetailLine ? figure : std::max(figure, caption);
    qreal splitWidth = row.split ? row.split->width : 0;
    const qreal statusWidth = row.status.isEmpty() ? 0 : QFontMetricsF(KVType::caption()).horizontalAdvance(row.status) + 16;
    const auto freeRoom = [&] {
        qreal taken = 0;
        if (sized) taken += sizeWidth + look_.spacing;
        if (row.split) taken += splitWidth + look_.spacing;
        if (statusWidth > 0) taken += statusWidth + look_.spacing;
        return right - left - taken;
    };
    // The detail under the name is a text of the row as well: it is given room the same way.
    const qreal detail = row.detail.isEmpty() ? 0
                         : row.detailMarksCommands ? kvMarkedLineWidth(row.detail, row.detailFont)
                                                   : textWidth(row.detail, row.detailFont);
    // The 8 is the gap that the texts keep to the next part; both lines start at the same left
    // edge, so the wider one decides.
    const qreal name = std::max(textWidth(row.title, row.titleFont), detail) + 8;
    // Room is taken in turn from the caption, the size column and the split bar. With a figure of
    // 60, a caption of 140, a bar of 100 and 110 missing, the caption gives 80 and the column
    // falls to 60, the figure's column gives nothing as the row has a caption, and the bar gives
    // the last 30 and falls to 70. Whatever is still missing after that is cut from the texts.
    if (qreal missing = name - freeRoom(); missing > 0) {
        const qreal fromCaption = std::min(missing, sizeWidth - figure);
        sizeWidth -= fromCaption;
        missing -= fromCaption;
        // The size column's least width is for figures to line up; the figure itself needs less.
        const qreal fromColumn = row.caption.isEmpty()
                                     ? std::clamp(missing, qreal(0), sizeWidth - KVNumericText::width(row.size, row.sizeFont))
                                     : 0;
        sizeWidth -= fromColumn;
        missing -= fromColumn;
        // A bar asked for at less than minSplit would make the upper bound negative, which
        // std::clamp does not allow below a lower bound of 0, so it is held at 0 and the bar keeps
        // its width.
        if (row.split) splitWidth -= std::clamp(missing, qreal(0), std::max<qreal>(0, splitWidth - minSplit));
    }
    if (sized) {
        g.size = QRectF(right - sizeWidth, r.top(), sizeWidth, r.height());
        right -= sizeWidth + look_.spacing;
    }
    if (row.split) {
        g.split = QRectF(right - splitWidth, middle - 3, splitWidth, 6);
        right -= splitWidth + look_.spacing;
    }
    if (!row.status.isEmpty()) {
        const QFontMetricsF metrics(KVType::caption());
        const qreal width = metrics.horizontalAdvance(row.status) + 16;
        const qreal height = metrics.height() + 4;
        g.status = QRectF(right - width, middle - height / 2, width, height);
        right -= width + look_.spacing;
    }
    // Placing a part moved right one spacing past it; that is given back and a gap of 8 kept
    // instead. With left at 40 and the next part at 200 the texts are 152 wide. A crowded row
    // gives 0, not a negative width.
    g.texts = QRectF(left, r.top(), std::max<qreal>(0, right - 8 - left + look_.spacing), r.height());
    g.detailRight = g.texts.right();
    if (captionOnDetailLine) {
        // The detail keeps a readable start of itself; the caption the rest of the line it needs.
        const qreal least = g.texts.left() + (detail > 0 ? std::min(detail, minimumName) + look_.spacing : 0);
        // The caption may reach left of the size column but never starts to the right of its left
        // edge. With texts from 40, a detail of 50, a spacing of 10, a size column from 240 to 300
        // and a caption of 120, least is 100, the caption starts at 180 and the detail ends at 170
        // at the latest.
        const qreal captionLeft = std::min(g.size.left(), std::max(least, g.size.right() - caption));
        g.caption = QRectF(captionLeft, r.top(), g.size.right() - captionLeft, r.height());
        g.detailRight = std::min(g.detailRight, captionLeft - look_.spacing);
    } else if (!row.caption.isEmpty()) {
        g.caption = g.size;
    }
    return g;
}

// Measures each text with the fonts and rectangles that paint uses, so the tooltip repeats a text
// when the row shows it cut. If paint changes how a text is drawn, the measure here has to change
// with it, or the tooltip and the row disagree.
QStringList KVRowDelegate::cutTexts(const KVRowItem& row, const QRect& rect) const
{
    const auto g = geometry(row, rect);
    QStringList cut;
    if (!row.title.isEmpty() && kvElided(row.title, row.titleFont, g.texts.width(), row.titleElide) != row.title)
        cut << row.title;
    const qreal detail = row.detailMarksCommands ? kvMarkedLineWidth(row.detail, row.detailFont)
                                                 : textWidth(row.detail, row.detailFont);
    if (!row.detail.isEmpty() && detail > g.detailRight - g.texts.left()) cut << row.detail;
    if (!row.caption.isEmpty()) {
        const qreal caption = row.captionMarksCommands ? kvMarkedLineWidth(row.caption, KVType::caption())
                                                       : textWidth(row.caption, KVType::caption());
        if (caption > g.caption.width()) cut << row.caption;
    }
    return cut;
}

// The narrowest width at which the parts still fit: the caption adds no width of its own, the
// split bar counts at its least and a title up to minimumName. A title 40 wide counts 48, one 200
// wide counts 96. A header asks for none, as its title is cut to fit.
int KVRowDelegate::minimumWidth(const KVRowItem& row) const
{
    if (row.kind == KVRowItem::Kind::header) return 0;
    qreal width = 2.0 * look_.inset + row.indent;
    if (row.expanded) width += chevronSide + look_.spacing;
    if (row.tick != KVRowItem::Tick::none) width += tickSide + look_.spacing;
    if (row.symbolSize > 0) width += row.symbolSize + look_.spacing;
    if (!row.action.isEmpty()) width += std::max<qreal>(row.actionWidth, textWidth(row.action, actionFont()) + 24) + look_.spacing;
    if (!row.size.isEmpty() || !row.caption.isEmpty())
        width += std::max(static_cast<qreal>(row.sizeWidth), KVNumericText::width(row.size, row.sizeFont)) + look_.spacing;
    if (row.split) width += std::min<qreal>(row.split->width, minSplit) + look_.spacing;
    if (!row.status.isEmpty()) width += QFontMetricsF(KVType::caption()).horizontalAdvance(row.status) + 16 + look_.spacing;
    width += std::min<qreal>(textWidth(row.title, row.titleFont) + 8, minimumName);
    return static_cast<int>(std::ceil(width));
}

QSize KVRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast relies on the model being a KVRowModel, the one the list creates for itself.
    const auto* model = static_cast<const KVRowModel*>(index.model());
    const auto* row = model->item(index.row());
    return QSize(option.rect.width(), row ? row->height : 0);
}

bool KVRowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // Clicks and keys are the list's: a tick is asked for, never set here.
    return false;
}

// Paints from back to front: the group's fill, divider and highlight, then the parts in the
// rectangles of geometry, and the focus ring last so nothing in the row covers it. The outer save
// and restore keep fonts, pens and hints from reaching the next row.
void KVRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const KVRowModel*>(index.model());
    const auto* row = model->item(index.row());
    if (!row) return;
    const QRectF rect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (row->kind == KVRowItem::Kind::header) {
        const QFont font = KVType::bodyMedium();
        const qreal line = QFontMetricsF(font).height();
        // The title hangs near the bottom of the row, so extra height in a header becomes space
        // above it, parting it from the group before.
        const QRectF band(rect.left() + 4, rect.bottom() - 6 - line, rect.width() - 8, line);
        qreal x = band.left();
        if (!row->symbol.isEmpty()) {
            kvDrawSymbol(*painter, QRectF(x, band.center().y() - 7, 14, 14), row->symbol, kvColor(KVSystemColor::secondaryLabel));
            x += 20;
        }
        painter->setFont(font);
        painter->setPen(kvColor(KVSystemColor::secondaryLabel));
        painter->drawText(QRectF(x, band.top(), band.right() - x, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          kvElided(row->title, font, band.right() - x));
        painter->restore();
        return;
    }

    const bool firstInGroup = index.row() == 0 || isHeader(model, index.row() - 1);
    const bool lastInGroup = isHeader(model, index.row() + 1);
    if (look_.groupFill) {
        // One rounded fill behind the run of rows: each row draws its slice of it.
        const QRectF whole = rect.adjusted(0, firstInGroup ? 0 : -groupRadius * 2, 0, lastInGroup ? 0 : groupRadius * 2);
        // An end that joins a neighbour reaches 28 past the row, so its round corners fall outside
        // the clip and the fill runs on straight; without the clip it would paint over the rows
        // around it.
        painter->save();
        painter->setClipRect(rect);
        painter->fillPath(kvRoundedRect(whole, groupRadius), kvColor(KVSystemColor::quaternaryFill));
        painter->restore();
    }
    if (look_.dividers && (!firstInGroup || look_.dividerAboveFirst))
        painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), kvColor(KVSystemColor::separator, 0.6));
    if (row->highlighted)
        painter->fillPath(kvRoundedRect(rect.adjusted(2, 2, -2, -1), rowRadius), kvColor(look_.highlight, look_.highlightOpacity));

    const auto g = geometry(*row, option.rect);
    const QWidget* widget = option.widget;
    // A blank tick keeps its column, so the texts line up with ticked rows, but draws no box.
    if (row->tick != KVRowItem::Tick::none && row->tick != KVRowItem::Tick::blank) {
        QStyleOptionButton box;
        box.rect = g.tick.toRect();
        box.state = QStyle::State_None;
        if (row->tick != KVRowItem::Tick::locked) box.state |= QStyle::State_Enabled;
        box.state |= row->tick == KVRowItem::Tick::on ? QStyle::State_On : QStyle::State_Off;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }
    if (row->symbolSize > 0) {
        if (row->symbolTile) IconTile::paint(*painter, g.symbol, row->symbol, row->symbolColor);
        else kvDrawSymbol(*painter, g.symbol, row->symbol, kvColor(row->symbolColor));
    }

    const QFontMetricsF titleMetrics(row->titleFont);
    const QFontMetricsF detailMetrics(row->detailFont);
    const qreal textHeight = titleMetrics.height() + (row->detail.isEmpty() ? 0 : 2 + detailMetrics.height());
    // Title and detail are centred as one block: lines of 20 and 16 make 38 with the gap of 2, so
    // the title starts 19 above the middle.
    const qreal top = g.texts.center().y() - textHeight / 2;
    painter->setFont(row->titleFont);
    painter->setPen(kvColor(row->titleColor));
    painter->drawText(QRectF(g.texts.left(), top, g.texts.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      kvElided(row->title, row->titleFont, g.texts.width(), row->titleElide));
    if (!row->detail.isEmpty()) {
        const QRectF line(g.texts.left(), top + titleMetrics.height() + 2, std::max<qreal>(0, g.detailRight - g.texts.left()),
                          detailMetrics.height());
        if (row->detailMarksCommands) {
            kvDrawMarkedLine(*painter, line, row->detail, row->detailFont, kvColor(row->detailColor));
        } else {
            painter->setFont(row->detailFont);
            painter->setPen(kvColor(row->detailColor));
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, kvElided(row->detail, row->detailFont, line.width()));
        }
    }

    if (!row->status.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kvColor(row->statusColor, 0.16));
        painter->drawPath(kvCapsule(g.status));
        painter->setPen(kvColor(row->statusColor));
        painter->setFont(KVType::caption());
        painter->drawText(g.status, Qt::AlignCenter, row->status);
    }
    if (row->split) {
        const QPainterPath capsule = kvCapsule(g.split);
        painter->save();
        painter->setClipPath(capsule);
        painter->fillPath(capsule, kvColor(KVSystemColor::label, 0.06));
        // The row may have drawn the bar shorter than asked: its parts keep their proportion.
        const qreal scale = row->split->width > 0 ? g.split.width() / row->split->width : 1.0;
        // A bar asked for at 100 but given 70 has a scale of 0.7, so a first part of 40 is drawn
        // 28 wide and the second starts at 29, after a gap of 1. The capsule clip rounds the outer
        // ends.
        painter->fillRect(QRectF(g.split.left(), g.split.top(), row->split->first * scale, g.split.height()),
                          kvColor(row->split->color));
        if (row->split->second > 0)
            painter->fillRect(QRectF(g.split.left() + row->split->first * scale + 1, g.split.top(), row->split->second * scale,
                                     g.split.height()),
                              kvColor(row->split->secondColor));
        painter->restore();
    }
    if (!g.size.isNull()) {
        const qreal sizeHeight = KVNumericText::height(row->sizeFont);
        const qreal captionHeight = row->caption.isEmpty() ? 0 : 2 + QFontMetricsF(KVType::caption()).height();
        const qreal sizeTop = g.size.center().y() - (sizeHeight + captionHeight) / 2;
        KVNumericText::paintStatic(*painter, QRectF(g.size.left(), sizeTop, g.size.width(), sizeHeight), row->size, row->sizeFont,
                                   kvColor(row->sizeColor), Qt::AlignRight | Qt::AlignVCenter);
        // Without a caption the height here is -2, but the rectangle is then not used.
        const QRectF captionLine(g.caption.left(), sizeTop + sizeHeight + 2, g.caption.width(), captionHeight - 2);
        if (!row->caption.isEmpty() && row->captionMarksCommands) {
            kvDrawMarkedLine(*painter, captionLine, row->caption, KVType::caption(), kvColor(KVSystemColor::secondaryLabel),
                             Qt::AlignRight);
        } else if (!row->caption.isEmpty()) {
            painter->setFont(KVType::caption());
            painter->setPen(kvColor(KVSystemColor::secondaryLabel));
            painter->drawText(captionLine, Qt::AlignRight | Qt::AlignVCenter, kvElided(row->caption, KVType::caption(), captionLine.width()));
        }
    }
    if (!row->action.isEmpty()) {
        const QPainterPath capsule = kvCapsule(g.action);
        painter->fillPath(capsule, kvColor(KVSystemColor::label, row->actionEnabled ? 0.08 : 0.04));
        painter->setFont(actionFont());
        painter->setPen(kvColor(row->actionEnabled ? KVSystemColor::label : KVSystemColor::tertiaryLabel));
        painter->drawText(g.action, Qt::AlignCenter, row->action);
    }
    // The presence of expanded asks for a chevron, and its value says whether the row is open.
    if (row->expanded) {
        painter->save();
        // Moving the origin to the chevron's centre makes the quarter turn happen in place, from
        // pointing right to pointing down.
        painter->translate(g.chevron.center());
        if (*row->expanded) painter->rotate(90);
        kvDrawSymbol(*painter, QRectF(-chevronSide / 2, -chevronSide / 2, chevronSide, chevronSide),
                     QStringLiteral("chevron.right"), kvColor(KVSystemColor::tertiaryLabel));
        painter->restore();
    }
    if ((option.state & QStyle::State_HasFocus) && widget && kvShowsFocusRing(widget))
        kvDrawFocusRing(*painter, rect.adjusted(2, 2, -2, -1), rowRadius);
    painter->restore();
}

// One row as a screen reader gets it. Qt's own cell of an item view offers only a toggle that
// selects the row; here the toggle is the row's box, as Space is, and the press chooses the row.
class KVRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the row's id and looks the row up on each call, so the interface survives a reordering
    // and turns invalid once the row or the list is gone.
    KVRowAccessible(KVRowList* list, std::string id) : list_(list), id_(std::move(id)) {}

    const KVRowItem* row() const { return list_ ? list_->model_->item(id_) : nullptr; }
    int index() const { return list_ ? list_->model_->indexOf(id_) : -1; }
    const std::string& id() const { return id_; }

    bool isValid() const override { return row() != nullptr; }
    // There is no QObject behind a row, so Qt cannot find or free this interface through one; the
    // list registers and deletes it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::Role role() const override
    {
        const auto* item = row();
        return item && item->kind == KVRowItem::Kind::header ? QAccessible::Heading : QAccessible::ListItem;
    }

    QString text(QAccessible::Text t) const override
    {
        const int at = index();
        if (at < 0) return {};
        const QModelIndex cell = list_->model_->index(at);
        switch (t) {
        case QAccessible::Name: return cell.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description: return cell.data(Qt::AccessibleDescriptionRole).toString();
        case QAccessible::Help: return row()->toolTip;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const int at = index();
        if (at < 0) return {};
        // visualRect answers in viewport coordinates, while a screen reader expects the screen's.
        const QRect shown = list_->visualRect(list_->model_->index(at));
        return QRect(list_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto* item = row();
        if (!item) {
            state.invalid = true;
            return state;
        }
        const QRect shown = list_->visualRect(list_->model_->index(index()));
        if (!list_->isVisible() || !list_->viewport()->rect().intersects(shown)) state.invisible = true;
        // A header stops here: it can be read, but is not reported as focusable, selectable or
        // ticked.
        if (item->kind == KVRowItem::Kind::header) return state;
        state.focusable = true;
        state.selectable = true;
        const QModelIndex cell = list_->model_->index(index());
        state.selected = list_->selectionModel()->isSelected(cell);
        state.focused = list_->hasFocus() && list_->currentIndex() == cell;
        if (item->tick != KVRowItem::Tick::none && item->tick != KVRowItem::Tick::blank) {
            state.checkable = item->isTickable();
            state.checked = item->tick == KVRowItem::Tick::on;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the action base before the pointer becomes void, after which it could no
        // longer be adjusted to that base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const auto* item = row();
        if (!item || item->kind == KVRowItem::Kind::header) return {};
        // The names offered here are the ones doAction compares with, so both change together.
        QStringList names;
        if (item->isTickable()) names << toggleAction();
        names << pressAction() << setFocusAction();
        if (!item->action.isEmpty() && item->actionEnabled) names << buttonAction(*item);
        return names;
    }

    QString localizedActionDescription(const QString& name) const override
    {
        if (const auto* item = row(); item && !item->action.isEmpty() && name == buttonAction(*item))
            return item->actionHelp.isEmpty() ? buttonAction(*item) : item->actionHelp;
        return QAccessibleActionInterface::localizedActionDescription(name);
    }

    void doAction(const QString& name) override
    {
        if (!row() || row()->kind == KVRowItem::Kind::header) return;
        // The page may answer with new rows at once: act on a copy.
        const KVRowItem item = *row();
        // The pointer is taken out first because the answer to a signal may remove the row and
        // delete this interface through forgetAccessibleRows; after that only locals may be
        // touched.
        KVRowList* list = list_.data();
        if (name == toggleAction()) list->toggle(item);
        else if (name == pressAction()) list->choose(item);
        else if (name == setFocusAction()) {
            list->setFocus(Qt::OtherFocusReason);
            list->setCurrentID(item.id);
        } else if (!item.action.isEmpty() && item.actionEnabled && name == buttonAction(item))
            emit list->actionRequested(item.id);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    static QString buttonAction(const KVRowItem& item)
    {
        // Drops the ellipsis a label may carry, so Remove… becomes Remove; actionNames and
        // doAction both come through here and so agree.
        QString name = item.actionName.isEmpty() ? item.action : item.actionName;
        return name.remove(QChar(0x2026)).trimmed();
    }

    QPointer<KVRowList> list_;
    std::string id_;
};

// The list as a screen reader gets it: its children are its rows, by id, so an element a reader
// holds stays on its row while the rows around it change.
class KVRowListAccessible : public QAccessibleWidget {
public:
    explicit KVRowListAccessible(KVRowList* list) : QAccessibleWidget(list, QAccessible::List) {}

    KVRowList* list() const { return static_cast<KVRowList*>(widget()); }

    int childCount() const override { return list()->model_->rowCount(); }

    // The interface is made on first request and kept by the list, so asking again for the same
    // row yields the same element. An index without a row gives null.
    QAccessibleInterface* child(int index) const override
    {
        const auto* item = list()->model_->item(index);
        return item ? QAccessible::accessibleInterface(list()->accessibleRow(item->id)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const KVRowAccessible*>(child);
        return row ? list()->model_->indexOf(row->id()) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        // Without the keyboard focus on the list there is no focused child, even though a current
        // row may remain.
        if (!list()->hasFocus() || !list()->currentIndex().isValid()) return nullptr;
        return child(list()->currentIndex().row());
    }
};

namespace {

// Null tells Qt that this factory has nothing for the object, so others can be asked.
QAccessibleInterface* rowListFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<KVRowList*>(object)) return new KVRowListAccessible(list);
    return nullptr;
}

} // namespace

KVRowList::KVRowList(KVRowListLook look, QWidget* parent)
    : QListView(parent), look_(look), model_(new KVRowModel(this)), delegate_(new KVRowDelegate(look, this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    // No scroll bars and a fixed height: the list shows its rows in full and the page scrolls. The
    // height is 0 until rows arrive.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
    connect(model_, &KVRowModel::tickRequested, this, &KVRowList::tickRequested);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, signal, this, &KVRowList::fitHeight);
    connect(model_, &QAbstractItemModel::dataChanged, this, &KVRowList::fitHeight);
    // The rows are painted on the viewport, so updating the list widget alone would not redraw
    // them.
    kvFollowTheme(this, [this] { viewport()->update(); });
    // Factories are registered for the whole process, so a second list must not add this one
    // again.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(rowListFactory); });
}

// The model is still there at this point, and so is the list the interfaces point to; without this
// they would stay registered with Qt after it.
KVRowList::~KVRowList() { forgetAccessibleRows(true); }

QAccessible::Id KVRowList::accessibleRow(const std::string& id) const
{
    if (auto known = accessibleRows_.find(id); known != accessibleRows_.end()) return known->second;
    // Registering hands the interface to Qt under a numeric id, which is remembered here so that
    // it can be found again by the row's own id and deleted later.
    const auto made = QAccessible::registerAccessibleInterface(new KVRowAccessible(const_cast<KVRowList*>(this), id));
    accessibleRows_.emplace(id, made);
    return made;
}

// Drops the interfaces of rows no longer in the model, or every one when all is set. Erasing
// returns the next iterator, so the loop advances in one branch or the other.
void KVRowList::forgetAccessibleRows(bool all)
{
    for (auto it = accessibleRows_.begin(); it != accessibleRows_.end();) {
        if (all || model_->indexOf(it->first) < 0) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = accessibleRows_.erase(it);
        } else {
            ++it;
        }
    }
}

// The order matters: with applying_ set, the model's signals neither resize the list nor report a
// new current row; stale interfaces are dropped and the height taken only when the new rows are
// in.
void KVRowList::setRows(std::vector<KVRowItem> rows)
{
    applying_ = true;
    model_->setRows(std::move(rows));
    applying_ = false;
    forgetAccessibleRows(false);
    fitHeight();
}

void KVRowList::fitHeight()
{
    // A new set of rows is measured once, when all of it is in: a height that shrinks for a
    // moment between a removal and an insertion would pull the page's scroll back.
    if (applying_) return;
    int height = 0;
    for (const auto& row : model_->rows()) height += row.height;
    if (height != height_) {
        height_ = height;
        setFixedHeight(height);
    }
    // Every box between the list and the page's scroll area measures itself again: a size one
    // of them kept from before (the list empty, a card hidden) would pull the page's scroll back.
    updateGeometry();
    for (QWidget* up = parentWidget(); up && !qobject_cast<QAbstractScrollArea*>(up); up = up->parentWidget())
        up->updateGeometry();
}

QSize KVRowList::sizeHint() const { return QSize(320, height_); }

// The widest need among the rows, so that at this width no row has to go below its own minimum;
// 120 is the floor, and the answer for an empty list.
QSize KVRowList::minimumSizeHint() const
{
    int width = 120;
    for (const auto& row : model_->rows()) width = std::max(width, delegate_->minimumWidth(row));
    return QSize(width, height_);
}

// Moves the current row on the program's behalf, so currentRowChanged is not emitted and the page
// does not scroll. An unknown or absent id clears the selection but leaves the current index,
// which currentID goes on reporting.
void KVRowList::setCurrentID(const std::optional<std::string>& id)
{
    applying_ = true;
    const int row = id ? model_->indexOf(*id) : -1;
    if (row >= 0) selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
    else selectionModel()->clearSelection();
    applying_ = false;
}

std::optional<std::string> KVRowList::currentID() const
{
    const auto* row = model_->item(currentIndex().row());
    if (!row) return std::nullopt;
    return row->id;
}

QRect KVRowList::rowRect(const std::string& id) const
{
    const int row = model_->indexOf(id);
    return row < 0 ? QRect() : visualRect(model_->index(row));
}

QRect KVRowList::tickRect(const std::string& id) const
{
    const auto* row = model_->item(id);
    return row ? delegate_->geometry(*row, rowRect(id)).tick.toRect() : QRect();
}

QRect KVRowList::actionRect(const std::string& id) const
{
    const auto* row = model_->item(id);
    return row ? delegate_->geometry(*row, rowRect(id)).action.toRect() : QRect();
}

// Asks for the opposite state and leaves the row unchanged: an off tick asks for true, an on tick
// for false. A row that cannot be ticked asks for nothing.
void KVRowList::toggle(const KVRowItem& row)
{
    if (row.isTickable()) emit tickRequested(row.id, row.tick != KVRowItem::Tick::on);
}

void KVRowList::choose(const KVRowItem& row)
{
    // A copy, because row may refer into the model and a receiver may replace its rows.
    const std::string id = row.id;
    const int at = model_->indexOf(id);
    if (at < 0) return;
    // Chosen by its press, the row is where the keyboard is too, and the page hears of it once.
    setCurrentID(id);
    emit rowClicked(id);
}

// What Return does, in order of precedence: the button if the row has one, else the tick where the
// look ticks on a row click, else a click on the row. A disabled button still ends the press, so
// the row is not clicked in its place.
void KVRowList::press(const KVRowItem& row)
{
    const std::string id = row.id;
    if (!row.action.isEmpty()) {
        if (row.actionEnabled) emit actionRequested(id);
        return;
    }
    if (look_.rowClickTicks && row.isTickable()) {
        toggle(row);
        return;
    }
    emit rowClicked(id);
}

void KVRowList::keyPressEvent(QKeyEvent* event)
{
    const auto id = currentID();
    const KVRowItem* row = id ? model_->item(*id) : nullptr;
    // Shift is not counted, so Shift+Space acts as Space.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool menuKey = (event->key() == Qt::Key_Menu && plain) ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    // The window system may have sent this menu key as a context menu already.
    const bool shown = menuByKeyboard_ && event->key() == Qt::Key_Menu;
    // contextMenuEvent sets the flag when a menu came from the keyboard; it is spent on the next
    // key handled here, whatever that key is, so it can hold back one Menu key at most.
    menuByKeyboard_ = false;
    if (menuKey) {
        if (!shown) openMenu(currentIndex());
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (!plain) break;
        // Unlike Return, Space goes for the tick even on a row with a button, and clicks the row
        // only when it has no tick to change.
        if (row && row->isTickable()) toggle(*row);
        else if (row) emit rowClicked(row->id);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Return belongs to the page's bar.
        if (!plain) break;
        if (row) press(*row);
        event->accept();
        return;
    default: break;
    }
    QListView::keyPressEvent(event);
}

void KVRowList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // Taken before the base class handles the release. The press made its row current, so a press
    // on one row let go over another is no click.
    const bool onRow = index.isValid() && index == currentIndex();
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !onRow) return;
    const auto* row = model_->item(index.row());
    if (!row || row->kind == KVRowItem::Kind::header) return;
    const auto g = delegate_->geometry(*row, visualRect(index));
    // Only the drawn button takes the click, not the rest of its column; a disabled one swallows
    // it.
    if (!row->action.isEmpty() && g.action.contains(position)) {
        if (row->actionEnabled) emit actionRequested(row->id);
        return;
    }
    if (row->isTickable() && (look_.rowClickTicks || g.tick.adjusted(-4, -4, 4, 4).contains(position))) {
        toggle(*row);
        return;
    }
    // A click on or close to a locked box does nothing, while one elsewhere on the row still
    // counts as a click.
    if (row->tick == KVRowItem::Tick::locked && g.tick.adjusted(-4, -4, 4, 4).contains(position)) return;
    emit rowClicked(row->id);
}

void KVRowList::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        // Tells keyPressEvent that the menu was already asked for, should the Menu key arrive as a
        // key press too.
        menuByKeyboard_ = true;
        openMenu(currentIndex());
        return;
    }
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    const auto* row = model_->item(index.row());
    if (!row || row->kind == KVRowItem::Kind::header) return;
    emit menuRequested(row->id, event->globalPos());
}

void KVRowList::openMenu(const QModelIndex& index)
{
    const auto* row = model_->item(index.row());
    if (!row || row->kind == KVRowItem::Kind::header) return;
    emit menuRequested(row->id, viewport()->mapToGlobal(visualRect(index).center()));
}

bool KVRowList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const auto* row = model_->item(index.row());
        QString text;
        if (row) {
            // Help for the tick or the button wins while the pointer is on it; elsewhere the tip
            // gives the texts that were cut, then the row's own.
            const auto g = delegate_->geometry(*row, visualRect(index));
            if (g.tick.contains(help->pos()) && !row->tickHelp.isEmpty()) text = row->tickHelp;
            else if (g.action.contains(help->pos()) && !row->actionHelp.isEmpty()) text = row->actionHelp;
            else text = kvWithWholeTexts(row->toolTip, delegate_->cutTexts(*row, visualRect(index)));
        }
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        return true;
    }
    return QListView::viewportEvent(event);
}

void KVRowList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // setRows, setCurrentID and focusInEvent set the flag, so their moves neither scroll the page
    // nor reach it as a signal.
    if (applying_) return;
    // The list is as tall as its rows: the page around it scrolls to the row the keyboard is on.
    for (QWidget* up = parentWidget(); up && current.isValid(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget()) continue;
        const QRect shown = visualRect(current);
        const QPoint middle = viewport()->mapTo(area->widget(), shown.center());
        // The row's middle is mapped into the scrolled content and the margin covers the row: a
        // height of 44 gives 22 + 8 = 30 above and below the middle. Only the nearest scroll area
        // with a widget is moved.
        area->ensureVisible(middle.x(), middle.y(), 0, shown.height() / 2 + 8);
        break;
    }
    if (const auto* row = model_->item(current.row()); row && row->kind == KVRowItem::Kind::row) emit currentRowChanged(row->id);
}

QModelIndex KVRowList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QListView::moveCursor(action, modifiers);
    // MoveEnd counts as backwards because a header at the very end has to be left upwards;
    // MoveHome goes down from a header at the top.
    const bool backwards = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    // Section headers are read, never stood on.
    while (next.isValid() && isHeader(model_, next.row())) {
        const int row = next.row() + (backwards ? -1 : 1);
        // Running off the list keeps the current row: with header, A, header, B, Down from A
        // passes the header to B, while Up from A meets the header at 0, then -1, and stays on A.
        if (row < 0 || row >= model_->rowCount()) return currentIndex();
        next = model_->index(row);
    }
    return next;
}

void KVRowList::focusInEvent(QFocusEvent* event)
{
    // Arriving by Tab stands on a row without choosing it.
    applying_ = true;
    QListView::focusInEvent(event);
    applying_ = false;
}

} // namespace korvane::desktop
