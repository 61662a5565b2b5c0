/*
 * Keeps the Activity list in step with the receipts, draws it and handles its keys and menus. The
 * model holds a flat run of entries in which day titles and receipts sit side by side, and
 * setEntries turns each new list into row signals rather than a reset. Its flags make only
 * receipts selectable, and the view relies on that flag alone to tell the two apart when it moves,
 * opens or shows a menu. The delegate skips the item roles and reads the entry straight from the
 * model, so it needs this model directly under the view.
 */
#include "Views/Activity/ReceiptList.hpp"

#include "Models/QtText.hpp"
#include "Presentation/SpokenText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <set>

namespace korvane::desktop {

namespace {

// Heights that sizeHint hands out. A day's title is painted in the bottom 20 pixels of its line,
// so 30 leaves a gap of 10 above it, and 22 leaves 2 where no earlier day needs to be kept apart.
constexpr int rowHeight = 48;
constexpr int dayHeight = 30;
constexpr int firstDayHeight = 22;

} // namespace

// Linear search from `from` downwards, -1 when the key is not there. setEntries passes the place
// it is filling, so rows already settled above are not matched again.
int ReceiptListModel::position(const std::string& key, int from) const
{
    for (int at = from; at < static_cast<int>(entries_.size()); ++at)
        if (entries_[static_cast<std::size_t>(at)].key == key) return at;
    return -1;
}

// Expects each key once in a list. Every change sits between its begin and end call, which lets
// the view and its selection model carry their indexes along. Example: A B C becoming C A D first
// loses B, leaving A C; place 0 pulls C up, giving C A; place 1 already fits; place 2 inserts D.
void ReceiptListModel::setEntries(std::vector<ReceiptListEntry> entries)
{
    // The keys are copied here because the second loop moves entries out of the new list.
    std::set<std::string> kept;
    for (const auto& entry : entries) kept.insert(entry.key);
    // Rows that go, from the last one up, so the positions above stay as they are.
    for (int at = static_cast<int>(entries_.size()) - 1; at >= 0; --at) {
        if (kept.contains(entries_[static_cast<std::size_t>(at)].key)) continue;
        beginRemoveRows({}, at, at);
        entries_.erase(entries_.begin() + at);
        endRemoveRows();
    }
    // Then, place by place: the row that belongs here moves up from below, or comes in new.
    for (int at = 0; at < static_cast<int>(entries.size()); ++at) {
        auto& wanted = entries[static_cast<std::size_t>(at)];
        // A match is at `at` or below it, since the places above are already final.
        const int found = position(wanted.key, at);
        if (found < 0) {
            beginInsertRows({}, at, at);
            entries_.insert(entries_.begin() + at, std::move(wanted));
            endInsertRows();
            continue;
        }
        if (found != at) {
            // The row only ever moves up, so `at` is both the row to land before and its final
            // position. A move downwards would need a destination one higher than the final row.
            beginMoveRows({}, found, found, {}, at);
            auto moving = std::move(entries_[static_cast<std::size_t>(found)]);
            entries_.erase(entries_.begin() + found);
            entries_.insert(entries_.begin() + at, std::move(moving));
            endMoveRows();
        }
        auto& current = entries_[static_cast<std::size_t>(at)];
        // Only an entry whose content differs is announced, so unchanged rows are not repainted.
        // No roles are named, which tells the view that any of them may have changed.
        if (!(current == wanted)) {
            current = std::move(wanted);
            emit dataChanged(index(at), index(at));
        }
    }
}

QModelIndex ReceiptListModel::indexOf(const std::string& key) const
{
    const int at = position(key, 0);
    return at < 0 ? QModelIndex{} : index(at);
}

const ReceiptListEntry* ReceiptListModel::entry(const QModelIndex& index) const
{
    // An index from another model, or a row past the end, gives null, and data and flags turn that
    // into an empty value or no flags. The pointer goes into the vector, so it holds only until
    // the next setEntries.
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(index.row())];
}

int ReceiptListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ReceiptListModel::data(const QModelIndex& index, int role) const
{
    const auto* found = entry(index);
    if (!found) return {};
    switch (role) {
    case KeyRole: return q(found->key);
    case IsDayRole: return found->isDay;
    case Qt::DisplayRole: return q(found->title);
    case DetailRole: return q(found->detail);
    case TimeRole: return q(found->time);
    case SymbolRole: return found->isDay ? QVariant{} : q(found->look.systemImage);
    case Qt::AccessibleTextRole:
        if (found->isDay) return q(found->title);
        // The status label goes in first because on screen the status is shown only as an icon and
        // colour.
        return q(spokenText({found->look.label, found->title, found->detail, found->time}));
    default: return {};
    }
}

Qt::ItemFlags ReceiptListModel::flags(const QModelIndex& index) const
{
    const auto* found = entry(index);
    if (!found) return Qt::NoItemFlags;
    // A day's title is read, never chosen.
    if (found->isDay) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ReceiptRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ReceiptListModel*>(index.model());
    // With a proxy model in between, the cast gives null and nothing is painted.
    const auto* entry = model ? model->entry(index) : nullptr;
    if (!entry) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(16, 0, -16, 0);
    const QColor secondary = kvColor(KVSystemColor::secondaryLabel);

    if (entry->isDay) {
        const QFont font = kvSystemFont(KVTextStyle::subheadline, QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(secondary);
        const QRectF line(box.left(), box.bottom() - 20, box.width(), 20);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, kvElided(q(entry->title), font, line.width()));
        // This early way out needs its own restore to pair with the save above.
        painter->restore();
        return;
    }

    const QRectF row = box.adjusted(0, 1, 0, -1);
    if (option.state & QStyle::State_Selected) painter->fillPath(kvRoundedRect(row, 8), kvColor(KVColor::accent, 0.16));
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The ring marks the current row, which need not be the selected one: focusInEvent can set a
    // current row without selecting it.
    if (view && view->currentIndex() == index && kvShowsFocusRing(view)) kvDrawFocusRing(*painter, row.adjusted(1, 1, -1, -1), 8);

    qreal x = row.left() + 12;
    kvDrawSymbol(*painter, QRectF(x + 2, row.center().y() - 10, 20, 20), q(entry->look.systemImage), kvColor(entry->look.color));
    x += 24 + 12;

    const QFont meta = kvSystemFont(KVTextStyle::subheadline);
    const QString time = q(entry->time);
    const qreal timeWidth = QFontMetricsF(meta).horizontalAdvance(time) + 1;
    const qreal timeLeft = row.right() - 10 - timeWidth;
    painter->setFont(meta);
    painter->setPen(secondary);
    painter->drawText(QRectF(timeLeft, row.top(), timeWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter, time);

    // In a very narrow list the time can reach past the text's start; the width then stops at 0
    // instead of going negative.
    const qreal textWidth = std::max<qreal>(0, timeLeft - 12 - x);
    const QFont body = kvSystemFont(KVTextStyle::body);
    const QFontMetricsF bodyMetrics(body);
    const QFontMetricsF metaMetrics(meta);
    // Title and detail are centred as one block with 2 pixels between them, so the row stays
    // balanced when the system font changes size.
    const qreal textHeight = bodyMetrics.height() + 2 + metaMetrics.height();
    const qreal top = row.center().y() - textHeight / 2;
    painter->setFont(body);
    painter->setPen(kvColor(KVSystemColor::label));
    painter->drawText(QRectF(x, top, textWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      kvElided(q(entry->title), body, textWidth, Qt::ElideMiddle));
    painter->setFont(meta);
    painter->setPen(secondary);
    painter->drawText(QRectF(x, top + bodyMetrics.height() + 2, textWidth, metaMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, kvElided(q(entry->detail), meta, textWidth));
    painter->restore();
}

// The height depends on the place as well as the kind: only a title in row 0 gets the smaller one.
// An unknown index falls back to a receipt's height.
QSize ReceiptRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ReceiptListModel*>(index.model());
    const auto* entry = model ? model->entry(index) : nullptr;
    const int width = option.rect.width();
    if (!entry || !entry->isDay) return {width, rowHeight};
    return {width, index.row() == 0 ? firstDayHeight : dayHeight};
}

ReceiptListView::ReceiptListView(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The delegate shortens its text to the width at hand, so there is nothing to scroll sideways
    // to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Titles and receipts differ in height; with uniform sizes the view would use one measured
    // height for all of them.
    setUniformItemSizes(false);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // The view does not take ownership of a delegate set on it, so the parent given here is what
    // deletes it.
    setItemDelegate(new ReceiptRowDelegate(this));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool ReceiptListView::isRow(const QModelIndex& index) const
{
    return index.isValid() && (model()->flags(index) & Qt::ItemIsSelectable);
}

// Finds the nearest receipt before or after `from`, skipping titles; `direction` is 1 or -1. An
// invalid `from` starts just outside the list, at -1 or at the count, so the first line looked at
// is the first or the last. Gives an invalid index when the end is reached.
QModelIndex ReceiptListView::step(QModelIndex from, int direction) const
{
    const int count = model() ? model()->rowCount() : 0;
    for (int at = from.isValid() ? from.row() : (direction > 0 ? -1 : count); ; ) {
        at += direction;
        if (at < 0 || at >= count) return {};
        const QModelIndex candidate = model()->index(at, 0);
        if (isRow(candidate)) return candidate;
    }
}

// Given title, r1, r2, title, r4: Down from r2 lands on r4, and Up from r1 stays on r1. If the
// current line is no receipt and none lies that way, the search starts over from the near end, so
// Up from the top title gives r1.
QModelIndex ReceiptListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    switch (action) {
    case MoveUp:
    case MovePrevious: {
        const QModelIndex found = step(current, -1);
        return found.isValid() ? found : (isRow(current) ? current : step({}, 1));
    }
    case MoveDown:
    case MoveNext: {
        const QModelIndex found = step(current, 1);
        return found.isValid() ? found : (isRow(current) ? current : step({}, -1));
    }
    case MoveHome: return step({}, 1);
    case MoveEnd: return step({}, -1);
    default: break;
    }
    // Page moves land on whatever row is there; a day's title gives way to the row after it.
    const QModelIndex base = QListView::moveCursor(action, modifiers);
    if (isRow(base)) return base;
    // Page Up goes on upwards from a title and the other moves go down. When no receipt lies that
    // way, the current one stays.
    const QModelIndex after = step(base, action == MovePageUp ? -1 : 1);
    return after.isValid() ? after : current;
}

QString ReceiptListView::currentReceiptID() const
{
    const QModelIndex current = currentIndex();
    return isRow(current) ? current.data(ReceiptListModel::KeyRole).toString() : QString();
}

void ReceiptListView::keyPressEvent(QKeyEvent* event)
{
    // F10 counts only with Shift as its sole modifier.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString id = currentReceiptID();
        if (!id.isEmpty()) {
            if (menuKey) {
                const QRect row = visualRect(currentIndex());
                emit menuRequested(id, viewport()->mapToGlobal(QPoint(row.left() + 40, row.center().y())));
            } else {
                emit openRequested(id);
            }
        }
        // Accepted even without a current receipt, so these keys reach neither the base class nor
        // a parent widget.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ReceiptListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for by keyboard belongs to the current row, wherever the pointer happens to be.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QString id = currentReceiptID();
        if (!id.isEmpty()) {
            const QRect row = visualRect(currentIndex());
            emit menuRequested(id, viewport()->mapToGlobal(QPoint(row.left() + 40, row.center().y())));
        }
        event->accept();
        return;
    }
    const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (isRow(under)) {
        // Made current before the signal, so a receiver that asks for currentReceiptID gets the
        // row that was clicked.
        setCurrentIndex(under);
        emit menuRequested(under.data(ReceiptListModel::KeyRole).toString(), event->globalPos());
    }
    event->accept();
}

void ReceiptListView::focusInEvent(QFocusEvent* event)
{
    // Tab into the list lands on a row, the selected one when there is one.
    if (!isRow(currentIndex())) {
        const auto selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
        const QModelIndex target = selected.isEmpty() ? step({}, 1) : selected.front();
        // NoUpdate moves only the current row, so tabbing in leaves the selection as it was. This
        // comes before the base call, which picks a current row itself when there is none.
        if (target.isValid()) selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
}

void ReceiptListView::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the viewport;
        // two cannot be active on it at once. The fill is needed because the constructor turns
        // automatic background filling off.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), kvColor(KVSystemColor::windowBackground));
    }
    QListView::paintEvent(event);
}

} // namespace korvane::desktop
