/*
 * Builds small sets of rows and checks how the row model, the row delegate and the list widget
 * treat them. The model test applies one set over another and counts the signals, while the
 * delegate test reads the computed rectangles without drawing. The list tests go through the
 * widget itself: they click it, drive its accessibility interface, or compare grabbed images. A
 * tick travels outwards as a request signal and the list's own row stays as it was, so new state
 * has to come back through setRows.
 */
#include "DesignTesting.hpp"

#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAccessible>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

// Two calls with the same ids give equal rows except for the one named in `changed`, whose size
// reads "2 GB" instead of "1 GB". The title repeats the id, which the screen reader test relies on
// when it compares a row's spoken name with its id.
std::vector<KVRowItem> rowsOf(const std::vector<std::string>& ids, const std::string& changed = {})
{
    std::vector<KVRowItem> rows;
    for (const auto& id : ids) {
        KVRowItem row;
        row.id = id;
        row.title = QString::fromStdString(id);
        row.size = id == changed ? "2 GB" : "1 GB";
        rows.push_back(row);
    }
    return rows;
}

// Keeps the model's order, so comparing the result with an expected list checks the order as well
// as the membership.
std::vector<std::string> idsOf(const KVRowModel& model)
{
    std::vector<std::string> ids;
    for (const auto& row : model.rows()) ids.push_back(row.id);
    return ids;
}

// A new set of rows is applied as removals, moves, insertions and changes; a row that stays keeps
// its identity (a persistent index follows it), and the model is never reset.
TEST(KVRowModel, AppliesANewSetAsADiffByID)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::string changed;
        // These four count signals, not rows: neighbouring rows that leave together make one
        // removal.
        int removed;
        int inserted;
        int moved;
        int dataChanged;
    };
    // In "two gone together, one apart", b and c leave as one range and e as another, so two
    // removals are expected for three rows. Emptying {a, b} is one removal, yet filling an empty
    // model with the same two rows is two insertions, because rows are inserted one at a time.
    const Case cases[] = {
        {"the same rows", {"a", "b", "c"}, {"a", "b", "c"}, "", 0, 0, 0, 0},
        {"one changed", {"a", "b", "c"}, {"a", "b", "c"}, "b", 0, 0, 0, 1},
        {"one added in the middle", {"a", "c"}, {"a", "b", "c"}, "", 0, 1, 0, 0},
        {"one gone", {"a", "b", "c"}, {"a", "c"}, "", 1, 0, 0, 0},
        {"two gone together, one apart", {"a", "b", "c", "d", "e"}, {"a", "d"}, "", 2, 0, 0, 0},
        {"one moved up", {"a", "b", "c"}, {"c", "a", "b"}, "", 0, 0, 1, 0},
        {"added, gone and changed at once", {"a", "b", "c", "d"}, {"a", "x", "c", "d"}, "d", 1, 1, 0, 1},
        {"from nothing", {}, {"a", "b"}, "", 0, 2, 0, 0},
        {"to nothing", {"a", "b"}, {}, "", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVRowModel model;
        model.setRows(rowsOf(c.before));
        // Taken between the two setRows calls, so kept[i] starts on the row of c.before[i]. Qt
        // carries persistent indexes along only when the model announces its removals, insertions
        // and moves properly.
        std::vector<QPersistentModelIndex> kept;
        for (int row = 0; row < model.rowCount(); ++row) kept.emplace_back(model.index(row));
        // The spies are attached after the first setRows, so the counts cover the second call
        // alone.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRows(rowsOf(c.after, c.changed));
        EXPECT_EQ(idsOf(model), c.after);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(removed.count(), c.removed);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(moved.count(), c.moved);
        EXPECT_EQ(changed.count(), c.dataChanged);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::string id = c.before[i];
            // An index must die with its row and survive otherwise. In "one moved up", the index
            // of c starts at row 2 and must still lead to c at row 0.
            const bool stays = std::find(c.after.begin(), c.after.end(), id) != c.after.end();
            EXPECT_EQ(kept[i].isValid(), stays) << id;
            if (stays) {
                EXPECT_EQ(model.item(kept[i].row())->id, id);
            }
        }
        if (!c.changed.empty()) {
            EXPECT_EQ(model.item(c.changed)->size, "2 GB");
        }
    }
}

