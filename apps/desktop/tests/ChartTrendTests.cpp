/*
 * Renders trend charts and sparklines to images and sends them pointer events, then checks pixels,
 * read-out labels and selection signals. Pixel positions are taken from the chart's own scale, so
 * a check follows a date and a value rather than fixed coordinates; the sparkline's columns are
 * worked out from its width instead. Points lie at noon UTC on numbered days, and tests that read
 * day names hold the process in UTC meanwhile. Signal spies are attached after the window is
 * exposed and before the pointer moves.
 */
#include "DesignTesting.hpp"

#include "Views/DesignSystem/Charts/Sparkline.hpp"
#include "Views/DesignSystem/Charts/TrendChart.hpp"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;
using korvane::charts::TrendMarker;
using korvane::charts::TrendPoint;
using korvane::records::Date;

namespace {

// Both colours are evaluated a second time for the message when the check fails, so pass
// expressions without side effects.
#define EXPECT_COLOR(actual, expected, tolerance)                                                              \
    EXPECT_PRED3(near, actual, expected, tolerance) << "got " << describe(actual) << ", wanted " << describe(expected)

// Noon of day `n` after 4 March 2024, in UTC.
Date noon(int n)
{
    // Day 0 is 1709553600, so day 2 is noon on 6 March and day 8 noon on 12 March, the dates the
    // read-outs are compared with.
    return Date::fromUnix(1709553600.0 + n * 86400.0);
}

// The read-out names days in the zone the charts draw in.
class UtcZone {
public:
    // Changes the environment of the whole process, so an instance has to outlive the charts whose
    // labels are checked.
    UtcZone()
    {
        const char* zone = std::getenv("TZ");
        // The value is copied because the pointer from getenv need not survive the setenv below.
        if (zone) saved_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        // An unset TZ is removed again rather than set to an empty string, which the C library
        // would not read as the system's local zone.
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Day 2 drops to 1.5 MB so that a read-out has to change its unit, and days 3 and 4 are equal so
// that the line runs flat to the right of day 3.
std::vector<TrendPoint> measured()
{
    return {{noon(0), 20e9}, {noon(1), 24e9}, {noon(2), 1'500'000}, {noon(3), 30e9}, {noon(4), 30e9}};
}

// Both values are equal, which keeps the forecast flat: a pixel just right of day 5 is still at
// the height of 45e9.
std::vector<TrendPoint> projected()
{
    return {{noon(5), 45e9}, {noon(8), 45e9}};
}

// Whether a thin antialiased line in `expected` was drawn across the pixel column `x` at
// height `y`: one of the rows it covers has moved a good part of the way toward its colour.
bool lineDrawn(const QImage& image, int x, double y, const QColor& expected, const QColor& background)
{
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // A line one pixel thick at y = 10.0 is spread half over row 9 and half over row 10, leaving
    // about half the distance to the full colour, which passes the 0.8 limit. At y = 10.3 row 10
    // holds most of it.
    for (const int row : {static_cast<int>(std::floor(y - 0.5)), static_cast<int>(std::floor(y))}) {
        if (distance(image.pixelColor(x, row), expected) < 0.8 * distance(background, expected)) return true;
    }
    return false;
}

std::optional<QString> lastLabel(const QSignalSpy& spy)
{
    // The spy must hold at least one signal, since last() on an empty list is not allowed.
    return spy.last().at(0).value<std::optional<QString>>();
}

// sendEvent delivers before it returns, so a test can read the spy or the chart right after this
// call.
void leave(QWidget& widget)
{
    QEvent leaving(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leaving);
}

} // namespace

TEST(ChartTrend, RendersSeriesForecastThresholdAndMarkers)
{
    UtcZone zone;
    for (KVAppearance appearance : allAppearances) {
        // The appearance is set before any colour is looked up, so the expected colours and the
        // rendering belong to the same theme.
        ThemeScope scope(appearance);
        const QColor background = kvColor(KVSystemColor::windowBackground);
        TrendChart chart(measured(), projected(), {{noon(1), 24e9, "Cleaned Docker"}}, 50e9, KVKindColor::free, 180);
        const QImage image = render(chart, QSize(480, 180), QStringLiteral("chart-trend-") + QString::fromStdString(name(appearance)));
        const auto scale = chart.scale();
        ASSERT_TRUE(scale);

        // The measured line passes through its points; the marker sits on top of it.
        const QPoint third(static_cast<int>(scale->x(noon(3))), static_cast<int>(scale->y(30e9)));
        EXPECT_COLOR(image.pixelColor(third), kvColor(KVKindColor::free), 12);
        const QPoint marker(static_cast<int>(scale->x(noon(1))), static_cast<int>(scale->y(24e9)));
        EXPECT_COLOR(image.pixelColor(marker), kvColor(KVColor::accent), 12);

        // The flat forecast starts with a dash in the warning colour.
        const QPoint forecast(static_cast<int>(scale->x(noon(5))) + 2, static_cast<int>(scale->y(45e9)));
        EXPECT_COLOR(image.pixelColor(forecast), kvColor(KVKindColor::warning), 12);

        // The threshold's dashes start at the plot's left edge.
        const QColor rule = over(kvColor(KVKindColor::danger, 0.5), background);
        EXPECT_TRUE(lineDrawn(image, 2, scale->y(50e9), rule, background));
        // Under the series the area is filled; above the threshold, between grid lines, nothing is.
        EXPECT_FALSE(near(image.pixelColor(static_cast<int>(scale->x(noon(3))), static_cast<int>(scale->y(15e9))), background, 4));
        const QRectF plot = chart.plotRect();
        // Between 10 and 80 of the 480 pixels stay free to the right of the plot.
        EXPECT_GT(plot.right(), 400);
        EXPECT_LT(plot.right(), 470);
    }
}

TEST(ChartTrend, HoverReadsOutTheNearestPointAndClearsOnLeaving)
{
    UtcZone zone;
    for (const bool showsDates : {true, false}) {
        SCOPED_TRACE(showsDates ? "with dates" : "without dates");
        TrendChart chart(measured(), projected(), {}, std::nullopt, KVKindColor::free, 160, {}, showsDates);
        chart.resize(480, 160);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        QSignalSpy spy(&chart, &TrendChart::hoverLabelChanged);
        const auto scale = chart.scale();
        ASSERT_TRUE(scale);
        const int y = 40;

        QTest::mouseMove(&chart, QPoint(static_cast<int>(scale->x(noon(2))), y));
        // How many signals one move causes is left open; the label carried by the last one is what
        // counts.
        ASSERT_GE(spy.count(), 1);
        EXPECT_EQ(lastLabel(spy), QStringLiteral("Mar 6 \u00B7 1.5 MB"));
        EXPECT_EQ(chart.hoveredDate().has_value(), true);

        // Day 8 is the last date in the data, so the pointer stops one pixel before it. Day 5 is
        // much farther away, so day 8 is still the nearest point, and a forecast point is read out
        // like a measured one.
        QTest::mouseMove(&chart, QPoint(static_cast<int>(scale->x(noon(8))) - 1, y));
        EXPECT_EQ(lastLabel(spy), QStringLiteral("Mar 12 \u00B7 45 GB"));

        leave(chart);
        EXPECT_EQ(lastLabel(spy), std::nullopt);
        EXPECT_FALSE(chart.hoveredDate());
    }
}

TEST(ChartTrend, WithoutSeriesOnlyTheRuleIsDrawnAndNothingIsReadOut)
{
    ThemeScope scope(KVAppearance::light);
    const QColor background = kvColor(KVSystemColor::windowBackground);
    TrendChart chart({}, {}, {}, 0.0, KVKindColor::free, 120, [](double value) { return QString::number(value); });
    const QImage image = render(chart, QSize(300, 120), QStringLiteral("chart-trend-empty"));
    // Without points there is no scale, so the rule's height is taken from the plot rectangle
    // instead.
    EXPECT_FALSE(chart.scale());
    // A threshold of 0 still draws its rule, at the bottom of the 0 to 1 axis.
    const QRectF plot = chart.plotRect();
    const QColor rule = over(kvColor(KVKindColor::danger, 0.5), background);
    EXPECT_TRUE(lineDrawn(image, 2, plot.bottom(), rule, background));

    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QSignalSpy spy(&chart, &TrendChart::hoverLabelChanged);
    QTest::mouseMove(&chart, QPoint(100, 50));
    leave(chart);
    // The label was empty from the start, so neither the move nor the leaving changes it and no
    // signal is due.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(chart.hoverLabel());
}

TEST(ChartTrend, MarkersAreReadByTheirLabels)
{
    TrendChart chart(measured(), {}, {{noon(1), 24e9, "Cleaned Docker"}, {noon(3), 30e9, "Autopilot"}}, std::nullopt,
                     KVKindColor::free, 160);
    chart.resize(480, 160);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chart);
    // Each marker is one accessible child, in the order the markers were given. Qt keeps the
    // interface in its own cache, so the test does not delete it.
    ASSERT_EQ(accessible->childCount(), 2);
    EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), QStringLiteral("Cleaned Docker"));
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), QStringLiteral("Autopilot"));
}

