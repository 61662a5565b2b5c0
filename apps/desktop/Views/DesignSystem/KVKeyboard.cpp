#include "Views/DesignSystem/KVKeyboard.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace korvane::desktop {

namespace {

const char* const areaProperty = "kvKeyboardArea";

bool isStop(const QWidget* widget)
{
    if (widget->focusProxy() || !widget->isEnabled()) return false;
    // A choice of one among several is one stop, at the chosen one; its arrows move the choice.
    // Qt takes Tab from all but the one last focused, which need not be the chosen one.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (auto* group = button->group(); group && group->exclusive() && group->checkedButton())
            return button->isChecked();
    }
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void visit(QWidget* widget, bool isRoot, QList<QWidget*>& order, QSet<QWidget*>& seen);

void visitLayout(QLayout* layout, QList<QWidget*>& order, QSet<QWidget*>& seen)
{
    for (int index = 0; index < layout->count(); ++index) {
        auto* item = layout->itemAt(index);
        if (auto* widget = item->widget()) visit(widget, false, order, seen);
        else if (auto* inner = item->layout()) visitLayout(inner, order, seen);
    }
}

// Every shown widget under `widget` in reading order; the stops are picked from it.
void visit(QWidget* widget, bool isRoot, QList<QWidget*>& order, QSet<QWidget*>& seen)
{
    if (seen.contains(widget)) return;
    seen.insert(widget);
    if (!isRoot && (widget->isWindow() || widget->isHidden())) return;
    order << widget;
    if (auto* layout = widget->layout()) visitLayout(layout, order, seen);
    // The rest (a splitter's panes, a scroll area's content) by where they sit: the order of
    // children changes whenever one is raised.
    QList<QWidget*> rest;
    for (auto* child : widget->children())
        if (child->isWidgetType() && !seen.contains(static_cast<QWidget*>(child))) rest << static_cast<QWidget*>(child);
    std::stable_sort(rest.begin(), rest.end(), [](const QWidget* a, const QWidget* b) {
        const auto pa = a->geometry().topLeft();
        const auto pb = b->geometry().topLeft();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (auto* child : rest) visit(child, false, order, seen);
}

QList<QWidget*> readingOrder(const QList<QWidget*>& roots)
{
    QList<QWidget*> order;
    QSet<QWidget*> seen;
    for (auto* root : roots)
        if (root && root->isVisible()) visit(root, true, order, seen);
    return order;
}

// A page's scroll area is no control of its own while it holds some, which the focus scrolls it
// to, or while all it holds fits.
bool isFiller(const QWidget* widget, const QList<QWidget*>& order, qsizetype at)
{
    if (widget->metaObject() != &QScrollArea::staticMetaObject) return false;
    auto* scroll = static_cast<const QScrollArea*>(widget);
    if (scroll->verticalScrollBar()->maximum() == 0 && scroll->horizontalScrollBar()->maximum() == 0) return true;
    for (auto index = at + 1; index < order.size() && widget->isAncestorOf(order[index]); ++index)
        if (isStop(order[index])) return true;
    return false;
}

bool isStopIn(const QList<QWidget*>& order, qsizetype at) { return isStop(order[at]) && !isFiller(order[at], order, at); }

} // namespace

QList<QWidget*> kvTabStops(const QList<QWidget*>& roots)
{
    QList<QWidget*> stops;
    const auto order = readingOrder(roots);
    for (qsizetype at = 0; at < order.size(); ++at)
        if (isStopIn(order, at)) stops << order[at];
    return stops;
}

bool kvMoveFocus(const QList<QWidget*>& roots, bool forward)
{
    const auto order = readingOrder(roots);
    const auto count = order.size();
    if (count == 0) return false;
    // A focus that is no stop of its own (a row taking click focus) still has its place in the order.
    auto* focus = QApplication::focusWidget();
    qsizetype at = order.indexOf(focus);
    if (at < 0) at = forward ? count - 1 : 0;
    for (qsizetype step = 1; step <= count; ++step) {
        const auto index = ((at + (forward ? step : -step)) % count + count) % count;
        if (!isStopIn(order, index)) continue;
        kvFocusFromKeyboard(order[index], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void kvFocusFromKeyboard(QWidget* target, Qt::FocusReason reason)
{
    target->setFocus(reason);
    kvScrollIntoView(target);
}

void kvScrollIntoView(QWidget* target)
{
    for (auto* parent = target->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(target);
}

void kvSetKeyboardArea(QWidget* widget) { widget->setProperty(areaProperty, true); }

bool kvIsKeyboardArea(const QWidget* widget) { return widget->property(areaProperty).toBool(); }

QWidget* kvKeyboardAreaOf(QWidget* widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (kvIsKeyboardArea(widget)) return widget;
    return nullptr;
}

QList<QWidget*> kvAreaStops(QWidget* area)
{
    QList<QWidget*> stops;
    for (auto* stop : kvTabStops({area}))
        if (kvKeyboardAreaOf(stop) == area) stops << stop;
    return stops;
}

bool kvPressOnReturn(QAbstractButton* button, const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!button->isEnabled() || qobject_cast<QDialog*>(button->window())) return false;
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup) {
        tool->showMenu();
        return true;
    }
    button->click();
    return true;
}

bool KVReadingOrderDialog::focusNextPrevChild(bool next)
{
    return kvMoveFocus({this}, next) || QDialog::focusNextPrevChild(next);
}

} // namespace korvane::desktop
