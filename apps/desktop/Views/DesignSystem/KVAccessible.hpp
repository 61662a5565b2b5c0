#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace korvane::desktop {

// Makes a painted widget one accessible element with the given role, name and value
// (Qt's own interface for a plain widget has no value); call again to change them.
void kvSetAccessible(QWidget* widget, QAccessible::Role role, const QString& name, const QString& value = {});

} // namespace korvane::desktop