// A tick is asked for, never set: the box changes when the owner of the ticks answers.
// A row under a group's row sits in by its indent; a row that opens others keeps its chevron at
// the trailing edge, its figure before it, and nothing of the two overlaps.
TEST(KVRowDelegate, IndentAndChevronTakeTheirPlaceInTheRow)
{
    testing::useDesignFonts();
    KVRowDelegate delegate(KVRowListLook{});
    // QRect::right() is left + width - 1, here 399, which is why the chevron check below adds 1 to
    // reach the true edge at 400.
    const QRect rect(0, 0, 400, 48);
    KVRowItem plain = rowsOf({"a"})[0];
    KVRowItem indented = plain;
    indented.indent = 38;
    const auto flat = delegate.geometry(plain, rect);
    const auto in = delegate.geometry(indented, rect);
    EXPECT_DOUBLE_EQ(in.texts.left(), flat.texts.left() + 38);
    EXPECT_DOUBLE_EQ(in.size.right(), flat.size.right()) << "the figures stay in one column";
    EXPECT_TRUE(flat.chevron.isNull());

    // A chevron appears as soon as `expanded` holds a value, so a closed group (false) has one
    // too, while the plain row above, where it was left unset, has none.
    for (const bool open : {false, true}) {
        KVRowItem group = plain;
        group.expanded = open;
        const auto g = delegate.geometry(group, rect);
        ASSERT_FALSE(g.chevron.isNull());
        EXPECT_DOUBLE_EQ(g.chevron.right(), rect.right() + 1 - KVRowListLook{}.inset);
        // From left to right the order is texts, size, chevron; edges may touch but not cross.
        EXPECT_LE(g.size.right(), g.chevron.left());
        EXPECT_LE(g.texts.right(), g.size.left());
    }
}

TEST(KVRowList, ATickIsAskedForAndTheListIsAsTallAsItsRows)
{
    testing::useDesignFonts();
    KVRowList list;
    auto rows = rowsOf({"a", "b", "c"});
    for (auto& row : rows) row.tick = KVRowItem::Tick::off;
    rows[2].tick = KVRowItem::Tick::locked;
    list.setRows(rows);
    // setRows fixes the height by itself, before the list is shown: 48 pixels a row, so 144 for
    // three rows and 96 for the two set at the end.
    EXPECT_EQ(list.height(), 3 * 48);
    list.resize(400, list.height());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy asked(&list, &KVRowList::tickRequested);
    // The click goes to the viewport, so tickRect has to answer in viewport coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.tickRect("b").center());
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<std::string>(), "b");
    // The second argument is the state asked for, not the present one: the box is off, so the
    // request is true.
    EXPECT_TRUE(asked.at(0).at(1).toBool());
    EXPECT_EQ(list.item("b")->tick, KVRowItem::Tick::off) << "unchanged until the answer comes";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.tickRect("c").center());
    EXPECT_EQ(asked.count(), 1) << "a locked box takes no tick";
    list.setRows(rowsOf({"a", "b"}));
    EXPECT_EQ(list.height(), 2 * 48);
}

