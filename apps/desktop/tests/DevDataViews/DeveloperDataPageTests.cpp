/*
 * Drives the developer-data page, its map, its list and its inspector through simulated clicks,
 * keys and direct setter calls, then checks the widgets and the signals that come out. BoundPage
 * stands in for the controller: a click makes the page emit a request, a lambda records it or
 * passes it back through a setter, and the test reads the page again. Measurements come from the
 * shared fixtures, so expected figures are computed from the same data the page was given. Since
 * layout and deletion run through Qt's event queue, tests flush events or wait before reading
 * geometry, focus or replaced widgets.
 */
#include "AlertTesting.hpp"
#include "DesignTesting.hpp"
#include "DevDataViews/DevDataViewFixtures.hpp"
#include "Support/ManualTime.hpp"
#include "Support/Settle.hpp"

#include "Views/DesignSystem/Charts/TreemapView.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/DeveloperData/DevDataInspector.hpp"
#include "Presentation/CommandMarks.hpp"
#include "Views/DeveloperData/DevDataList.hpp"
#include "Views/DeveloperData/DevDataMap.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"

#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Models/DisplayFunctions.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using devdata::DevDataMeasurement;
using testing::catalogMeasurements;

// The page bound as the developer-data controller binds it: a flipped tick comes back as the
// new choice, a chosen mode and location come back as the page's own.
struct BoundPage {
    DeveloperDataPage page;
    // Stays empty until the page first asks for a changed choice, so tests assert it holds a value
    // before dereferencing it. With no choice set, the page falls back to the default selection,
    // which is a different state from an empty set, a choice of nothing.
    OptionalTargetIDSet choice;
    // One entry per clean request, holding the whole set that was handed on. The tests check its
    // length to prove that a request came exactly once or not at all.
    std::vector<std::set<std::string>> cleans;
    std::vector<std::pair<std::string, devdata::DevDataCleanLevel>> reviews;

    // Sets the time, data and scan state before showing the page, then processes events so that
    // cells and rows have geometry to click. The inspector starts closed. The lambdas capture
    // this, so the object must stay where it was built; it holds a QWidget, which can't be copied
    // or moved, and that keeps it so.
    explicit BoundPage(std::vector<DevDataMeasurement> measurements)
    {
        testing::useDesignFonts();
        page.setNow(records::Date{0});
        page.setMeasurements(std::move(measurements));
        page.setScanning(false, records::Date{0});
        page.setInspectorPresented(false);
        // Records the set, then hands it back at once. Without the second step the page would go
        // on showing its old ticks, and the next click would be worked out from them.
        QObject::connect(&page, &DeveloperDataPage::cleanChoiceRequested, [this](const std::set<std::string>& c) {
            choice = c;
            page.setCleanChoice(c);
        });
        QObject::connect(&page, &DeveloperDataPage::viewModeRequested, [this](KVViewMode mode) { page.setViewMode(mode); });
        QObject::connect(&page, &DeveloperDataPage::selectionRequested,
                         [this](const std::string& id) { page.setSelection(id); });
        // Cleans and reviews are only recorded, with nothing sent back, so the page's state after
        // such a request is what the page itself made of it.
        QObject::connect(&page, &DeveloperDataPage::cleanRequested,
                         [this](const std::set<std::string>& ids) { cleans.push_back(ids); });
        QObject::connect(&page, &DeveloperDataPage::reviewRequested,
                         [this](const std::string& id, devdata::DevDataCleanLevel level) { reviews.emplace_back(id, level); });
        page.resize(1240, 900);
        page.show();
        QCoreApplication::processEvents();
    }

    // Replaced widgets go once control is back in the event loop; a test has none.
    ~BoundPage() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Sends a real mouse click to the middle of a cell instead of calling the map's own methods,
    // so hit testing is covered too. ASSERT_TRUE returns from this helper alone: after a missing
    // cell the calling test carries on, with the failure recorded.
    void clickCell(const std::string& id)
    {
        auto rect = page.map()->cellRect(id);
        ASSERT_TRUE(rect) << id;
        auto* treemap = page.map()->findChild<TreemapView*>();
        // The cell's rectangle is in the map's coordinates while the click goes to the treemap
        // inside it, so the treemap's position is taken off first. With the treemap at (0, 40), a
        // cell centred on (100, 140) in the map is clicked at (100, 100).
        QTest::mouseClick(treemap, Qt::LeftButton, {}, rect->translated(-treemap->pos()).center().toPoint());
    }
};

// Returns the measurement of the given kind that follows the first skip matches. The result is a
// reference into the vector passed in, so that vector has to outlive it; don't pass a temporary.
const DevDataMeasurement& pick(const std::vector<DevDataMeasurement>& all, DevDataCellKind kind, int skip = 0)
{
    // The decrement runs only when the kind matches, because && stops early. With skip 1, the
    // first match compares 1 with 0 and moves on, leaving 0, and the second match compares 0 with
    // 0 and is returned.
    for (const auto& m : all)
        if (DevDataMapTexts::cellKind(m) == kind && skip-- == 0) return m;
    // A throw fails the running test with a reason, where a null or default result would have to
    // be checked at each call.
    throw std::runtime_error("no such measurement");
}

