/*
 * Checks the desktop app's reusable widgets, and the application palette, by building them in code
 * and reading back what a user or a screen reader would get: texts, sizes, colours, accessible
 * names, focus and the number of times a handler ran. Many tests walk a table of cases, with the
 * case's name or values attached to a failure so that the broken row can be told from the others.
 * Geometry and wording are read without showing the widget. Tests that depend on keyboard focus or
 * shortcuts first show a window and wait until it is active, then send keys, because focus and
 * shortcuts work only in an active window.
 */
#include "AlertTesting.hpp"
#include "DesignTesting.hpp"
#include "Support/Settle.hpp"

#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVFlowLayout.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolButton.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"
#include "Views/DesignSystem/StorageBar.hpp"
#include "Views/DesignSystem/TrustSection.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;
using korvane::records::ProjectState;

namespace {

// Gives an empty string when the widget has no accessible interface, so a missing one shows up as
// a failed text comparison and not as a null dereference in the middle of a test.
QString accessibleText(QWidget& widget, QAccessible::Text text)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(text) : QString();
}

// The id doubles as the label, so tests can look for the same word in the spoken value and in the
// segment handed to a selection handler. The text is read as Latin-1, so ids here must stay plain.
StorageSegment segment(const char* id, std::uint64_t bytes, bool isSelectable = false)
{
    return StorageSegment{QString::fromLatin1(id), QString::fromLatin1(id), bytes, KVColor::accent, isSelectable};
}

} // namespace

// An alert shown again starts on its default button, wherever the keyboard left the focus the
// time before; the button it ended on is told, and Escape is the cancel button's.
// A filled button's title reads on its fill in every appearance: white on the deep accents of the
// light schemes, a near-black on the light accents of the dark ones; the selection's text likewise.
TEST(Components, TextOnAnAccentFillReadsInEveryAppearance)
{
    // The theme scope is made anew for each appearance and comes before the button, so the
    // button's grab and the colours looked up by kvColor belong to the same appearance.
    for (const auto appearance : allAppearances) {
        ThemeScope theme(appearance);
        SCOPED_TRACE(name(appearance));
        for (const bool destructive : {false, true}) {
            KVButton button(QStringLiteral("Clean 2 GB"), KVButton::Style::prominent);
            button.setDestructive(destructive);
            button.resize(button.sizeHint());
            const QImage image = button.grab().toImage();
            const QColor fill = kvColor(destructive ? KVColor::danger : KVColor::accent);
            // 1 is the lowest contrast ratio there is, that of a colour against itself. Fill
            // pixels give about 1 and the blurred edges of the letters something between, so the
            // highest ratio found stands for the solid strokes of the title.
            double best = 1;
            // Only inside the capsule, away from its rounded ends, where every pixel is fill or title.
            const int h = image.height();
            // The bounds come from the grabbed image and not from the widget, since on a
            // high-density screen the image has more pixels than the widget has units. The title
            // must be long enough for the image to be wider than twice its height; otherwise the
            // loop visits no pixel, best stays at 1 and the check fails.
            for (int y = h / 4; y < h - h / 4; ++y)
                for (int x = h; x < image.width() - h; ++x) best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
            // 4.5 to 1 is the WCAG level AA minimum for text of normal size.
            EXPECT_GE(best, 4.5) << (destructive ? "destructive" : "accent");
        }
        const QPalette palette = kvApplicationPalette();
        EXPECT_GE(contrastRatio(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)), 4.5);
    }
}

