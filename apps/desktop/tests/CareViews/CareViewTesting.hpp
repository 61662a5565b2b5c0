#pragma once

#include "DesignTesting.hpp"
#include "ReviewViews/ViewTesting.hpp"

#include "Views/DesignSystem/KVButton.hpp"

#include <QTest>

#include <gtest/gtest.h>

// Driving the Smart Care, relief and tray widgets.
namespace korvane::desktop::testing {

inline KVButton* button(const QWidget& root, const QString& objectName)
{
    return root.findChild<KVButton*>(objectName);
}

inline void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // As a click does: nothing when disabled.
    button->click();
}

// Saves a picture of `widget` for a person to look at (with the other review pictures).
inline void shootCare(QWidget& widget, QSize size, const QString& file) { (void)shoot(widget, size, file); }

} // namespace korvane::desktop::testing
