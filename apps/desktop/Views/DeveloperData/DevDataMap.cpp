/*
 * Draws developer data as a treemap whose cell areas follow the bytes on disk, with a colour
 * legend beside it as a separate widget. The map keeps the measurements in cells_, and the
 * TreemapView child lays them out and calls back to paint each one. Mouse events reach the map
 * through an event filter on that child, while keys and focus arrive at the map itself; both lead
 * to press(), which moves the current cell and may emit a toggle. Ticks change only through
 * setSelection(). Two kinds of index occur: a position among the drawn cells, and the index into
 * cells_ that a drawn cell carries.
 */
#include "Views/DeveloperData/DevDataMap.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/Charts/ChartSupport.hpp"
#include "Views/DesignSystem/Charts/TreemapView.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QToolTip>
#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DevDataMeasurement;
using Map = DevDataMapTexts;

namespace {

// Lines rising at 45 degrees, 12 points apart along x, stroked 5 wide: the hatching of
// shown-only cells.
QPainterPath stripes(const QRectF& rect)
{
    QPainterPath lines;
    // Starts one height left of the rectangle, because a line leaning 45 degrees moves right by
    // its full height. For a rectangle 100 wide and 40 high at x = 0, x runs from -40 to 92: the
    // first line ends in the top left corner, and without those early lines that corner would stay
    // bare.
    for (qreal x = rect.left() - rect.height(); x < rect.right(); x += 12) {
        lines.moveTo(x, rect.bottom());
        lines.lineTo(x + rect.height(), rect.top());
    }
    QPainterPathStroker stroker;
    stroker.setWidth(5);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(lines);
}

} // namespace

DevDataMap::DevDataMap(QWidget* parent) : QWidget(parent)
{
    setObjectName("devdata-map");
    // The index is a place in cells_, because setItems() receives that same vector. The painter's
    // origin is taken as the cell's top left corner, so only the size is needed. The focus ring is
    // drawn after the cell so that the fill does not cover it.
    treemap_ = new TreemapView({}, 4, [this](QPainter& painter, std::size_t index, QSizeF size) {
        if (index >= cells_.size()) return;
        const auto& m = cells_[index];
        paintCell(painter, m, size, ticked_.contains(m.id()));
        if (current_ == m.id() && kvShowsFocusRing(this)) {
            // A cleanable cell is filled with its colour: the ring keeps a light line inside.
            kvDrawFocusRing(painter, QRectF(QPointF(0, 0), size), Map::cornerRadius(size.width(), size.height()),
                            Map::cellKind(m) == DevDataCellKind::cleanable);
        }
    });
    treemap_->setParent(this);
    // Without tracking, Qt sends move events only while a button is held, and the pointer shape
    // would not follow the hover.
    treemap_->setMouseTracking(true);
    treemap_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(treemap_);
    setFixedHeight(440);
    // The map takes the keyboard focus as one widget; the current cell inside it is tracked by
    // current_.
    setFocusPolicy(Qt::StrongFocus);
    kvSetChartAccessible(this, QAccessible::Grouping, "Developer data map");
}

// cells_ is replaced before the treemap gets its items, since the paint callback looks cells up
// there by index. The current cell is remembered by id, so it survives a new order or new sizes
// and is dropped only when its location is gone. The ticks are left as they are.
void DevDataMap::setMeasurements(std::vector<DevDataMeasurement> measurements)
{
    cells_ = Map::cells(measurements);
    if (current_ && std::none_of(cells_.begin(), cells_.end(), [&](const DevDataMeasurement& m) { return m.id() == *current_; }))
        current_.reset();
    treemap_->setItems(cells_, [](const DevDataMeasurement& m) { return m.onDiskBytes; });
    describe();
    treemap_->update();
}

void DevDataMap::setSelection(TargetIDs ticked)
{
    // An unchanged selection causes neither a repaint nor an accessibility notice.
    if (ticked == ticked_) return;
    ticked_ = std::move(ticked);
    describe();
    treemap_->update();
}

void DevDataMap::describe()
{
    kvChartElementsChanged(this);
}

// Lists the drawn cells in the treemap's order, which is also the order used by
// pressAccessibleElement() and by the focus notice in keyPressEvent(); change them together.
// Rectangles are moved from the treemap's coordinates to the map's.
std::vector<ChartElement> DevDataMap::accessibleElements() const
{
    std::vector<ChartElement> out;
    for (const auto& cell : treemap_->cells()) {
        if (cell.index >= cells_.size()) continue;
        const auto& m = cells_[cell.index];
        const bool cleanable = Map::cellKind(m) == DevDataCellKind::cleanable;
        ChartElement element;
        element.name = q(Map::accessibilityText(m));
        element.rect = QRectF(cell.rect.x, cell.rect.y, cell.rect.width, cell.rect.height).translated(treemap_->pos());
        element.role = cleanable ? QAccessible::Button : QAccessible::StaticText;
        element.pressable = cleanable;
        element.focused = current_ == m.id();
        element.selected = ticked_.contains(m.id());
        out.push_back(std::move(element));
    }
    return out;
}