// Follows one set of ticks through the map, the bar, the accessible elements, the list and finally
// the clean request. The local named expected is edited by hand alongside each click, so the order
// of steps matters: each block starts from the set the one before it left.
TEST(DeveloperDataPage, MapBlocksAndListTicksEditOneSelection)
{
    const auto all = catalogMeasurements();
    // The fixture sizes its targets as (56 - i) times 120 MB, so 55 of them run from 6.6 GB on
    // disk down to 120 MB, with no two alike. The count here and the 56 there belong together:
    // when the catalog grows, look at both.
    ASSERT_EQ(all.size(), 55u);
    BoundPage bound(all);
    auto& page = bound.page;
    // Taken from the same measurements with no choice set, so it is what the page should tick by
    // itself.
    const auto ticked = DevDataSelection::defaultSelection(all);
    ASSERT_GT(ticked.size(), 10u);
    EXPECT_EQ(page.cleanSelection(), ticked);
    EXPECT_EQ(page.bar()->count(), QString::number(ticked.size()) + " selected");
    EXPECT_EQ(page.bar()->note(), "Click a block to add or remove it");
    EXPECT_EQ(page.map()->cells().size(), 55u);
    EXPECT_EQ(page.legend()->entries().size(), 10); // nine categories and the striped key

    // A block click unticks; the bar follows.
    const auto& first = pick(all, DevDataCellKind::cleanable);
    bound.clickCell(first.id());
    ASSERT_TRUE(bound.choice);
    auto expected = ticked;
    expected.erase(first.id());
    EXPECT_EQ(*bound.choice, expected);
    EXPECT_EQ(page.bar()->count(), QString::number(expected.size()) + " selected");
    EXPECT_EQ(page.bar()->button()->text(),
              QString::fromStdString("Clean " + byteText(DevDataSelection::bytes(expected, all))));

    // Assistive technology reads every drawn cell and presses only the cleanable ones.
    const auto elements = page.map()->accessibleElements();
    // Fatal on purpose: the loop below indexes both sequences with one counter, and differing
    // lengths would read past the end of one of them.
    ASSERT_EQ(elements.size(), page.map()->cells().size());
    EXPECT_EQ(elements[0].name, QString::fromStdString(DevDataMapTexts::accessibilityText(page.map()->cells()[0])));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& m = page.map()->cells()[i];
        EXPECT_EQ(elements[i].pressable, DevDataMapTexts::cellKind(m) == DevDataCellKind::cleanable) << m.id();
        EXPECT_EQ(elements[i].selected, expected.contains(m.id())) << m.id();
    }

    // Idle and shown-only blocks are not buttons.
    bound.clickCell(pick(all, DevDataCellKind::idle).id());
    bound.clickCell(pick(all, DevDataCellKind::shownOnly).id());
    // The choice has to equal the set left by the first click. Had either of these two cells acted
    // as a button, its id would have been added or taken out.
    EXPECT_EQ(*bound.choice, expected);

    // The list shows the same ticks and edits the same choice.
    page.setViewMode(KVViewMode::list);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.bar()->note(), "Tick a row to add or remove it");
    EXPECT_EQ(page.list()->rows().size(), 55u);
    auto* row = page.list()->row(first.id());
    ASSERT_TRUE(row && row->isTickable());
    EXPECT_EQ(row->tick, KVRowItem::Tick::off);
    EXPECT_EQ(row->tickName, QString::fromStdString("Clean " + first.target.name));
    EXPECT_EQ(row->tickHelp, "Tick to include it in Clean");
    const auto& second = pick(all, DevDataCellKind::cleanable, 1);
    auto* other = page.list()->row(second.id());
    ASSERT_TRUE(other && other->isTickable());
    EXPECT_EQ(other->tick, KVRowItem::Tick::on);
    page.show();
    // From here the set changes twice. Unticking the second cleanable location takes it out, and
    // the next click puts the first one, removed earlier on the map, back in. The result is the
    // default selection without the second location, and that is what the map, the count and the
    // clean request must show afterwards.
    clickTick(page.list()->view(), second.id());
    QCoreApplication::processEvents();
    expected.erase(second.id());
    EXPECT_EQ(*bound.choice, expected);
    clickTick(page.list()->view(), first.id());
    expected.insert(first.id());
    EXPECT_EQ(*bound.choice, expected);
    EXPECT_FALSE(page.list()->row(pick(all, DevDataCellKind::idle).id())->isTickable());
    EXPECT_FALSE(page.list()->row(pick(all, DevDataCellKind::shownOnly).id())->isTickable());

    // Back on the map the blocks carry the ticks made in the list.
    page.setViewMode(KVViewMode::map);
    EXPECT_EQ(page.cleanSelection(), expected);
    EXPECT_EQ(page.bar()->count(), QString::number(expected.size()) + " selected");

    // Clean asks first, since tools' cleans skip the Trash; the default, Return, removes nothing.
    QTest::mouseClick(page.bar()->button(), Qt::LeftButton);
    EXPECT_TRUE(bound.cleans.empty()) << "removed before asking";
    // The click returns while the dialog is still open, which is what lets the test inspect it and
    // answer it. A dialog that blocked inside the click would hang here.
    ASSERT_TRUE(page.cleanConfirmation());
    EXPECT_TRUE(page.cleanConfirmation()->windowTitle().endsWith(" for good?"))
        << page.cleanConfirmation()->windowTitle().toStdString();
    EXPECT_TRUE(page.cleanConfirmation()->informativeText().contains("go to the Trash, so Put Back can't bring"))
        << page.cleanConfirmation()->informativeText().toStdString();
    ASSERT_TRUE(page.cleanConfirmation()->defaultButton());
    EXPECT_EQ(page.cleanConfirmation()->defaultButton()->text(), "Cancel");
    QTest::keyClick(page.cleanConfirmation(), Qt::Key_Return);
    EXPECT_TRUE(bound.cleans.empty()) << "the default removed something";
    // Confirmed, Clean hands on exactly the ticked set; a relief run holds it back.
    QTest::mouseClick(page.bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page.cleanConfirmation());
    // The button is found by its object name, not its text, so a change of wording doesn't break
    // this step.
    page.cleanConfirmation()->findChild<QAbstractButton*>("devdata-clean-remove")->click();
    ASSERT_EQ(bound.cleans.size(), 1u);
    EXPECT_EQ(bound.cleans[0], expected);
    page.setReliefRunning(true);
    EXPECT_FALSE(page.bar()->button()->isEnabled());
    QTest::mouseClick(page.bar()->button(), Qt::LeftButton);
    EXPECT_EQ(bound.cleans.size(), 1u);
    // Relief is switched off before the scan is switched on, so the disabled button below can only
    // be the scan's doing.
    page.setReliefRunning(false);
    page.setScanning(true, records::Date{0});
    EXPECT_FALSE(page.bar()->button()->isEnabled());
    EXPECT_FALSE(page.measureAgainButton()->isEnabled());
    EXPECT_EQ(page.tiles()[0]->footnote(), QString("Measuring…"));
}

