#include "DesignTesting.hpp"

#include "Views/DesignSystem/Charts/BubblePlot.hpp"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;

namespace {

#define EXPECT_COLOR(actual, expected, tolerance)                                                              \
    EXPECT_PRED3(near, actual, expected, tolerance) << "got " << describe(actual) << ", wanted " << describe(expected)

std::vector<BubblePoint> projects()
{
    return {
        {"api", 12, 6e9, KVKindColor::danger, true, "api, 6 GB", {"api", "6 GB", "12 days"}},
        {"web", 200, 1.5e9, KVKindColor::apps, false, "web, 1.5 GB", {"web", "1.5 GB"}},
        {"docs", 40, 0, KVKindColor::free, false, "docs, 0 KB", {}},
    };
}

QPoint centreOf(const BubblePlot& plot, const BubblePoint& point)
{
    const auto position = plot.scale().position({point.x, point.y});
    return position ? QPointF(position->x, position->y).toPoint() : QPoint();
}

void leave(QWidget& widget)
{
    QEvent leaving(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leaving);
}

} // namespace

TEST(ChartBubble, RendersBubblesByTheirSizeAndSelectionOverTheZone)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        const QColor background = kvColor(KVSystemColor::windowBackground);
        const QColor zone = over(kvColor(KVColor::accent, 0.08), background);
        BubblePlot plot(projects(), 90, QStringLiteral("Idle for 3 months"), 320, {});
        const QImage image = render(plot, QSize(640, 320), QStringLiteral("chart-bubble-") + QString::fromStdString(name(appearance)));
        const auto points = projects();

        // The selected bubble: strong fill with a white ring inside its edge, √1660 across.
        const QPoint api = centreOf(plot, points[0]);
        EXPECT_COLOR(image.pixelColor(api), over(kvColor(KVKindColor::danger, 0.9), background), 3);
        // The row that lies wholly within the 2-point ring at the top of the circle.
        const double top = plot.scale().position({points[0].x, points[0].y})->y - std::sqrt(1660.0) / 2;
        EXPECT_COLOR(image.pixelColor(api.x(), static_cast<int>(std::ceil(top))), QColor(Qt::white), 6);

        // An unselected bubble inside the zone: light fill over the zone's shade.
        const QPoint web = centreOf(plot, points[1]);
        EXPECT_COLOR(image.pixelColor(web), over(kvColor(KVKindColor::apps, 0.4), zone), 3);
        EXPECT_COLOR(image.pixelColor(web.x(), web.y() - 20), zone, 3);

        // Before the zone's start the plot is unshaded; the zone spans to the right edge.
        const auto zoneLeft = plot.scale().xPosition(90);
        ASSERT_TRUE(zoneLeft);
        EXPECT_COLOR(image.pixelColor(static_cast<int>(*zoneLeft) - 30, 200), background, 3);
        EXPECT_COLOR(image.pixelColor(static_cast<int>(*zoneLeft) + 3, 200), zone, 3);
        EXPECT_COLOR(image.pixelColor(static_cast<int>(plot.scale().plot.maxX()) - 2, 200), zone, 3);
    }
}

TEST(ChartBubble, HoverAndClickPickTheNearestBubbleWithinFortyPoints)
{
    std::vector<QString> toggled;
    BubblePlot plot(projects(), 90, QStringLiteral("Idle"), 320, [&](const QString& id) { toggled.push_back(id); });
    plot.resize(640, 320);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    QSignalSpy spy(&plot, &BubblePlot::hoveredChanged);
    const auto points = projects();
    const QPoint web = centreOf(plot, points[1]);

    QTest::mouseMove(&plot, web + QPoint(0, 39));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(plot.hovered(), QStringLiteral("web"));
    // Its tooltip stands above it, inside the chart.
    const QRectF tip = plot.tooltipRect();
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_LT(tip.bottom(), web.y());
    EXPECT_GE(tip.top(), 0);

    QTest::mouseMove(&plot, web + QPoint(0, 41));
    EXPECT_EQ(plot.hovered(), std::nullopt);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, web + QPoint(0, 41));
    EXPECT_TRUE(toggled.empty());

    QTest::mouseClick(&plot, Qt::LeftButton, {}, web + QPoint(3, 3));
    // A selected bubble is toggled the same way; the plot changes no selection itself.
    QTest::mouseClick(&plot, Qt::LeftButton, {}, centreOf(plot, points[0]));
    EXPECT_EQ(toggled, (std::vector<QString>{"web", "api"}));
    EXPECT_TRUE(plot.points()[0].isSelected);

    // A bubble without detail is hovered but shows no tooltip.
    QTest::mouseMove(&plot, centreOf(plot, points[2]));
    EXPECT_EQ(plot.hovered(), QStringLiteral("docs"));
    EXPECT_TRUE(plot.tooltipRect().isEmpty());

    leave(plot);
    EXPECT_EQ(plot.hovered(), std::nullopt);
    EXPECT_EQ(spy.last().at(0).value<std::optional<QString>>(), std::nullopt);
}