// A screen reader's actions on a row do what the keys do: its toggle asks for the tick, as Space
// does, and leaves the choice alone; its press chooses the row, as Return or a click does.
TEST(KVRowList, AScreenReadersToggleTicksTheRowAndItsPressChoosesIt)
{
    testing::useDesignFonts();
    KVRowList list;
    list.setAccessibleName("Things");
    auto rows = rowsOf({"off", "on", "plain", "locked"});
    rows[0].tick = KVRowItem::Tick::off;
    rows[1].tick = KVRowItem::Tick::on;
    rows[3].tick = KVRowItem::Tick::locked;
    list.setRows(rows);
    list.resize(400, list.height());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Qt's accessibility cache owns the interface, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Things");
    ASSERT_EQ(accessible->childCount(), 4);
    struct Case {
        std::string id;
        bool offersToggle;
        bool checked;
    };
    // A row without a tick and a row with a locked one look alike to a screen reader: neither is
    // checkable, and neither offers the toggle action.
    const Case cases[] = {{"off", true, false}, {"on", true, true}, {"plain", false, false}, {"locked", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface* row = accessible->child(list.rowModel()->indexOf(c.id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(QAccessible::Name), QString::fromStdString(c.id));
        EXPECT_EQ(row->state().checkable, c.offersToggle);
        EXPECT_EQ(row->state().checked, c.checked);
        QAccessibleActionInterface* actions = row->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()), c.offersToggle)
            << actions->actionNames().join(", ").toStdString();
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // Fresh spies for every row, so the counts start at zero each time round.
        QSignalSpy asked(&list, &KVRowList::tickRequested);
        QSignalSpy clicked(&list, &KVRowList::rowClicked);
        if (c.offersToggle) {
            actions->doAction(QAccessibleActionInterface::toggleAction());
            ASSERT_EQ(asked.count(), 1);
            EXPECT_EQ(asked.at(0).at(0).value<std::string>(), c.id);
            // The toggle asks for the opposite of what is shown: true for "off", false for "on".
            EXPECT_EQ(asked.at(0).at(1).toBool(), !c.checked);
            EXPECT_EQ(clicked.count(), 0);
            EXPECT_TRUE(list.selectionModel()->selectedIndexes().isEmpty()) << "a tick chooses nothing";
        }
        actions->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).value<std::string>(), c.id);
        EXPECT_EQ(list.currentID(), c.id);
        EXPECT_TRUE(row->state().selected);
        // The count stays at the one request made by the toggle above, or at zero for rows that
        // offer none.
        EXPECT_EQ(asked.count(), c.offersToggle ? 1 : 0) << "a press ticks nothing";
        // Clears the choice, or the next row's check that a tick selects nothing would find this
        // row still selected.
        list.setCurrentID(std::nullopt);
    }
}

// A detail whose backticks mark a command shows the command in the code font, without the marks:
// it draws neither as the marked text read literally nor as the same words all in the body font.
TEST(KVRowList, ADetailShowsItsCommandInTheCodeFont)
{
    testing::useDesignFonts();
    // Each call draws a new list at the same width, so two images can differ only through the
    // detail and its flag. The list is never shown; grab() renders it off screen.
    const auto render = [](const QString& detail, bool marks) {
        KVRowList list;
        auto rows = rowsOf({"cache"});
        rows[0].detail = detail;
        rows[0].detailMarksCommands = marks;
        rows[0].detailFont = KVType::meta();
        list.setRows(rows);
        list.resize(420, list.height());
        return list.grab().toImage();
    };
    const QImage marked = render("Run `npm cache verify` first", true);
    EXPECT_NE(marked, render("Run `npm cache verify` first", false)) << "the marks are read, not drawn";
    EXPECT_NE(marked, render("Run npm cache verify first", false)) << "the command is in its own font";
    // The control case: with no backticks in the text, turning the flag on must not change a
    // single pixel.
    EXPECT_EQ(render("Run npm cache verify first", true), render("Run npm cache verify first", false))
        << "a detail without marks draws as before";
}

// A caption whose backticks mark a command shows it in the code font too, right-aligned under the
// size as before.
TEST(KVRowList, ACaptionShowsItsCommandInTheCodeFont)
{
    testing::useDesignFonts();
    // Works like the helper in the detail test, but sets a size as well, since the caption is
    // drawn beneath it.
    const auto render = [](const QString& caption, bool marks) {
        KVRowList list;
        auto rows = rowsOf({"cache"});
        rows[0].size = QStringLiteral("4 GB");
        rows[0].caption = caption;
        rows[0].captionMarksCommands = marks;
        list.setRows(rows);
        list.resize(520, list.height());
        return list.grab().toImage();
    };
    const QImage marked = render("`yarn cache clean` removes all", true);
    EXPECT_NE(marked, render("`yarn cache clean` removes all", false)) << "the marks are read, not drawn";
    EXPECT_NE(marked, render("yarn cache clean removes all", false)) << "the command is in its own font";
    EXPECT_EQ(render("Its own clean command", true), render("Its own clean command", false))
        << "a caption without marks draws as before";
}

} // namespace
} // namespace korvane::desktop
