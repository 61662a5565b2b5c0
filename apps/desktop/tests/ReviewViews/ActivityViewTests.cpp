/*
 * Drives the activity page and its receipt inspector the way a user would, by mouse, keys, menus
 * and screen reader, and checks what they show and which signals they send. Receipts, projects,
 * selection, filter and busy state go in through setters; requests come out as signals that the
 * fixtures record with spies. A click or arrow key only asks for a selection, so tests that need
 * it to take effect connect the request back to setSelection. The clock stands at noon on March 4,
 * 2026 in UTC unless a test moves it. settle() comes between a change and reading the page
 * wherever the result may arrive late, and focus checks need an active window first.
 */
#include "ReviewViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/Activity/ActivityView.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/Activity/ReceiptList.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVToastClearance.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

// A fixed time zone and language keep day titles and times the same on any machine.
const ActivityCalendar utc{"UTC", "en_US"};

// 2026-03-04 (a Wednesday) at the given time, UTC.
records::Date march4(int hour, int minute) { return records::Date::fromUnix(1772582400.0 + hour * 3600 + minute * 60); }

// One receipt of each kind, a minute after midnight, a minute before it, and days before.
std::vector<records::CleanupReceipt> history()
{
    // Two million bytes moved to the Trash at 00:01, so it belongs to March 4 by a single minute.
    auto cleanup = receipt("project", CleanupStatus::completed, {trashed("/home/me/work/shop/node_modules")}, 2'000'000,
                           march4(0, 1));
    cleanup.projectID = "shop-main";
    cleanup.paths = {"/home/me/work/shop/node_modules"};
    cleanup.wakeCommand = "npm ci --ignore-scripts";

    // At 23:59 on March 3 this is two minutes older than the receipt above, yet has to appear
    // under the previous day.
    auto command = receipt("command", CleanupStatus::completed, {removed("npm cache clean --force")}, 3'000'000,
                           march4(0, 0).addingTimeInterval(-60));
    command.mode = records::CleanupMode::toolCommand;
    command.projectID = "devdata:npm";
    command.repositoryName = "npm cache";
    command.paths = {"/home/me/.npm"};

    // Three days before March 4 at 9:00 is Sunday, March 1. The tags in the path are there on
    // purpose: shown as rich text they would vanish and turn the word bold.
    auto prune = receipt("prune", CleanupStatus::completed, {removed("/home/me/.cache/<b>pip</b>")}, 4'000'000,
                         march4(9, 0).addingTimeInterval(-3 * 86400.0));
    prune.projectID = "devdata:auto:pip";
    prune.repositoryName = "pip cache";
    prune.paths = {"/home/me/.cache/<b>pip</b>"};

    // Its status is completed although one step was skipped and one failed, so it doesn't count as
    // needing attention and the filter tests can rely on that filter being empty.
    auto run = receipt("run", CleanupStatus::completed,
                       {removed("Docker build cache"), skipped("npm cache", "npm is running"), failed("pip", "exit 1")},
                       0, march4(9, 30));
    run.projectID = "cleanup:7F1C2A";
    run.repositoryName = "Clean Up";
    run.branchName = "3 steps";
    // Newest first, the order in which the page is expected to list them. Tests change the
    // project's receipt as element 1, so a new receipt must not be put ahead of it.
    return {run, cleanup, command, prune};
}

