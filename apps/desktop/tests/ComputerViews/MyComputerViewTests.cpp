/*
 * Checks how MyComputerView turns one MyComputerInputs value into cards, rows, charts and dialogs,
 * and which signals it emits when they are clicked or typed at. Most tests build a Page from
 * fixture(), act on a child widget found by its object name, then compare texts, states or signal
 * counts. The expected figures (49 GB, 149 GB, 50 days, 0.4) follow from the amounts in fixture(),
 * so a change there means working them out again. Widgets can be replaced when inputs, mode or a
 * choice change, which is why tests call settle() and look them up again before reading them. A
 * tick or a clean-up leaves the view as a signal, and the test decides which inputs come next.
 */
#include "Views/MyComputer/MyComputerView.hpp"

#include "Computer/ComputerFixtures.hpp"
#include "ComputerViews/ViewTesting.hpp"
#include "AlertTesting.hpp"
#include "DesignTesting.hpp"
#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/Charts/RingChart.hpp"
#include "Views/DesignSystem/Charts/TrendChart.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"
#include "Views/MyComputer/SpaceMapTree.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using testing::child;
using testing::childrenStartingWith;
using testing::GB;
using testing::settle;
using testing::texts;

// A fixed moment handed to the view through setNow(), so ages such as the time since the map was
// scanned do not depend on the clock of the machine running the tests.
const records::Date now{800 * 86'400.0};

// Detail, symbol and action title are the same for the whole plan; tests tell items apart by id,
// which also ends up in the row's object name, as in mycomputer-plan-row-devdata-t0.
ComputerPlanItem planItem(std::string id, ComputerPlanTier tier, std::uint64_t bytes, ComputerPlanAction action, std::string title = "Item")
{
    return ComputerPlanItem{.id = std::move(id), .tier = tier, .title = std::move(title), .detail = "What it is.", .bytes = bytes,
                       .symbol = "shippingbox", .action = std::move(action), .actionTitle = "Open"};
}

// One consistent disk shared by the tests. It is built anew on each call, so a test can alter its
// copy, such as emptying the plan or setting isScanning, without touching another test.
MyComputerInputs fixture()
{
    MyComputerInputs inputs;
    inputs.paths = ComputerPaths::forHome("/home/me");
    // Sizes run 10, 9, 8, 7, 6, 5, 4 GB, which makes 49 GB of safe items. Seven items are also two
    // more than the five rows a collapsed tier shows, so the same loop feeds the Show More test.
    for (int index = 0; index < 7; ++index)
        inputs.plan.items.push_back(planItem("devdata-t" + std::to_string(index), ComputerPlanTier::safe, (10 - index) * GB,
                                             {ComputerPlanAction::CleanDeveloperData{"t" + std::to_string(index)}}));
    // Its action reveals a folder and cleans nothing, so this row has no working tick and its tier
    // offers no Select All.
    inputs.plan.items.push_back(planItem("folder-/home/me/Videos", ComputerPlanTier::review, 8 * GB,
                                         {ComputerPlanAction::Reveal{records::FileURL::directory("/home/me/Videos")}}));
    inputs.plan.items.push_back(planItem("apps-leftovers", ComputerPlanTier::apps, 3 * GB, {ComputerPlanAction::Apps{AppsFilter::leftovers()}}));
    // The measurement ids t0 to t6 match the ids carried by the CleanDeveloperData actions above;
    // keep both loops the same length.
    for (int index = 0; index < 7; ++index)
        inputs.measurements.push_back(testing::measurement("t" + std::to_string(index), {"/home/me/.cache/t"}, GB, GB));
    // Must come after the items are in the plan. The result holds the seven safe items and leaves
    // apps-leftovers out, so tests that need a Trash move insert that id themselves.
    inputs.selection = inputs.plan.defaultSelection();
    // 500 GB in total with 100 GB free gives the 20% shown in the ring's centre, and the 400 GB in
    // use passed to DiskBreakdown::make below.
    inputs.volume = VolumeStorage{500 * GB, 100 * GB};
    devdata::DiskMap map;
    // Videos takes 120 of the 300 GB of the home folder, the 0.4 the outline test expects. The two
    // children add up to 180 GB, so 120 GB of the home folder belongs to neither.
    map.roots = {testing::node("/home/me", 300 * GB,
                               {testing::node("/home/me/Videos", 120 * GB, {testing::node("/home/me/Videos/Trips", 80 * GB)}),
                                testing::node("/home/me/src", 60 * GB)}),
                 testing::node("/opt", 20 * GB, {testing::node("/opt/google", 20 * GB)})};
    map.fileCount = 120'000;
    map.scannedAt = now.addingTimeInterval(-120);
    inputs.map = map;
    inputs.breakdown = DiskBreakdown::make(map, {}, 400 * GB, inputs.paths);
    devdata::AppInventory inventory;
    // The folder name OldTool is what the confirmation dialog lists, and its 3 GB equals the size
    // of the apps-leftovers plan item. The two are set separately and have to agree.
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 3 * GB, std::nullopt}};
    inputs.inventory = inventory;
    // Samples go back in time from today: 100 GB free now, 102 GB yesterday, up to 138 GB nineteen
    // days ago. Free space thus falls by 2 GB a day, and 100 / 2 gives the forecast of 50 days.
    for (int day = 0; day < 20; ++day)
        inputs.freeSeries.push_back({now.addingTimeInterval(-day * 86'400.0), (100.0 + 2 * day) * 1e9});
    inputs.warningLevel = 20e9;
    inputs.lastScannedAt = now.addingTimeInterval(-600);
    return inputs;
}

// A shown view with its inputs in place. The constructor returns after the window is exposed and
// pending work has settled, so tests can measure geometry and click at once.
struct Page {
    MyComputerView view;
    explicit Page(KVViewMode mode = KVViewMode::map, MyComputerInputs inputs = fixture()) : view(mode)
    {
        // Set before the inputs, so that the first build from them already uses the fixed moment.
        view.setNow([] { return now; });
        view.setInputs(std::move(inputs));
        view.resize(1100, 1400);
        view.show();
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }
};

TEST(MyComputerViewTest, MapAndListModesReportTheStoredValue)
{
    Page page;
    EXPECT_TRUE(child(page.view, "mycomputer-disk-card"));
    EXPECT_TRUE(child(page.view, "mycomputer-free-space"));
    EXPECT_TRUE(child(page.view, "mycomputer-plan-cards"));
    EXPECT_FALSE(child(page.view, "mycomputer-tier-safe"));
    EXPECT_EQ(page.view.modeRawValue(), "map");
    // The key under which the mode is stored. Changing the string would make a mode saved earlier
    // unreachable, so the test pins it as it is.
    EXPECT_EQ(QString::fromStdString(std::string(MyComputer::modeKey)), "Korvane.myMacMode");

    QSignalSpy modes(&page.view, &MyComputerView::modeChanged);
    auto* picker = child<KVViewModePicker>(page.view, "mycomputer-mode");
    ASSERT_TRUE(picker);
    // Index 1 is the list button; the lookup relies on the order in which the picker creates its
    // buttons.
    picker->findChildren<QAbstractButton*>().at(1)->click();
    settle();
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(page.view.modeRawValue(), "list");
    EXPECT_FALSE(child(page.view, "mycomputer-disk-card"));
    EXPECT_TRUE(child(page.view, "mycomputer-tier-safe"));
    EXPECT_TRUE(child(page.view, "mycomputer-tier-review"));
    EXPECT_TRUE(child(page.view, "mycomputer-tier-apps"));
    EXPECT_TRUE(child(page.view, "mycomputer-space-map"));

    // The review card's link leads to the list as well.
    Page again;
    child<QToolButton>(again.view, "mycomputer-plan-link-review")->click();
    settle();
    EXPECT_EQ(again.view.mode(), KVViewMode::list);

    // An empty plan in list mode: the placeholder, then the folder map.
    auto empty = fixture();
    // Clears the plan but not the selection, which still holds the seven ids of the old plan. The
    // placeholder has to show even so.
    empty.plan = {};
    Page list(KVViewMode::list, empty);
    EXPECT_TRUE(child(list.view, "mycomputer-empty-plan"));
    EXPECT_TRUE(texts(list.view).contains("Nothing to clean right now"));
    EXPECT_TRUE(child(list.view, "mycomputer-space-map"));
}

TEST(MyComputerViewTest, CardFootersSitAtTheBottomOfCardsStretchedToTheirNeighbours)
{
    Page page;
    // How far a footer's bottom edge is from the bottom of the card it sits in.
    const auto gapBelow = [](QWidget* footer) {
        // Climbs the parents until it meets a KVCard, since a footer may sit several layouts deep
        // inside its card.
        QWidget* card = footer;
        while (card && !qobject_cast<KVCard*>(card)) card = card->parentWidget();
        EXPECT_TRUE(card) << footer->objectName().toStdString();
        // -1 would pass the EXPECT_LE checks of the callers; a missing card is reported by the
        // EXPECT_TRUE just above.
        if (!card) return -1;
        // Maps the footer's lower edge into the card's coordinates, because its own y() is
        // relative to its direct parent.
        const int bottom = footer->mapTo(card, QPoint(0, footer->height())).y();
        return card->height() - bottom;
    };

    // The kind card is as tall as the ring beside it; its one contributor leaves room the action must not float in.
    auto* action = child<QWidget>(page.view, "mycomputer-kind-action");
    ASSERT_TRUE(action);
    // One pixel of leeway over 24 absorbs rounding in the layout. A footer left floating under
    // short content in a stretched card would exceed it.
    EXPECT_LE(gapBelow(action), 24 + 1);

    // The plan cards take the tallest one's height; each footer stays at its card's bottom.
    for (const char* name : {"mycomputer-plan-clean-up", "mycomputer-plan-link-review", "mycomputer-plan-link-apps"}) {
        auto* footer = child<QWidget>(page.view, name);
        ASSERT_TRUE(footer) << name;
        EXPECT_LE(gapBelow(footer), 18 + 1) << name;
    }
}

TEST(MyComputerViewTest, RingAndChipsChooseTheKindCard)
{
    Page page;
    auto* kind = child(page.view, "mycomputer-kind-card");
    ASSERT_TRUE(kind);
    // The first measured part is current: the home folder's rest is documents here.
    const auto first = texts(*kind).first();
    auto* freeChip = child<KVChip>(page.view, "mycomputer-chip-free");
    ASSERT_TRUE(freeChip);
    EXPECT_FALSE(freeChip->isOn());
    QTest::mouseClick(freeChip, Qt::LeftButton);
    settle();
    // Looked up again after settle(): choosing a part can replace the chips, and the old pointer
    // could then dangle.
    freeChip = child<KVChip>(page.view, "mycomputer-chip-free");
    EXPECT_TRUE(freeChip->isOn());
    const auto freeTexts = texts(*child(page.view, "mycomputer-kind-card"));
    EXPECT_TRUE(freeTexts.contains("Available now"));
    EXPECT_TRUE(freeTexts.contains("After Clean Up"));
    EXPECT_TRUE(texts(*child(page.view, "mycomputer-ring-center")).contains("20% of disk"));

    // Pressing a sector of the ring picks its part.
    auto* ring = child<RingChart>(page.view, "mycomputer-ring");
    ASSERT_TRUE(ring);
    // A local copy, so that the reference to its first element stays valid while the ring is
    // pressed and perhaps replaced.
    const auto sectors = ring->sectors();
    const auto& target = sectors.front();
    const auto path = RingChart::sectorPath(target, ring->ringCenter());
    QPoint inside;
    // Finds a point inside the sector by trying every second pixel. The break leaves just the
    // inner loop; the isNull() test in the outer condition ends the search. QPoint(0, 0) counts as
    // null, so a hit at that very corner would read as not found.
    for (int y = 0; y < ring->height() && inside.isNull(); y += 2)
        for (int x = 0; x < ring->width(); x += 2)
            if (path.contains(QPointF(x, y))) {
                inside = QPoint(x, y);
                break;
            }
    ASSERT_FALSE(inside.isNull());
    QTest::mousePress(ring, Qt::LeftButton, {}, inside);
    // The press can already change the choice and rebuild the ring, so the release goes to
    // whichever ring is there now.
    QTest::mouseRelease(child<RingChart>(page.view, "mycomputer-ring"), Qt::LeftButton, {}, inside);
    settle();
    EXPECT_EQ(texts(*child(page.view, "mycomputer-kind-card")).first(), first);
    EXPECT_FALSE(child<KVChip>(page.view, "mycomputer-chip-free")->isOn());
}

TEST(MyComputerViewTest, TiersShowFiveRowsUntilShowMoreAndSelectAllAsksForTheTier)
{
    Page page(KVViewMode::list);
    auto* safe = child(page.view, "mycomputer-tier-rows-safe");
    ASSERT_TRUE(safe);
    EXPECT_EQ(childrenStartingWith(*safe, "mycomputer-plan-row-").size(), 5);
    auto* more = child<QToolButton>(page.view, "mycomputer-show-more-safe");
    ASSERT_TRUE(more);
    // Seven safe items minus the five shown leaves 2.
    EXPECT_EQ(more->accessibleName(), "Show 2 More");
    more->click();
    settle();
    safe = child(page.view, "mycomputer-tier-rows-safe");
    EXPECT_EQ(childrenStartingWith(*safe, "mycomputer-plan-row-").size(), 7);
    EXPECT_EQ(child<QToolButton>(page.view, "mycomputer-show-more-safe")->accessibleName(), "Show Less");
    EXPECT_FALSE(child(page.view, "mycomputer-show-more-review")) << "one item needs no Show More";

    // The label follows the selection: the default one holds the whole safe tier, so the button
    // offers to clear it, while nothing in the apps tier is ticked yet.
    EXPECT_EQ(child<QToolButton>(page.view, "mycomputer-select-all-safe")->text(), "Deselect All");
    EXPECT_EQ(child<QToolButton>(page.view, "mycomputer-select-all-apps")->text(), "Select All");
    EXPECT_FALSE(child(page.view, "mycomputer-select-all-review")) << "nothing there can be ticked";
    QSignalSpy tiers(&page.view, &MyComputerView::tierToggled);
    child<QToolButton>(page.view, "mycomputer-select-all-apps")->click();
    ASSERT_EQ(tiers.count(), 1);
    EXPECT_EQ(tiers.at(0).at(0).value<ComputerPlanTier>(), ComputerPlanTier::apps);

    // A tick box and a click on its row ask for that item; the box keeps showing the given selection.
    QSignalSpy items(&page.view, &MyComputerView::itemToggled);
    auto* row = child(page.view, "mycomputer-plan-row-devdata-t0");
    auto* tick = row->findChild<QCheckBox*>("mycomputer-plan-tick");
    tick->click();
    // The item was ticked before the click and no new inputs were given, so the box must return to
    // ticked. A box that kept its own state would show something the selection does not hold.
    EXPECT_TRUE(tick->isChecked());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    // One signal from the box and one from the row. Clicking the box must not count twice by also
    // reaching the row.
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items.at(1).at(0).toString(), "devdata-t0");
    auto* reviewRow = child(page.view, "mycomputer-plan-row-folder-/home/me/Videos");
    QTest::mouseClick(reviewRow, Qt::LeftButton, {}, QPoint(reviewRow->width() / 2, reviewRow->height() / 2));
    EXPECT_EQ(items.count(), 2) << "a row that cannot be ticked ignores clicks";

    // Switching modes starts the sections collapsed again.
    page.view.setMode(KVViewMode::map);
    page.view.setMode(KVViewMode::list);
    settle();
    EXPECT_EQ(childrenStartingWith(*child(page.view, "mycomputer-tier-rows-safe"), "mycomputer-plan-row-").size(), 5);
}

TEST(MyComputerViewTest, CleanUpIsDisabledDuringARunAndAsksBeforeMovingData)
{
    Page page;
    // This pointer is used through several setInputs() calls, so the test also relies on the
    // action bar being updated in place and not replaced.
    auto* bar = page.view.actionBar();
    // 10 + 9 + 8 + 7 + 6 + 5 + 4 = 49 GB selected; added to the 100 GB free, that is 149 GB
    // afterwards.
    EXPECT_EQ(bar->count(), "49 GB ready to clean");
    EXPECT_EQ(bar->note(), "Afterwards 149 GB free");
    EXPECT_TRUE(bar->button()->isEnabled());

    auto running = fixture();
    running.isCleanUpRunning = true;
    page.view.setInputs(running);
    settle();
    EXPECT_EQ(bar->button()->text(), "Cleaning…");
    EXPECT_FALSE(bar->button()->isEnabled());
    EXPECT_FALSE(child<KVButton>(page.view, "mycomputer-plan-clean-up")->isEnabled());

    // Leftovers ticked too: the bar tells the Trash move apart, and Clean Up asks first, naming the folder.
    auto withData = fixture();
    withData.selection.insert("apps-leftovers");
    page.view.setInputs(withData);
    settle();
    // The 3 GB are not added to the 149 GB, because files in the Trash still take up space until
    // it is emptied.
    EXPECT_EQ(bar->note(), "Afterwards 149 GB free · moves 3 GB to the Trash");
    QSignalSpy cleanUps(&page.view, &MyComputerView::cleanUpRequested);
    // The click has to return while the dialog is still open; a dialog that ran its own event loop
    // here would keep the test from reaching the checks below.
    bar->button()->click();
    auto* dialog = page.view.findChild<CleanUpConfirmationDialog*>("cleanup-confirmation");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(cleanUps.count(), 0);
    ASSERT_EQ(dialog->list()->count(), 1);
    EXPECT_EQ(dialog->list()->item(0)->text(), "OldTool · 3 GB");
    dialog->confirmButton()->click();
    EXPECT_EQ(cleanUps.count(), 1);

    // Caches alone run at once.
    page.view.setInputs(fixture());
    settle();
    bar->button()->click();
    // The spy has counted since the first clean-up, so 2 means one more request, made without a
    // dialog in between.
    EXPECT_EQ(cleanUps.count(), 2);
}

// Moving apps to the Trash asks in a dialog of the design, in both themes: Cancel is the default,
// so Return alone moves nothing; Escape moves nothing either.
TEST(MyComputerViewTest, TheCleanUpConfirmationIsTheDesignsAndReturnAloneMovesNothing)
{
    testing::ThemeScope theme;
    auto inputs = fixture();
    inputs.selection.insert("apps-leftovers");
    Page page(KVViewMode::map, inputs);
    QSignalSpy cleanUps(&page.view, &MyComputerView::cleanUpRequested);
    // Becomes null when the dialog is deleted, which lets the test tell a closed dialog from a
    // live one without touching freed memory.
    QPointer<CleanUpConfirmationDialog> shown;
    // Each answer takes the dialog down; the next question is a new one.
    const auto ask = [&]() -> CleanUpConfirmationDialog* {
        // Waits for the previous dialog to be gone, since findChild() could otherwise return the
        // old one under the same name. A timeout gives null.
        if (!testing::waitUntil([&] { return !shown; })) return nullptr;
        page.view.actionBar()->button()->click();
        return shown = page.view.findChild<CleanUpConfirmationDialog*>("cleanup-confirmation");
    };
    // The title counts 1 item and 3 GB although seven caches are selected too: the question covers
    // just what goes to the Trash.
    const testing::AlertLooks looks{"Move 1 item (3 GB) to the Trash?",
                                    "Apps go with the data they keep in your data folders. Everything goes to the Trash, so you "
                                    "can restore it from the Trash in your file manager. The space comes back when you empty the Trash.",
                                    {"Cancel", "Move to Trash"}, "Cancel"};
    auto* dialog = ask();
    testing::expectAlert(dialog, looks);
    testing::expectAlertFollowsTheme(dialog, theme);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Either outcome counts as closed: the dialog may be deleted already or merely hidden while
    // its deletion is pending.
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(cleanUps.count(), 0);

    dialog = ask();
    ASSERT_TRUE(testing::alertReady(dialog));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(cleanUps.count(), 0);

    dialog = ask();
    ASSERT_TRUE(testing::alertReady(dialog));
    // Focus starts on Cancel, so one Tab must reach the confirm button. Return there then
    // confirms, which shows that Return acts on the focused button and not always on the default
    // one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->confirmButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cleanUps.count(), 1) << "Return on Move to Trash is its own";
}

TEST(MyComputerViewTest, TheTrendChartForecastsAndReadsOutTheHoveredDay)
{
    Page page;
    auto* legend = child(page.view, "mycomputer-free-space-legend");
    ASSERT_TRUE(legend);
    const auto items = texts(*legend);
    EXPECT_TRUE(items.contains("Free"));
    EXPECT_TRUE(items.contains("Forecast · full in 50 days"));
    EXPECT_TRUE(items.contains("Warning level"));
    EXPECT_FALSE(child(page.view, "mycomputer-collecting-tag"));
    auto* chart = child<TrendChart>(page.view, "mycomputer-free-space-chart");
    ASSERT_TRUE(chart);
    auto* readout = child<KVText>(page.view, "mycomputer-free-space-readout");
    EXPECT_EQ(readout->text(), "Last 30 days");
    const auto plot = chart->plotRect();
    // plotRect() has fractional coordinates while mouse events here take whole pixels, hence the
    // casts. The centre lies well inside the plot, so rounding cannot push the pointer out of it.
    QTest::mouseMove(chart, QPoint(static_cast<int>(plot.center().x()), static_cast<int>(plot.center().y())));
    ASSERT_TRUE(chart->hoverLabel());
    EXPECT_EQ(readout->text(), *chart->hoverLabel());
    QEvent leaving(QEvent::Leave);
    // Sent directly, so the readout's return to its resting text does not depend on where the real
    // pointer is.
    QCoreApplication::sendEvent(chart, &leaving);
    EXPECT_EQ(readout->text(), "Last 30 days");

    auto none = fixture();
    none.freeSeries.clear();
    none.warningLevel.reset();
    page.view.setInputs(none);
    settle();
    EXPECT_TRUE(child(page.view, "mycomputer-collecting-tag"));
    EXPECT_TRUE(child(page.view, "mycomputer-collecting-text"));
    // An exact comparison: without samples or a warning level, the forecast and warning entries
    // must be gone from the legend, not just empty.
    EXPECT_EQ(texts(*child(page.view, "mycomputer-free-space-legend")), (QStringList{"━", "Free"}));
}

TEST(MyComputerViewTest, TheDiskMapOutlineOpensOnItsLargestRootAndCopiesAbsolutePaths)
{
    Page page(KVViewMode::list);
    EXPECT_FALSE(child(page.view, "mycomputer-space-map-tree")) << "the section starts collapsed";
    EXPECT_TRUE(child<KVText>(page.view, "mycomputer-space-map-subtitle")->text().startsWith("120,000 files, measured "));
    auto* header = child(page.view, "mycomputer-space-map-header");
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, header->height() / 2));
    settle();
    auto* tree = child<SpaceMapTree>(page.view, "mycomputer-space-map-tree");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(SpaceMapTree::nameColumn), "~");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(1)->text(SpaceMapTree::nameColumn), "/opt");
    EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    auto* videos = tree->itemForPath("/home/me/Videos");
    ASSERT_TRUE(videos);
    // 120 GB out of the 300 GB of its parent folder. Measured against the 400 GB in use it would
    // be 0.3, so this pins which total the share refers to.
    EXPECT_DOUBLE_EQ(videos->data(SpaceMapTree::shareColumn, SpaceMapTree::fractionRole).toDouble(), 0.4);
    EXPECT_FALSE(videos->isExpanded());
    // Emitting the signal stands in for a mouse click and avoids having to work out where the row
    // is on screen.
    emit tree->itemClicked(videos, 0);
    EXPECT_TRUE(videos->isExpanded());
    auto* src = tree->itemForPath("/home/me/src");
    emit tree->itemClicked(src, 0);
    EXPECT_FALSE(src->isExpanded()) << "a folder without children has nothing to open";

    QSignalSpy copies(&page.view, &MyComputerView::copyRequested);
    QSignalSpy reveals(&page.view, &MyComputerView::revealRequested);
    // The menu is built for the item and not shown. Action 0 reveals and action 1 copies; the test
    // deletes the menu itself once done.
    auto* menu = tree->menuFor(tree->topLevelItem(0));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), "Show in File Manager");
    menu->actions().at(1)->trigger();
    menu->actions().at(0)->trigger();
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), "/home/me") << "the absolute path, not the name shown";
    EXPECT_EQ(reveals.at(0).at(0).toString(), "/home/me");
    menu->deleteLater();

    // What was open stays open across new inputs.
    page.view.setInputs(fixture());
    settle();
    tree = child<SpaceMapTree>(page.view, "mycomputer-space-map-tree");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->itemForPath("/home/me/Videos")->isExpanded());
}

