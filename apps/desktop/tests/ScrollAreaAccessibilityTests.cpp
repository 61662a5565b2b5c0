#include "Support/ManualTime.hpp"

#include "Views/DesignSystem/KVLayout.hpp"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using testing::waitUntil;

// A reader counts a scroll area's children, the page changes and a scroll bar goes, then the
// reader asks for the child it counted: it gets nothing, never whatever lies past the list
// (that ended the application over AT-SPI).
TEST(ScrollAreaAccessibility, AChildAskedForPastTheEndAfterAScrollBarWentIsNothing)
{
    auto* area = kvScrollArea();
    std::unique_ptr<QScrollArea> owner(area);
    auto* content = new QWidget();
    content->setMinimumHeight(2000);
    area->setWidget(content);
    area->resize(400, 300);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area));
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->isVisible(); })) << "no scroll bar over a tall page";

    auto* spoken = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(spoken, nullptr);
    const int counted = spoken->childCount();
    ASSERT_GE(counted, 2) << "the viewport and the scroll bar";
    for (int i = 0; i < counted; ++i) {
        auto* child = spoken->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(spoken->indexOfChild(child), i);
    }

    // The page gets short: the scroll bar goes, and with it a child.
    content->setMinimumHeight(10);
    ASSERT_TRUE(waitUntil([&] { return !area->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(spoken->childCount(), counted - 1);
    for (int i = counted - 1; i < counted + 8; ++i) EXPECT_EQ(spoken->child(i), nullptr) << i;
    EXPECT_EQ(spoken->child(-1), nullptr);
}

} // namespace
} // namespace korvane::desktop