// Members are built in the order declared: the clock goes into the page, and the spies attach to
// the page. Moving a spy above the page would attach it to an object that doesn't exist yet.
struct PageFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(march4(12, 0));
    ActivityView page{clock, utc, viewHome};
    QSignalSpy selected{&page, &ActivityView::selectionRequested};
    QSignalSpy putBack{&page, &ActivityView::putBackRequested};
    QSignalSpy reveal{&page, &ActivityView::showInTrashRequested};
    QSignalSpy wake{&page, &ActivityView::wakeRequested};
    QSignalSpy openFolder{&page, &ActivityView::openProjectFolderRequested};
    QSignalSpy worktrees{&page, &ActivityView::showWorktreesRequested};

    // The spies are already listening when the receipts arrive, so a request sent by mistake
    // during set-up would be counted.
    PageFixture()
    {
        page.setReceipts(history());
        page.setProjects({{"shop-main", project("shop-main", "shop", "main", "/home/me/work/shop")}});
        settle();
    }

    std::vector<std::string> rowIDs()
    {
        settle();
        return page.rowIDs();
    }
    QModelIndex row(const std::string& id) { return page.listModel()->indexOf(id); }
    // What a screen reader reads for the row: the list's cell, as the accessibility tree offers it.
    QString spoken(const std::string& id)
    {
        // Goes through the accessibility tree instead of the model, so a name that is in the model
        // but never reaches a screen reader is caught. Without an interface the result is an empty
        // string, and the comparison fails instead of crashing.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.list());
        if (!list || !list->tableInterface()) return {};
        QAccessibleInterface* cell = list->tableInterface()->cellAt(row(id).row(), 0);
        return cell ? cell->text(QAccessible::Name) : QString();
    }
    bool isSelected(const std::string& id) { return page.list()->selectionModel()->isSelected(row(id)); }
};

