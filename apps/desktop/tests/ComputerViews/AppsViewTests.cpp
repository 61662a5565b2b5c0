/*
 * Drives the applications page as a user would, in a shown window filled from a made-up inventory,
 * and checks what it displays and what it asks its owner to do. A test builds AppsInputs, hands
 * them to Page, sends keys, clicks or accessibility actions, and reads child widgets by object
 * name. The view reports wishes through signals and leaves the selection as it was: a new tick
 * shows once the test puts the requested paths into appSelection and calls setInputs again. After
 * setInputs, settle() has to come before the widgets are read.
 */
#include "Views/Apps/AppsView.hpp"

#include "Computer/ComputerFixtures.hpp"
#include "DesignTesting.hpp"
#include "ComputerViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"
#include "Models/DisplayFunctions.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::child;
using testing::childrenStartingWith;
using testing::chooseFromMenu;
using testing::GB;
using testing::MB;
using testing::settle;
using testing::texts;
using testing::clickAction;
using testing::clickRow;
using testing::clickTick;

// A whole number of days after the reference date, so under dayStart this moment is itself the
// start of a day, and "n days ago" lands exactly on a day boundary.
const records::Date now{900 * 86'400.0};

// Counts the last use back from now: daysAgo 90 gives day 810 after the reference date. With
// nullopt no date is set, and the page treats such an application as idle, as Game shows below.
// The data bytes are kept apart from the application's own and give the inspector its extra size
// row.
devdata::InstalledApp used(const std::string& path, const std::string& name, std::uint64_t bytes, std::optional<int> daysAgo,
                           std::uint64_t data = 0)
{
    std::optional<records::Date> lastUsed;
    if (daysAgo) lastUsed = now.addingTimeInterval(-*daysAgo * 86'400.0);
    return testing::app(path, name, bytes, data, lastUsed);
}

// A small computer with something in several segments. Editor was used 2 days ago and belongs to
// the week; Old, Older and the never-opened Game are idle; Small was used yesterday but is counted
// under "other". The tests quote these names, sizes and orders in their expected texts, so a
// number changed here has to be followed through them.
AppsInputs fixture()
{
    AppsInputs inputs;
    devdata::AppInventory inventory;
    // Older's 300 MB of data is added to its own 1200 MB, so the page ranks it as 1.5 GB.
    inventory.apps = {used("/opt/Editor", "Editor", 2 * GB, 2, GB), used("/opt/Old", "Old", 800 * MB, 90),
                      used("/opt/Older", "Older", 1200 * MB, 200, 300 * MB), used("/opt/Small", "Small", 20 * MB, 1),
                      used("/home/me/Applications/Game.AppImage", "Game", 900 * MB, std::nullopt)};
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 400 * MB, std::nullopt}};
    // The smaller package stands first. A list sorted by size would put game.AppImage on top, so
    // this order lets a test tell inventory order from size order.
    inventory.installers = {{records::FileURL::path("/home/me/Downloads/tool.deb"), 90 * MB, std::nullopt},
                            {records::FileURL::path("/home/me/Downloads/game.AppImage"), 300 * MB, std::nullopt}};
    inputs.inventory = inventory;
    // Thirty daily readings of free space, newest first, with the same value throughout, so there
    // is no trend in them.
    for (int day = 0; day < 30; ++day) inputs.free.push_back({now.addingTimeInterval(-day * 86'400.0), 1e11});
    return inputs;
}

// Rounds down to a multiple of 86,400 seconds, so day 900.5 becomes day 900. Days cut this way do
// not depend on the time zone of the machine that runs the tests.
records::Date dayStart(records::Date date) { return records::Date{std::floor(date.secondsSinceReferenceDate / 86'400.0) * 86'400.0}; }

// Holds a view that is shown and settled by the time the constructor returns, so a test can click
// at once. The view is a member, so its widgets, and the raw pointers tests take to them, last no
// longer than the Page.
struct Page {
    AppsView view;
    explicit Page(AppsInputs inputs = fixture())
    {
        // The clock and the day start go in before the inputs, so the first content can already be
        // worked out against the fixed now and not against the real time.
        view.setNow([] { return now; });
        view.setStartOfDay(dayStart);
        view.setInputs(std::move(inputs));
        view.resize(1300, 1300);
        view.show();
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // window that is not exposed is recorded as a failure and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }
    // Returns the ids of the listed rows, which are paths, in the order shown. The result is empty
    // both when the card is missing and when it is hidden, so an empty list does not tell which.
    QStringList rowNames() const
    {
        QStringList out;
        auto* card = child(view, "apps-list-card");
        // isVisibleTo asks about the card relative to the view, so the answer does not depend on
        // the state of the window itself.
        if (!card || !card->isVisibleTo(&view)) return out;
        for (const auto& row : view.appList()->rows()) out << QString::fromStdString(row.id);
        return out;
    }
};

// Twenty idle applications, largest first by their number.
AppsInputs manyApps()
{
    AppsInputs inputs;
    devdata::AppInventory inventory;
    // Sizes fall by 100 MB a step, from 3000 MB for App0 to 1100 MB for App19. At 60 days all
    // twenty are idle, so the segment the page opens on lists them all and an application's number
    // is also its row.
    for (int i = 0; i < 20; ++i)
        inventory.apps.push_back(used("/opt/App" + std::to_string(i), "App " + std::to_string(i), (3000 - i * 100) * MB, 60));
    inputs.inventory = inventory;
    return inputs;
}

// Climbs from the parent upwards and returns the nearest scroll area, or null when there is none.
// The widget passed in is not considered itself, so a list that scrolled on its own would not be
// mistaken for the page.
QScrollArea* pageScroll(QWidget* inside)
{
    for (QWidget* up = inside->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
    return nullptr;
}

// One application gone, one installed, one grown: the list changes those rows only; the page
// stays where it was scrolled, the inspector keeps its application and the keyboard its row.

// On a wide window the page's column keeps to its width and sits in the middle, as on every page.
TEST(AppsViewTest, TheColumnIsCentredOnAWideWindow)
{
    Page page;
    page.view.resize(1600, 1000);
    settle();
    auto* column = page.view.findChild<QWidget*>("apps-column");
    ASSERT_TRUE(column && column->parentWidget());
    const int left = column->geometry().left();
    // QRect::right() is left + width - 1, hence the extra 1 to get the true gap. One pixel of
    // difference is allowed because an odd remainder cannot be split evenly: 321 spare pixels
    // become 160 and 161.
    const int right = column->parentWidget()->width() - column->geometry().right() - 1;
    EXPECT_EQ(column->width(), 980);
    EXPECT_LE(std::abs(left - right), 1) << "left " << left << ", right " << right;
}

// Removal, growth and insertion arrive in a single setInputs call, and the model's signals show
// how the list applied them. A model reset would drop the current row and could move the page,
// which is why the kind of signal is checked as well as the final state.
TEST(AppsListTest, AChangeOfTheDataKeepsScrollSelectionAndFocus)
{
    auto inputs = manyApps();
    Page page(inputs);
    // Too low for twenty rows, so the page has to scroll.
    page.view.resize(1100, 560);
    // QApplication::focusWidget() reports a widget only while the application has the keyboard
    // focus, so the focus checks further down depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));
    auto* list = page.view.appList();
    auto* area = pageScroll(list);
    ASSERT_TRUE(area);
    auto* bar = area->verticalScrollBar();
    // The scroll range is meaningful once the content has grown to its full height. Without this
    // wait a late layout could change the scroll value and look like an effect of the data update.
    ASSERT_TRUE(testing::waitUntil([&] {
        return area->widget()->height() >= area->widget()->minimumSizeHint().height() && bar->maximum() > 300;
    }));
    list->setFocus(Qt::TabFocusReason);
    // The keyboard starts on App0, so twelve presses reach App12.
    for (int i = 0; i < 12; ++i) QTest::keyClick(list, Qt::Key_Down);
    settle();
    ASSERT_EQ(list->currentID(), std::optional<std::string>("/opt/App12"));
    EXPECT_EQ(page.view.focusedID(), "/opt/App12") << "the inspector follows the arrows";
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "App 12");
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0) << "the page follows the keyboard down the list";

    auto& apps = inputs.inventory->apps;
    // App3 lies above the current row, so App12 moves from row 12 to row 11 and must still be
    // current. The list therefore has to follow the id and not the row number.
    apps.erase(apps.begin() + 3);
    // With App3 gone, index 10 is App11. Its 1900 MB become 1910 MB, still between App10's 2000 MB
    // and App12's 1800 MB, so the row changes without moving.
    apps[10].bundleBytes += 10 * MB;
    // Added last in the inventory, but by size it belongs between App17 (1300 MB) and App18 (1200
    // MB), so one insertion in the middle is expected.
    apps.push_back(used("/opt/New", "New", 1250 * MB, 60));
    std::vector<std::string> moves;
    // Connected just before the update, so signals from the first filling of the list are not
    // counted.
    QObject::connect(list->rowModel(), &QAbstractItemModel::modelReset, [&] { moves.push_back("reset"); });
    QObject::connect(list->rowModel(), &QAbstractItemModel::rowsRemoved, [&] { moves.push_back("removed"); });
    QObject::connect(list->rowModel(), &QAbstractItemModel::rowsInserted, [&] { moves.push_back("inserted"); });
    page.view.setInputs(inputs);
    settle();

    // The same widget has to survive the update: a rebuilt list would lose the focus, and the
    // pointer taken at the start would be stale.
    EXPECT_EQ(page.view.appList(), list);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentID(), std::optional<std::string>("/opt/App12"));
    EXPECT_EQ(page.view.focusedID(), "/opt/App12");
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "reset"), 0);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "removed"), 1);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "inserted"), 1);
    EXPECT_FALSE(list->item("/opt/App3"));
    ASSERT_TRUE(list->item("/opt/New"));
    EXPECT_EQ(list->item("/opt/App11")->size, QString::fromStdString(byteText(1910 * MB)));
    // Twenty, less App3, plus New.
    EXPECT_EQ(list->rows().size(), 20u);
}

