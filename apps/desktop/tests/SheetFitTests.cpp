#include "DesignTesting.hpp"
#include "Support/ManualTime.hpp"
#include "Support/Settle.hpp"

#include "Views/DesignSystem/KVSheetFit.hpp"

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using testing::waitUntil;

// The window's area under its menu bar, on the screen.
QRect areaOf(QMainWindow& window)
{
    const int top = window.menuBar()->isVisible() ? window.menuBar()->geometry().bottom() + 1 : 0;
    return QRect(window.mapToGlobal(QPoint(0, top)), QSize(window.width(), window.height() - top));
}

// Inside, its frame too, and no taller or wider than the area less the margins.
bool inside(QMainWindow& window, const QDialog& sheet)
{
    const QRect area = areaOf(window);
    return area.contains(sheet.frameGeometry()) && sheet.height() <= area.height() - 2 * kvSheetMargin &&
           sheet.width() <= area.width() - 2 * kvSheetMargin;
}

std::string where(QMainWindow& window, const QDialog& sheet)
{
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    return "sheet " + text(sheet.frameGeometry()) + " in the area " + text(areaOf(window));
}

// A sheet belongs to its window: made larger than the window, it is shown inside the area under
// the menu bar, and stays there as the window shrinks, grows and moves; given room, it has its
// designed size again.
TEST(SheetFit, StaysInsideItsWindowUnderTheMenuBarOnEveryMoveAndResize)
{
    struct Case {
        const char* name;
        QSize designed;
        bool fixedWidth;
    };
    for (const auto& c : {Case{"wider and taller than the window", {1050, 700}, false},
                          Case{"of a fixed width", {640, 720}, true}}) {
        SCOPED_TRACE(c.name);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(new QWidget());
        window.setGeometry(100, 80, 920, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([&] { return window.menuBar()->height() > 0; }));

        QDialog sheet(&window);
        sheet.setWindowModality(Qt::WindowModal);
        if (c.fixedWidth) sheet.setFixedWidth(c.designed.width());
        sheet.resize(c.designed);
        kvFitSheetToWindow(&sheet, c.designed.height());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_TRUE(waitUntil([&] { return inside(window, sheet); })) << where(window, sheet);

        for (const QRect& to : {QRect(100, 80, 700, 460), QRect(340, 260, 700, 460), QRect(0, 0, 1440, 900),
                                QRect(20, 30, 920, 600)}) {
            window.setGeometry(to);
            EXPECT_TRUE(waitUntil([&] { return window.geometry() == to && inside(window, sheet); }))
                << where(window, sheet);
        }
        window.setGeometry(0, 0, 1440, 900);
        EXPECT_TRUE(waitUntil([&] { return sheet.size() == c.designed && inside(window, sheet); })) << where(window, sheet);
    }
}

} // namespace
} // namespace korvane::desktop