// Separators are written as a dash so that one comparison covers the items, their order and their
// grouping.
QStringList actionTexts(QMenu& menu)
{
    QStringList texts;
    for (auto* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Gives the first action with exactly this text, or null if there is none; callers that use the
// result directly count on the item being there.
QAction* action(QMenu& menu, const QString& text)
{
    for (auto* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST(ActivityPage, EveryKindOfReceiptByDay)
{
    ThemeScope theme;
    PageFixture f;
    f.page.setSelection("project");
    shoot(f.page, {1000, 560}, QStringLiteral("activity"));

    EXPECT_EQ(f.page.sectionTitles(), (QStringList{"Today", "Yesterday", "Sunday, March 1"}));
    EXPECT_EQ(f.rowIDs(), (std::vector<std::string>{"run", "project", "command", "prune"}));
    // The skipped and the failed step are added up into "2 not cleaned". The time is joined with a
    // narrow no-break space, as in the other rows.
    EXPECT_EQ(f.spoken("run"), "Completed, Clean Up \u00b7 3 steps, Cleaned 0 KB \u00b7 2 not cleaned, 9:30\u202fAM");
    EXPECT_EQ(f.spoken("project"), "Completed, shop \u00b7 main, Moved 2 MB \u00b7 1 folder, 12:01\u202fAM");
    // A tool's clean command freed its space; nothing of it is in the Trash.
    EXPECT_EQ(f.spoken("command"), "Completed, npm cache, Freed 3 MB, 11:59\u202fPM");
    EXPECT_EQ(f.row("prune").data(ReceiptListModel::SymbolRole).toString(), "checkmark.circle.fill");
    EXPECT_TRUE(f.isSelected("project"));
    EXPECT_FALSE(f.isSelected("run"));

    // Just after midnight the same receipts move one day back.
    f.clock->set(march4(0, 0).addingTimeInterval(86400 + 60));
    f.page.setReceipts(history());
    settle();
    EXPECT_EQ(f.page.sectionTitles(), (QStringList{"Yesterday", "Tuesday, March 3", "Sunday, March 1"}));

    f.page.resize(900, 500);
    f.page.show();
    // The click below is aimed at a row's rectangle, so the window must be laid out and on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.page));
    // visualRect is in the viewport's coordinates, which is why the click goes to the viewport and
    // not to the list.
    QTest::mouseClick(f.page.list()->viewport(), Qt::LeftButton, {}, f.page.list()->visualRect(f.row("command")).center());
    // Exactly one request: the earlier setSelection call must not have sent one, or every
    // selection set from outside would echo back.
    ASSERT_EQ(f.selected.count(), 1);
    EXPECT_EQ(f.selected[0][0].toString(), "command");
}

// While a filter shows nothing, new receipts that don't pass it and the names of projects keep the
// empty state: its button keeps the focus and a screen reader's hold on the page stays good.
TEST(ActivityPage, AnEmptyStateThatSaysTheSameStays)
{
    PageFixture f;
    // None of the four receipts passes this filter, so the page shows its empty state from here
    // on.
    f.page.setFilter(ActivityFilter::attention);
    f.page.resize(900, 500);
    f.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));
    settle();
    ASSERT_TRUE(f.page.emptyState() && f.page.emptyState()->button());
    // whatAnUpdateTakes runs the update and lists what was lost by it; an empty text means the
    // button survived with its focus. The page must therefore keep the existing widget when it
    // would say the same again.
    EXPECT_EQ(whatAnUpdateTakes(f.page, f.page.emptyState()->button(), [&] { f.page.setReceipts(history()); }).join(", ").toStdString(), "")
        << "the same receipts again";
    EXPECT_EQ(whatAnUpdateTakes(f.page, f.page.emptyState()->button(),
                                [&] { f.page.setProjects({{"shop-main", project("shop-main", "shop", "trunk", "/home/me/work/shop")}}); })
                  .join(", ")
                  .toStdString(),
              "")
        << "a project's new name";
    f.page.setFilter(ActivityFilter::all);
    settle();
    EXPECT_FALSE(f.page.emptyState()) << "the receipts show again";
}

TEST(ActivityPage, FilterSearchAndEmptyStates)
{
    ThemeScope theme;
    PageFixture f;
    EXPECT_EQ(f.page.filterButton()->toolTip(), "Filter activity");
    EXPECT_EQ(f.page.searchField()->placeholderText(), "Repositories, branches, paths");

    f.page.setQuery(QStringLiteral("  NPM "));
    // The query is trimmed and ignores case. It finds only the npm cleanup: neither the run's "npm
    // cache" step nor the project's "npm ci" command is searched.
    EXPECT_EQ(f.rowIDs(), std::vector<std::string>{"command"});
    f.page.setQuery(QStringLiteral("zzz"));
    settle();
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "No Results for \u201czzz\u201d"));
    // A search without results offers no button, unlike the empty filter below, which has one to
    // go back to all activity.
    EXPECT_FALSE(f.page.emptyState()->button());

    f.page.setQuery({});
    f.page.setFilter(ActivityFilter::attention);
    settle();
    EXPECT_EQ(f.page.filterButton()->toolTip(), "Showing needs attention");
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "Nothing in Needs Attention"));
    shoot(f.page, {900, 420}, QStringLiteral("activity-empty-filter"));
    ASSERT_TRUE(f.page.emptyState()->button());
    f.page.emptyState()->button()->click();
    EXPECT_EQ(f.page.filter(), ActivityFilter::all);
    EXPECT_EQ(f.rowIDs().size(), 4u);

    // The filter menu's picker sets the filter at once.
    auto* menu = f.page.filterButton()->menu();
    ASSERT_TRUE(menu);
    QAction* completed = action(*menu, "Completed");
    ASSERT_TRUE(completed);
    // After the empty state's button has reset the filter, the menu has to show that too, not only
    // the page.
    EXPECT_TRUE(action(*menu, "All Activity")->isChecked());
    completed->trigger();
    EXPECT_EQ(f.page.filter(), ActivityFilter::completed);
    EXPECT_TRUE(completed->isChecked());

    // The Completed filter is still on. With no receipts at all the page must speak of no
    // cleanups, not of a filter that hides them.
    f.page.setReceipts({});
    settle();
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "No cleanups yet"));
    f.page.emptyState()->button()->click();
    EXPECT_EQ(f.worktrees.count(), 1);
}

TEST(ActivityPage, FindFocusesTheSearchFieldAndReportsItsFocus)
{
    PageFixture f;
    QSignalSpy focus(&f.page, &ActivityView::searchFocusChanged);
    f.page.show();
    f.page.activateWindow();
    // A widget only reports focus inside the active window, so the checks below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));
    f.page.focusSearch();
    EXPECT_TRUE(f.page.searchField()->hasFocus());
    // Moving on to another control makes the field report its loss of focus, giving two signals:
    // true, then false.
    f.page.inspectorButton()->setFocus();
    ASSERT_EQ(focus.count(), 2);
    EXPECT_TRUE(focus[0][0].toBool());
    EXPECT_FALSE(focus[1][0].toBool());
    f.page.hide();
}