// Arrows choose the application the inspector shows, Space ticks it, the menu key offers Show in
// the file manager; a package's install answers Return with its remove command.
TEST(AppsListTest, KeysChooseTickAndCopy)
{
    auto inputs = manyApps();
    // A remove command changes how a row answers: Space does nothing on App2, and Return emits
    // copyRequested with the command.
    inputs.removeCommands = {{"/opt/App2", "apt remove app2"}};
    Page page(inputs);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));
    auto* list = page.view.appList();
    QSignalSpy ticks(&page.view, &AppsView::selectionRequested);
    QSignalSpy copies(&page.view, &AppsView::copyRequested);
    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(list->currentID(), std::optional<std::string>("/opt/App0")) << "the focused app is where Tab lands";
    QTest::keyClick(list, Qt::Key_Down);
    settle();
    EXPECT_EQ(page.view.focusedID(), "/opt/App1");
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(ticks.count(), 1);
    // The signal carries the whole selection wanted, not just the path that was toggled. It
    // started empty, so here it holds the one path.
    EXPECT_EQ(ticks.at(0).at(0).value<PathSelection>(), PathSelection{"/opt/App1"});
    QTest::keyClick(list, Qt::Key_Down);
    settle();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), "apt remove app2");
    // Still on App2. The count staying at 1 shows that no request was emitted, not even one with
    // an unchanged selection.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(ticks.count(), 1) << "a package's install has no tick";
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST(AppsListTest, RowsHaveNamesAListenerCanUse)
{
    auto inputs = fixture();
    inputs.appSelection = {"/opt/Old"};
    Page page(inputs);
    auto* list = page.view.appList();
    QAccessibleInterface* apps = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->text(QAccessible::Name), "Apps");
    // A row's accessible child has the same index as its row in the model, so the id is turned
    // into an index first. The check that follows stops the test before a negative index is used.
    const int index = list->rowModel()->indexOf("/opt/Old");
    ASSERT_GE(index, 0);
    QAccessibleInterface* old = apps->child(index);
    ASSERT_TRUE(old);
    // The spoken name joins the title, the last use and the size, so a listener hears the whole
    // row at once. The tick is exposed as a state and comes from appSelection, which holds this
    // path.
    EXPECT_EQ(old->text(QAccessible::Name), "Old, Last used 90 days ago, 800 MB");
    EXPECT_EQ(old->text(QAccessible::Description), "Shows it in the inspector");
    EXPECT_TRUE(old->state().checkable);
    EXPECT_TRUE(old->state().checked);
}

