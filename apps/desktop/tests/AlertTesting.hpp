#pragma once

// A question or notice as a user meets it: drawn by the design, its texts, its buttons in order,
// the default one focused, Tab round every button, and its colours from the theme.
#include "DesignTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane::desktop::testing {

// The button whose title reads `title`, mnemonics aside.
inline QAbstractButton* buttonTitled(const QDialog* dialog, const QString& title)
{
    if (!dialog) return nullptr;
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == title) return button;
    return nullptr;
}

// The dialog shown, active and its default button focused.
inline bool alertReady(QDialog* dialog)
{
    if (!dialog) return false;
    return waitUntil([&] {
        if (!dialog->isVisible()) return false;
        if (!dialog->isActiveWindow()) dialog->activateWindow();
        return dialog->isActiveWindow() && QApplication::focusWidget() &&
               QApplication::focusWidget()->window() == dialog;
    });
}

struct AlertLooks {
    QString title;
    QString message;
    // Left to right.
    QStringList buttons;
    QString defaultButton;
};

// Checks what the dialog shows and says, and that the keyboard starts on the default button and
// Tab goes round all of them back to it.
inline void expectAlert(QDialog* dialog, const AlertLooks& looks)
{
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(alertReady(dialog));
    EXPECT_TRUE(dialog->findChildren<QPushButton*>().isEmpty()) << "no push button drawn by the style";
    auto* alert = qobject_cast<KVAlert*>(dialog);
    EXPECT_TRUE(alert) << "a dialog of the design, not the platform's message box";
    EXPECT_EQ(dialog->windowTitle(), looks.title);
    auto* spoken = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), looks.title);
    EXPECT_EQ(spoken->role(), QAccessible::AlertMessage);
    if (alert) {
        EXPECT_EQ(alert->text(), looks.title);
        EXPECT_EQ(alert->informativeText(), looks.message);
        QStringList titles;
        for (auto* button : alert->buttons()) titles << button->text();
        EXPECT_EQ(titles, looks.buttons);
    }
    auto* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<KVButton*>(first)) << "the focus starts on a button of the design";
    if (auto* button = qobject_cast<QAbstractButton*>(first)) {
        EXPECT_EQ(button->text().remove(QLatin1Char('&')), looks.defaultButton);
        auto* named = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->role(), QAccessible::Button);
        EXPECT_EQ(named->text(QAccessible::Name), looks.defaultButton);
    }
    QStringList reached;
    for (qsizetype i = 0; i < looks.buttons.size(); ++i) {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (!focused) break;
        reached << focused->text().remove(QLatin1Char('&'));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    reached.sort();
    QStringList all = looks.buttons;
    all.sort();
    EXPECT_EQ(reached, all) << "Tab reaches every button";
    EXPECT_EQ(QApplication::focusWidget(), first) << "and comes round to the default";
}

// Painted from the theme, following a switch while it is up: the corner under the buttons is the
// window colour of each scheme, under the page's faint glow.
inline void expectAlertFollowsTheme(QDialog* dialog, ThemeScope& theme)
{
    ASSERT_TRUE(dialog);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 && std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const auto appearance : {KVAppearance::dark, KVAppearance::light}) {
        theme.set(appearance);
        const QImage image = dialog->grab().toImage();
        const QColor corner = image.pixelColor(4, image.height() - 4);
        EXPECT_TRUE(near(corner, kvColor(KVSystemColor::windowBackground, appearance)))
            << (appearance == KVAppearance::dark ? "dark " : "light ") << corner.name().toStdString();
    }
}

} // namespace korvane::desktop::testing