// The index counts drawn cells, so it takes two steps to reach a measurement: if the drawn cell at
// 2 carries index 5, pressing element 2 acts on cells_[5].
void DevDataMap::pressAccessibleElement(std::size_t index)
{
    const auto cells = treemap_->cells();
    if (index >= cells.size() || cells[index].index >= cells_.size()) return;
    press(cells_[cells[index].index]);
}

// Shared by mouse, keyboard and accessibility. Any cell becomes the current one, even if it cannot
// be ticked. The tick itself is not changed here: the owner answers toggleRequested by calling
// setSelection().
void DevDataMap::press(const DevDataMeasurement& m)
{
    current_ = m.id();
    treemap_->update();
    // Only cleanable cells are buttons; the others ignore a click.
    if (Map::cellKind(m) == DevDataCellKind::cleanable) emit toggleRequested(m.id());
}

// Returns the position among the drawn cells, not the index into cells_. Empty when there is no
// current cell or when it is not drawn.
std::optional<std::size_t> DevDataMap::currentDrawn() const
{
    const auto drawn = treemap_->cells();
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (current_ && drawn[i].index < cells_.size() && cells_[drawn[i].index].id() == *current_) return i;
    return std::nullopt;
}

void DevDataMap::keyPressEvent(QKeyEvent* event)
{
    const auto drawn = treemap_->cells();
    // The keypad flag is masked out because Enter and arrows on the number pad carry it; with any
    // other modifier the key is left to the base class.
    if (drawn.empty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::keyPressEvent(event);
    // Without a drawn current cell, keys act from the first one.
    const std::size_t at = currentDrawn().value_or(0);
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (drawn[at].index < cells_.size()) press(cells_[drawn[at].index]);
        return;
    }
    const auto next = chartKeyStep(key, at, drawn.size());
    // Keys that mean no step go to the base class, which ignores them so that a parent widget can
    // use them.
    if (!next || drawn[*next].index >= cells_.size()) return QWidget::keyPressEvent(event);
    current_ = cells_[drawn[*next].index].id();
    kvChartElementFocused(this, *next);
    treemap_->update();
}

void DevDataMap::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens the menu of the cell the keyboard is on, over that cell.
    if (event->reason() != QContextMenuEvent::Keyboard || !current_) return QWidget::contextMenuEvent(event);
    // A location can be current without having a drawn cell; then there is no place for the menu
    // and the base class decides.
    const auto rect = cellRect(*current_);
    if (!rect) return QWidget::contextMenuEvent(event);
    showMenu(*current_, mapToGlobal(rect->center().toPoint()));
}

void DevDataMap::focusInEvent(QFocusEvent* event)
{
    // Gives the focus ring a cell to stand on when there is no current one or it is not drawn. A
    // current cell that is still drawn is kept, so coming back resumes where the keyboard was.
    if (!currentDrawn()) {
        const auto drawn = treemap_->cells();
        if (!drawn.empty() && drawn.front().index < cells_.size()) current_ = cells_[drawn.front().index].id();
    }
    treemap_->update();
    QWidget::focusInEvent(event);
}

void DevDataMap::focusOutEvent(QFocusEvent* event)
{
    // The ring depends on the focus state, so the cell has to be repainted when the focus leaves.
    treemap_->update();
    QWidget::focusOutEvent(event);
}

void DevDataMap::showMenu(const std::string& id, QPoint globalPosition)
{
    QMenu popup(this);
    // The actions capture their own copy of the id. exec() runs a nested event loop until the menu
    // closes, and the measurements may be replaced meanwhile, so a reference into cells_ or
    // current_ would not be enough.
    popup.addAction("Show Details", this, [this, id] { emit showDetailsRequested(id); });
    popup.addAction(q(std::string(platform_words::showInFileManager)), this,
                    [this, id] { emit showInFileManagerRequested(id); });
    popup.exec(globalPosition);
}

// Gives the rectangle in the map's coordinates, ready for mapToGlobal(); cellAt() below works in
// the treemap's coordinates instead, because its positions come from events sent to that child.
std::optional<QRectF> DevDataMap::cellRect(const std::string& id) const
{
    for (const auto& cell : treemap_->cells()) {
        if (cell.index < cells_.size() && cells_[cell.index].id() == id)
            return QRectF(cell.rect.x, cell.rect.y, cell.rect.width, cell.rect.height).translated(treemap_->pos());
    }
    return std::nullopt;
}