// As narrow as the smallest window leaves the page beside its inspector, the cards' subtitles wrap
// and read whole.
TEST(AppsViewTest, CardSubtitlesWrapInANarrowPage)
{
    Page page;
    page.view.resize(700, 1300);
    settle();
    // Four checks are needed because each catches something else: the label may wrap, its height
    // follows its width, its text is not shortened, and the layout really gave it the height that
    // the wrapped lines take.
    for (const char* name : {"apps-installers-subtitle", "apps-leftovers-subtitle"}) {
        SCOPED_TRACE(name);
        auto* text = child<KVText>(page.view, name);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_TRUE(text->hasHeightForWidth());
        EXPECT_EQ(text->shownText(), text->text());
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the lines are cut below";
    }
}

// Walks through the segments in one window: idle at first, then the week, all applications, the
// leftovers and all again. Widgets are looked up again after most steps, so the test does not
// count on a card's labels surviving a change of segment.
TEST(AppsViewTest, OpensOnIdleAppsAndTheSegmentsChooseTheCards)
{
    Page page;
    EXPECT_EQ(page.view.segment(), AppsSegment::idle);
    EXPECT_EQ(child<KVText>(page.view, "apps-list-title")->text(), "Not used 30+ days");
    EXPECT_EQ(page.rowNames(), (QStringList{"/opt/Older", "/home/me/Applications/Game.AppImage", "/opt/Old"}))
        << "largest first: 1.5 GB, 900 MB, 800 MB";
    EXPECT_TRUE(child(page.view, "apps-leftovers-card") && child(page.view, "apps-leftovers-card")->isVisibleTo(&page.view));
    EXPECT_TRUE(child(page.view, "apps-installers-card") && child(page.view, "apps-installers-card")->isVisibleTo(&page.view));
    EXPECT_TRUE(child<KVChip>(page.view, "apps-chip-idle")->isOn());
    auto* other = child<KVChip>(page.view, "apps-chip-other");
    // Small alone makes up this chip. It reports an amount but cannot be chosen as a segment.
    EXPECT_FALSE(other->isEnabled());
    // Read with a pause where the chip draws its wide gap, never a doubled space.
    EXPECT_EQ(other->accessibleName(), "1 other app, 20 MB");
    EXPECT_EQ(other->text(), "1 other app  20 MB");

    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-week"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.view.segment(), AppsSegment::week);
    EXPECT_EQ(page.rowNames(), QStringList{"/opt/Editor"});
    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-week"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.view.segment(), std::nullopt) << "the current segment's chip clears it";
    EXPECT_EQ(child<KVText>(page.view, "apps-list-title")->text(), "All apps");
    EXPECT_EQ(page.rowNames().size(), 5);
    // With no segment chosen the full list is already on screen, so the button that leads to it
    // has nothing to do.
    EXPECT_FALSE(child<KVButton>(page.view, "apps-all-as-list")->isEnabled());

    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-leftovers"), Qt::LeftButton);
    settle();
    // A card counts as gone whether it was removed or merely hidden. The lookup comes first
    // because a missing card would otherwise be dereferenced.
    EXPECT_FALSE(child(page.view, "apps-list-card") && child(page.view, "apps-list-card")->isVisibleTo(&page.view));
    EXPECT_FALSE(child(page.view, "apps-installers-card") && child(page.view, "apps-installers-card")->isVisibleTo(&page.view));
    EXPECT_TRUE(child(page.view, "apps-leftovers-card") && child(page.view, "apps-leftovers-card")->isVisibleTo(&page.view));
    EXPECT_TRUE(child(page.view, "apps-inspector-empty")) << "no application is focused on the leftovers";

    auto* list = child<KVButton>(page.view, "apps-all-as-list");
    EXPECT_EQ(list->text(), "All 5 as a list");
    list->click();
    settle();
    EXPECT_EQ(page.view.segment(), std::nullopt);

    // The bar's parts leave out 0-byte segments; a click on the current part clears it.
    auto* bar = child<ProportionBar>(page.view, "apps-recency-bar");
    ASSERT_TRUE(bar);
    QStringList ids;
    for (const auto& part : bar->parts()) ids << part.id;
    // The order is pinned as well as the content, and it is not by size: "other" stands last with
    // 20 MB and "week" first with 3 GB.
    EXPECT_EQ(ids, (QStringList{"week", "idle", "leftovers", "installers", "other"}));
    // A Tab stop, read by the card's title.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name),
              child<KVText>(page.view, "apps-recency-title")->text());
}