// Walks the page through its states in order: scanning with no data, a finished scan with no data,
// then one location with nothing ticked, with a tick, and with a week's change. Each step builds
// on the state before it.
TEST(DeveloperDataPage, NothingTickedAndTheStates)
{
    BoundPage bound({});
    auto& page = bound.page;
    page.setScanning(true, std::nullopt);
    // isHidden asks whether the block itself was hidden, whatever its parents do, so the answer
    // doesn't depend on the window being on screen.
    EXPECT_FALSE(page.measuringBlock()->isHidden());
    EXPECT_TRUE(page.emptyBlock()->isHidden());
    EXPECT_EQ(page.tiles()[0]->value(), "0 KB");
    EXPECT_EQ(page.tiles()[1]->value(), "0 KB");
    EXPECT_EQ(page.bar()->parentWidget()->isHidden(), true);

    page.setScanning(false, records::Date{10});
    EXPECT_TRUE(page.measuringBlock()->isHidden());
    EXPECT_FALSE(page.emptyBlock()->isHidden());

    // The two figures differ widely so that the button shows which one it uses: it must read 1.5
    // GB, from the last argument, and not the 10 bytes given first.
    auto one = testing::measurement(testing::commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 10, {}, {},
                                    1'500'000'000);
    page.setMeasurements({one});
    // An empty set is a choice in its own right. It must give 0 selected and a disabled button
    // with no figure, not bring back the default ticks that an unset choice would.
    page.setCleanChoice(std::set<std::string>{});
    EXPECT_EQ(page.bar()->count(), "0 selected");
    EXPECT_EQ(page.bar()->button()->text(), "Clean");
    EXPECT_FALSE(page.bar()->button()->isEnabled());
    page.setCleanChoice(std::set<std::string>{"npm"});
    EXPECT_EQ(page.bar()->count(), "1 selected");
    EXPECT_EQ(page.bar()->button()->text(), "Clean 1.5 GB");

    // A negative change turns the third tile to its shrinking form: minus 2,000,000,000 bytes
    // reads as 2 GB behind U+2212, the true minus sign. An ordinary hyphen in the expected text
    // would not match.
    page.setGrowth({{"npm", -2'000'000'000}});
    ASSERT_EQ(page.tiles().size(), 3u);
    EXPECT_EQ(page.tiles()[2]->label(), "Shrank this week");
    EXPECT_EQ(page.tiles()[2]->value(), "\u22122 GB");
}

// Covers three kinds of row: one with only a command that removes everything, one with a command
// that keeps what is in use, and one with nothing to free. The first two start a review at
// different levels, and the last has its button disabled.
TEST(DeveloperDataPage, RowsOfferCleanOnlyWithWork)
{
    // The second argument lists the commands that keep what is in use, the third those that remove
    // everything. Pip has only the latter, so its keep figure is 0 and its review must open at the
    // everything level.
    auto fullOnly = testing::measurement(testing::commandTarget("pip", {}, {{"pip", {"cache", "purge"}}}), 10, {}, {}, 0);
    auto both = testing::measurement(testing::commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 10);
    auto zero = testing::measurement(testing::commandTarget("gem", {{"gem", {"cleanup"}}}, {}), 0, {}, {}, 0);
    BoundPage bound({fullOnly, both, zero});
    bound.page.setViewMode(KVViewMode::list);
    bound.page.show();
    auto* idleRow = bound.page.list()->row("pip");
    ASSERT_TRUE(idleRow);
    // A full-only target has no tick; its row says what its one command removes and reviews that command.
    EXPECT_FALSE(idleRow->isTickable());
    EXPECT_EQ(idleRow->caption.toStdString(), "`pip cache purge` removes all " + byteText(10) + " \u00b7 Clean\u2026 reviews it");
    EXPECT_TRUE(idleRow->captionMarksCommands) << "the command shows in the code font";
    EXPECT_FALSE(idleRow->accessibleName.contains('`')) << idleRow->accessibleName.toStdString();
    EXPECT_TRUE(idleRow->accessibleDescription.contains("its only command, pip cache purge, removes all of it"))
        << idleRow->accessibleDescription.toStdString();
    ASSERT_EQ(idleRow->action, "Clean…");
    // Fatal because the click below depends on it: a disabled button would send no review, and
    // reading reviews[0] would then index an empty vector.
    ASSERT_TRUE(idleRow->actionEnabled);
    clickAction(bound.page.list()->view(), "pip");
    ASSERT_EQ(bound.reviews.size(), 1u);
    EXPECT_EQ(bound.reviews[0], std::make_pair(std::string("pip"), devdata::DevDataCleanLevel::everything));
    EXPECT_FALSE(bound.page.list()->row("gem")->actionEnabled);
    auto* row = bound.page.list()->row("npm");
    ASSERT_TRUE(row->actionEnabled);
    clickAction(bound.page.list()->view(), "npm");
    ASSERT_EQ(bound.reviews.size(), 2u);
    EXPECT_EQ(bound.reviews[1], std::make_pair(std::string("npm"), devdata::DevDataCleanLevel::keepInUse));

    // A click on a row selects it for the inspector.
    auto* view = bound.page.list()->view();
    // The point lies 200 pixels in from the row's left edge and half way down it, so that the
    // click lands on the row's body and is taken as a selection, not as a tick or a press of the
    // button.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect("npm").topLeft() + QPoint(200, row->height / 2));
    ASSERT_TRUE(bound.page.inspector()->measurement());
    EXPECT_EQ(bound.page.inspector()->measurement()->id(), "npm");
    EXPECT_EQ(bound.page.inspector()->sectionTitles(),
              (QStringList{"Why it's safe", "How to clean", "Afterwards", "Location"}));
}

// Finds the nearest QScrollArea around a widget, or null when there is none. The search starts at
// the parent, so the widget passed in is never its own answer.
QScrollArea* pageScroll(QWidget* inside)
{
    for (QWidget* up = inside->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
    return nullptr;
}

// One location gone, one come, one grown: the list changes those rows only; the page stays where
// it was scrolled, the inspector keeps its location and the keyboard the row it was on.
TEST(DeveloperDataLists, AChangeOfTheDataKeepsScrollSelectionAndFocus)
{
    auto all = testing::catalogMeasurements();
    const auto last = all.back();
    // One location is held back here and added later, so the updated data has a true newcomer and
    // still the same length: 55 less one is 54, and one removed with one added leaves 54.
    all.pop_back();
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    // A low window makes the page much taller than its view, which the scroll check needs.
    bound.page.resize(1000, 520);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bound.page));
    auto* view = bound.page.list()->view();
    auto* area = pageScroll(view);
    ASSERT_TRUE(area);
    auto* bar = area->verticalScrollBar();
    // Layout settles over several passes of the event loop. Keys sent before the content has its
    // full height would scroll against a range that is still growing, and the position compared
    // later would mean nothing.
    ASSERT_TRUE(testing::waitUntil([&] {
        return area->widget()->height() >= area->widget()->minimumSizeHint().height() && bar->maximum() > 1000;
    }));
    view->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 14; ++i) QTest::keyClick(view, Qt::Key_Down);
    const auto current = view->currentID();
    ASSERT_TRUE(current);
    EXPECT_EQ(bound.page.inspector()->measurement()->id(), *current) << "the inspector follows the arrows";
    EXPECT_TRUE(bound.page.list()->row(*current)->highlighted);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0) << "the page follows the keyboard down the list";

    auto changed = all;
    // The row to remove is near the top and is never the current one: index 1 normally, index 2 if
    // the keyboard happens to stand on index 1. Removing the current row would test something
    // else, since its selection could not be kept.
    const std::string gone = changed[1].id() == *current ? changed[2].id() : changed[1].id();
    changed.erase(std::find_if(changed.begin(), changed.end(), [&](const auto& m) { return m.id() == gone; }));
    changed.push_back(last);
    // Looked up only after the erase and the push_back, since either can invalidate iterators into
    // the vector. The pointer-like result is read again further down, so the vector must not
    // change size after this line.
    auto grown = std::find_if(changed.begin(), changed.end(), [&](const auto& m) { return m.id() == *current; });
    grown->freeableBytes += 1000;
    std::vector<std::string> moves;
    // Watching the model tells a row-by-row update from a rebuild. A reset would end with the same
    // rows on screen, so the final contents alone could not show the difference.
    QObject::connect(view->rowModel(), &QAbstractItemModel::modelReset, [&] { moves.push_back("reset"); });
    QObject::connect(view->rowModel(), &QAbstractItemModel::rowsRemoved, [&] { moves.push_back("removed"); });
    QObject::connect(view->rowModel(), &QAbstractItemModel::rowsInserted, [&] { moves.push_back("inserted"); });
    bound.page.setMeasurements(changed);
    // processEvents doesn't deliver deferred deletions, so they are sent explicitly. Otherwise a
    // replaced view could linger, still holding the focus, and the checks below would pass on a
    // widget about to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    EXPECT_EQ(bound.page.list()->view(), view);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->currentID(), current);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "reset"), 0);
    // These are lower bounds, so a row that changes place by being taken out and put back in is
    // accepted too. Only a reset is ruled out.
    EXPECT_GE(std::count(moves.begin(), moves.end(), "removed"), 1);
    EXPECT_GE(std::count(moves.begin(), moves.end(), "inserted"), 1);
    EXPECT_FALSE(bound.page.list()->row(gone));
    EXPECT_TRUE(bound.page.list()->row(last.id()));
    EXPECT_EQ(bound.page.list()->row(*current)->size, QString::fromStdString(byteText(grown->freeableBytes)));
    EXPECT_EQ(bound.page.list()->rows().size(), all.size());
}

// Arrows choose the location the inspector shows, Space ticks it, Return reviews its clean.
TEST(DeveloperDataLists, KeysChooseTickAndReview)
{
    const auto all = testing::catalogMeasurements();
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bound.page));
    auto* view = bound.page.list()->view();
    view->setFocus(Qt::TabFocusReason);
    // Taken before any key is pressed, as the order the Down key is expected to follow. It holds
    // locations without the section headers, which is why index i matches the i-th press.
    const auto rows = bound.page.list()->rows();
    ASSERT_GT(rows.size(), 3u);
    EXPECT_EQ(view->currentID(), rows[0]->id) << "Tab stands on the first location";
    EXPECT_FALSE(bound.page.inspector()->measurement()) << "without choosing it";
    // Section headers are read, never stood on: Down always lands on a location.
    std::string cleanable;
    // Starts at 1 because the first row is current from the outset and each Down moves one
    // further. The walk ends at the first row that can be both ticked and reviewed, since Space
    // and Return are tried on that same row.
    for (std::size_t i = 1; i < rows.size() && cleanable.empty(); ++i) {
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_TRUE(view->currentID());
        EXPECT_EQ(*view->currentID(), rows[i]->id);
        if (rows[i]->isTickable() && rows[i]->actionEnabled) cleanable = rows[i]->id;
    }
    ASSERT_FALSE(cleanable.empty());
    EXPECT_EQ(bound.page.inspector()->measurement()->id(), cleanable);
    // Read before the key press, so the test checks a flip and works whether or not the row was
    // ticked by default.
    const bool wasTicked = bound.page.list()->row(cleanable)->tick == KVRowItem::Tick::on;
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(bound.choice);
    EXPECT_EQ(bound.choice->contains(cleanable), !wasTicked);
    EXPECT_EQ(bound.page.list()->row(cleanable)->tick == KVRowItem::Tick::on, !wasTicked);
    EXPECT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(bound.reviews.size(), 1u);
    EXPECT_EQ(bound.reviews[0].first, cleanable);
    EXPECT_EQ(QApplication::focusWidget(), view);
}