std::optional<std::size_t> DevDataMap::cellAt(QPointF position) const
{
    for (const auto& cell : treemap_->cells()) {
        const QRectF rect(cell.rect.x, cell.rect.y, cell.rect.width, cell.rect.height);
        if (rect.contains(position) && cell.index < cells_.size()) return cell.index;
    }
    return std::nullopt;
}

// Handles the treemap's pointer events here. Returning true ends an event; leaving the switch by
// break passes it on, so the treemap still sees moves and releases of other buttons.
bool DevDataMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != treemap_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        // A release between cells presses nothing but still counts as handled.
        if (auto index = cellAt(mouse->position())) press(cells_[*index]);
        return true;
    }
    case QEvent::MouseMove: {
        auto index = cellAt(static_cast<QMouseEvent*>(event)->position());
        // The hand appears only over cells that press() would toggle; idle and shown-only cells
        // keep the arrow.
        const bool pointer = index && Map::cellKind(cells_[*index]) == DevDataCellKind::cleanable;
        treemap_->setCursor(pointer ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto index = cellAt(help->pos())) {
            const auto& m = cells_[*index];
            QToolTip::showText(help->globalPos(), q(Map::helpText(m, ticked_.contains(m.id()))), treemap_);
        } else {
            // Removes the text of the previous cell when the pointer rests in a gap.
            QToolTip::hideText();
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        auto index = cellAt(menu->pos());
        if (!index) break;
        showMenu(cells_[*index].id(), menu->globalPos());
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Paints one cell from the origin in layers: fill, text, badge, then the border of a ticked cell.
// Opacity separates the kinds within one category colour: 0.16 with 0.3 stripes for shown-only,
// 0.28 for idle, 0.7 for cleanable and full colour once ticked.
void DevDataMap::paintCell(QPainter& painter, const DevDataMeasurement& m, QSizeF size, bool isSelected)
{
    const QRectF rect(QPointF(0, 0), size);
    const qreal radius = Map::cornerRadius(size.width(), size.height());
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    const auto kind = Map::cellKind(m);
    const auto color = categoryColor(m.target.category);
    painter.setPen(Qt::NoPen);
    switch (kind) {
    case DevDataCellKind::shownOnly:
        painter.fillPath(shape, kvColor(color, 0.16));
        // The stripes run past the rectangle on both sides, so they are clipped to the rounded
        // shape; restoring the painter keeps that clip off the text and border.
        painter.save();
        painter.setClipPath(shape);
        painter.fillPath(stripes(rect), kvColor(color, 0.3));
        painter.restore();
        break;
    case DevDataCellKind::idle: painter.fillPath(shape, kvColor(color, 0.28)); break;
    case DevDataCellKind::cleanable: painter.fillPath(shape, kvColor(color, isSelected ? 1.0 : 0.7)); break;
    }

    // A cell too small for text also gets no badge, and then only its fill and border show that it
    // is ticked.
    const auto textClass = Map::blockText(size.width(), size.height());
    if (textClass != DevDataBlockText::none) {
        const qreal inset = textClass == DevDataBlockText::small ? 6 : 10;
        QFont nameFont = KVType::captionBold();
        QFont sizeFont = KVType::captionBold();
        if (textClass == DevDataBlockText::medium) {
            nameFont = KVFont::lexend(13, QFont::DemiBold);
            sizeFont = KVFont::lexend(17, QFont::Bold);
        } else if (textClass == DevDataBlockText::large) {
            nameFont = KVType::section();
            sizeFont = KVFont::lexend(30, QFont::Bold);
        }
        const QColor ink = kind == DevDataCellKind::cleanable ? QColor(Qt::white) : kvColor(KVSystemColor::label);
        const QRectF area = rect.adjusted(inset, inset, -inset, -inset);
        // A line of the name over the size must fit: the faces shrink to 70 % before they overlap.
        {
            const qreal needed = QFontMetricsF(nameFont).lineSpacing() + QFontMetricsF(sizeFont).height();
            if (needed > area.height()) {
                // With 50 needed and 40 available both faces scale by 0.8. With 80 needed the
                // ratio would be 0.5, but the scale stops at 0.7 to keep the text legible, and the
                // clip below limits the name.
                const qreal scale = std::max<qreal>(0.7, area.height() / needed);
                nameFont.setPointSizeF(nameFont.pointSizeF() * scale);
                sizeFont.setPointSizeF(sizeFont.pointSizeF() * scale);
            }
        }
        // Measured after the shrinking, since the line count and baseline must match the fonts
        // that are drawn.
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF sizeMetrics(sizeFont);
        const qreal nameSpace = area.height() - sizeMetrics.height() - 2;
        // The name gets one or two lines: 34 of space at a line spacing of 16 gives 2, 70 would
        // give 4 and is held to 2, and 10 gives 0 and is raised to 1.
        const int lines = std::clamp(static_cast<int>(nameSpace / nameMetrics.lineSpacing()), 1, 2);
        painter.setPen(ink);
        painter.setFont(nameFont);
        const QRectF nameRect(area.topLeft(), QSizeF(area.width(), nameMetrics.lineSpacing() * lines));
        // Elision knows nothing of wrapping, so for two lines it gets twice the width less 8, for
        // example 232 for a width of 120. The slack allows for the space that word wrap leaves at
        // the end of the first line; if a third line still results, the clip hides it.
        const QString name = lines == 1 ? nameMetrics.elidedText(q(m.target.name), Qt::ElideRight, area.width())
                                        : nameMetrics.elidedText(q(m.target.name), Qt::ElideRight, area.width() * 2 - 8);
        painter.save();
        painter.setClipRect(nameRect);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        painter.restore();
        painter.setFont(sizeFont);
        const QString sizeText = q(byteText(m.onDiskBytes));
        // Drawing at a point places the baseline there, so the descent is taken off to keep the
        // letters inside the inset.
        const qreal baseline = area.bottom() - sizeMetrics.descent();
        painter.drawText(QPointF(area.left(), baseline), sizeText);
        const qreal badgeX = area.left() + sizeMetrics.horizontalAdvance(sizeText) + 4;
        // The badge stands on the baseline after the size, at most 12 high and never taller than
        // the font's ascent. A tick takes precedence over the lock; an unticked cleanable or idle
        // cell has no badge.
        const qreal badge = std::min<qreal>(12, sizeMetrics.ascent());
        const QRectF badgeRect(badgeX, baseline - badge, badge, badge);
        if (isSelected) {
            kvDrawSymbol(painter, badgeRect, "checkmark", Qt::white);
        } else if (kind == DevDataCellKind::shownOnly) {
            kvDrawSymbol(painter, badgeRect, "lock.fill", kvColor(KVSystemColor::secondaryLabel));
        }
    }
    if (isSelected) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its path, so the path moves in by 1 to keep the
        // whole border inside the cell. The radius shrinks with it, but not below zero.
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    }
}

DevDataLegend::DevDataLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName("devdata-legend");
    new QGridLayout(this);
}