// Checks the two ways an application reaches the inspector: a click on its row, and a filter
// passed to open() from another page.
TEST(AppsViewTest, ARowFocusesTheInspectorAndRequestsComeFromElsewhere)
{
    Page page;
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Older") << "the largest shown app at first";
    ASSERT_TRUE(page.view.appList()->item("/opt/Old"));
    clickRow(page.view.appList(), "/opt/Old");
    settle();
    EXPECT_EQ(page.view.focusedID(), "/opt/Old");
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Old");
    // Old was last used 90 days ago and 12 weeks are 84 days, so its last use lies outside the
    // period.
    EXPECT_EQ(child(page.view, "apps-inspector-usage")->accessibleName(), "Opened on 0 days in the last 12 weeks");
    EXPECT_TRUE(child<KVText>(page.view, "apps-inspector-note")->text().startsWith("Opened on no day in 12 weeks."));
    const auto sizes = childrenStartingWith(page.view, "apps-inspector-size-row");
    ASSERT_EQ(sizes.size(), 2) << "no data: the app and the total";

    QSignalSpy consumed(&page.view, &AppsView::filterConsumed);
    // A filter for everything is not reported as consumed, while the one for a single application
    // is, exactly once.
    page.view.open(AppsFilter::all());
    EXPECT_EQ(consumed.count(), 0);
    page.view.open(AppsFilter::app("/opt/Editor"));
    settle();
    EXPECT_EQ(consumed.count(), 1);
    // Editor was used 2 days ago and is not in the idle list, so opening it drops the segment and
    // goes to all applications, where its row exists.
    EXPECT_EQ(page.view.segment(), std::nullopt);
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Editor");
    // Editor has 1 GB of data, so a data row joins those for the application and the total.
    EXPECT_EQ(childrenStartingWith(page.view, "apps-inspector-size-row").size(), 3);
    page.view.open(AppsFilter::installers());
    settle();
    EXPECT_EQ(page.view.segment(), AppsSegment::installers);
}

