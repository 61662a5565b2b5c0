#include "Views/DesignSystem/KVRowList.hpp"

#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QContextMenuEvent>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace korvane::desktop {

namespace {

constexpr qreal tickSide = 18;
constexpr qreal actionHeight = 22;
constexpr qreal rowRadius = 8;
constexpr qreal groupRadius = 14;
constexpr qreal chevronSide = 12;

QFont actionFont() { return kvSystemFont(KVTextStyle::body); }

qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

bool isHeader(const KVRowModel* model, int row)
{
    const auto* item = model->item(row);
    return !item || item->kind == KVRowItem::Kind::header;
}

} // namespace

KVRowDelegate::KVRowDelegate(KVRowListLook look, QObject* parent) : QStyledItemDelegate(parent), look_(look) {}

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
        const qreal column = std::max<qreal>(row.actionWidth, natural);
        g.action = QRectF(right - natural, middle - actionHeight / 2, natural, actionHeight);
        right -= column + look_.spacing;
    }
    if (!row.size.isEmpty() || !row.caption.isEmpty()) {
        const qreal width = std::max({static_cast<qreal>(row.sizeWidth), KVNumericText::width(row.size, row.sizeFont),
                                      textWidth(row.caption, KVType::caption())});
        g.size = QRectF(right - width, r.top(), width, r.height());
        right -= width + look_.spacing;
    }
    if (row.split) {
        g.split = QRectF(right - row.split->width, middle - 3, row.split->width, 6);
        right -= row.split->width + look_.spacing;
    }
    if (!row.status.isEmpty()) {
        const QFontMetricsF metrics(KVType::caption());
        const qreal width = metrics.horizontalAdvance(row.status) + 16;
        const qreal height = metrics.height() + 4;
        g.status = QRectF(right - width, middle - height / 2, width, height);
        right -= width + look_.spacing;
    }
    g.texts = QRectF(left, r.top(), std::max<qreal>(0, right - 8 - left + look_.spacing), r.height());
    return g;
}

QSize KVRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const KVRowModel*>(index.model());
    const auto* row = model->item(index.row());
    return QSize(option.rect.width(), row ? row->height : 0);
}

