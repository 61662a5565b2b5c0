/*
 * Checks how a ring chart and a proportion bar draw their parts, answer the pointer and keyboard,
 * and present themselves to a screen reader. The drawing tests render a widget and sample single
 * pixels whose places are worked out by hand from the part values, so a change to the parts or to
 * a widget's size moves the points to sample. The input tests send events to a shown widget and
 * read the result from a signal spy, whose count also proves that nothing more was emitted. Parts
 * are identified by their id throughout, and an empty optional means that nothing is selected.
 */
#include "DesignTesting.hpp"

#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/Charts/RingChart.hpp"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;

namespace {

// A macro, so that a failure is reported at the line of the check itself. The colours are
// evaluated again to build the failure message, so pass expressions without side effects.
#define EXPECT_COLOR(actual, expected, tolerance)                                                              \
    EXPECT_PRED3(near, actual, expected, tolerance) << "got " << describe(actual) << ", wanted " << describe(expected)

// The negative part counts as zero, which leaves a total of 4: "a" covers 0 to 90 degrees, "b" 90
// to 180 and "c" 180 to 360, while "d" gets no sector. The angles sampled in the ring tests rest
// on these values.
std::vector<ChartPart> ringParts()
{
    return {{"a", "Apps", 1, KVKindColor::apps}, {"b", "Docker", 1, KVKindColor::docker},
            {"c", "Free", 2, KVKindColor::free}, {"d", "Broken", -4, KVKindColor::danger}};
}

// A point `fraction` of the radius out from the middle of a 260-point ring, `degrees` clockwise from the top.
QPoint onRing(double fraction, double degrees)
{
    const double angle = degrees * std::numbers::pi / 180;
    // Sine drives x and cosine is subtracted from y because the angle starts at the top and screen
    // y grows downwards. For example, 0.84 at 270 degrees gives x = 130 - 109.2 and y = 130, which
    // rounds to (21, 130).
    return QPointF(130 + 130 * fraction * std::sin(angle), 130 - 130 * fraction * std::cos(angle)).toPoint();
}

// Needs at least one recorded signal, since last() must not be called on an empty spy. Check the
// count as well where a stale emission could pass for a new one.
std::optional<QString> lastSelection(const QSignalSpy& spy)
{
    return spy.last().at(0).value<std::optional<QString>>();
}

} // namespace

TEST(ChartRing, RendersTheRingWithTheSelectedPartStandingOut)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        const QColor background = kvColor(KVSystemColor::windowBackground);
        const QColor apps = kvColor(KVKindColor::apps);
        const QColor docker = kvColor(KVKindColor::docker);
        const QColor free = kvColor(KVKindColor::free);

        // Thickness 0.2: unselected parts from 0.74 to 0.94 of the radius.
        RingChart ring(ringParts(), 0.2, new QLabel(QStringLiteral("1 TB")));
        const QImage plain = render(ring, QSize(260, 260), QStringLiteral("chart-ring-") + QString::fromStdString(name(appearance)));
        // 0.84 is the middle of the band and each angle is the middle of its sector, so
        // antialiased edges stay out of the samples. 0.70 and 0.97 fall just inside and just
        // outside the band.
        EXPECT_COLOR(plain.pixelColor(onRing(0.84, 45)), apps, 2);
        EXPECT_COLOR(plain.pixelColor(onRing(0.84, 135)), docker, 2);
        EXPECT_COLOR(plain.pixelColor(onRing(0.84, 270)), free, 2);
        EXPECT_COLOR(plain.pixelColor(onRing(0.70, 45)), background, 2);
        EXPECT_COLOR(plain.pixelColor(onRing(0.97, 45)), background, 2);

        ring.setSelection(QStringLiteral("a"));
        const QImage selected = render(ring, QSize(260, 260), QStringLiteral("chart-ring-selected-") + QString::fromStdString(name(appearance)));
        // The selected sector reaches past 0.94, so 0.97 now shows its colour, while the same
        // radius over "b" is still background and "b" itself is drawn at half opacity.
        EXPECT_COLOR(selected.pixelColor(onRing(0.97, 45)), apps, 2);
        EXPECT_COLOR(selected.pixelColor(onRing(0.97, 135)), background, 2);
        EXPECT_COLOR(selected.pixelColor(onRing(0.84, 135)), over(kvColor(KVKindColor::docker, 0.5), background), 3);

        // A selection that names no part dims every sector at the unselected radius.
        ring.setSelection(QStringLiteral("gone"));
        const QImage none = render(ring, QSize(260, 260), QStringLiteral("chart-ring-unknown-selection"));
        EXPECT_COLOR(none.pixelColor(onRing(0.84, 45)), over(kvColor(KVKindColor::apps, 0.5), background), 3);
        EXPECT_COLOR(none.pixelColor(onRing(0.97, 45)), background, 2);
    }
}

