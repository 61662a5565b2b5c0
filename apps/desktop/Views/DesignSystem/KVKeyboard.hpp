#pragma once

#include <QDialog>
#include <QList>
#include <Qt>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace korvane::desktop {

// The controls Tab stops at under the roots, in reading order: a widget before what it holds, a
// layout's items in the order they are laid out, children outside any layout after them. Only
// what is shown and enabled counts; other windows (sheets, menus) are left out.
QList<QWidget*> kvTabStops(const QList<QWidget*>& roots);

// Moves the focus to the stop after (or before) the focused widget in that reading order, round
// the end. False when there is no stop.
bool kvMoveFocus(const QList<QWidget*>& roots, bool forward);

// Gives the focus to `target` as the keyboard does, and scrolls every scroll area it sits in to show it.
void kvFocusFromKeyboard(QWidget* target, Qt::FocusReason reason);
// Scrolls every scroll area `target` sits in, inside its window, to show it.
void kvScrollIntoView(QWidget* target);

// The parts of a window F6 moves between (the sidebar, the page, an inspector): an area holds
// every stop inside it that no inner area holds.
void kvSetKeyboardArea(QWidget* widget);
bool kvIsKeyboardArea(const QWidget* widget);
// The innermost area `widget` is in, itself included; null outside every area.
QWidget* kvKeyboardAreaOf(QWidget* widget);
// The stops of `area` that belong to no area inside it.
QList<QWidget*> kvAreaStops(QWidget* area);

// Return or Enter on a focused button outside a dialog presses it, as Space does and as desktop
// users on Linux expect. A dialog keeps Return for its own rules: its default button, and never an
// irreversible one. True when it pressed.
bool kvPressOnReturn(QAbstractButton* button, const QKeyEvent* event);

// A dialog Tab walks in reading order, top to bottom and round, passing over a scroll area that
// holds controls of its own, as the main window does; Qt's order is the order widgets were made.
class KVReadingOrderDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace korvane::desktop
