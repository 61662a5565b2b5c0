#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace korvane::desktop {

// Makes a painted widget one accessible element with the given role, name and value
// (Qt's own interface for a plain widget has no value); call again to change them.
void kvSetAccessible(QWidget* widget, QAccessible::Role role, const QString& name, const QString& value = {});

// Scroll areas as a screen reader gets them, in place of Qt's own, which hands out whatever lies
// past its list when a reader asks for a child it counted before a scroll bar went away. Safe to
// call more than once; the earlier the better, before a reader asks for any scroll area.
void kvInstallScrollAreaAccessibility();

// The standard widgets as a screen reader gets them where Qt's own interfaces fall short: the
// scroll areas above, a window made of a plain widget read as a window, and a tab bar whose
// shown tab is the selected one. Safe to call more than once; before a reader asks for any.
void kvInstallStandardAccessibility();

} // namespace korvane::desktop