// What a screen reader reads for a row: the name, what it frees, the caption and the tick.
// The list beside its inspector at the page widths of a 920 and a 1440 window: a caption under a
// size ("To the Trash, with Put Back") shares its line with the detail, not with the name, and is
// cut only when that line is full; a name only when its line is; each cut text is whole in the
// row's tooltip.
TEST(DeveloperDataLists, CaptionsAndNamesAreCutOnlyWhenTheirLineIsFull)
{
    auto all = testing::catalogMeasurements();
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    bound.page.setSelection(all.front().id());
    bound.page.setInspectorPresented(true);
    auto* view = bound.page.list()->view();
    auto* delegate = qobject_cast<KVRowDelegate*>(view->itemDelegate());
    ASSERT_TRUE(delegate);
    // Measures a text as the row draws it. Text with marked commands needs its own function,
    // because a plain advance would count the backticks, which are not drawn, and would measure
    // the command in the wrong font.
    const auto width = [](const QString& text, const QFont& font, bool marked) {
        return marked ? kvMarkedLineWidth(text, font) : QFontMetricsF(font).horizontalAdvance(text);
    };
    int captionsSeen = 0;
    for (const int pageWidth : {700, 1220}) {
        SCOPED_TRACE("page width " + std::to_string(pageWidth));
        bound.page.resize(pageWidth, 900);
        // A resize can post layout requests that post more in turn, so a single pass might leave
        // rows at their old rectangles.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        for (const auto& row : view->rows()) {
            // Section headers, and rows without a caption, have no caption line to measure.
            if (row.kind != KVRowItem::Kind::row || row.caption.isEmpty()) continue;
            SCOPED_TRACE(row.title.toStdString() + " / " + row.caption.toStdString());
            const QRect rect = view->rowRect(row.id);
            const auto g = delegate->geometry(row, rect);
            const qreal detail = width(row.detail, row.detailFont, row.detailMarksCommands);
            const qreal caption = width(row.caption, KVType::caption(), row.captionMarksCommands);
            const qreal title = QFontMetricsF(row.titleFont).horizontalAdvance(row.title);
            // The detail's line: what a readable start of the detail leaves of it is the caption's.
            const qreal line = g.size.right() - (g.texts.left() + std::min<qreal>(detail, 96) + 10);
            const QStringList cut = delegate->cutTexts(row, rect);
            ++captionsSeen;
            // Say the texts start at 60 and the size column ends at 560. A detail 300 wide
            // reserves only 96 of it, leaving 560 - (60 + 96 + 10) = 394 for the caption; a detail
            // 40 wide reserves 40 and leaves 450. A caption of 394 in the first case must be
            // whole, and a wider one must be among the cut texts.
            if (caption <= line) {
                EXPECT_FALSE(cut.contains(row.caption)) << "line " << line << ", caption " << caption;
            } else {
                EXPECT_TRUE(cut.contains(row.caption));
            }
            // The name's line holds the name and the size's figure, nothing of the caption.
            if (title + 8 <= g.size.right() - g.texts.left() - KVNumericText::width(row.size, row.sizeFont) - 10) {
                EXPECT_FALSE(cut.contains(row.title)) << "title " << title << " in " << g.texts.width();
            }
            // The detail is checked in one direction only: if it is wider than its room it must be
            // reported as cut, so that the tooltip carries it.
            if (detail > g.detailRight - g.texts.left()) {
                EXPECT_TRUE(cut.contains(row.detail));
            }
        }
    }
    // Keeps the test from passing without checking anything, as it would if no row had a caption.
    EXPECT_GT(captionsSeen, 0);
}

// Reads the list through Qt's accessibility interface, as a screen reader does, and compares a
// ticked row, a row that can't be ticked and a section header with the texts the list is built
// from.
TEST(DeveloperDataLists, RowsHaveNamesAListenerCanUse)
{
    auto all = testing::catalogMeasurements();
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    auto* view = bound.page.list()->view();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), "Developer data");
    const auto& ticked = pick(all, DevDataCellKind::cleanable, 1);
    const auto& shown = pick(all, DevDataCellKind::shownOnly);
    for (const auto* m : {&ticked, &shown}) {
        // The model's index serves directly as the accessible child's index. Section headers take
        // up indexes too, so a position counted among the locations alone would point at the wrong
        // child.
        const int index = view->rowModel()->indexOf(m->id());
        ASSERT_GE(index, 0);
        QAccessibleInterface* row = list->child(index);
        ASSERT_TRUE(row);
        const auto caption = DevDataListTexts::caption(*m, {});
        if (m == &ticked) {
            // The parts come in a fixed order: name, size, caption, then the tick's state. A row
            // without a tick ends at its caption, so nobody hears a state that can't be changed.
            EXPECT_EQ(row->text(QAccessible::Name).toStdString(),
                      m->target.name + ", " + DevDataListTexts::sizeText(*m) + ", " + caption + ", ticked");
            EXPECT_TRUE(row->state().checkable);
            EXPECT_TRUE(row->state().checked);
        } else {
            EXPECT_EQ(row->text(QAccessible::Name).toStdString(), m->target.name + ", " + byteText(m->freeableBytes) + ", " + caption);
            EXPECT_FALSE(row->state().checkable);
        }
    }
    // The first row of the view is a section header, so its accessible name should be the first
    // section's title.
    const int header = view->rowModel()->indexOf(view->rows().front().id);
    EXPECT_EQ(list->child(header)->text(QAccessible::Name), bound.page.list()->sectionTitles().front());
}

