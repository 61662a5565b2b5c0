#pragma once

#include "Support/Settle.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVText.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>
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

// A click on a painted row's box, on its button, or on the row itself, where a pointer would land.
inline void clickTick(KVRowList* list, const std::string& id)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tickRect(id).center());
}

inline void clickAction(KVRowList* list, const std::string& id)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(id).center());
}

inline void clickRow(KVRowList* list, const std::string& id)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(id).center());
}

} // namespace korvane::desktop::testing