TEST(ChartBubble, TheTooltipIsDrawnAndBubblesAreReadByTheirLabels)
{
    ThemeScope scope(KVAppearance::light);
    BubblePlot plot(projects(), std::nullopt, {}, 320, {});
    plot.setHovered(QStringLiteral("api"));
    const QImage image = render(plot, QSize(640, 320), QStringLiteral("chart-bubble-tooltip"));
    // Taking the plot off the screen made the pointer leave it.
    EXPECT_EQ(plot.hovered(), std::nullopt);
    plot.setHovered(QStringLiteral("api"));
    const QRectF tip = plot.tooltipRect();
    ASSERT_FALSE(tip.isEmpty());
    // Away from its text, the tooltip shows its material.
    EXPECT_COLOR(image.pixelColor(QPointF(tip.right() - 12, tip.bottom() - 4).toPoint()),
                 over(kvColor(KVSystemColor::barMaterial), kvColor(KVSystemColor::windowBackground)), 4);

    // No zone and a largest age of 200: the marks up to 6 months.
    EXPECT_EQ(plot.domain().xMax, 200);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&plot);
    ASSERT_EQ(accessible->childCount(), 3);
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), QStringLiteral("web, 1.5 GB"));
    EXPECT_TRUE(accessible->child(0)->state().selected);
}

// The plot is one Tab stop: the arrows, Home and End walk its bubbles from left to right, Space and
// Return do what a click does, the keyboard's bubble is ringed in the accent in both themes, and a
// screen reader meets each bubble as a button it can press.
TEST(ChartBubble, TheKeyboardWalksTheBubblesLeftToRightAndPressesThem)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        SCOPED_TRACE(name(appearance));
        std::vector<QString> toggled;
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* before = new QLineEdit(&host);
        auto* plot = new BubblePlot(projects(), std::nullopt, {}, 320, [&](const QString& id) { toggled.push_back(id); }, &host);
        auto* after = new QLineEdit(&host);
        column->addWidget(before);
        column->addWidget(plot);
        column->addWidget(after);
        host.resize(640, 420);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), plot);
        // Ages 12, 40 and 200 days: api, docs, web.
        EXPECT_EQ(plot->current(), QStringLiteral("api"));
        // The keyboard's card: api is the largest, at the top, so its card stands below it, off the bubble and its ring.
        EXPECT_EQ(plot->hovered(), QStringLiteral("api"));
        const BubblePoint api = projects()[0];
        const double apiRadius = korvane::charts::BubbleLayout::diameter(api.y, plot->domain().yMax) / 2 + 4;
        const QPointF apiCentre = centreOf(*plot, api);
        const QRectF card = plot->tooltipRect();
        ASSERT_FALSE(card.isEmpty());
        EXPECT_GT(card.top(), apiCentre.y() + apiRadius) << "the card covers the bubble";

        struct Step {
            Qt::Key key;
            const char* current;
        };
        for (const auto& [key, current] : {Step{Qt::Key_Right, "docs"}, Step{Qt::Key_Down, "web"}, Step{Qt::Key_Right, "web"},
                                          Step{Qt::Key_Home, "api"}, Step{Qt::Key_Left, "api"}, Step{Qt::Key_End, "web"},
                                          Step{Qt::Key_Up, "docs"}}) {
            QTest::keyClick(plot, key);
            EXPECT_EQ(plot->current(), QString::fromUtf8(current)) << QKeySequence(key).toString().toStdString();
        }
        // The keyboard shows what hovering would.
        EXPECT_EQ(plot->hovered(), QStringLiteral("docs"));
        QTest::keyClick(plot, Qt::Key_Space);
        QTest::keyClick(plot, Qt::Key_End);
        QTest::keyClick(plot, Qt::Key_Return);
        QTest::keyClick(plot, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(toggled, (std::vector<QString>{"docs", "web", "web"}));

        // The ring round the keyboard's bubble, just outside its edge.
        const BubblePoint web = projects()[1];
        const QPoint centre = centreOf(*plot, web);
        const double radius = korvane::charts::BubbleLayout::diameter(web.y, plot->domain().yMax) / 2;
        const QImage image = plot->grab().toImage();
        const QColor ring = image.pixelColor(QPointF(centre.x() - radius - 3, centre.y()).toPoint());
        EXPECT_COLOR(ring, kvColor(KVColor::accent), 40);

        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(plot);
        ASSERT_EQ(chart->childCount(), 3);
        QAccessibleInterface* docs = chart->child(2);
        EXPECT_EQ(docs->text(QAccessible::Name), QStringLiteral("docs, 0 KB"));
        EXPECT_EQ(docs->role(), QAccessible::Button);
        EXPECT_TRUE(chart->child(1)->state().focused);
        EXPECT_EQ(chart->focusChild(), chart->child(1));
        ASSERT_NE(docs->actionInterface(), nullptr);
        EXPECT_TRUE(docs->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        docs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(toggled.back(), QStringLiteral("docs"));
        EXPECT_EQ(plot->current(), QStringLiteral("docs"));

        // One stop: Tab leaves the plot for what follows it.
        QTest::keyClick(plot, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
}