TEST(ChartSparkline, SpansItsFullHeightAndSelectsOnlyWhenBound)
{
    ThemeScope scope(KVAppearance::light);
    // Four points over 300 pixels lie at columns 0, 100, 200 and 300, so the 110 is at column 100
    // and the 100 at column 200.
    const std::vector<TrendPoint> week{{noon(0), 104}, {noon(1), 110}, {noon(2), 100}, {noon(3), 106}};
    const QColor line = kvColor(KVKindColor::free);

    Sparkline plain(week, KVKindColor::free, 40);
    const QImage image = render(plain, QSize(300, 40), QStringLiteral("chart-sparkline"));
    // 110 touches the top and 100 the bottom: zero is not in the domain.
    EXPECT_COLOR(image.pixelColor(100, 1), line, 12);
    EXPECT_COLOR(image.pixelColor(200, 38), line, 12);
    // The lowest value sits at 39 in a height of 40, one pixel above the bottom edge.
    EXPECT_DOUBLE_EQ(plain.scale().y(100), 39);

    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    QSignalSpy unbound(&plain, &Sparkline::selectionChanged);
    QTest::mouseMove(&plain, QPoint(150, 20));
    EXPECT_EQ(unbound.count(), 0);
    EXPECT_FALSE(plain.selection());
    plain.hide();

    Sparkline bound(week, KVKindColor::free, 40, true);
    bound.resize(300, 40);
    bound.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bound));
    QSignalSpy spy(&bound, &Sparkline::selectionChanged);
    QTest::mouseMove(&bound, QPoint(200, 20));
    ASSERT_EQ(spy.count(), 1);
    const auto selected = spy.last().at(0).value<std::optional<Date>>();
    ASSERT_TRUE(selected);
    // Column 200 is exactly day 2; the tolerance of one second absorbs rounding between pixels and
    // time.
    EXPECT_NEAR(selected->timeIntervalSince(noon(2)), 0, 1);
    leave(bound);
    EXPECT_FALSE(spy.last().at(0).value<std::optional<Date>>());

    // A selected date is marked by a rule.
    bound.setSelection(noon(2).addingTimeInterval(-43200));
    const QImage ruled = render(bound, QSize(300, 40), QStringLiteral("chart-sparkline-selected"));
    // Twelve hours before day 2 is halfway between columns 100 and 200. The line passes column 150
    // near mid-height, so row 3 shows the rule alone, and the plain image taken earlier proves
    // that the spot is otherwise background.
    EXPECT_FALSE(near(ruled.pixelColor(150, 3), kvColor(KVSystemColor::windowBackground), 2));
    EXPECT_TRUE(near(image.pixelColor(150, 3), kvColor(KVSystemColor::windowBackground), 2));
}