TEST(ChartRing, PressingAndDraggingSelectsThePartUnderThePointer)
{
    RingChart ring(ringParts(), 0.2);
    ring.resize(260, 260);
    ring.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring));
    // Attached once the ring is on screen, so the counts below cover the gesture alone.
    QSignalSpy spy(&ring, &RingChart::selectionChanged);

    QTest::mousePress(&ring, Qt::LeftButton, {}, onRing(0.84, 135));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastSelection(spy), QStringLiteral("b"));
    ASSERT_TRUE(ring.rawAngle());
    // The raw angle is measured in the parts' own units, not in degrees: 135 of 360 degrees of a
    // total of 4 is 1.5. One pixel at this radius shifts it by about 0.006, well within the
    // tolerance.
    EXPECT_NEAR(*ring.rawAngle(), 1.5, 0.02);

    // 300 degrees is 3.33 of 4, inside "c", which runs from 2 to 4. The release at the same point
    // emits nothing more, hence the count of 2.
    QTest::mouseMove(&ring, onRing(0.84, 300));
    EXPECT_EQ(lastSelection(spy), QStringLiteral("c"));
    QTest::mouseRelease(&ring, Qt::LeftButton, {}, onRing(0.84, 300));
    // The gesture's end keeps the selection.
    EXPECT_FALSE(ring.rawAngle());
    EXPECT_EQ(ring.selection(), QStringLiteral("c"));
    EXPECT_EQ(spy.count(), 2);

    // The hole in the middle is not the ring.
    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(130, 130));
    EXPECT_EQ(spy.count(), 2);
}

TEST(ChartRing, EveryPartIsReadWithItsPlottedSize)
{
    RingChart ring(ringParts(), 0.2);
    ring.resize(260, 260);
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&ring);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->childCount(), 4);
    // The part of -4 stays in the list as a child although it has no sector, and is read with the
    // zero it is plotted as.
    const struct {
        const char* name;
        const char* value;
    } expected[]{{"Apps", "1 byte"}, {"Docker", "1 byte"}, {"Free", "2 bytes"}, {"Broken", "0 KB"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart->child(i)->text(QAccessible::Name), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(chart->child(i)->text(QAccessible::Value), QString::fromLatin1(expected[i].value));
    }
    EXPECT_EQ(chart->indexOfChild(chart->child(2)), 2);
}

namespace {

// The widths differ on purpose: one part nearly fills the bar, one is about 3 points wide and one
// is zero.
std::vector<ChartPart> barParts()
{
    return {{"a", "Apps", 100, KVKindColor::apps}, {"b", "Docker", 1, KVKindColor::docker},
            {"c", "Caches", 0, KVKindColor::free}};
}

} // namespace

TEST(ChartProportionBar, RendersSharesWithMinimumsRoundEndsAndDimming)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        const QColor background = kvColor(KVSystemColor::windowBackground);

        // 300 points wide: 296 × 100 ÷ 101, the 2-point gap, then 296 ÷ 101 for the 1.
        ProportionBar bar(barParts(), 12, true);
        const QImage image = render(bar, QSize(300, 12), QStringLiteral("chart-bar-") + QString::fromStdString(name(appearance)));
        // The 296 is the width less two gaps between three segments. The first segment ends at
        // 293.07 and the second runs from 295.07 to 298, so pixel 294 lies wholly in the gap and
        // pixel 296 wholly in the second segment.
        EXPECT_COLOR(image.pixelColor(150, 6), kvColor(KVKindColor::apps), 2);
        EXPECT_COLOR(image.pixelColor(294, 6), background, 2);
        EXPECT_COLOR(image.pixelColor(296, 6), kvColor(KVKindColor::docker), 2);
        // Semicircular ends.
        EXPECT_COLOR(image.pixelColor(0, 0), background, 2);
        // The ends have a radius of 6 here. The middle of a corner pixel is 5.5 across and 5.5
        // down from the end's centre, about 7.8 away, so it stays background.
        EXPECT_COLOR(image.pixelColor(299, 11), background, 2);

        bar.setSelection(QStringLiteral("b"));
        const QImage dimmed = render(bar, QSize(300, 12), QStringLiteral("chart-bar-selected"));
        EXPECT_COLOR(dimmed.pixelColor(150, 6), over(kvColor(KVKindColor::apps, 0.4), background), 3);
        EXPECT_COLOR(dimmed.pixelColor(296, 6), kvColor(KVKindColor::docker), 2);

        // A bar that cannot be selected never dims.
        ProportionBar fixed(barParts(), 12, false);
        fixed.setSelection(QStringLiteral("b"));
        const QImage plain = render(fixed, QSize(300, 12), QStringLiteral("chart-bar-fixed"));
        EXPECT_COLOR(plain.pixelColor(150, 6), kvColor(KVKindColor::apps), 2);
    }
}

