#pragma once

#include "Support/Settle.hpp"
#include "Views/DesignSystem/KVText.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

// Helpers of the screen tests: settling rebuilt widgets and reading what a screen shows.
namespace korvane::desktop::testing {

template <class T = QWidget>
T* child(const QWidget& root, const QString& name)
{
    return root.findChild<T*>(name);
}

// Every text the subtree of `root` draws, in tree order.
inline QStringList texts(const QWidget& root)
{
    QStringList out;
    for (auto* text : root.findChildren<KVText*>()) out << text->text();
    return out;
}

template <class T = QWidget>
QList<T*> childrenStartingWith(const QWidget& root, const QString& prefix)
{
    QList<T*> out;
    for (auto* widget : root.findChildren<T*>())
        if (widget->objectName().startsWith(prefix)) out << widget;
    return out;
}

} // namespace korvane::desktop::testing