// The page's Clean keeps what's in use: a prune of what nothing needs (`npm cache verify`, `pnpm
// store prune`) frees a part known only once it has run, so the row and the inspector give the
// cache's size as "up to" it and say so; a command whose figure is known reads it plainly.
TEST(DeveloperDataPage, APruneOfWhatNothingUsesShowsTheCachesSizeAsUpTo)
{
    // These two come from the real catalog, because the rule depends on the commands the catalog
    // gives them. The lookup yields a pointer, checked before it is dereferenced below.
    const auto* npm = devdata::DevDataCatalog::target("npm");
    const auto* pnpm = devdata::DevDataCatalog::target("pnpm");
    ASSERT_TRUE(npm && pnpm);
    struct Case {
        DevDataMeasurement measurement;
        std::string size;
        std::string caption;
        std::optional<std::string> note;
    };
    const std::string unknown = "Keeping what's in use frees what nothing uses, measured once it has run.";
    // The first two cases have a result known only after the run: 219,700,000 bytes reads as up to
    // 219.7 MB. The third is a made-up target whose command has a known figure, so it reads 300 MB
    // plainly and carries no note.
    const std::vector<Case> cases{
        {testing::measurement(*npm, 219'700'000), "up to 219.7 MB", "Frees what nothing uses, measured once it has run",
         unknown},
        {testing::measurement(*pnpm, 1'500'000'000), "up to 1.5 GB", "Frees what nothing uses, measured once it has run",
         unknown},
        {testing::measurement(testing::commandTarget("gem", {{"gem", {"cleanup"}}}, {}), 300'000'000), "300 MB",
         "Its own clean command", std::nullopt},
    };
    std::vector<DevDataMeasurement> all;
    for (const auto& c : cases) all.push_back(c.measurement);
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    QCoreApplication::processEvents();
    auto* view = bound.page.list()->view();
    for (const auto& c : cases) {
        const auto& m = c.measurement;
        SCOPED_TRACE(m.id());
        const auto rows = view->rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == m.id(); });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->size.toStdString(), c.size);
        EXPECT_EQ(row->caption.toStdString(), c.caption);
        // Only the start is compared, because the tick's state may follow the caption.
        EXPECT_TRUE(row->accessibleName.toStdString().starts_with(m.target.name + ", " + c.size + ", " + c.caption))
            << row->accessibleName.toStdString();

        bound.page.setSelection(m.id());
        bound.page.setInspectorPresented(true);
        QCoreApplication::processEvents();
        auto* inspector = bound.page.inspector();
        auto* back = inspector->findChild<QWidget*>("devdata-inspector-freeable");
        ASSERT_TRUE(back);
        QStringList texts;
        for (auto* text : back->findChildren<KVText*>()) texts << text->shownText();
        // Comparing the whole list in order checks the heading and the figure, and also that the
        // block holds no other text.
        EXPECT_EQ(texts, (QStringList{"Could come back", QString::fromStdString(c.size)}));
        auto* note = inspector->findChild<KVText*>("devdata-inspector-keep-in-use");
        // A missing note widget becomes an empty optional, which equals the empty note of the
        // third case. One comparison thus covers both the right wording and the right absence.
        EXPECT_EQ(note ? std::optional(note->shownText().toStdString()) : std::nullopt, c.note);
    }
}

// The catalog's sentences mark the commands they name with backticks: the inspector shows each
// command without its marks, in its overview, why it is safe and what comes afterwards.
TEST(DeveloperDataPage, TheInspectorShowsTheCatalogsCommandsWithoutTheirMarks)
{
    testing::useDesignFonts();
    for (const auto& target : devdata::DevDataCatalog::targets()) {
        const auto marked = [](const std::string& text) { return text.find('`') != std::string::npos; };
        // Targets without a backtick in these three texts have nothing to strip, so they are
        // skipped. If just one of the three is marked, all three are still checked, as an unmarked
        // text must come through unchanged.
        if (!marked(target.summary) && !marked(target.whySafe) && !marked(target.restore)) continue;
        DevDataInspector inspector;
        inspector.setMeasurement(testing::measurement(target, 100), false);
        for (const auto& [name, text] : {std::pair{"devdata-inspector-summary", target.summary},
                                         std::pair{"devdata-inspector-why-safe", target.whySafe},
                                         std::pair{"devdata-inspector-afterwards", target.restore}}) {
            auto* shown = inspector.findChild<KVText*>(name);
            ASSERT_NE(shown, nullptr) << name;
            EXPECT_FALSE(shown->shownText().contains('`')) << target.id << " " << name << ": " << shown->shownText().toStdString();
            // The first check finds leftover marks; this one also proves that nothing else was
            // lost along with them.
            EXPECT_EQ(shown->shownText(), QString::fromStdString(withoutCommandMarks(text)));
        }
    }
}

// A list row's summary keeps its marks for the row to read: the command shows in the code font.
TEST(DeveloperDataLists, ARowsSummaryMarksItsCommands)
{
    auto all = testing::catalogMeasurements();
    BoundPage bound(all);
    bound.page.setViewMode(KVViewMode::list);
    int marked = 0;
    for (const auto& row : bound.page.list()->view()->rows()) {
        // The view's rows include section headers, which have no measurement to be matched with.
        if (row.kind != KVRowItem::Kind::row) continue;
        const auto m = std::find_if(all.begin(), all.end(), [&](const auto& one) { return one.id() == row.id; });
        ASSERT_NE(m, all.end()) << row.id;
        // The row's detail is the catalog's summary with its backticks still in. They have to
        // reach the row, because it is the row that turns them into the code font when painting.
        EXPECT_EQ(row.detail, QString::fromStdString(m->target.summary)) << row.id;
        EXPECT_TRUE(row.detailMarksCommands) << row.id;
        if (m->target.summary.find('`') != std::string::npos) ++marked;
    }
    EXPECT_GT(marked, 0) << "some summary names a command";
}

// Takes one inspector through a full location, a location with nothing to free and no location at
// all, so it also proves that the parts of one state give way to those of the next.
TEST(DeveloperDataPage, InspectorOfATrashTarget)
{
    testing::useDesignFonts();
    std::vector<devdata::DevDataItem> items;
    // Fifty-one items is one more than the list shows, so the closing line must count 51 - 50 = 1.
    // Each is 10 bytes, which gives the 510 passed below, and only the first carries a reason for
    // being kept.
    for (int i = 0; i < 51; ++i) items.push_back(testing::item("/home/u/dl/" + std::to_string(i), 10, i == 0 ? std::optional<std::string>("Newest") : std::nullopt));
    auto m = testing::measurement(testing::trashTarget("dl", true), 510, {}, items);
    DevDataInspector inspector;
    QList<std::pair<std::string, devdata::DevDataCleanLevel>> runs;
    QObject::connect(&inspector, &DevDataInspector::reviewRequested,
                     [&](const std::string& id, devdata::DevDataCleanLevel level) { runs.append({id, level}); });
    inspector.setMeasurement(m, false);
    inspector.resize(360, 900);
    inspector.show();
    auto* keep = inspector.findChild<QWidget*>("devdata-level-keepInUse");
    auto* all = inspector.findChild<QWidget*>("devdata-level-everything");
    ASSERT_TRUE(keep && all);
    EXPECT_EQ(keep->accessibleName(), "Keep what's in use");
    // The run button is looked up inside its own level's widget. Its object name doesn't say which
    // level it belongs to, so a search from the inspector could return the other level's button.
    QTest::mouseClick(all->findChild<KVButton*>("devdata-level-run"), Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].second, devdata::DevDataCleanLevel::everything);
    auto* closing = inspector.findChild<KVText*>("devdata-items-closing");
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->text(), "and 1 smaller ones");

    // Zero bytes must replace the items with the block that says there is nothing to free, even
    // though this location was just showing a full list.
    inspector.setMeasurement(testing::measurement(testing::trashTarget("dl"), 0), false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector.findChild<QWidget*>("devdata-inspector-nothing"));
    EXPECT_FALSE(inspector.findChild<QWidget*>("devdata-items-list"));

    inspector.setMeasurement(std::nullopt, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector.findChild<QWidget*>("devdata-inspector-empty"));
}