// Return or Enter on a focused button presses it, as Space does, for the design's buttons and the
// plain ones alike; a check box stays Space's, and inside a dialog Return keeps the dialog's rules,
// so a focused irreversible button there is not pressed by the button itself.
TEST(Components, ReturnPressesAFocusedButtonOutsideDialogs)
{
    ApplicationLook look;
    // The same row of buttons is built twice, once in a dialog and once in a plain widget, so the
    // only difference between the two passes is the kind of window around them.
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "in a dialog" : "on a page");
        QDialog dialog;
        QWidget page;
        QWidget& host = inDialog ? static_cast<QWidget&>(dialog) : page;
        auto* row = new QHBoxLayout(&host);
        auto* design = new KVButton(QStringLiteral("Clear"), KVButton::Style::bordered, {}, &host);
        auto* irreversible = new KVButton(QStringLiteral("Move to Trash"), KVButton::Style::bordered, {}, &host);
        irreversible->setDestructive(true);
        auto* plain = new QPushButton(QStringLiteral("Reset to defaults"), &host);
        // A push button inside a dialog is auto-default unless told otherwise, and the dialog
        // itself then clicks it on Return when it has the focus. That would count as a press in
        // the dialog pass, where none is expected.
        plain->setAutoDefault(false);
        auto* tool = new QToolButton(&host);
        tool->setText(QStringLiteral("Show more"));
        auto* symbol = new KVSymbolButton(QStringLiteral("xmark"), 24, true, &host);
        // A symbol button shows no text, so this name is also what the trace further down uses to
        // say which button failed.
        symbol->setAccessibleName(QStringLiteral("Remove"));
        auto* chip = new KVChip(QStringLiteral("Apps"), KVColor::accent, false, {}, &host);
        auto* box = new QCheckBox(QStringLiteral("Scan on launch"), &host);
        for (QWidget* widget : std::initializer_list<QWidget*>{design, irreversible, plain, tool, symbol, chip, box}) row->addWidget(widget);
        host.show();
        host.activateWindow();
        // Without an active window setFocus does not make the button the application's focus
        // widget, and the focus assertion in the loop would fail for a reason unrelated to the
        // buttons.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

        struct Case {
            QAbstractButton* button;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int presses;
        };
        // Presses expected from a plain Return or Enter: 1 on the page, 0 in the dialog. The cases
        // with a fixed number hold in both places: Ctrl+Return never presses, the check box
        // ignores Return, and Space presses once even in the dialog.
        const int onPage = inDialog ? 0 : 1;
        // Enter on the numeric keypad arrives with KeypadModifier set, so a button that accepted
        // Return only with no modifiers at all would miss it. The cases with Key_Enter cover that,
        // and the one with ControlModifier makes sure that other modifiers are still refused.
        for (const auto& [button, key, modifiers, presses] :
             {Case{design, Qt::Key_Return, Qt::NoModifier, onPage}, Case{design, Qt::Key_Enter, Qt::KeypadModifier, onPage},
              Case{design, Qt::Key_Return, Qt::ControlModifier, 0}, Case{irreversible, Qt::Key_Return, Qt::NoModifier, onPage},
              Case{plain, Qt::Key_Return, Qt::NoModifier, onPage}, Case{tool, Qt::Key_Return, Qt::NoModifier, onPage},
              Case{symbol, Qt::Key_Enter, Qt::KeypadModifier, onPage}, Case{chip, Qt::Key_Return, Qt::NoModifier, onPage},
              Case{box, Qt::Key_Return, Qt::NoModifier, 0}, Case{design, Qt::Key_Space, Qt::NoModifier, 1}}) {
            SCOPED_TRACE(button->text().isEmpty() ? button->accessibleName().toStdString() : button->text().toStdString());
            // A key sent in an earlier case can leave the dialog closed. It has to be visible and
            // active again before the next button can take the focus.
            if (!dialog.isVisible() && inDialog) {
                dialog.show();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            }
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            // The spy is made inside the loop, so each case counts from zero and clicks of the
            // case before it do not leak in.
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            QTest::keyClick(button, key, modifiers);
            EXPECT_EQ(clicks.count(), presses) << QKeySequence(key | modifiers).toString().toStdString();
        }
        // The box was sent only Return, so a tick here would mean that the key had toggled it by
        // some way other than a counted click.
        EXPECT_FALSE(box->isChecked());
    }
}