// Rebuilds the legend from nothing on each call: one entry per category that Map::legend() gives,
// then the key for striped cells if any are shown.
void DevDataLegend::setMeasurements(const std::vector<DevDataMeasurement>& measurements)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // takeAt() hands the layout item to the caller, and deleting that item does not delete its
    // widget, so the widget is retired separately first.
    while (auto* item = grid->takeAt(0)) {
        retire(item->widget());
        delete item;
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    entries_.clear();
    // An entry without a colour is the striped key, which gets a lock symbol instead of a swatch.
    std::vector<std::pair<QString, std::optional<KVDynamicColor>>> cells;
    for (auto category : Map::legend(measurements))
        cells.emplace_back(q(std::string(devdata::displayName(category))), categoryColor(category));
    if (Map::showsStripedKey(measurements)) cells.emplace_back(Map::stripedKey, std::nullopt);
    constexpr int columns = 4;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto* entry = new QWidget(this);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (cells[i].second) {
            auto* swatch = new QWidget(entry);
            swatch->setFixedSize(10, 10);
            // The colour is captured by value because the local vector is gone by the time a theme
            // change sets the style again.
            kvFollowTheme(swatch, [swatch, color = *cells[i].second] {
                swatch->setStyleSheet(QString("background:%1;border-radius:2px;").arg(kvColor(color).name(QColor::HexArgb)));
            });
            row->addWidget(swatch);
        } else {
            row->addWidget(new KVSymbolView("lock.fill", KVSystemColor::secondaryLabel, 11, entry));
        }
        row->addWidget(new KVText(cells[i].first, KVType::meta(), KVSystemColor::secondaryLabel, entry), 1);
        entry->setAccessibleName(cells[i].first);
        // Fills row by row, four to a row: entry 5 lands in row 1, column 1, counting from zero.
        grid->addWidget(entry, static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignLeft);
        entries_ << cells[i].first;
    }
}

QStringList DevDataLegend::entries() const
{
    return entries_;
}

} // namespace korvane::desktop