// From the keyboard alone: Tab reaches the folder map's header, a button a screen reader can press;
// Return and Space open and close the outline, keeping the focus on the header; Tab goes on into the
// outline, where the arrows walk its rows and Return or Space opens or closes one as a click does.
TEST(MyComputerViewTest, TheFolderMapHeaderAndOutlineAnswerTheKeyboard)
{
    testing::ApplicationLook look;
    Page page(KVViewMode::list);
    page.view.activateWindow();
    // Key events go to the focus widget, and QApplication has none until one of its windows is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));
    // A lookup and not a stored pointer, because opening or closing the outline rebuilds the
    // header.
    const auto header = [&] { return child<QAbstractButton>(page.view, "mycomputer-space-map-header"); };
    ASSERT_TRUE(header()) << "the header is a button";
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(header());
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Every folder, by size"));
    ASSERT_NE(spoken->actionInterface(), nullptr);
    EXPECT_TRUE(spoken->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // The limit of 120 steps ends the loop if the focus goes round without meeting the header.
    // When nothing has the focus, the Tab goes to the view itself.
    for (int step = 0; step < 120 && QApplication::focusWidget() != header(); ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &page.view, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), header()) << "Tab never reaches the header";

    const auto tree = [&] { return child<SpaceMapTree>(page.view, "mycomputer-space-map-tree"); };
    // The page rebuilds: what it set aside goes before the header is looked for again.
    const auto onHeader = [&] {
        settle();
        // The first half matters: with no focus and no header both sides would be null and compare
        // equal.
        return QApplication::focusWidget() && QApplication::focusWidget() == header();
    };
    QTest::keyClick(header(), Qt::Key_Return);
    ASSERT_TRUE(desktop::testing::waitUntil([&] { return onHeader() && tree() && tree()->isVisible(); })) << "Return opens the outline";
    QTest::keyClick(header(), Qt::Key_Space);
    // Closing removes the tree from the page, so its absence is checked and not its visibility.
    ASSERT_TRUE(desktop::testing::waitUntil([&] { return onHeader() && !tree(); })) << "Space closes it";
    // Qt reports the keypad's Enter as a key of its own, so it needs its own check besides Return.
    QTest::keyClick(header(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(desktop::testing::waitUntil([&] { return onHeader() && tree() && tree()->isVisible(); }));

    QTest::keyClick(header(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tree()) << "the outline is the next stop";
    auto* outline = tree();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(outline)->text(QAccessible::Name), QStringLiteral("Every folder, by size"));
    ASSERT_EQ(outline->currentItem(), outline->topLevelItem(0));
    auto* videos = outline->itemForPath("/home/me/Videos");
    QTest::keyClick(outline, Qt::Key_Down);
    // Down from the first root lands on Videos because that root starts open and Videos is its
    // first child.
    ASSERT_EQ(outline->currentItem(), videos);
    EXPECT_FALSE(videos->isExpanded());
    QTest::keyClick(outline, Qt::Key_Return);
    EXPECT_TRUE(videos->isExpanded());
    QTest::keyClick(outline, Qt::Key_Space);
    EXPECT_FALSE(videos->isExpanded());
    QTest::keyClick(outline, Qt::Key_End);
    // The second root is closed, so its row is the last one visible and End stops there, not on
    // its child.
    EXPECT_EQ(outline->currentItem(), outline->topLevelItem(1));
}

TEST(MyComputerViewTest, TheStoredModeAndTheIdleProjectsReviewAfterTheSheetCloses)
{
    // A missing value and an unknown one such as "grid" both fall back to the map, so a damaged
    // setting still opens the page.
    EXPECT_EQ(MyComputer::storedMode(std::nullopt), KVViewMode::map);
    EXPECT_EQ(MyComputer::storedMode(std::string("list")), KVViewMode::list);
    EXPECT_EQ(MyComputer::storedMode(std::string("grid")), KVViewMode::map);

    MyComputerView view(KVViewMode::list);
    // Attached before show(), since the signal is expected during that call; the count is checked
    // without running the event loop.
    QSignalSpy appeared(&view, &MyComputerView::appeared);
    view.show();
    EXPECT_EQ(appeared.count(), 1);
    EXPECT_EQ(view.modeRawValue(), "list");

    QSignalSpy reviews(&view, &MyComputerView::idleProjectsReviewRequested);
    // The first argument says whether the sheet is up, the second whether a review is pending.
    // Reporting closed when it was never open must not start a review; the 500 ms wait below
    // covers this call as well as the opening.
    view.setReliefPresented(false, true);
    view.setReliefPresented(true, true);
    EXPECT_FALSE(reviews.wait(500)) << "opening the sheet asks for nothing";
    // Going from open to closed with a review pending is what starts the delay. The signal must
    // not come within this call, but has to arrive inside two seconds.
    view.setReliefPresented(false, true);
    EXPECT_EQ(reviews.count(), 0) << "the review waits a moment";
    EXPECT_TRUE(reviews.wait(2'000));
    EXPECT_EQ(reviews.count(), 1);
    view.setReliefPresented(true, false);
    view.setReliefPresented(false, false);
    EXPECT_FALSE(reviews.wait(600)) << "nothing pending, no review";
}

TEST(MyComputerViewTest, ToolbarPillAndMeasureAgain)
{
    Page page;
    auto* pill = child<QAbstractButton>(page.view, "mycomputer-smart-care");
    EXPECT_EQ(pill->accessibleName(), "Smart Care on");
    EXPECT_TRUE(page.view.refreshesPillEachMinute());
    QSignalSpy care(&page.view, &MyComputerView::smartCareRequested);
    pill->click();
    EXPECT_EQ(care.count(), 1);
    auto off = fixture();
    off.smartScan = false;
    page.view.setInputs(off);
    // Checked on the same pointer and without settle(), so the pill has to be updated in place and
    // at once by setInputs().
    EXPECT_EQ(pill->accessibleName(), "Smart Care off");
    EXPECT_FALSE(page.view.refreshesPillEachMinute());
    pill->click();
    EXPECT_EQ(care.count(), 2) << "it still opens Smart Care";
    auto scanning = fixture();
    scanning.isScanning = true;
    page.view.setInputs(scanning);
    EXPECT_FALSE(child<KVButton>(page.view, "mycomputer-measure-again")->isEnabled());
    auto measuring = fixture();
    // With no breakdown to draw, the progress takes its place; the 4'321 files appear with a
    // thousands separator in the text.
    measuring.breakdown.reset();
    measuring.progress = devdata::DiskMapProgress{2 * GB, 4'321, "/home/me"};
    page.view.setInputs(measuring);
    settle();
    EXPECT_TRUE(texts(*child(page.view, "mycomputer-disk-measuring")).contains("Measuring… 2 GB in 4,321 files"));
}

// The outline's root tiles are painted in the theme of the moment: a switch while the outline is
// up shows them in the other appearance, as a tile drawn afresh in it.
TEST(MyComputerViewTest, TheDiskMapsRootTilesFollowASwitchOfTheme)
{
    testing::ThemeScope theme;
    const auto inputs = fixture();
    // Built directly, without a page, so nothing but the tree itself can refresh its icons when
    // the theme changes.
    SpaceMapTree tree(*inputs.map, "/home/me", {});
    // Refers into inputs, which therefore has to outlive the lambdas below.
    const auto& root = inputs.map->roots.front();
    const auto shown = [&] {
        // Brought to the same format as the fresh tile, as QImage does not treat images of
        // different formats as equal.
        return tree.topLevelItem(0)->icon(SpaceMapTree::nameColumn).pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto fresh = [&] {
        QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        IconTile::paint(painter, QRectF(0, 0, 22, 22), QString::fromStdString(MyComputer::mapRootSymbol(root)),
                        KVKindColor::system);
        // Painting must be finished before the image is converted and returned; the painter would
        // otherwise still be active on it.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage light = shown();
    EXPECT_EQ(light, fresh());
    theme.set(KVAppearance::dark);
    const QImage dark = shown();
    EXPECT_EQ(dark, fresh());
    // Guards the two comparisons above: if the tile looked alike in both themes, they would pass
    // even with an icon that never changed.
    EXPECT_NE(light, dark);
}

} // namespace
} // namespace korvane::desktop