TEST(ActivityPage, RowMenusFollowTheReceipt)
{
    PageFixture f;
    auto project = f.page.menuFor("project");
    EXPECT_EQ(actionTexts(*project), (QStringList{"Put Back", "Show in Trash", "Copy Reinstall Command",
                                                  "Wake\u2026", "\u2014", "Open Project Folder"}));
    // Put Back reports the receipt's ID, but Wake and Open Project Folder report the project's,
    // here "shop-main". Copying sends no signal and goes straight to the clipboard.
    action(*project, "Put Back")->trigger();
    action(*project, "Wake\u2026")->trigger();
    action(*project, "Open Project Folder")->trigger();
    action(*project, "Copy Reinstall Command")->trigger();
    EXPECT_EQ(f.putBack[0][0].toString(), "project");
    EXPECT_EQ(f.wake[0][0].toString(), "shop-main");
    EXPECT_EQ(f.openFolder[0][0].toString(), "shop-main");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm ci --ignore-scripts");

    f.page.setBusy(true);
    // The menu is asked for again because it reflects the state at the time it is made. While busy
    // only putting back is blocked; looking into the Trash is still allowed.
    EXPECT_FALSE(action(*f.page.menuFor("project"), "Put Back")->isEnabled());
    EXPECT_TRUE(action(*f.page.menuFor("project"), "Show in Trash")->isEnabled());
    // Nothing of a tool's clean or a run of steps is in the Trash.
    EXPECT_TRUE(f.page.menuFor("command")->isEmpty());
    EXPECT_TRUE(f.page.menuFor("run")->isEmpty());

    // The project left the scan: no Wake, no folder, the command stays.
    f.page.setProjects({});
    // Without the project the separator goes as well, so no dash is left at the end of the menu.
    EXPECT_EQ(actionTexts(*f.page.menuFor("project")), (QStringList{"Put Back", "Show in Trash", "Copy Reinstall Command"}));
}

TEST(ActivityPage, InspectorFollowsTheSelectionThroughFilters)
{
    PageFixture f;
    QSignalSpy toggled(&f.page, &ActivityView::inspectorToggleRequested);
    EXPECT_FALSE(f.page.inspector()->shownID());
    EXPECT_TRUE(named(*f.page.inspector(), "activity-no-selection"));
    EXPECT_EQ(f.page.inspectorButton()->toolTip(), "Hide the inspector (Ctrl+Alt+I)");
    // The button only asks. Whoever listens decides and calls setInspectorPresented, as the test
    // does next.
    f.page.inspectorButton()->click();
    EXPECT_EQ(toggled.count(), 1);
    f.page.setInspectorPresented(false);
    EXPECT_EQ(f.page.inspectorButton()->toolTip(), "Show the inspector (Ctrl+Alt+I)");
    // The page is never shown in this test, so isVisible would be false either way. isVisibleTo
    // asks whether the inspector would appear if the page did.
    EXPECT_FALSE(f.page.inspector()->isVisibleTo(&f.page));
    f.page.setInspectorPresented(true);

    f.page.setSelection("command");
    EXPECT_EQ(f.page.inspector()->shownID(), "command");
    // The filter removes the selected row from the list, yet the inspector goes on showing its
    // receipt.
    f.page.setFilter(ActivityFilter::attention);
    settle();
    EXPECT_EQ(f.page.inspector()->shownID(), "command");
    // An ID that no receipt has empties the inspector instead of leaving the last receipt
    // standing.
    f.page.setSelection("forgotten");
    EXPECT_FALSE(f.page.inspector()->shownID());
}