TEST(ChartProportionBar, ClicksAndKeysToggleTheSelection)
{
    ProportionBar bar(barParts(), 12, true);
    bar.resize(300, 12);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy spy(&bar, &ProportionBar::selectionChanged);

    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 6));
    EXPECT_EQ(lastSelection(spy), QStringLiteral("a"));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(296, 6));
    EXPECT_EQ(lastSelection(spy), QStringLiteral("b"));
    // A second click on the selected segment clears the selection, which is emitted as an empty
    // optional.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(296, 6));
    EXPECT_EQ(lastSelection(spy), std::nullopt);
    // The gap between segments is no segment.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(294, 6));
    EXPECT_EQ(spy.count(), 3);

    bar.setFocus();
    QTest::keyClick(&bar, Qt::Key_Left);
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_EQ(lastSelection(spy), QStringLiteral("a"));
    // Two steps right from "a" reach "c", so a part of zero size can still be selected from the
    // keyboard.
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(lastSelection(spy), QStringLiteral("c"));
}

// The keyboard's segment is ringed in the accent, as every other focus ring, in both themes; a
// selectable bar is read by the name its page gives it.
TEST(ChartProportionBar, TheKeyboardsRingIsTheAccentAndTheBarHasAName)
{
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        ThemeScope theme(appearance);
        SCOPED_TRACE(name(appearance));
        ProportionBar bar({{"a", "Apps", 100, KVSystemColor::secondaryLabel}}, 26, true);
        bar.setSpokenName(QStringLiteral("Apps by when you last used them"));
        bar.resize(300, 26);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        bar.activateWindow();
        bar.setFocus(Qt::TabFocusReason);
        // Window activation and focus arrive through the event loop, so the test waits for them
        // before it sends the key and grabs the picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar.hasFocus(); }));
        QTest::keyClick(&bar, Qt::Key_Left);
        const QImage image = bar.grab().toImage();
        // Halfway along the bar and one pixel below its top edge, where the ring runs over the
        // segment.
        const QColor ring = image.pixelColor(150, 1);
        const QColor accent = kvColor(KVColor::accent);
        // The sum of the three channel differences, from 0 for the same colour to 765. A ring off
        // by 20 in every channel gives 60 and fails.
        const int distance = std::abs(ring.red() - accent.red()) + std::abs(ring.green() - accent.green()) +
                             std::abs(ring.blue() - accent.blue());
        EXPECT_LT(distance, 60) << "the ring is " << ring.name().toStdString() << ", the accent " << accent.name().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name),
                  QStringLiteral("Apps by when you last used them"));
        bar.setParts({{"a", "Apps", 50, KVSystemColor::secondaryLabel}, {"b", "Docker", 50, KVKindColor::docker}});
        EXPECT_EQ(bar.accessibleName(), QStringLiteral("Apps by when you last used them")) << "new parts keep the name";
    }
}

TEST(ChartProportionBar, SegmentsAreButtonsOnlyWhenTheBarIsSelectable)
{
    ProportionBar selectable(barParts(), 12, true);
    selectable.resize(300, 12);
    QSignalSpy spy(&selectable, &ProportionBar::selectionChanged);
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&selectable);
    ASSERT_EQ(chart->childCount(), 3);
    QAccessibleInterface* caches = chart->child(2);
    EXPECT_EQ(caches->text(QAccessible::Name), QStringLiteral("Caches, 0 KB"));
    EXPECT_EQ(caches->role(), QAccessible::Button);
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name), QStringLiteral("Apps, 100 bytes"));
    ASSERT_NE(caches->actionInterface(), nullptr);
    // Pressing through the accessible interface takes effect as a selection: the signal is emitted
    // and the child then reports itself selected.
    caches->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(lastSelection(spy), QStringLiteral("c"));
    EXPECT_TRUE(caches->state().selected);

    ProportionBar fixed(barParts(), 12, false);
    fixed.resize(300, 12);
    // Shown before the click, so that the missing signal is due to the bar not being selectable
    // and not to its being hidden.
    fixed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixed));
    QSignalSpy fixedSpy(&fixed, &ProportionBar::selectionChanged);
    QTest::mouseClick(&fixed, Qt::LeftButton, {}, QPoint(100, 6));
    EXPECT_EQ(fixedSpy.count(), 0);
    EXPECT_EQ(fixed.focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* combined = QAccessible::queryAccessibleInterface(&fixed);
    // With no segments to press, the bar is a single element whose name joins the labels and sizes
    // of its parts in order.
    EXPECT_EQ(combined->childCount(), 0);
    EXPECT_EQ(combined->text(QAccessible::Name), QStringLiteral("Apps, 100 bytes, Docker, 1 byte, Caches, 0 KB"));
}