// The leftovers and the installers are painted rows like the apps: their texts and ticks, Space
// and a screen reader's toggle tick them, the menu key and Shift+F10 offer Show in the file
// manager, and a new tick changes the row in place, the keyboard staying on it.
TEST(AppsViewTest, LeftoversAndInstallersArePaintedRowsReachedByKeys)
{
    auto inputs = fixture();
    inputs.appSelection = {"/home/me/Downloads/tool.deb"};
    Page page(inputs);
    page.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));
    KVRowList* leftovers = page.view.leftoverList();
    KVRowList* installers = page.view.installerList();
    ASSERT_TRUE(leftovers && installers);
    EXPECT_TRUE(child(page.view, "apps-leftovers-card")->isAncestorOf(leftovers));
    EXPECT_TRUE(child(page.view, "apps-installers-card")->isAncestorOf(installers));
    ASSERT_EQ(leftovers->rows().size(), 1u);
    ASSERT_EQ(installers->rows().size(), 2u);
    // A copy, not a reference: the expected texts and the id are used again after later steps that
    // may change the list's rows.
    const KVRowItem oldTool = leftovers->rows()[0];
    EXPECT_EQ(oldTool.title, "OldTool");
    EXPECT_EQ(oldTool.size, QString::fromStdString(byteText(400 * MB)));
    EXPECT_EQ(oldTool.tick, KVRowItem::Tick::off);
    EXPECT_EQ(oldTool.tickName, "Select OldTool");
    EXPECT_TRUE(oldTool.toolTip.startsWith("/home/me/.config/OldTool")) << oldTool.toolTip.toStdString();
    EXPECT_EQ(oldTool.accessibleName, "OldTool, " + oldTool.detail + ", " + QString::fromStdString(byteText(400 * MB)));
    const KVRowItem* deb = installers->item("/home/me/Downloads/tool.deb");
    ASSERT_TRUE(deb);
    EXPECT_EQ(deb->title, "tool.deb");
    EXPECT_EQ(deb->tick, KVRowItem::Tick::on);
    EXPECT_EQ(installers->rows()[0].id, "/home/me/Downloads/tool.deb") << "in the inventory's order";

    QSignalSpy ticks(&page.view, &AppsView::selectionRequested);
    QSignalSpy reveals(&page.view, &AppsView::revealRequested);
    installers->setFocus(Qt::TabFocusReason);
    installers->setCurrentID("/home/me/Downloads/game.AppImage");
    QTest::keyClick(installers, Qt::Key_Space);
    ASSERT_EQ(ticks.count(), 1);
    // tool.deb was ticked from the start, so the request is the old selection plus the new path.
    EXPECT_EQ(ticks.at(0).at(0).value<PathSelection>(),
              (PathSelection{"/home/me/Downloads/tool.deb", "/home/me/Downloads/game.AppImage"}));

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(leftovers);
    ASSERT_TRUE(spoken && spoken->childCount() == 1);
    QAccessibleInterface* row = spoken->child(0);
    ASSERT_TRUE(row && row->actionInterface());
    EXPECT_EQ(row->text(QAccessible::Name), oldTool.accessibleName);
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(ticks.count(), 2);
    // game.AppImage is missing here although it was requested before: that request was not put
    // back into the inputs, so the view still works from tool.deb alone.
    EXPECT_EQ(ticks.at(1).at(0).value<PathSelection>(), (PathSelection{"/home/me/Downloads/tool.deb", oldTool.id}));

    const QStringList items = chooseFromMenu([&] { QTest::keyClick(installers, Qt::Key_Menu); }, "Show in File Manager");
    EXPECT_EQ(items, QStringList{"Show in File Manager"});
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(reveals.at(0).at(0).toString(), "/home/me/Downloads/game.AppImage");
    leftovers->setFocus(Qt::TabFocusReason);
    leftovers->setCurrentID(oldTool.id);
    chooseFromMenu([&] { QTest::keyClick(leftovers, Qt::Key_F10, Qt::ShiftModifier); }, "Show in File Manager");
    ASSERT_EQ(reveals.count(), 2);
    // For a leftover the tooltip is exactly the path that is revealed.
    EXPECT_EQ(reveals.at(1).at(0).toString(), oldTool.toolTip);

    // The tick comes back: the same lists, their rows changed in place, the keyboard where it was.
    installers->setFocus(Qt::TabFocusReason);
    installers->setCurrentID("/home/me/Downloads/game.AppImage");
    ASSERT_EQ(page.view.focusWidget(), installers);
    // Plays the owner's part by feeding the first request back in. This update turns
    // game.AppImage's tick on.
    inputs.appSelection = ticks.at(0).at(0).value<PathSelection>();
    page.view.setInputs(inputs);
    settle();
    EXPECT_EQ(page.view.installerList(), installers);
    EXPECT_EQ(page.view.leftoverList(), leftovers);
    EXPECT_EQ(installers->item("/home/me/Downloads/game.AppImage")->tick, KVRowItem::Tick::on);
    // The page's own focus: the window may still be getting its activation back from the menu.
    EXPECT_EQ(page.view.focusWidget(), installers);
    EXPECT_EQ(installers->currentID(), std::optional<std::string>("/home/me/Downloads/game.AppImage"));
    // Both packages are now ticked, so the button changes to its opposite.
    EXPECT_EQ(child<KVButton>(page.view, "apps-installers-select-all")->text(), "Deselect All");
}

