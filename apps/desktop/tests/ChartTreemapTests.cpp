/*
 * Draws treemaps of known weights and checks sizes, indexes and pixels against rectangles worked
 * out by hand. The draw callback receives an item's index and the size left for its cell, with the
 * painter's origin already moved to the cell's corner. The first test compares the recorded sizes
 * and the rendered image with the expected layout; the second follows items that are too small
 * through the list of cells and the static paint call.
 */
#include "DesignTesting.hpp"

#include "Views/DesignSystem/Charts/TreemapView.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;

namespace {

const std::array<QColor, 7> cellColors{QColor(0xD0, 0x30, 0x30), QColor(0x30, 0xA0, 0x30), QColor(0x30, 0x50, 0xD0),
                                       QColor(0xC0, 0xA0, 0x20), QColor(0x90, 0x30, 0xB0), QColor(0x20, 0xA0, 0xB0),
                                       QColor(0xE0, 0x70, 0x10)};

} // namespace

TEST(ChartTreemap, CellsArePaintedAtTheLayoutsRectanglesInsetByHalfTheSpacing)
{
    ThemeScope scope(KVAppearance::light);
    std::map<std::size_t, QSizeF> painted;
    // The seven sizes of the worked example, in a view 100 times as large.
    TreemapView view({6, 6, 4, 3, 2, 2, 1}, 4, [&](QPainter& painter, std::size_t index, QSizeF size) {
        painted[index] = size;
        painter.fillRect(QRectF(QPointF(0, 0), size), cellColors[index]);
    });
    const QImage image = render(view, QSize(600, 400), QStringLiteral("chart-treemap"));
    const QColor background = kvColor(KVSystemColor::windowBackground);

    // The weights add up to 24 over 240000 square pixels, so one unit is worth 10000. Each 6 takes
    // 300 x 200; the 4 and the 3 share a strip 70000 / 300 = 700/3 high, in which the 4 is 40000 /
    // (700/3) = 1200/7 wide.
    const std::vector<QRectF> expected{{0, 0, 300, 200},         {0, 200, 300, 200},
                                       {300, 0, 1200.0 / 7, 700.0 / 3}, {3300.0 / 7, 0, 900.0 / 7, 700.0 / 3},
                                       {300, 700.0 / 3, 120, 500.0 / 3}, {420, 700.0 / 3, 120, 500.0 / 3},
                                       {540, 700.0 / 3, 60, 500.0 / 3}};
    ASSERT_EQ(painted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QRectF cell = expected[i].adjusted(2, 2, -2, -2);
        EXPECT_NEAR(painted[i].width(), cell.width(), 1e-9);
        EXPECT_NEAR(painted[i].height(), cell.height(), 1e-9);
        const QPoint middle = cell.center().toPoint();
        EXPECT_EQ(image.pixelColor(middle), cellColors[i]) << "cell " << i;
        // Just inside the cell's own corner, and in the gap beside it.
        EXPECT_EQ(image.pixelColor(static_cast<int>(std::ceil(cell.left())) + 1, middle.y()), cellColors[i]);
        // A cell laid out from 300 is painted from 302, so column 301 still shows the background.
        EXPECT_EQ(image.pixelColor(static_cast<int>(expected[i].left()) + 1, middle.y()), background) << "cell " << i;
    }
}

TEST(ChartTreemap, ItemsTooSmallForTheSpacingAreNotDrawn)
{
    struct Item {
        std::string name;
        unsigned long long bytes;
    };
    const std::vector<Item> items{{"big", 1'000'000}, {"empty", 0}, {"crumb", 10}};
    std::vector<std::size_t> drawn;
    TreemapView view({}, 4, [&](QPainter&, std::size_t index, QSizeF) { drawn.push_back(index); });
    view.setItems(items, [](const Item& item) { return item.bytes; });
    view.resize(200, 100);
    // Zero and tiny values are kept, so a cell's index still points into the items as they were
    // given.
    ASSERT_EQ(view.values(), (std::vector<double>{1'000'000, 0, 10}));

    // The crumb's share of 20000 square pixels is about 0.2, less than the spacing alone takes.
    const auto cells = view.cells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].index, 0u);

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TreemapView::paint(painter, QSizeF(200, 100), view.values(), 4,
                       [&](QPainter&, std::size_t index, QSizeF) { drawn.push_back(index); });
    // The view is neither shown nor rendered here, so the single entry comes from the static call.
    EXPECT_EQ(drawn, std::vector<std::size_t>{0});
}