// The focus after each of `count` presses of Tab from `start`.
std::vector<QWidget*> tabStops(QWidget* start, int count)
{
    start->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    for (int i = 0; i < count; ++i) {
        // The key goes to whatever has the focus at that moment, so the window must be active and
        // something focused before this is called.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    return stops;
}

TEST(ActivityPage, KeysReachSelectOpenAndMenuTheRows)
{
    ThemeScope theme;
    PageFixture f;
    // The model's side: a requested selection comes back as the selection.
    QObject::connect(&f.page, &ActivityView::selectionRequested, &f.page,
                     [&](const QString& id) { f.page.setSelection(id.toStdString()); });
    f.page.resize(1000, 560);
    f.page.show();
    f.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));

    // Tab from the search: the filter, the inspector button, then the list; no blank stop between.
    const auto stops = tabStops(f.page.searchField(), 3);
    EXPECT_EQ(stops[0], f.page.filterButton());
    EXPECT_EQ(stops[1], f.page.inspectorButton());
    QWidget* list = stops[2];
    // Checked by where it lies, inside the page but outside the inspector, so the third stop must
    // be the list side of the page.
    ASSERT_TRUE(list && list != f.page.inspectorButton() && f.page.isAncestorOf(list) && !f.page.inspector()->isAncestorOf(list));
    EXPECT_FALSE(list->accessibleName().isEmpty());

    // Arrows select row by row, over the day titles; Home and End reach both ends.
    const auto selectedByKey = [&](Qt::Key key) {
        // Comparing the count before and after tells a key that selected nothing, "none", from one
        // that selected the same row again.
        const int before = f.selected.count();
        QTest::keyClick(list, key);
        return f.selected.count() > before ? f.selected.back()[0].toString().toStdString() : std::string("none");
    };
    // The keyboard starts on the first row, run, so Down reaches project. Later, End and Up go
    // from prune to command, across a day title that takes no stop of its own.
    EXPECT_EQ(selectedByKey(Qt::Key_Down), "project");
    EXPECT_EQ(selectedByKey(Qt::Key_Up), "run");
    EXPECT_EQ(selectedByKey(Qt::Key_Up), "none") << "the day's title above is no row";
    EXPECT_EQ(selectedByKey(Qt::Key_End), "prune");
    EXPECT_EQ(selectedByKey(Qt::Key_Up), "command");
    EXPECT_EQ(selectedByKey(Qt::Key_Home), "run");
    EXPECT_EQ(selectedByKey(Qt::Key_Down), "project");
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The ring on the keyboard's row reads in both themes.
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        // The pictures are saved for looking at; nothing is compared, so this step can't fail the
        // test by itself.
        theme.set(appearance);
        settle();
        const QString folder = QDir::temp().filePath(QStringLiteral("korvane-review-views"));
        QDir().mkpath(folder);
        f.page.grab().save(folder + QStringLiteral("/activity-keyboard-") + QString::fromStdString(name(appearance)) +
                           QStringLiteral(".png"));
    }
    theme.set(KVAppearance::light);

    // Return opens the receipt: the inspector shows it and the keyboard goes on into it.
    f.page.setInspectorPresented(false);
    QSignalSpy toggled(&f.page, &ActivityView::inspectorToggleRequested);
    // Takes the part of the page's owner: the request opens the inspector. The focus checked below
    // can only move into it once it is presented.
    QObject::connect(&f.page, &ActivityView::inspectorToggleRequested, &f.page, [&] { f.page.setInspectorPresented(true); });
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(f.page.inspector()->shownID(), "project");
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(f.page.inspector()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "receipt-put-back");
    // The receipt drawn anew while the keyboard is in it: the keyboard stays in the receipt, on the
    // same control while it can act, else on the receipt's first one.
    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    // Being busy disables Put Back, the very control that has the focus. The keyboard must move to
    // another control of the receipt instead of falling out of it.
    f.page.setBusy(true);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(f.page.inspector()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(focusedName(), "receipt-put-back") << "a disabled button keeps no focus";
    const QString during = focusedName();
    f.page.setBusy(false);
    // When the work ends the focus stays where it went. Jumping back to Put Back would move the
    // keyboard under the user's hands.
    EXPECT_EQ(focusedName(), during);
    // Back to Put Back first, so that the update below removes the focused button altogether and
    // doesn't just disable it.
    named(*f.page.inspector(), "receipt-put-back")->setFocus(Qt::TabFocusReason);
    auto reverted = history();
    reverted[1].status = CleanupStatus::reverted;
    f.page.setReceipts(reverted);
    ASSERT_TRUE(QApplication::focusWidget()) << "Put Back done: the keyboard is not lost";
    EXPECT_TRUE(f.page.inspector()->isAncestorOf(QApplication::focusWidget()));
    // The receipt is completed again, since the row menu tested below needs its Put Back item.
    f.page.setReceipts(history());
    f.page.inspector()->firstControl()->setFocus(Qt::TabFocusReason);
    // Shift+Tab goes back to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // The menu key and Shift+F10 open the row's menu; Put Back from it needs no mouse.
    const QStringList items = chooseFromMenu([&] { QTest::keyClick(list, Qt::Key_Menu); }, "Put Back");
    EXPECT_EQ(items, (QStringList{"Put Back", "Show in Trash", "Copy Reinstall Command", "Wake\u2026", "Open Project Folder"}));
    ASSERT_EQ(f.putBack.count(), 1);
    EXPECT_EQ(f.putBack[0][0].toString(), "project");
    chooseFromMenu([&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }, "Show in Trash");
    ASSERT_EQ(f.reveal.count(), 1);
    EXPECT_EQ(f.reveal[0][0].toString(), "project");
    // The page keeps the list as its focus when the menu is gone.
    EXPECT_EQ(f.page.focusWidget(), list);
    f.page.hide();
}