TEST(AppsViewTest, InstallersSelectAllAndTheBar)
{
    auto inputs = fixture();
    inputs.appSelection = {"/home/me/Downloads/tool.deb"};
    Page page(inputs);
    EXPECT_EQ(page.view.actionBar()->count(), "1 selected");
    EXPECT_EQ(page.view.actionBar()->button()->text(), "Move to Trash · 90 MB");
    auto* selectAll = child<KVButton>(page.view, "apps-installers-select-all");
    EXPECT_EQ(selectAll->text(), "Select All");
    QSignalSpy requests(&page.view, &AppsView::selectionRequested);
    selectAll->click();
    ASSERT_EQ(requests.count(), 1);
    const auto all = requests.at(0).at(0).value<PathSelection>();
    // Select All adds to what is ticked: tool.deb stays and game.AppImage joins it.
    EXPECT_EQ(all, (PathSelection{"/home/me/Downloads/tool.deb", "/home/me/Downloads/game.AppImage"}));

    inputs.appSelection = all;
    inputs.appSelection.insert("/opt/Old");
    page.view.setInputs(inputs);
    settle();
    // Looked up again after the update, so the test does not rely on the old button still being
    // there.
    selectAll = child<KVButton>(page.view, "apps-installers-select-all");
    EXPECT_EQ(selectAll->text(), "Deselect All");
    selectAll->click();
    EXPECT_EQ(requests.at(1).at(0).value<PathSelection>(), PathSelection{"/opt/Old"}) << "only the installers are unticked";
    EXPECT_EQ(child<KVText>(page.view, "apps-installers-subtitle")->text(),
              "2 installer packages in Downloads. Once an app is installed, its installer only takes space.");
}