// Checks when each notes card appears and goes, right at its limit, and that emptying the Trash
// takes a confirmed dialog.
TEST(DeveloperDataPage, NotesCards)
{
    BoundPage bound({});
    auto& page = bound.page;
    devdata::SystemMemorySnapshot memory;
    // One byte below the limit. The card appears at exactly 1,000,000,000 bytes, as the next
    // reading shows, so the comparison behind it includes the limit itself.
    memory.swapFileBytes = 999'999'999;
    page.setMemory(memory);
    EXPECT_EQ(page.memoryCard(), nullptr);
    memory.swapFileBytes = 1'000'000'000;
    // The app's name holds markup on purpose. Names come from outside the page, so the tags must
    // arrive as plain characters and not be dropped from the text.
    memory.topApps = {{"<b>Firefox</b>", 2'000'000'000, 3}};
    page.setMemory(memory);
    ASSERT_TRUE(page.memoryCard());
    auto* apps = page.memoryCard()->findChild<KVText*>("devdata-memory-apps");
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->text(), "Using the most memory: <b>Firefox</b> 2 GB");

    page.setTrash(0, false);
    EXPECT_EQ(page.trashCard(), nullptr);
    // A single byte is enough for the Trash card, unlike the memory card with its high limit; only
    // 0 means no card.
    page.setTrash(1, false);
    ASSERT_TRUE(page.trashCard());
    int emptied = 0;
    QObject::connect(&page, &DeveloperDataPage::emptyTrashRequested, [&] { ++emptied; });
    auto* button = page.trashCard()->findChild<KVButton*>("devdata-trash-button");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(page.trashConfirmation());
    EXPECT_EQ(emptied, 0); // the dialog only opens
    testing::buttonTitled(page.trashConfirmation(), "Cancel")->click();
    EXPECT_EQ(emptied, 0);
    // The button is looked up again and not reused from above, so the step holds even if the card
    // was rebuilt in the meantime.
    QTest::mouseClick(page.trashCard()->findChild<KVButton*>("devdata-trash-button"), Qt::LeftButton);
    page.trashConfirmation()->findChild<QAbstractButton*>("devdata-trash-delete")->click();
    EXPECT_EQ(emptied, 1);
    // The second argument says that a deletion is running: the button then shows so in its text
    // and is disabled, which keeps a second request from starting.
    page.setTrash(1, true);
    auto* deleting = page.trashCard()->findChild<KVButton*>("devdata-trash-button");
    EXPECT_EQ(deleting->text(), "Deleting…");
    EXPECT_FALSE(deleting->isEnabled());
}

// Deleting Korvane's folders from the Trash asks in a dialog of the design, in both themes, that the
// keyboard answers: Delete is the default, so Return deletes; Escape, or Return on Cancel, deletes nothing.
TEST(DeveloperDataPage, TrashConfirmationIsTheDesignsAndAnswersTheKeyboard)
{
    // Declared before the page so that it is destroyed after it: the page never outlives the theme
    // it was painted in.
    testing::ThemeScope theme;
    BoundPage bound({});
    auto& page = bound.page;
    page.setTrash(2'000'000'000, false);
    int emptied = 0;
    QObject::connect(&page, &DeveloperDataPage::emptyTrashRequested, [&] { ++emptied; });
    // Opens the dialog anew for each way of answering it. The pointer is fetched after the click,
    // as there may be no dialog before it.
    const auto ask = [&] {
        QTest::mouseClick(page.trashCard()->findChild<KVButton*>("devdata-trash-button"), Qt::LeftButton);
        return page.trashConfirmation();
    };
    // The last entry names the default button. The amount in the other button follows the figure
    // given to setTrash: 2,000,000,000 bytes gives 2 GB.
    const testing::AlertLooks looks{"Delete Korvane's folders from the Trash?",
                                    "This frees the space now. Put Back won't be possible for these cleanups afterwards; "
                                    "dependencies can still be reinstalled from each receipt's command.",
                                    {"Cancel", "Delete 2 GB"}, "Cancel"};
    testing::expectAlert(ask(), looks);
    testing::expectAlertFollowsTheme(page.trashConfirmation(), theme);
    // Keys go to whichever widget has the focus, not to the dialog itself, so the test also fails
    // if the dialog opens without taking the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(page.trashConfirmation()->isVisible());
    EXPECT_EQ(emptied, 0);

    // Return alone never deletes: the default is Cancel; deleting takes a Tab to the button first.
    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(page.trashConfirmation()->isVisible());
    EXPECT_EQ(emptied, 0);

    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Checked before Return is pressed, so a wrong tab order is reported as such and not as a
    // deletion that didn't happen.
    EXPECT_EQ(QApplication::focusWidget(), testing::buttonTitled(page.trashConfirmation(), "Delete 2 GB"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(page.trashConfirmation()->isVisible());
    EXPECT_EQ(emptied, 1);
}

// In a page as narrow as the smallest window leaves it, beside the inspector, the notes' titles and
// details wrap onto more lines and read whole, and the cards stay inside the page.
TEST(DeveloperDataPage, NotesWrapInANarrowPage)
{
    BoundPage bound({});
    auto& page = bound.page;
    devdata::SystemMemorySnapshot memory;
    memory.swapFileBytes = 22'500'000'000;
    page.setMemory(memory);
    page.setTrash(22'500'000, false);
    page.setInspectorPresented(true);
    page.resize(700, 900);
    // The wrapped heights depend on the final width, so the layout has to come to rest before any
    // of them is read.
    testing::settle();
    ASSERT_TRUE(page.memoryCard() && page.trashCard());
    for (const char* name : {"devdata-memory-title", "devdata-memory-detail", "devdata-trash-title", "devdata-trash-detail"}) {
        SCOPED_TRACE(name);
        auto* text = page.findChild<KVText*>(name);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_TRUE(text->hasHeightForWidth());
        // The text shown equals the full text only if nothing was shortened to fit. The height
        // check after it covers the other way to lose words, lines cut off at the bottom.
        EXPECT_EQ(text->shownText(), text->text());
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the lines are cut below";
        // The label's right edge is converted to the page's coordinates, because its own are
        // relative to the card it sits in and can't be compared with the page's width.
        const int right = text->mapTo(&page, QPoint(text->width(), 0)).x();
        EXPECT_LE(right, page.width());
    }
    auto* title = page.findChild<KVText*>("devdata-trash-title");
    // At a width of 100,000 the title takes one line, so a greater height at its real width proves
    // that it wrapped.
    EXPECT_GT(title->heightForWidth(title->width()), title->heightForWidth(100'000))
        << "the title fits one line: the case does not test wrapping";
}

// The face of one cell, painted on its own.
QImage face(const DevDataMeasurement& m, QSize size, bool selected)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The transparent fill is what lets the tests read an
    // alpha of 0 as a spot the cell didn't paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DevDataMap::paintCell(painter, m, QSizeF(size), selected);
    return image;
}

// Tells whether any nearly white, nearly opaque pixel lies inside the given margin. The threshold
// of 240 leaves room for antialiased strokes, and the margin keeps the cell's edge out of it. An
// image no larger than twice the margin has nothing to scan and gives false.
bool hasWhite(const QImage& image, int inset)
{
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240 && c.alpha() > 240) return true;
        }
    return false;
}

// Pins the sizes at which a cell gets its label, its rounded corners and the look of a selected
// cell, by reading single pixels from cells painted off screen.
TEST(DevDataMapCells, LabelsAndCornersAtTheirBoundaries)
{
    testing::useDesignFonts();
    testing::ThemeScope theme(KVAppearance::light);
    auto m = testing::measurement(testing::commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 10'000'000'000);
    // Unselected: the white ink of the labels is the only white there is.
    EXPECT_FALSE(hasWhite(face(m, {59, 120}, false), 3));
    EXPECT_FALSE(hasWhite(face(m, {120, 37}, false), 3));
    // Both limits at once: 60 wide and 38 high is the smallest cell with a label. The two cells
    // above each miss one limit by a single pixel, 59 wide and 37 high, while having plenty of
    // room the other way.
    EXPECT_TRUE(hasWhite(face(m, {60, 38}, false), 3));
    EXPECT_TRUE(hasWhite(face(m, {180, 120}, false), 3));

    // Radius 5 for a 20-point-high cell: the corner pixel stays clear, the fill starts within 5.
    const auto small = face(m, {200, 20}, false);
    // The arc's centre is at (5, 5). The middle of pixel (0, 0) is 4.5 away from it on each axis,
    // about 6.4 in all, which is outside a radius of 5. The fill is read against 150 and not 255
    // because an unselected cell is partly see-through.
    EXPECT_EQ(small.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(small.pixelColor(5, 5).alpha(), 150);
    EXPECT_GT(small.pixelColor(2, 10).alpha(), 150);
    // Radius 12 at most: on a large cell (3, 3) is outside the rounded corner, (12, 12) inside.
    const auto large = face(m, {300, 300}, false);
    EXPECT_EQ(large.pixelColor(1, 1).alpha(), 0);
    // With the arc's centre at (12, 12), the middle of pixel (1, 1) is about 14.8 away and so
    // stays clear, while the pixel at the centre is filled. The top edge half way along lies far
    // from either corner and is filled from row 0.
    EXPECT_GT(large.pixelColor(12, 12).alpha(), 150);
    EXPECT_GT(large.pixelColor(150, 0).alpha(), 150);

    // A selected cell is drawn at full opacity with a white ring.
    const auto selected = face(m, {300, 300}, true);
    // Row 1 in the middle of the top edge lies on the ring. The next check compares the centres of
    // the two faces, where no ring or corner plays a part, so only the fill's opacity can differ.
    EXPECT_GT(selected.pixelColor(150, 1).red(), 240);
    EXPECT_GT(selected.pixelColor(150, 150).alpha(), large.pixelColor(150, 150).alpha());
}

// The map is one Tab stop: the arrows, Home and End walk its cells from the largest down, Space and
// Return flip a cleanable cell's tick as a click does and leave the others, a ring marks the
// keyboard's cell in both themes, and a screen reader hears which cell has the focus.
TEST(DevDataMapCells, TheKeyboardWalksTheCellsAndTicksACleanableOne)
{
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        testing::ThemeScope theme(appearance);
        SCOPED_TRACE(testing::name(appearance));
        const auto all = catalogMeasurements();
        BoundPage bound(all);
        auto* map = bound.page.map();
        bound.page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bound.page));
        // Tabs from wherever the focus is, or from the page itself when nothing has it, until the
        // map is reached. The limit of 80 presses ends the loop if the map is not in the tab
        // order, and the assertion after it reports that.
        for (int step = 0; step < 80 && QApplication::focusWidget() != map; ++step)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &bound.page, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), map) << "Tab never reaches the map";
        const auto& cells = map->cells();
        EXPECT_EQ(map->current(), cells[0].id());

        QTest::keyClick(map, Qt::Key_Right);
        EXPECT_EQ(map->current(), cells[1].id());
        // Right and Down both step to the next cell and Up steps back, following the order of the
        // cells and not their places on screen.
        QTest::keyClick(map, Qt::Key_Down);
        EXPECT_EQ(map->current(), cells[2].id());
        QTest::keyClick(map, Qt::Key_Up);
        EXPECT_EQ(map->current(), cells[1].id());
        QTest::keyClick(map, Qt::Key_End);
        EXPECT_EQ(map->current(), cells.back().id());
        QTest::keyClick(map, Qt::Key_Home);
        EXPECT_EQ(map->current(), cells[0].id());
        QTest::keyClick(map, Qt::Key_Left);
        // Left on the first cell stays there: the walk stops at the end and doesn't wrap round to
        // the last cell.
        EXPECT_EQ(map->current(), cells[0].id());

        // Moves the keyboard to a given cell by starting from Home and stepping right, at most
        // once per cell, and tells whether it got there. It works from any current cell, and an
        // unknown id ends in false instead of an endless loop.
        const auto walkTo = [&](const std::string& id) {
            QTest::keyClick(map, Qt::Key_Home);
            for (std::size_t step = 0; step < cells.size() && map->current() != id; ++step) QTest::keyClick(map, Qt::Key_Right);
            return map->current() == id;
        };
        const auto& cleanable = pick(cells, DevDataCellKind::cleanable);
        const auto ticked = DevDataSelection::defaultSelection(all);
        // The cell has to start out ticked, as the steps below expect Return to take it out and
        // Space to put it back. Together they show that both keys flip, and they leave the choice
        // equal to the default again for the later checks.
        ASSERT_TRUE(ticked.contains(cleanable.id()));
        ASSERT_TRUE(walkTo(cleanable.id()));
        QTest::keyClick(map, Qt::Key_Return);
        ASSERT_TRUE(bound.choice);
        EXPECT_FALSE(bound.choice->contains(cleanable.id()));
        QTest::keyClick(map, Qt::Key_Space);
        EXPECT_EQ(*bound.choice, ticked);

        // The ring: a line of the window's colour just inside the cell's edge.
        const QRectF rect = *map->cellRect(cleanable.id());
        const QImage image = map->grab().toImage();
        const QColor line = kvColor(KVSystemColor::windowBackground);
        // Adds up the differences of the three colour channels. A colour 15 off in each gives 45
        // and passes the limit of 60 used below; 20 off in each gives 60 and doesn't.
        const auto distance = [&](const QColor& c) {
            return std::abs(c.red() - line.red()) + std::abs(c.green() - line.green()) + std::abs(c.blue() - line.blue());
        };
        QColor ring = image.pixelColor(QPointF(rect.left(), rect.center().y()).toPoint());
        // Scans seven columns inwards from the cell's left edge at half its height and keeps the
        // colour nearest the ring's. Cell edges fall on fractions of a pixel and are antialiased,
        // so naming one exact column would be fragile.
        for (int x = static_cast<int>(rect.left()); x <= static_cast<int>(rect.left()) + 6; ++x)
            if (const QColor c = image.pixelColor(x, static_cast<int>(rect.center().y())); distance(c) < distance(ring)) ring = c;
        EXPECT_LT(distance(ring), 60) << testing::describe(ring) << " where the ring should be";

        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(map);
        // The cells are not widgets, so the focus a screen reader hears has to come from the map's
        // accessible object, which names the current cell as its focused child.
        QAccessibleInterface* focused = chart->focusChild();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(QAccessible::Name), QString::fromStdString(DevDataMapTexts::accessibilityText(cleanable)));
        EXPECT_TRUE(focused->state().focused);

        for (const auto kind : {DevDataCellKind::idle, DevDataCellKind::shownOnly}) {
            // The keyboard can stand on these cells, so they can be read out, but Return must
            // leave the choice as it was.
            ASSERT_TRUE(walkTo(pick(cells, kind).id()));
            QTest::keyClick(map, Qt::Key_Return);
            EXPECT_EQ(*bound.choice, ticked) << "only cleanable cells are buttons";
        }
    }
}