// An alert starts on its default each time it shows, and the default is never the irreversible
// button unless marked so: Return alone must not delete.
TEST(Components, AnAlertShownAgainStartsOnItsDefaultButton)
{
    ThemeScope theme;
    KVAlert alert(QStringLiteral("Remove it?"));
    auto* cancel = alert.addButton(QStringLiteral("Cancel"), KVAlert::Role::cancel);
    auto* remove = alert.addButton(QStringLiteral("Remove"), KVAlert::Role::destructive);
    // No button is marked as default here, and the destructive one was added last. Picking simply
    // the last button would therefore choose Remove.
    EXPECT_EQ(alert.defaultButton(), cancel) << "the last added that is not destructive, none being marked";
    EXPECT_EQ(cancel->style(), KVButton::Style::prominent);
    EXPECT_EQ(remove->style(), KVButton::Style::bordered);
    EXPECT_TRUE(remove->isDestructive());
    alert.show();
    ASSERT_TRUE(alertReady(&alert));
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    // Moves the focus away from the default on purpose: the second showing below proves something
    // only if the first one ended on another button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), remove);
    // Escape is sent while Remove has the focus, yet the alert must report Cancel as the clicked
    // button. Code that asks clickedButton after the alert closes can therefore treat Escape and a
    // click on Cancel alike.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(alert.result(), QDialog::Rejected);
    EXPECT_EQ(alert.clickedButton(), cancel);

    alert.show();
    ASSERT_TRUE(alertReady(&alert));
    EXPECT_EQ(QApplication::focusWidget(), cancel) << "back on the default, not where the keyboard left it";
    // The answer of the first showing must be cleared when the alert is shown again, or a caller
    // could read the old Cancel as the answer to the new question.
    EXPECT_EQ(alert.clickedButton(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Once the user has moved the focus to the destructive button, Return does press it. It is
    // kept from being the starting button here, not from being chosen with the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(alert.result(), QDialog::Accepted);
    EXPECT_EQ(alert.clickedButton(), remove);

    // Each button is a role and whether it is marked as default; expectedDefault is an index into
    // that list. A lone destructive button becomes the default even unmarked, as there is no other
    // to take. A mark wins over both role and order: a marked Cancel stays the default although an
    // action follows it.
    struct Case {
        const char* name;
        std::vector<std::pair<KVAlert::Role, bool>> buttons;
        int expectedDefault;
    } cases[] = {
        {"a lone destructive button", {{KVAlert::Role::destructive, false}}, 0},
        {"an action after cancel", {{KVAlert::Role::cancel, false}, {KVAlert::Role::action, false}}, 1},
        {"destructive marked default", {{KVAlert::Role::cancel, false}, {KVAlert::Role::destructive, true}}, 1},
        {"cancel marked default", {{KVAlert::Role::cancel, true}, {KVAlert::Role::action, false}}, 0},
    };
    for (const auto& c : cases) {
        KVAlert other(QStringLiteral("Sure?"));
        QList<KVButton*> added;
        for (const auto& [role, marked] : c.buttons) added << other.addButton(QStringLiteral("B"), role, marked);
        EXPECT_EQ(other.defaultButton(), added[c.expectedDefault]) << c.name;
    }
}

TEST(Components, StorageBarSegmentsInProportionWithGapsAndFloors)
{
    // Worked on a bar 100 wide with gaps of 2. Sizes 1 and 3 share the remaining 98 as 24.5 and
    // 73.5, and the second starts at 24.5 + 2 = 26.5. With 999 and 1 the small one's share is
    // 0.098, which is raised to the floor of 2. The large one keeps its 97.902, so the second
    // starts at 99.902 and ends at 101.902, slightly past the bar.
    struct Case {
        const char* name;
        std::vector<StorageSegment> segments;
        std::vector<std::pair<qreal, qreal>> xAndWidth;
    } cases[] = {
        {"no segments", {}, {}},
        {"all zero", {segment("a", 0), segment("b", 0)}, {}},
        {"one among zeros spans the bar", {segment("a", 0), segment("b", 5), segment("c", 0)}, {{0, 100}}},
        {"two share the space left after the gap", {segment("a", 1), segment("b", 3)}, {{0, 24.5}, {26.5, 73.5}}},
        {"a thousandth still shows", {segment("a", 999), segment("b", 1)}, {{0, 97.902}, {99.902, 2}}},
    };
    // Zero-sized segments are filtered out first, so they take neither a gap nor the minimum
    // width. That is why 5 between two zeros fills the whole bar and starts at 0.
    for (const auto& c : cases) {
        const auto rects = StorageBar::segmentRects(StorageBar::visibleSegments(c.segments), 100, 8);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(rects.size(), c.xAndWidth.size()) << c.name;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].x(), c.xAndWidth[i].first, 0.001) << c.name;
            EXPECT_NEAR(rects[i].width(), c.xAndWidth[i].second, 0.001) << c.name;
            EXPECT_DOUBLE_EQ(rects[i].height(), 8);
        }
    }
    // Many tiny segments may run past the end; the bar's capsule cuts them off.
    std::vector<StorageSegment> many(60, segment("x", 1));
    // Sixty segments have 59 gaps of 2 between them, 118 in all. That is more than the bar's 100
    // before any segment has been given its width.
    EXPECT_GT(StorageBar::segmentRects(many, 100, 8).back().right(), 100);
}