// Covers both ways a running application meets the selection. Unticked, its tick is locked;
// already ticked, it stays on and can be cleared, because otherwise the user could not get the bar
// working again without quitting the application.
TEST(AppsViewTest, ARunningApplicationDisablesTheBarAndATickedOneCanStillBeUnticked)
{
    auto inputs = fixture();
    inputs.runningApps = {"/opt/Old"};
    Page page(inputs);
    auto* list = page.view.appList();
    ASSERT_TRUE(list->item("/opt/Old"));
    EXPECT_EQ(list->item("/opt/Old")->tick, KVRowItem::Tick::locked);
    inputs.appSelection = {"/opt/Old", "/home/me/Downloads/tool.deb"};
    page.view.setInputs(inputs);
    settle();
    // One running application blocks the whole move, although tool.deb in the same selection could
    // go.
    EXPECT_FALSE(page.view.actionBar()->button()->isEnabled());
    ASSERT_EQ(list->item("/opt/Old")->tick, KVRowItem::Tick::on) << "it was ticked before it started";
    QSignalSpy requests(&page.view, &AppsView::selectionRequested);
    clickTick(list, "/opt/Old");
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<PathSelection>(), PathSelection{"/home/me/Downloads/tool.deb"});
}

TEST(AppsViewTest, APackageManagersInstallOffersItsRemoveCommand)
{
    auto inputs = fixture();
    inputs.removeCommands = {{"/opt/Old", "apt remove old"}};
    // The path is put into the selection on purpose of the check: the row still has a blank tick
    // and the bar counts 0, so the page filters such installs out itself.
    inputs.appSelection = {"/opt/Old"};
    Page page(inputs);
    auto* row = page.view.appList()->item("/opt/Old");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->tick, KVRowItem::Tick::blank);
    EXPECT_EQ(page.view.actionBar()->count(), "0 selected") << "it never joins a move";
    QSignalSpy copies(&page.view, &AppsView::copyRequested);
    EXPECT_EQ(row->action, "Copy Remove Command");
    clickAction(page.view.appList(), "/opt/Old");
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), "apt remove old");
}

// Tells "nothing known yet" from "known to be empty". Inputs without an inventory show the reading
// state; an inventory with no entries shows the empty one, even while a new read is under way. The
// same view goes from one to the other, so the switch is covered too.
TEST(AppsViewTest, EmptyAndReadingStates)
{
    Page reading(AppsInputs{});
    EXPECT_TRUE(child(reading.view, "apps-reading"));
    EXPECT_FALSE(child(reading.view, "apps-all-as-list")->isVisible());
    EXPECT_EQ(reading.view.actionBar()->button()->text(), "Move to Trash · 0 KB");
    AppsInputs empty;
    empty.inventory = devdata::AppInventory{};
    // A read already running disables the button that would start another.
    empty.isReadingApps = true;
    reading.view.setInputs(empty);
    settle();
    EXPECT_TRUE(child(reading.view, "apps-empty"));
    EXPECT_FALSE(child<KVButton>(reading.view, "apps-read-again")->isEnabled());
}

} // namespace
} // namespace korvane::desktop