bool KVRowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // Clicks and keys are the list's: a tick is asked for, never set here.
    return false;
}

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
    const qreal top = g.texts.center().y() - textHeight / 2;
    painter->setFont(row->titleFont);
    painter->setPen(kvColor(row->titleColor));
    painter->drawText(QRectF(g.texts.left(), top, g.texts.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      kvElided(row->title, row->titleFont, g.texts.width(), row->titleElide));
    if (!row->detail.isEmpty()) {
        painter->setFont(row->detailFont);
        painter->setPen(kvColor(row->detailColor));
        painter->drawText(QRectF(g.texts.left(), top + titleMetrics.height() + 2, g.texts.width(), detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, kvElided(row->detail, row->detailFont, g.texts.width()));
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
        painter->fillRect(QRectF(g.split.left(), g.split.top(), row->split->first, g.split.height()), kvColor(row->split->color));
        if (row->split->second > 0)
            painter->fillRect(QRectF(g.split.left() + row->split->first + 1, g.split.top(), row->split->second, g.split.height()),
                              kvColor(row->split->secondColor));
        painter->restore();
    }
    if (!g.size.isNull()) {
        const qreal sizeHeight = KVNumericText::height(row->sizeFont);
        const qreal captionHeight = row->caption.isEmpty() ? 0 : 2 + QFontMetricsF(KVType::caption()).height();
        const qreal sizeTop = g.size.center().y() - (sizeHeight + captionHeight) / 2;
        KVNumericText::paintStatic(*painter, QRectF(g.size.left(), sizeTop, g.size.width(), sizeHeight), row->size, row->sizeFont,
                                   kvColor(row->sizeColor), Qt::AlignRight | Qt::AlignVCenter);
        if (!row->caption.isEmpty()) {
            painter->setFont(KVType::caption());
            painter->setPen(kvColor(KVSystemColor::secondaryLabel));
            painter->drawText(QRectF(g.size.left(), sizeTop + sizeHeight + 2, g.size.width(), captionHeight - 2),
                              Qt::AlignRight | Qt::AlignVCenter, row->caption);
        }
    }
    if (!row->action.isEmpty()) {
        const QPainterPath capsule = kvCapsule(g.action);
        painter->fillPath(capsule, kvColor(KVSystemColor::label, row->actionEnabled ? 0.08 : 0.04));
        painter->setFont(actionFont());
        painter->setPen(kvColor(row->actionEnabled ? KVSystemColor::label : KVSystemColor::tertiaryLabel));
        painter->drawText(g.action, Qt::AlignCenter, row->action);
    }
    if (row->expanded) {
        painter->save();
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

KVRowList::KVRowList(KVRowListLook look, QWidget* parent)
    : QListView(parent), look_(look), model_(new KVRowModel(this)), delegate_(new KVRowDelegate(look, this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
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
    kvFollowTheme(this, [this] { viewport()->update(); });
}

void KVRowList::setRows(std::vector<KVRowItem> rows)
{
    applying_ = true;
    model_->setRows(std::move(rows));
    applying_ = false;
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

QSize KVRowList::minimumSizeHint() const { return QSize(120, height_); }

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

void KVRowList::toggle(const KVRowItem& row)
{
    if (row.isTickable()) emit tickRequested(row.id, row.tick != KVRowItem::Tick::on);
}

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
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (!plain) break;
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
    const bool onRow = index.isValid() && index == currentIndex();
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !onRow) return;
    const auto* row = model_->item(index.row());
    if (!row || row->kind == KVRowItem::Kind::header) return;
    const auto g = delegate_->geometry(*row, visualRect(index));
    if (!row->action.isEmpty() && g.action.contains(position)) {
        if (row->actionEnabled) emit actionRequested(row->id);
        return;
    }
    if (row->isTickable() && (look_.rowClickTicks || g.tick.adjusted(-4, -4, 4, 4).contains(position))) {
        toggle(*row);
        return;
    }
    if (row->tick == KVRowItem::Tick::locked && g.tick.adjusted(-4, -4, 4, 4).contains(position)) return;
    emit rowClicked(row->id);
}

void KVRowList::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex index = byMouse ? indexAt(viewport()->mapFrom(this, event->pos())) : currentIndex();
    const auto* row = model_->item(index.row());
    if (!row || row->kind == KVRowItem::Kind::header) return;
    const QPoint global = byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).center());
    emit menuRequested(row->id, global);
}

bool KVRowList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const auto* row = model_->item(index.row());
        QString text;
        if (row) {
            const auto g = delegate_->geometry(*row, visualRect(index));
            if (g.tick.contains(help->pos()) && !row->tickHelp.isEmpty()) text = row->tickHelp;
            else if (g.action.contains(help->pos()) && !row->actionHelp.isEmpty()) text = row->actionHelp;
            else text = row->toolTip;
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
    if (applying_) return;
    // The list is as tall as its rows: the page around it scrolls to the row the keyboard is on.
    for (QWidget* up = parentWidget(); up && current.isValid(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget()) continue;
        const QRect shown = visualRect(current);
        const QPoint middle = viewport()->mapTo(area->widget(), shown.center());
        area->ensureVisible(middle.x(), middle.y(), 0, shown.height() / 2 + 8);
        break;
    }
    if (const auto* row = model_->item(current.row()); row && row->kind == KVRowItem::Kind::row) emit currentRowChanged(row->id);
}

QModelIndex KVRowList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QListView::moveCursor(action, modifiers);
    const bool backwards = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    // Section headers are read, never stood on.
    while (next.isValid() && isHeader(model_, next.row())) {
        const int row = next.row() + (backwards ? -1 : 1);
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