TEST(ActivityPage, NewReceiptsKeepScrollSelectionAndFocus)
{
    ThemeScope theme;
    PageFixture f;
    // Five days of six cleanups each, far more than the page shows at once.
    std::vector<records::CleanupReceipt> many;
    // Element day × 6 + n is the receipt "r<day>-<n>", at 11:00 minus n hours on that day, so the
    // vector is already newest first. The indices used below follow from this.
    for (int day = 0; day < 5; ++day)
        for (int n = 0; n < 6; ++n) {
            auto one = receipt("r" + std::to_string(day) + "-" + std::to_string(n), CleanupStatus::completed,
                               {trashed("/home/me/work/app" + std::to_string(n) + "/node_modules")}, 1'000'000,
                               march4(11 - n, 0).addingTimeInterval(-86400.0 * day));
            one.projectID = "app" + std::to_string(n);
            one.repositoryName = "app" + std::to_string(n);
            one.branchName = "main";
            one.paths = {"/home/me/work/app" + std::to_string(n) + "/node_modules"};
            many.push_back(one);
        }
    f.page.setReceipts(many);
    QObject::connect(&f.page, &ActivityView::selectionRequested, &f.page,
                     [&](const QString& id) { f.page.setSelection(id.toStdString()); });
    f.page.resize(900, 420);
    f.page.show();
    f.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));

    f.page.setSelection("r2-3");
    // Three Tabs from the search field end on the list, which leaves it focused for the checks
    // that follow.
    tabStops(f.page.searchField(), 3);
    QWidget* list = QApplication::focusWidget();
    auto* scroller = qobject_cast<QAbstractScrollArea*>(list);
    ASSERT_TRUE(scroller);
    QScrollBar* bar = scroller->verticalScrollBar();
    // There must be enough to scroll for the middle position to differ clearly from both ends;
    // otherwise a jump to the top could go unnoticed.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    // A receipt changes, one is put back, an older one joins, the projects change: nothing moves.
    auto next = many;
    // 14 = 2 × 6 + 2 is r2-2, the row just above the selected one. Its text changes, its place
    // doesn't.
    next[14].status = CleanupStatus::reverted;
    // 20 = 3 × 6 + 2 is r3-2, below the selection. Together with the older receipt at the very
    // end, this leaves the rows above the selected one in place, so the scroll value should be
    // exactly the same.
    next.erase(next.begin() + 20);
    auto older = receipt("older", CleanupStatus::completed, {trashed("/home/me/old/node_modules")}, 5'000,
                         march4(9, 0).addingTimeInterval(-86400.0 * 9));
    next.push_back(older);
    f.page.setReceipts(next);
    f.page.setProjects({});
    settle();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_TRUE(f.isSelected("r2-3"));
    // The current index is kept apart from the selection in Qt's views. If it were lost, the row
    // would still look selected but the arrow keys would start from somewhere else.
    EXPECT_EQ(f.page.list()->currentIndex(), f.row("r2-3"));
    EXPECT_EQ(f.spoken("r2-2"), "Put back, app2 \u00b7 main, Put back \u00b7 1 folder, 9:00\u202fAM");
    EXPECT_EQ(f.rowIDs().back(), "older");

    // A search that keeps the selected row keeps it selected; the keys carry on from it.
    f.page.setQuery(QStringLiteral("app3"));
    // r2-3 belongs to app3 and so stays in the list, while the rows around it disappear.
    settle();
    EXPECT_TRUE(f.isSelected("r2-3"));
    EXPECT_EQ(QApplication::focusWidget(), list);
    f.page.setQuery({});
    settle();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    // The next row down from r2-3 in the full list, which shows that the keyboard's position
    // outlived both the filtering and its removal.
    EXPECT_EQ(f.selected.back()[0].toString(), "r2-4");
    f.page.hide();
}