// Checks where the map's requests for details and for the file manager end up, by emitting its
// signals directly so that no menu has to be opened.
TEST(DevDataMapCells, ContextMenuAndShowDetails)
{
    const auto all = catalogMeasurements();
    BoundPage bound(all);
    int inspectorAsks = 0;
    QObject::connect(&bound.page, &DeveloperDataPage::inspectorRequested, [&] { ++inspectorAsks; });
    QStringList revealed;
    QObject::connect(&bound.page, &DeveloperDataPage::showInFileManagerRequested,
                     [&](const QStringList& paths) { revealed = paths; });
    const auto& shown = pick(all, DevDataCellKind::shownOnly);
    // The details request has two effects: the location is selected, which BoundPage hands back so
    // that the inspector has something to show, and the inspector is asked for once, since it
    // starts out closed.
    emit bound.page.map()->showDetailsRequested(shown.id());
    ASSERT_TRUE(bound.page.inspector()->measurement());
    EXPECT_EQ(bound.page.inspector()->measurement()->id(), shown.id());
    EXPECT_EQ(inspectorAsks, 1);
    emit bound.page.map()->showInFileManagerRequested(shown.id());
    // The page turns the id into the measured folder's path; the expected one is the path the
    // fixture gave this target.
    EXPECT_EQ(revealed, QStringList{QString::fromStdString("/home/user/." + shown.id())});
}