TEST(Components, StorageBarLegendAndAccessibility)
{
    // Collects the ids handed to the selection handler, so one list shows both that a click was
    // ignored and which segment a later click chose.
    std::vector<QString> chosen;
    StorageBar bar({segment("Recoverable", 1'500'000, true), segment("Hidden", 0, true), segment("Kept", 2000)}, 8, true,
                   [&](const StorageSegment& s) { chosen.push_back(s.id); });
    EXPECT_EQ(bar.accessibleName(), "Storage");
    // The empty segment is left out of the spoken value although it is selectable. Sizes are
    // decimal: 1'500'000 bytes read as 1.5 MB and 2000 as 2 KB.
    EXPECT_EQ(accessibleText(bar, QAccessible::Value), "Recoverable 1.5 MB, Kept 2 KB");

    // One row when it fits, else a column.
    auto wide = bar.legendRects(1000);
    // Two entries for three segments, since the empty one gets no place in the legend. Indices
    // into the rects and into segments() therefore differ: Kept is wide[1] but segments()[2].
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_DOUBLE_EQ(wide[0].top(), wide[1].top());
    auto narrow = bar.legendRects(60);
    EXPECT_GT(narrow[1].top(), narrow[0].bottom());
    // A legend stacked in a column needs more height than one in a row, and heightForWidth has to
    // say so, or a layout would give the bar too little room and cut the legend off.
    EXPECT_GT(bar.heightForWidth(60), bar.heightForWidth(1000));

    EXPECT_EQ(bar.legendHelp(bar.segments()[0]), "Show recoverable worktrees");
    EXPECT_EQ(bar.legendHelp(bar.segments()[2]), "");

    // The bar takes the same width the legend rects were computed for. At another width the
    // entries could be laid out elsewhere and the clicks below would miss them.
    bar.resize(1000, bar.heightForWidth(1000));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, wide[1].center().toPoint());
    EXPECT_TRUE(chosen.empty()) << "a segment that is not selectable does not react";
    QTest::mouseClick(&bar, Qt::LeftButton, {}, wide[0].center().toPoint());
    EXPECT_EQ(chosen, std::vector<QString>{"Recoverable"});

    StorageBar withoutHandler({segment("Recoverable", 1, true)}, 8, true);
    // A selectable segment offers its help only when there is a handler to act on the click;
    // without one the text would promise something that does not happen.
    EXPECT_EQ(withoutHandler.legendHelp(withoutHandler.segments()[0]), "");
    StorageBar empty({}, 8, true);
    EXPECT_TRUE(empty.legendRects(500).empty());
}