// The inspector without a page around it. The projects are kept as a member so that each selection
// is made against the same single known project.
struct InspectorFixture {
    ReceiptInspector inspector{utc, viewHome};
    QSignalSpy putBack{&inspector, &ReceiptInspector::putBackRequested};
    QSignalSpy reveal{&inspector, &ReceiptInspector::showInTrashRequested};
    QSignalSpy wake{&inspector, &ReceiptInspector::wakeRequested};
    QSignalSpy openFolder{&inspector, &ReceiptInspector::openProjectFolderRequested};
    std::map<std::string, records::ProjectRecord> projects{
        {"shop-main", project("shop-main", "shop", "main", "/home/me/work/shop")}};

    // Hands over the whole content each time, so a test changes the receipt, the status or the
    // busy state by calling it again.
    void select(const std::vector<records::CleanupReceipt>& receipts, const std::string& id, bool busy = false)
    {
        inspector.setContent(receipts, id, projects, busy);
        settle();
    }
    // Gives an empty string when the section isn't there, so a missing section fails the
    // comparison. The cast counts on a section's header being a KVText.
    QString sectionTitle(const char* name)
    {
        auto* section = named<FormSection>(inspector, name);
        return section ? static_cast<KVText*>(section->header())->text() : QString();
    }
};

TEST(ReceiptInspector, EveryKindOfReceipt)
{
    ThemeScope theme;
    InspectorFixture f;
    const auto receipts = history();

    f.select(receipts, "project");
    shoot(f.inspector, {340, 720}, QStringLiteral("inspector-project"));
    EXPECT_EQ(named<KVText>(f.inspector, "receipt-title")->text(), "shop \u00b7 main");
    EXPECT_EQ(named<KVText>(f.inspector, "receipt-date")->text(), "Wednesday, March 4, 2026 at 12:01\u202fAM");
    EXPECT_EQ(named<StatusBadge>(f.inspector, "receipt-status")->title(), "Completed");
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Moved to the Trash");
    // The home folder passed as viewHome is shortened to "~", so /home/me/work becomes ~/work.
    EXPECT_TRUE(shows(f.inspector, "~/work/shop/node_modules"));
    // With nothing skipped or failed there is no section for it, not an empty one.
    EXPECT_FALSE(named(f.inspector, "receipt-not-cleaned"));
    named<KVButton>(f.inspector, "receipt-put-back")->click();
    named<KVButton>(f.inspector, "receipt-show-in-trash")->click();
    named<KVButton>(f.inspector, "receipt-wake")->click();
    named<KVButton>(f.inspector, "receipt-open-project-folder")->click();
    // As in the row menu, the Trash buttons name the receipt while the other two name the project.
    EXPECT_EQ(f.putBack[0][0].toString(), "project");
    EXPECT_EQ(f.reveal[0][0].toString(), "project");
    EXPECT_EQ(f.wake[0][0].toString(), "shop-main");
    EXPECT_EQ(f.openFolder[0][0].toString(), "shop-main");
    EXPECT_EQ(named<SheetCommandField>(f.inspector, "receipt-wake-command")->command(), "npm ci --ignore-scripts");

    f.select(receipts, "project", true);
    EXPECT_FALSE(named<KVButton>(f.inspector, "receipt-put-back")->isEnabled());
    EXPECT_TRUE(named<KVButton>(f.inspector, "receipt-show-in-trash")->isEnabled());

    // A copy, because the original receipts are used again for the kinds that follow.
    auto reverted = receipts;
    reverted[1].status = CleanupStatus::reverted;
    f.select(reverted, "project");
    EXPECT_EQ(named<StatusBadge>(f.inspector, "receipt-status")->title(), "Put back");
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Put back");
    EXPECT_TRUE(named(f.inspector, "receipt-restored"));
    // Once put back there is nothing to put back again and no reason to reinstall, so both buttons
    // are gone, not disabled.
    EXPECT_FALSE(named(f.inspector, "receipt-put-back") || named(f.inspector, "receipt-wake"));

    f.select(receipts, "run");
    shoot(f.inspector, {340, 560}, QStringLiteral("inspector-run"));
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Cleaned");
    EXPECT_TRUE(shows(f.inspector, "Docker build cache"));
    EXPECT_TRUE(shows(f.inspector, QString::fromUtf8(ReceiptDetailPresentation::stepsNote)));
    EXPECT_EQ(f.sectionTitle("receipt-not-cleaned"), "Not cleaned");
    // The reasons are shown, not just the names of the steps, for the skipped step and the failed
    // one alike.
    EXPECT_TRUE(shows(f.inspector, "npm is running") && shows(f.inspector, "exit 1"));
    // Nothing of a run can be restored from here, so even the section's title is left out.
    // Permanent removals below keep the title.
    EXPECT_FALSE(named(f.inspector, "receipt-restore"));

    // A tool's clean and an automatic prune removed for good: never "Moved to the Trash".
    for (const char* id : {"command", "prune"}) {
        f.select(receipts, id);
        EXPECT_EQ(f.sectionTitle("receipt-changes"), "Removed permanently") << id;
        EXPECT_EQ(f.sectionTitle("receipt-restore"), "Restore") << id;
        EXPECT_FALSE(named<FormSection>(f.inspector, "receipt-restore")->content()) << "the title alone, no empty box";
        EXPECT_FALSE(named(f.inspector, "receipt-put-back") || named(f.inspector, "receipt-open-project-folder"));
    }
    shoot(f.inspector, {340, 420}, QStringLiteral("inspector-prune"));
    EXPECT_TRUE(shows(f.inspector, "~/.cache/<b>pip</b>"));
    // A QLabel guesses by default whether its text is rich text. Every label has to be set to
    // plain, or a folder name containing tags would be displayed wrongly.
    for (auto* label : f.inspector.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // An ID that isn't among the receipts leads to the same placeholder as no selection.
    f.select(receipts, "nothing");
    EXPECT_TRUE(shows(f.inspector, "No Selection"));
    EXPECT_TRUE(shows(f.inspector, "Select a cleanup to see what moved and how to put it back."));
}

// The toast keeps clear of the receipt's ways back (Put Back and the rest), not of the whole
// column: below and beside them it may come up as it does over any page.
TEST(ReceiptInspector, TheToastKeepsClearOfItsWaysBackOnly)
{
    InspectorFixture f;
    const auto receipts = history();
    // Collects the names of the marked widgets at any depth, so a mark on some other part of the
    // inspector would show up in the list too.
    const auto marked = [&] {
        QStringList names;
        for (auto* widget : f.inspector.findChildren<QWidget*>())
            if (KVToastClearance::keepsClear(widget)) names << widget->objectName();
        return names;
    };
    f.select(receipts, "project");
    EXPECT_FALSE(KVToastClearance::keepsClear(&f.inspector)) << "not the column whole";
    // Exactly one mark, on the section that holds the buttons. The loop below confirms that each
    // button lies inside it, so the single mark covers them.
    EXPECT_EQ(marked(), QStringList{"receipt-restore"});
    auto* restore = named(f.inspector, "receipt-restore");
    ASSERT_TRUE(restore);
    for (const char* name : {"receipt-put-back", "receipt-show-in-trash", "receipt-wake", "receipt-open-project-folder"})
        EXPECT_TRUE(restore->isAncestorOf(named(f.inspector, name))) << name;

    // A receipt with no way back marks nothing; nor does the placeholder.
    f.select(receipts, "run");
    EXPECT_TRUE(marked().isEmpty());
    // No selection at all is a different input from an unknown ID, and the mark of an earlier
    // receipt must not linger after it.
    f.inspector.setContent(receipts, std::nullopt, f.projects, false);
    settle();
    EXPECT_TRUE(marked().isEmpty());
}

} // namespace
} // namespace korvane::desktop