// A measuring pass, the scan's start, a memory reading and the Trash's figure keep the page's
// widgets: the control the keyboard is on keeps the focus and a screen reader's hold on every
// part of the page, its notes and its inspector stays good.
TEST(DeveloperDataPage, UpdatesInPlaceUnderTheKeyboardAndAScreenReader)
{
    auto all = catalogMeasurements();
    // A location cleaned by commands is needed, because the copy button used as a focus target
    // below exists only beside a command.
    const auto commands = std::find_if(all.begin(), all.end(), [](const DevDataMeasurement& m) {
        return DevDataInspectorTexts::cleaning(m) == DevDataInspectorTexts::Cleaning::commands;
    });
    ASSERT_NE(commands, all.end());
    const auto inspected = commands->id();
    BoundPage bound(all);
    auto& page = bound.page;
    page.setViewMode(KVViewMode::list);
    page.setInspectorPresented(true);
    page.setSelection(inspected);
    devdata::SystemMemorySnapshot memory;
    memory.swapFileBytes = 2'000'000'000;
    page.setMemory(memory);
    page.setTrash(1'000'000, false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Returns a copy of the data with one figure changed, the inspected location's size on disk.
    // The original stays as it was, so the iterator found above remains valid and the expected
    // total can be worked out from it.
    const auto grown = [&](std::uint64_t more) {
        auto changed = all;
        for (auto& m : changed)
            if (m.id() == inspected) m.onDiskBytes += more;
        return changed;
    };
    // These three find their control when called, not in advance, and give null when it is absent.
    // The loop can then say which case lacked its control before anything is dereferenced.
    const auto show = [&]() -> QWidget* {
        auto* location = page.inspector()->findChild<QWidget*>("devdata-inspector-location");
        return location ? location->findChild<KVButton*>() : nullptr;
    };
    const auto copy = [&]() -> QWidget* {
        auto* row = page.inspector()->findChild<CommandRow*>();
        return row ? row->copyButton() : nullptr;
    };
    const auto emptyTrash = [&]() -> QWidget* { return page.trashCard() ? page.trashCard()->findChild<KVButton*>("devdata-trash-button") : nullptr; };
    struct Case {
        const char* what;
        std::function<QWidget*()> control;
        std::function<void()> update;
    };
    // The cases run in this order on one page and build on each other: the scan ends only after it
    // has started, and the memory reading adds to the one before. Each pairs an update with a
    // control in the part of the page it might disturb.
    const std::vector<Case> cases{
        {"a measuring pass", show, [&] { page.setMeasurements(grown(1'000'000)); }},
        {"the scan's start", copy, [&] { page.setScanning(true, records::Date{0}); }},
        {"the scan's end", show, [&] { page.setScanning(false, records::Date{10}); }},
        {"a memory reading", emptyTrash, [&] {
             memory.swapFileBytes += 1'000'000'000;
             page.setMemory(memory);
         }},
        {"the Trash's figure", emptyTrash, [&] { page.setTrash(2'000'000, false); }},
    };
    for (const auto& c : cases) {
        auto* control = c.control();
        ASSERT_TRUE(control) << c.what;
        // The helper returns a list of what the update took away, joined into one string, so a
        // failure prints the names of what was lost and an empty string means that all was kept.
        EXPECT_EQ(testing::whatAnUpdateTakes(page, control, c.update).join(", ").toStdString(), "") << c.what;
    }
    // Keeping the widgets is not enough, since an update that did nothing would do that too. The
    // new figures must have arrived: 1,000,000 bytes more on disk from the first case, and
    // 2,000,000 bytes in the Trash from the last.
    auto* disk = page.inspector()->findChild<QWidget*>("devdata-inspector-ondisk");
    ASSERT_TRUE(disk);
    EXPECT_TRUE(disk->accessibleName().endsWith(QString::fromStdString(byteText(commands->onDiskBytes + 1'000'000))))
        << disk->accessibleName().toStdString();
    EXPECT_EQ(page.trashCard()->findChild<KVText*>("devdata-trash-title")->text(),
              QString::fromStdString(DevDataNotesTexts::trashTitle(2'000'000)));
}

// A Trash location's inspector, its items open, keeps its disclosure under the keyboard while
// the figures of its items change; a new item is a new shape and shows.
TEST(DeveloperDataPage, TheInspectorsItemsUpdateInPlace)
{
    testing::useDesignFonts();
    // Only the first item's size varies, while the second stays at 10 bytes. The totals passed
    // with them follow from that: 10 + 10 = 20, then 5,000 + 10 = 5,010, and 5,017 once an item of
    // 7 is added.
    const auto items = [](std::uint64_t bytes) {
        return std::vector<devdata::DevDataItem>{testing::item("/home/u/dl/a", bytes), testing::item("/home/u/dl/b", 10, "Newest")};
    };
    DevDataInspector inspector;
    inspector.setMeasurement(testing::measurement(testing::trashTarget("dl", true), 20, {}, items(10)), false);
    inspector.resize(360, 900);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    // A QPointer turns null when its object is deleted, so the check after the update can tell a
    // kept button from one that was destroyed and made again.
    QPointer<QToolButton> disclosure = inspector.findChild<QToolButton*>("devdata-items-disclosure");
    ASSERT_TRUE(disclosure);
    // Opened before the update, because the open state is what a rebuilt list would most easily
    // lose.
    disclosure->click();
    EXPECT_EQ(testing::whatAnUpdateTakes(inspector, disclosure, [&] {
                  inspector.setMeasurement(testing::measurement(testing::trashTarget("dl", true), 5'010, {}, items(5'000)), false);
              }).join(", ").toStdString(),
              "");
    ASSERT_TRUE(disclosure);
    EXPECT_TRUE(disclosure->isChecked()) << "the items stay open";
    QStringList sizes;
    for (auto* text : inspector.findChild<QWidget*>("devdata-items-entries")->findChildren<KVText*>()) sizes << text->text();
    // Shows that the kept labels carry the new size and were not just left alone.
    EXPECT_TRUE(sizes.contains(QString::fromStdString(byteText(5'000)))) << sizes.join(" | ").toStdString();

    auto more = items(5'000);
    more.push_back(testing::item("/home/u/dl/c", 7));
    inspector.setMeasurement(testing::measurement(testing::trashTarget("dl", true), 5'017, {}, more), false);
    testing::settle();
    // Looked up afresh, because a third item changes the list's shape and the earlier button need
    // not survive that. Its title must now count 3.
    EXPECT_EQ(inspector.findChild<QToolButton*>("devdata-items-disclosure")->text(),
              QString::fromStdString(DevDataListTexts::itemsListTitle(3)));
}

} // namespace
} // namespace korvane::desktop