TEST(Components, SizeLabelWording)
{
    using Role = SizeLabel::Role;
    // Zero is worded by role. As a reclaimable size it shows a dash, which is spoken as a phrase
    // because a dash alone tells a listener nothing; as a total it is an ordinary 0 KB. The accent
    // colour is for a reclaimable size above zero, so the last two rows share their text and
    // differ only in colour.
    struct Case {
        std::uint64_t bytes;
        Role role;
        const char* text;
        const char* spoken;
        bool accent;
    } cases[] = {
        {0, Role::reclaimable, "\u2014", "Nothing to reclaim", false},
        {0, Role::total, "0 KB", "0 KB", false},
        {1'230'000'000, Role::reclaimable, "1.23 GB", "1.23 GB", true},
        {1'230'000'000, Role::total, "1.23 GB", "1.23 GB", false},
    };
    for (const auto& c : cases) {
        SizeLabel label(c.bytes, c.role);
        EXPECT_EQ(label.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label.accessibleName(), c.spoken);
        EXPECT_EQ(label.color() == KVColor::accent, c.accent) << c.text;
    }
    SizeLabel total(0, Role::total);
    // A colour set by hand replaces the one that follows from the role.
    total.setForeground(KVColor::danger);
    EXPECT_EQ(total.color(), KVColor::danger);
    total.setBytes(2000);
    EXPECT_EQ(total.text(), "2 KB");
}

// A badge made from a project state has only its title to speak, while one made from a Git working
// state carries a longer detail. The tooltip must say the same as the accessible name in both, so
// that sighted users and listeners get the same explanation.
TEST(Components, StatusBadgeReadsItsDetailElseItsTitle)
{
    StatusBadge locked(ProjectState::locked, StatusBadge::Style::capsule);
    EXPECT_EQ(locked.title(), "In use");
    EXPECT_EQ(locked.systemImage(), "lock.fill");
    EXPECT_EQ(locked.tint(), KVColor::warning);
    EXPECT_EQ(locked.accessibleName(), "In use");
    EXPECT_EQ(locked.toolTip(), "In use");

    const auto dirty = rowBadge(korvane::records::GitWorkingState::dirty(), true);
    // rowBadge may return nothing, and the lines below dereference the result, so the test has to
    // stop here if it does.
    ASSERT_TRUE(dirty);
    StatusBadge signal(*dirty, StatusBadge::Style::inline_);
    EXPECT_EQ(signal.accessibleName(), QString::fromStdString(dirty->detail));
    EXPECT_EQ(signal.toolTip(), QString::fromStdString(dirty->detail));
}

TEST(Components, ProgressRingValue)
{
    // No fraction means progress of unknown length, which is spoken without a number. A fraction
    // is rounded down: 0.999 gives 99 percent, so 100 is announced only once the fraction reaches
    // 1.0.
    struct Case {
        std::optional<double> fraction;
        const char* value;
    } cases[] = {
        {std::nullopt, "In progress"}, {0.0, "0 percent"}, {0.5, "50 percent"}, {0.999, "99 percent"}, {1.0, "100 percent"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanProgressRing::progressValue(c.fraction), c.value);

    ScanProgressRing ring(0.25, 40, 4);
    EXPECT_EQ(ring.accessibleName(), "Scan progress");
    EXPECT_EQ(accessibleText(ring, QAccessible::Value), "25 percent");
    // The accessible value has to follow the ring from a known fraction back to an unknown one,
    // and not keep the last percentage.
    ring.setFraction(std::nullopt);
    EXPECT_EQ(accessibleText(ring, QAccessible::Value), "In progress");
}

TEST(Components, EmptyStateButtonNeedsBothTitleAndAction)
{
    // The rows leave out the title, the handler or both in turn. A title without a handler would
    // be a button that does nothing, and a handler without a title a button with no label, so
    // neither makes one.
    struct Case {
        std::optional<QString> detail;
        std::optional<QString> actionTitle;
        bool hasAction;
        bool button;
    } cases[] = {
        {QStringLiteral("Add a folder to scan."), QStringLiteral("Choose Folder…"), true, true},
        {std::nullopt, QStringLiteral("Choose Folder…"), false, false},
        {std::nullopt, std::nullopt, true, false},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        int runs = 0;
        std::function<void()> action;
        // Otherwise the function stays empty, which is how a caller says that there is no action.
        if (c.hasAction) action = [&] { ++runs; };
        KVEmptyState state(QStringLiteral("No projects"), QStringLiteral("folder"), c.detail, c.actionTitle, action);
        EXPECT_EQ(state.hasDescription(), c.detail.has_value());
        ASSERT_EQ(state.button() != nullptr, c.button);
        if (state.button()) {
            // Reading actionTitle without a check is sound here: the assertion above lets a button
            // through only in rows that expect one, and those have a title.
            EXPECT_EQ(state.button()->text(), *c.actionTitle);
            state.button()->click();
            EXPECT_EQ(runs, 1);
        }
    }
}

TEST(Components, ExpandableRowTogglesFromAnywhereAndBuildsItsDetailOnlyWhenOpen)
{
    // Counts the calls of the detail factory. It must stay at 0 while the row is closed, so a list
    // of many rows does not pay for details that nobody has opened.
    int built = 0;
    ExpandableRow row(QStringLiteral("npm cache"), std::nullopt, QStringLiteral("1.2 GB"), KVKindColor::devTools,
                      QStringLiteral("trash"), [&] {
                          ++built;
                          return new QWidget();
                      });
    row.resize(400, row.sizeHint().height());
    EXPECT_FALSE(row.isExpanded());
    EXPECT_EQ(built, 0);
    EXPECT_EQ(row.header()->accessibleDescription(), "Shows what this covered");

    // Far from the text, near the trailing edge.
    QTest::mouseClick(row.header(), Qt::LeftButton, {}, QPoint(row.header()->width() - 30, 4));
    EXPECT_TRUE(row.isExpanded());
    EXPECT_EQ(built, 1);
    EXPECT_NE(row.detail(), nullptr);
    EXPECT_EQ(row.header()->accessibleDescription(), "Hides the details");

    row.toggle();
    EXPECT_FALSE(row.isExpanded());
    // Closing drops the detail, and opening again calls the factory a second time, which takes
    // built from 1 to 2. Anything the user changed inside the detail widget is therefore not
    // carried over unless the factory restores it.
    EXPECT_EQ(row.detail(), nullptr);
    row.toggle();
    EXPECT_EQ(built, 2);
}

TEST(Components, ListPutsDividersBetweenRowsOnly)
{
    // One row is the edge case: it must have no divider at all. Three rows have two.
    for (int rows : {1, 3}) {
        KVList list;
        for (int i = 0; i < rows; ++i) list.addRow(new QWidget());
        EXPECT_EQ(list.rowCount(), rows);
        EXPECT_EQ(list.dividerCount(), rows - 1);
    }
}

TEST(Components, ViewModePickerStoresRawValuesAndReportsTheUsersChoice)
{
    // Reading a stored value back is exact and case-sensitive. Unknown text gives nullopt, not
    // some default mode, so the caller decides what to fall back to. The loop then checks that
    // each mode survives being written and read.
    EXPECT_EQ(viewMode("map"), KVViewMode::map);
    EXPECT_EQ(viewMode("list"), KVViewMode::list);
    EXPECT_EQ(viewMode("Map"), std::nullopt);
    EXPECT_EQ(viewMode(""), std::nullopt);
    for (KVViewMode mode : allViewModes) EXPECT_EQ(viewMode(rawValue(mode)), mode);

    KVViewModePicker picker(KVViewMode::map);
    EXPECT_EQ(picker.toolTip(), "Switch between the map and the list");
    const auto segments = picker.findChildren<QAbstractButton*>();
    // The lines below index this list, so the count is asserted first.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0]->text(), "Map");
    EXPECT_EQ(segments[1]->text(), "List");
    QSignalSpy chosen(&picker, &KVViewModePicker::modeChanged);
    segments[1]->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(picker.mode(), KVViewMode::list);
    segments[1]->click();
    EXPECT_EQ(chosen.count(), 1) << "choosing the current mode again changes nothing";
}

TEST(Components, ActionBarRunsOnlyWhileEnabledFromClickOrShortcut)
{
    // Declared before the page, whose handler holds a reference to it: locals are destroyed in
    // reverse order, so the counter outlives the handler.
    int runs = 0;
    KVActionBar* bar = nullptr;
    // The unique_ptr owns the returned page. The bar comes back through the last argument as a
    // plain pointer that must not be deleted here and is used only while the page lives. The
    // action starts disabled.
    std::unique_ptr<QWidget> page(kvActionBar(new QWidget(), QStringLiteral("3 selected"), std::nullopt,
                                              QStringLiteral("Review"), false, QKeySequence(Qt::CTRL | Qt::Key_Return),
                                              [&] { ++runs; }, &bar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->note(), std::nullopt);
    page->resize(600, 300);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    // Both ways of starting the action are tried while it is disabled, since a shortcut does not
    // have to pass through the button and could run the handler on its own.
    QTest::mouseClick(bar->button(), Qt::LeftButton);
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    // Clicks and shortcuts are handled as they are sent; what they queue is delivered here.
    settle();
    EXPECT_EQ(runs, 0);

    bar->setActionEnabled(true);
    bar->setNote(QStringLiteral("Shift-click to select a range"));
    EXPECT_EQ(bar->note(), QStringLiteral("Shift-click to select a range"));
    QTest::mouseClick(bar->button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    // Waits for the second run, then drains the remaining events before comparing. Checking at
    // once could miss a run that is still queued: one click and one shortcut must make exactly 2,
    // and a late third would show only after the drain.
    ASSERT_TRUE(waitUntil([&] { return runs >= 2; }));
    drainEvents();
    EXPECT_EQ(runs, 2) << "one run per shortcut, and none from the shortcut pressed while disabled";
}

TEST(Components, ChipLeavesItsSelectionToItsOwner)
{
    int runs = 0;
    KVChip chip(QStringLiteral("Docker"), KVKindColor::docker, false, [&] { ++runs; });
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.height(), 26);
    chip.click();
    EXPECT_EQ(runs, 1);
    // The click has run the handler, but the chip is still off. Whoever owns the selection has to
    // call setOn in answer, so a chip whose owner refuses the change does not show a false state.
    EXPECT_FALSE(chip.isOn());
    chip.setOn(true);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(element, nullptr);
    // The checked state told to assistive technology follows setOn.
    EXPECT_TRUE(element->state().checked);
    // The corner outside the capsule is not part of the chip.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(runs, 1);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 8, 13));
    EXPECT_EQ(runs, 2);

    KVChip plain(QStringLiteral("All"), std::nullopt, true, {});
    // Leaving out the colour makes the chip narrower but not lower, so chips with and without one
    // line up in the same row.
    EXPECT_LT(plain.sizeHint().width(), KVChip(QStringLiteral("All"), KVKindColor::apps, true, {}).sizeHint().width());
    EXPECT_EQ(plain.sizeHint().height(), 26);
}

TEST(Components, StatTileIsReadAsOnePhrase)
{
    StatTile tile(QStringLiteral("Reclaimable"), QStringLiteral("12 GB"), QStringLiteral("across 4 projects"),
                  KVColor::accent, KVColor::accent);
    EXPECT_EQ(tile.accessibleName(), "Reclaimable, 12 GB, across 4 projects");
    // Without a footnote the phrase ends after the value, with no trailing comma, and the tile is
    // lower because no line is kept free for it.
    StatTile bare(QStringLiteral("Reclaimable"), QStringLiteral("12 GB"), std::nullopt, KVColor::accent);
    EXPECT_LT(bare.sizeHint().height(), tile.sizeHint().height());
    bare.setValue(QStringLiteral("13 GB"));
    // The phrase has to be rebuilt when the value changes, or a listener would keep hearing 12 GB.
    EXPECT_EQ(bare.accessibleName(), "Reclaimable, 13 GB");
}

// A tile as narrow as a row of three leaves it at the smallest window: its footnote goes onto more
// lines and the tile grows for them, rather than ending in "…".
TEST(Components, StatTileFootnoteWrapsInANarrowTile)
{
    StatTile tile(QStringLiteral("Disk"), QStringLiteral("82%"), QStringLiteral("Collecting history…"), KVColor::accent);
    const int wide = tile.heightForWidth(600);
    // Layouts ask for heightForWidth only when this is true; without it the tile would keep its
    // one-line height however narrow it became.
    ASSERT_TRUE(tile.hasHeightForWidth());
    EXPECT_EQ(wide, tile.sizeHint().height()) << "one line where there is room";
    EXPECT_GT(tile.heightForWidth(110), wide) << "the footnote takes a second line";
}

// Chips in columns of at least their width: as many as fit, then the next line, so a narrow card
// wraps them instead of growing wider than the page.
TEST(Components, FlowLayoutPutsAsManyColumnsAsFit)
{
    struct Case {
        int width;
        int columns;
    };
    // Columns are at least 240 wide with 8 between them. Three need 3 × 240 + 2 × 8 = 736, which
    // fits in 760 but not in 600; two need 488, which does not fit in 300. At 200 not even one
    // full column fits, yet there must still be one, with the chip kept inside the 200.
    for (const auto& [width, columns] : {Case{760, 3}, Case{600, 2}, Case{300, 1}, Case{200, 1}}) {
        SCOPED_TRACE(width);
        QWidget holder;
        auto* flow = new KVFlowLayout(&holder, 8);
        flow->setMinimumColumnWidth(240);
        std::vector<QWidget*> items;
        for (int i = 0; i < 5; ++i) {
            auto* chip = new KVChip(QStringLiteral("Installers  0 KB"), KVKindColor::apps, false, {}, &holder);
            flow->addWidget(chip);
            items.push_back(chip);
        }
        EXPECT_LE(flow->minimumSize().width(), 240) << "never wider than one chip";
        holder.resize(width, flow->heightForWidth(width));
        // The holder is never shown, so the layout is applied by hand to put the chips in their
        // places before they are measured.
        flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
        // A set keeps each left edge once, so its size is the number of columns however many lines
        // there are.
        std::set<int> lefts;
        for (auto* item : items) {
            lefts.insert(item->geometry().left());
            // QRect::right() is left + width - 1, so the last column inside the card is width - 1.
            EXPECT_LE(item->geometry().right(), width - 1) << "a chip runs past the card";
        }
        EXPECT_EQ(static_cast<int>(lefts.size()), columns);
        // Five chips divided by the columns, rounded up: 3 columns give 2 lines, 2 give 3 and 1
        // gives 5. The height is that many chips plus a gap of 8 between lines, so 3 columns of
        // chips 26 high need 2 × 26 + 8 = 60.
        const int lines = (5 + columns - 1) / columns;
        EXPECT_EQ(flow->heightForWidth(width), lines * items.front()->sizeHint().height() + (lines - 1) * 8);
    }
}

TEST(Components, TrustQuestionsInOrder)
{
    // Both arrays run parallel to allTrustQuestions, whose size bounds the loop. A question added
    // there needs its header and its symbol here at the same position.
    const char* headers[] = {"What changes", "Why it's safe", "What stays untouched", "How to restore"};
    const char* symbols[] = {"trash", "checkmark.shield", "lock", "arrow.uturn.backward"};
    for (std::size_t i = 0; i < allTrustQuestions.size(); ++i) {
        EXPECT_EQ(headerText(allTrustQuestions[i]), headers[i]);
        EXPECT_EQ(systemImage(allTrustQuestions[i]), symbols[i]);
    }
}

TEST(Components, EverySymbolOfTheDesignSystemHasAnIcon)
{
    const char* symbols[] = {
        "square.grid.3x3.square", "list.bullet", "bolt.fill", "clock", "moon.zzz.fill", "moon.zzz",
        "lock.shield", "lock.fill", "lock", "pencil.circle", "questionmark.circle", "chevron.right", "trash",
        "checkmark.shield", "arrow.uturn.backward", "checkmark.circle.fill", "exclamationmark.triangle.fill",
        "circle.dashed", "arrow.triangle.branch",
    };
    for (const char* symbol : symbols) EXPECT_TRUE(kvHasSymbol(QString::fromLatin1(symbol))) << symbol;
    // An unknown name must be refused; otherwise the loop above would pass even if the lookup
    // accepted everything.
    EXPECT_FALSE(kvHasSymbol(QStringLiteral("no.such.symbol")));
}

// A text written for the screens shows its marked command in the code font and without the
// backticks, on one line and wrapped; a listener hears it without them. Unmarked texts (names,
// paths) keep every backtick.
TEST(KVTextCommands, MarkedCommandsShowInTheCodeFontWithoutTheirMarks)
{
    // The width comparison below depends on the real letter shapes, so the design's fonts have to
    // be in use before any text is measured.
    useDesignFonts();
    const QString marked = QStringLiteral("Use `iiiiiiiiiiii` again.");
    const QString plain = QStringLiteral("Use iiiiiiiiiiii again.");
    KVText shown(marked, KVType::body(), KVSystemColor::label);
    shown.setMarksCommands(true);
    KVText reference(plain, KVType::body(), KVSystemColor::label);
    EXPECT_EQ(shown.shownText(), plain);
    // text() keeps the marks as they were set; only what is drawn and what is spoken leave them
    // out.
    EXPECT_EQ(shown.text(), marked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&shown)->text(QAccessible::Name), plain);
    // Fixed-width letters run wider than Lexend's narrow i: the command is in the code font.
    EXPECT_GT(shown.sizeHint().width(), reference.sizeHint().width() + 10);

    // Wrapped, it still takes the height its lines need, and more lines when narrower.
    shown.setWordWrap(true);
    // At 600 the sentence has ample room, while 90 forces it to break, so the narrow height must
    // be the larger one.
    const int wide = shown.heightForWidth(600);
    const int narrow = shown.heightForWidth(90);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, wide);

    // The same string without setMarksCommands: the marks get their meaning only on request,
    // because a backtick is a legal character in a file name.
    KVText literal(marked, KVType::body(), KVSystemColor::label);
    EXPECT_EQ(literal.shownText(), marked) << "names and paths keep their backticks";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&literal)->text(QAccessible::Name), marked);
}

